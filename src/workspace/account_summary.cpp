/*
 * Builds one summary per account from the presenter's rows and turns the result into text, table
 * and JSON. SummarizeAccounts works in two passes: the first walks the rows in append order,
 * groups them by account key and statement and adds up counts and totals; the second takes each
 * account, settles which closing balances are known, has fillOverTime build the daily and monthly
 * series, then compares neighbouring statements for gaps. The rendering functions read only the
 * finished AccountSummary, and share SummaryDate and SummaryMoney so that table, JSON and gap
 * sentences write a figure the same way.
 */
#include "workspace/account_summary.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "platform/json_text.h"
#include "platform/unicode_case.h"
#include "workspace/merged_balances.h"
#include "workspace/parsed_file_presenter.h"

namespace ledgerlift {

namespace {

// One load of an account while its figures are gathered. Both pointers are borrowed from the
// presenter's rows, so a Statement must not outlive them. A date of 0 means the range is not
// known.
struct Statement {
    const TParsedAccount* account = nullptr;
    DateValue start = 0, end = 0;
    // Its Opening Balance record, when its opening is known from one.
    const TParsedTransaction* openingRecord = nullptr;
    // Duplicates are included: the closing balance covers the whole statement, so taking away only
    // the counted rows would give a wrong opening.
    double sumAll = 0; // every transaction of it (an Opening Balance record is none)
    bool closed = false; // its closing balance is known
    double closing = 0;
};

// A statement without a closing balance (a QIF file) may open with a record
// of the payee "Opening Balance", its category often the account itself in
// brackets ("[Checking]"): its amount is the balance before the statement's
// transactions. Investment accounts keep their cash elsewhere.
bool opensTheStatement(const TParsedTransaction& first)
{
    // The caller must have checked that the transaction has an account.
    const TParsedAccount& account = *first.Account();
    // The test is on the balance's text, not its number, so a stated closing balance of 0.00 still
    // counts as stated.
    return account.RawBalance.empty() && account.AccountType != kAccountTypeInvestment &&
        EqualsIgnoreCaseAscii(first.Payee(), "Opening Balance");
}

// The statement's transactions dated after day, its Opening Balance record
// left out.
double sumAfter(const Statement& st, DateValue day)
{
    // SumAfter knows nothing of the Opening Balance record, so its amount is taken off again when
    // its day falls in the range. With a record of 100, later transactions of 50 and a closing of
    // 150, the sum becomes 50 and the opening 100, not 0.
    double sum = SumAfter(*st.account, day);
    if (st.openingRecord && std::floor(st.openingRecord->Date()) > day)
        sum -= st.openingRecord->Amount();
    return sum;
}

// A row of an account that counts: no duplicate, no split part.
struct CountedRow {
    const TParsedTransaction* transaction;
    bool opening; // its statement's Opening Balance record
};

// Numbers the months without a break across years, so that adding 1 gives the next month: March
// 2024 is 2024 * 12 + 2 = 24290, December 2024 is 24299 and January 2025 is 24300.
int monthKey(DateValue day)
{
    const CivilDate d = DecodeDate(day);
    return d.year * 12 + d.month - 1;
}

// The account's balance after each day and its money in and out per month.
// known holds the statements whose rows have a balance. An account of one
// statement runs back from its closing balance over the days: a reader's
// running balances follow the file's order, and a file need not list its
// transactions by date. Several statements have the merged balances: a day
// ends at its last row in the merge's order.
void fillOverTime(AccountSummary& s, const std::vector<CountedRow>& rows,
    const std::unordered_set<const TParsedAccount*>& known, std::optional<double> closing)
{
    std::map<int, MonthTotals> months;
    std::vector<const TParsedTransaction*> balanced;
    for (const CountedRow& row : rows) {
        const TParsedTransaction& t = *row.transaction;
        const DateValue day = std::floor(t.Date());
        // A row without a date belongs to no day or month. SummarizeAccounts still has its amount
        // in the totals.
        if (day == 0)
            continue;
        if (known.count(t.Account()))
            balanced.push_back(&t);
        // The lookup creates the month, and it comes before the test for an opening record, so the
        // series of months reaches back to that record although it adds no money in or out.
        MonthTotals& month = months[monthKey(day)];
        if (row.opening)
            continue;
        if (t.Amount() > 0)
            month.in += t.Amount();
        else
            month.out -= t.Amount();
    }
    // In the merge's order: by date and time, then as loaded.
    std::stable_sort(balanced.begin(), balanced.end(),
        [](const TParsedTransaction* a, const TParsedTransaction* b) { return a->Date() < b->Date(); });
    // Filled in step with s.balances, so that sums[i] is the sum of the day of s.balances[i]. This
    // relies on s.balances being empty on entry.
    std::vector<double> sums; // of each day, for the run back from the closing balance
    double sum = 0;
    for (std::size_t i = 0; i < balanced.size(); ++i) {
        sum += balanced[i]->Amount();
        const DateValue date = std::floor(balanced[i]->Date());
        // Only the last row of a day makes a point; the earlier ones just add to the day's sum.
        if (i + 1 < balanced.size() && std::floor(balanced[i + 1]->Date()) == date)
            continue;
        sums.push_back(sum);
        sum = 0;
        // With a closing balance the 0 is a placeholder that the run back below replaces.
        s.balances.push_back({date, closing ? 0 : balanced[i]->Balance()});
    }
    // The last day ends at the closing balance, and each day before it ends at the later day's
    // balance less that day's sum. With a closing of 100 and day sums of 30 and -10, the second
    // day ends at 100 and the first at 110.
    if (closing) {
        double running = *closing;
        for (std::size_t i = s.balances.size(); i-- > 0;) {
            s.balances[i].balance = running;
            running -= sums[i];
        }
    }
    // The points are in date order, so a later day of the same month overwrites an earlier one and
    // the month keeps its last balance.
    for (const BalancePoint& point : s.balances) {
        MonthTotals& month = months[monthKey(point.date)];
        month.hasBalance = true;
        month.balance = point.balance;
    }
    // The loop below reads the first and last key, which an empty map does not have.
    if (months.empty())
        return;
    // Walks every key between the first and last month, so January and April give four entries,
    // the two between them with zero totals and no balance. Dividing by 12 undoes monthKey: 24290
    // gives 2024, remainder 2, so month 3.
    for (int key = months.begin()->first; key <= months.rbegin()->first; ++key) {
        const auto found = months.find(key);
        MonthTotals month = found != months.end() ? found->second : MonthTotals{};
        month.year = key / 12;
        month.month = key % 12 + 1;
        s.months.push_back(month);
    }
}

// These words go into both the table and the JSON, so changing one changes both outputs.
std::string_view continuityName(Continuity c)
{
    switch (c) {
    case Continuity::Continuous: return "continuous";
    case Continuity::Gaps: return "gaps";
    case Continuity::Unknown: break;
    }
    return "unknown";
}

} // namespace

std::string SummaryDate(DateValue date)
{
    return date == 0 ? std::string() : IsoDateText(date);
}

std::string SummaryMonth(const MonthTotals& month)
{
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d", month.year, month.month);
    return text;
}

std::string SummaryMoney(double value)
{
    // Amounts that would round to zero are replaced by 0.0, since -0.004 would otherwise print
    // with a minus sign.
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", std::abs(value) < 0.005 ? 0.0 : value);
    return text;
}

// The vectors summaries, statements and counted run in parallel: one index means the same account
// in all three. byAccount maps a loaded account to that index and to its statement's index within
// it. Indices are kept instead of pointers because the vectors grow during the first pass.
std::vector<AccountSummary> SummarizeAccounts(const TParsedFilePresenter& presenter)
{
    const RowList& list = presenter.ListView();
    std::vector<AccountSummary> summaries;
    std::vector<std::vector<Statement>> statements;
    std::vector<std::vector<CountedRow>> counted;
    std::unordered_map<std::string, std::size_t> byKey;
    std::unordered_map<const TParsedAccount*, std::pair<std::size_t, std::size_t>> byAccount;
    // In the order the rows were appended: statements in load order.
    std::vector<const Row*> rows(list.Count());
    // Undoes the order of the view by putting each row at its append position. The clamp keeps the
    // index inside the vector, and a place that no row takes stays null, which the next loop
    // skips.
    for (std::size_t i = 0; i < list.Count(); ++i)
        rows[std::min(list[i].appended, rows.size() - 1)] = &list[i];
    for (const Row* row : rows) {
        const TParsedTransaction* t = row ? row->transaction.get() : nullptr;
        // A split part is skipped because its parent's amount already holds it.
        if (!t || !t->Account() || t->SplitPart())
            continue;
        const TParsedAccount* account = t->Account();
        auto found = byAccount.find(account);
        if (found == byAccount.end()) {
            const std::string key = DuplicateFinder::AccountKeyOf(*account);
            // For a key seen before, emplace leaves the map alone and returns the index stored
            // first, so a second load of an account joins the existing summary as another
            // statement.
            auto [at, added] = byKey.emplace(key, summaries.size());
            if (added) {
                // Name, type and currency come from the first statement loaded; later ones do not
                // change them.
                AccountSummary s;
                s.account = account->GetAccountID();
                if (s.account.empty())
                    s.account = account->AccountLabel();
                s.type = account->AccountRawType;
                s.currency = account->Currency;
                summaries.push_back(std::move(s));
                statements.emplace_back();
                counted.emplace_back();
            }
            // The account's first row is the first record its file gave.
            statements[at->second].push_back({account, 0, 0, opensTheStatement(*t) ? t : nullptr});
            found = byAccount.emplace(account, std::pair(at->second, statements[at->second].size() - 1)).first;
        }
        // These references are taken after the block above, whose push_back calls may move the
        // elements.
        AccountSummary& s = summaries[found->second.first];
        Statement& statement = statements[found->second.first][found->second.second];
        const double amount = t->Amount();
        const bool opening = t == statement.openingRecord;
        if (!opening)
            statement.sumAll += amount;
        // Comes after sumAll has taken the amount. From here on a duplicate only raises its
        // counter: it gives no totals, no dates and no row for fillOverTime.
        if (presenter.DuplicateOriginal(*row)) {
            ++s.duplicates;
            continue;
        }
        // The opening record is kept here, flagged, because the balance over time needs its
        // amount.
        counted[found->second.first].push_back({t, opening});
        // An opening balance is no money in or out.
        if (opening)
            continue;
        // An amount of 0 is neither in nor out, but its date still widens the range below.
        if (amount > 0) {
            ++s.countIn;
            s.totalIn += amount;
        } else if (amount < 0) {
            ++s.countOut;
            s.totalOut -= amount;
        }
        if (const DateValue date = std::floor(t->Date()); date != 0) {
            // The unset 0 would win the minimum, so the first date replaces it outright.
            s.firstDate = s.firstDate == 0 ? date : std::min(s.firstDate, date);
            s.lastDate = std::max(s.lastDate, date);
        }
    }
    // One set serves all accounts, as a loaded account belongs to just one key.
    std::unordered_set<const TParsedAccount*> known;
    for (std::size_t k = 0; k < summaries.size(); ++k) {
        AccountSummary& s = summaries[k];
        std::vector<Statement>& ordered = statements[k];
        s.statements = ordered.size();
        for (Statement& st : ordered) {
            const StatementRange range = RangeOf(*st.account);
            st.start = range.start;
            st.end = range.end;
            // A stated balance comes first. Otherwise an opening record of 100 with other
            // transactions of 50 gives a closing of 150.
            if (!st.account->RawBalance.empty()) {
                st.closed = true;
                st.closing = st.account->Balance;
            } else if (st.openingRecord) {
                st.closed = true;
                st.closing = st.openingRecord->Amount() + st.sumAll;
            }
        }
        // The statements that give rows (not only duplicates) have merged
        // balances when there are several and one has a closing balance
        // (merged_balances.h); else each keeps its reader's.
        std::unordered_set<const TParsedAccount*> giving;
        for (const CountedRow& row : counted[k])
            giving.insert(row.transaction->Account());
        const bool merged = giving.size() > 1 &&
            std::any_of(giving.begin(), giving.end(), [](const TParsedAccount* a) { return !a->RawBalance.empty(); });
        // Set only when a single statement gives rows and its closing is known; fillOverTime then
        // runs back from it. In the other cases it uses the balances held by the rows.
        std::optional<double> closing;
        for (const Statement& st : ordered) {
            if (merged || st.closed)
                known.insert(st.account);
            if (giving.size() == 1 && giving.count(st.account) && st.closed)
                closing = st.closing;
        }
        fillOverTime(s, counted[k], known, closing);
        // Moves the statements, so the indices in byAccount no longer fit after this; only the
        // first pass uses them. Statements without an end date sort first, and equal ranges stay
        // in load order.
        std::stable_sort(ordered.begin(), ordered.end(),
            [](const Statement& a, const Statement& b) { return a.end != b.end ? a.end < b.end : a.start < b.start; });
        for (const Statement& st : ordered) {
            if (st.start != 0)
                s.startDate = s.startDate == 0 ? st.start : std::min(s.startDate, st.start);
            s.endDate = std::max(s.endDate, st.end);
        }
        auto closed = [](const Statement& st) { return st.closed; };
        // Takes the earliest statement with a known closing, which need not be the first one. For
        // a statement with an Opening Balance record the subtraction gives back that record's
        // amount.
        if (auto first = std::find_if(ordered.begin(), ordered.end(), closed); first != ordered.end()) {
            s.hasOpening = true;
            s.opening = first->closing - first->sumAll;
        }
        if (auto last = std::find_if(ordered.rbegin(), ordered.rend(), closed); last != ordered.rend()) {
            s.hasClosing = true;
            s.closing = last->closing;
        }
        // A single statement with a known closing therefore counts as continuous.
        bool allKnown = !ordered.empty() && closed(ordered.front());
        for (std::size_t i = 1; i < ordered.size(); ++i) {
            const Statement &before = ordered[i - 1], &next = ordered[i];
            // An unknown end rules out the verdict "continuous", but the remaining pairs are still
            // compared and may show a gap.
            if (!closed(before) || !closed(next)) {
                allKnown = false;
                continue;
            }
            // Only what the next statement adds after the end of the one before counts, so
            // overlapping days do no harm. If January closes at 80 and a statement from 15 January
            // closes at 110 with 30 dated in February, its opening is 80 and the two agree.
            const double after = sumAfter(next, before.end);
            if (StatementFollows(before.closing, next.closing, after))
                continue;
            const double opening = next.closing - after;
            // Negative when the next statement opens higher: a closing of 80 before an opening of
            // 100 gives -20.
            const double missing = before.closing - opening;
            // The values go in by position and must keep the order of SummaryGap's fields.
            s.gaps.push_back({missing, before.end, next.start, before.closing, opening});
        }
        // One gap decides the verdict, even when other statements have unknown ends.
        s.continuity = !s.gaps.empty() ? Continuity::Gaps : allKnown ? Continuity::Continuous : Continuity::Unknown;
        for (const SummaryGap& gap : s.gaps) {
            // The first point of all is not marked, since no line leads to it.
            const auto after = std::find_if(
                s.balances.begin(), s.balances.end(), [&](const BalancePoint& p) { return p.date > gap.from; });
            if (after != s.balances.begin() && after != s.balances.end())
                after->afterGap = true;
        }
    }
    return summaries;
}

std::vector<std::string> GapFigures(const AccountSummary& summary, const SummaryGap& gap)
{
    // The order is a contract: GapText picks the figures by index, and translated texts by
    // placeholder number.
    return {summary.account, SummaryMoney(gap.missing), SummaryDate(gap.from), SummaryDate(gap.to),
        SummaryMoney(gap.closing), SummaryMoney(gap.opening)};
}

std::string GapText(const AccountSummary& summary, const SummaryGap& gap)
{
    const std::vector<std::string> f = GapFigures(summary, gap);
    return f[0] + ": " + f[1] + " missing between " + f[2] + " and " + f[3] + " (closing " + f[4] + ", next opening " +
        f[5] + ")";
}

std::string ContinuityNote(const AccountSummary& summary)
{
    // A lone statement can be continuous too, but has nothing to follow.
    if (summary.continuity != Continuity::Continuous || summary.statements < 2)
        return {};
    return summary.account + ": " + std::to_string(summary.statements) + " statements follow each other from " +
        SummaryDate(summary.startDate) + " to " + SummaryDate(summary.endDate);
}

std::string SummaryTable(const std::vector<AccountSummary>& summaries)
{
    const std::vector<std::string> header{"Account", "Type", "Currency", "First", "Last", "In", "Total in", "Out",
        "Total out", "Opening", "Closing", "Continuity", "Duplicates"};
    // The header is the first line of cells, so it takes part in the widths. Each account's line
    // must have as many cells as the header, because widths is sized by it.
    std::vector<std::vector<std::string>> cells{header};
    for (const AccountSummary& s : summaries)
        cells.push_back({s.account, s.type, s.currency, SummaryDate(s.firstDate), SummaryDate(s.lastDate),
            std::to_string(s.countIn), SummaryMoney(s.totalIn), std::to_string(s.countOut), SummaryMoney(s.totalOut),
            s.hasOpening ? SummaryMoney(s.opening) : "", s.hasClosing ? SummaryMoney(s.closing) : "",
            std::string(continuityName(s.continuity)), std::to_string(s.duplicates)});
    std::vector<std::size_t> widths(header.size(), 0);
    for (const auto& line : cells)
        for (std::size_t c = 0; c < line.size(); ++c)
            widths[c] = std::max(widths[c], line[c].size());
    std::string out;
    for (const auto& line : cells) {
        std::string text;
        for (std::size_t c = 0; c < line.size(); ++c) {
            // Names to the left, figures to the right.
            const std::string pad(widths[c] - line[c].size(), ' ');
            text += c == 0 ? "" : "  ";
            // The first five columns and column 11, the continuity, are the names; inserting a
            // column means adjusting these numbers.
            text += c < 5 || c == 11 ? line[c] + pad : pad + line[c];
        }
        while (!text.empty() && text.back() == ' ')
            text.pop_back();
        out += text + "\n";
    }
    for (const AccountSummary& s : summaries)
        for (const SummaryGap& gap : s.gaps)
            out += GapText(s, gap) + "\n";
    return out;
}

// Names pass through AppendJsonString, which quotes and escapes them, while amounts and counts are
// written bare as JSON numbers. An unknown balance is null here, where the table leaves the cell
// empty.
std::string SummaryJson(const std::vector<AccountSummary>& summaries)
{
    std::string out;
    for (const AccountSummary& s : summaries) {
        out += "{\"account\":";
        AppendJsonString(out, s.account);
        out += ",\"type\":";
        AppendJsonString(out, s.type);
        out += ",\"currency\":";
        AppendJsonString(out, s.currency);
        out += ",\"first_date\":";
        AppendJsonString(out, SummaryDate(s.firstDate));
        out += ",\"last_date\":";
        AppendJsonString(out, SummaryDate(s.lastDate));
        out += ",\"count_in\":" + std::to_string(s.countIn) + ",\"total_in\":" + SummaryMoney(s.totalIn) +
            ",\"count_out\":" + std::to_string(s.countOut) + ",\"total_out\":" + SummaryMoney(s.totalOut) +
            ",\"opening\":" + (s.hasOpening ? SummaryMoney(s.opening) : "null") +
            ",\"closing\":" + (s.hasClosing ? SummaryMoney(s.closing) : "null") + ",\"continuity\":\"" +
            std::string(continuityName(s.continuity)) + "\",\"gaps\":[";
        for (std::size_t i = 0; i < s.gaps.size(); ++i) {
            if (i)
                out += ',';
            AppendJsonString(out, GapText(s, s.gaps[i]));
        }
        out += "],\"statements\":" + std::to_string(s.statements) + ",\"duplicates\":" + std::to_string(s.duplicates) +
            ",\"months\":[";
        for (std::size_t i = 0; i < s.months.size(); ++i) {
            const MonthTotals& m = s.months[i];
            out += std::string(i ? "," : "") + "{\"month\":\"" + SummaryMonth(m) + "\",\"in\":" + SummaryMoney(m.in) +
                ",\"out\":" + SummaryMoney(m.out) +
                ",\"balance\":" + (m.hasBalance ? SummaryMoney(m.balance) : "null") + "}";
        }
        out += "]}\n";
    }
    return out;
}

} // namespace ledgerlift
