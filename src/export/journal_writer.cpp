#include "export/journal_writer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <string_view>
#include <vector>

#include "export/csv_writer.h"
#include "export/decimal_text.h"
#include "export/save_failure.h"
#include "platform/atomic_file.h"
#include "platform/date_value.h"
#include "platform/error.h"
#include "platform/unicode_case.h"
#include "settings/ini_document.h"
#include "workspace/merged_balances.h"

namespace ledgerlift {

namespace {

constexpr std::string_view kDefaultCurrency = "USD";
constexpr std::string_view kOpeningAccount = "Equity:Opening Balances";
constexpr std::string_view kOpeningPayee = "Opening balance";
constexpr std::string_view kClosingPayee = "Closing balance";

// Money as a whole number of its smallest written unit, so that the postings
// of an entry add up exactly.
class MoneyUnits {
public:
    explicit MoneyUnits(const CellFormats& formats) : m_decimals(formats.currency())
    {
        m_scale = std::clamp(std::max(m_decimals.positive, m_decimals.negative), 0, 9);
        for (int i = 0; i < m_scale; ++i)
            m_unit *= 10;
    }

    // The value rounded as the currency pattern rounds it.
    long long of(double value) const
    {
        std::string text;
        AppendRounded(text, value, std::min(value < 0 ? m_decimals.negative : m_decimals.positive, m_scale));
        if (text == "null")
            return 0;
        const bool negative = text.starts_with('-');
        std::string_view rest = std::string_view(text).substr(negative ? 1 : 0);
        const std::size_t point = rest.find('.');
        long long whole = 0;
        std::from_chars(rest.data(), rest.data() + std::min(point, rest.size()), whole);
        long long fraction = 0;
        if (point != std::string_view::npos) {
            std::string digits(rest.substr(point + 1));
            digits.resize(static_cast<std::size_t>(m_scale), '0');
            std::from_chars(digits.data(), digits.data() + digits.size(), fraction);
        }
        const long long units = whole * m_unit + fraction;
        return negative ? -units : units;
    }

    // The exact text with the pattern's decimals: 3089.16, 5.00, -0.50.
    std::string text(long long units) const
    {
        std::string out;
        if (units < 0)
            out += '-';
        const unsigned long long magnitude =
            units < 0 ? 0ULL - static_cast<unsigned long long>(units) : static_cast<unsigned long long>(units);
        const auto unit = static_cast<unsigned long long>(m_unit);
        out += std::to_string(magnitude / unit);
        std::string fraction = std::to_string(magnitude % unit);
        fraction.insert(0, static_cast<std::size_t>(m_scale) - fraction.size(), '0');
        if (!fraction.empty())
            out += '.' + fraction;
        return out;
    }

private:
    PatternDecimals m_decimals;
    int m_scale = 0;
    long long m_unit = 1;
};

bool isAsciiAlnum(char32_t c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// A letter that has a case: the journals' programs take those in names.
bool isCasedLetter(char32_t c)
{
    return c >= 0x80 && (UpperCaseChar(c) != c || LowerCaseChar(c) != c);
}

// One part of an account name. ledger and hledger take nearly any text but
// end a name at two blanks or a tab and read brackets as virtual postings;
// beancount wants a capital letter or digit first, then letters, digits and
// dashes.
std::string accountPart(std::string_view text, JournalDialect dialect)
{
    std::string out;
    std::size_t pos = 0;
    const char filler = dialect == JournalDialect::Beancount ? '-' : ' ';
    auto put = [&](char c) {
        if ((c == '-' || c == ' ') && (out.empty() || out.back() == '-' || out.back() == ' '))
            return;
        out += c;
    };
    while (pos < text.size()) {
        const char32_t c = NextUtf8Char(text, pos);
        if (isAsciiAlnum(c)) {
            out += static_cast<char>(c);
        } else if (c >= 0x80) {
            if (dialect != JournalDialect::Beancount || isCasedLetter(c))
                AppendUtf8(out, c);
            else
                put('-');
        } else if (dialect == JournalDialect::Beancount) {
            put('-');
        } else if (c == ' ' || c == '\t') {
            put(' ');
        } else if (std::string_view("-_.&'/+,").find(static_cast<char>(c)) != std::string_view::npos) {
            out += static_cast<char>(c);
        } else {
            put('-');
        }
    }
    while (!out.empty() && (out.back() == filler || out.back() == '-' || out.back() == ' '))
        out.pop_back();
    if (out.empty())
        return "Unknown";
    if (dialect == JournalDialect::Beancount) {
        std::size_t first = 0;
        const char32_t c = NextUtf8Char(out, first);
        if (c >= 'a' && c <= 'z')
            out[0] = static_cast<char>(c - 'a' + 'A');
        else if (isCasedLetter(c)) {
            std::string upper;
            AppendUtf8(upper, UpperCaseChar(c));
            out.replace(0, first, upper);
            if (LowerCaseChar(UpperCaseChar(c)) == UpperCaseChar(c)) // no capital of its own
                out.insert(0, "X");
        } else if (!isAsciiAlnum(c))
            out.insert(0, "X");
    }
    return out;
}

// Account names' parts made valid one by one, for a name below a kind of
// account.
std::string accountPath(std::string_view name, JournalDialect dialect)
{
    std::string out;
    std::size_t start = 0;
    while (start <= name.size()) {
        std::size_t colon = name.find(':', start);
        if (colon == std::string_view::npos)
            colon = name.size();
        const std::string_view part = name.substr(start, colon - start);
        if (part.find_first_not_of(" \t") != std::string_view::npos) {
            if (!out.empty())
                out += ':';
            out += accountPart(part, dialect);
        }
        start = colon + 1;
    }
    return out.empty() ? "Unknown" : out;
}

// A whole account name. beancount also wants one of its five kinds of
// account first and a name under it: a name without one gets "Assets:" in
// front, a kind alone ":Unknown" after it.
std::string accountName(std::string_view name, JournalDialect dialect)
{
    std::string out = accountPath(name, dialect);
    if (dialect == JournalDialect::Beancount) {
        const std::string_view root = std::string_view(out).substr(0, out.find(':'));
        const bool rooted =
            root == "Assets" || root == "Liabilities" || root == "Equity" || root == "Income" || root == "Expenses";
        if (!rooted)
            out.insert(0, "Assets:");
        else if (root.size() == out.size())
            out += ":Unknown";
    }
    return out;
}

// A commodity: the currency or a security. ledger and hledger quote a symbol
// that is not letters alone (and take no ";" even then); beancount takes capitals, digits and ._'-, a
// capital first and a capital or digit last, 24 characters at most.
std::string commodity(std::string_view symbol, JournalDialect dialect)
{
    if (dialect == JournalDialect::Beancount) {
        std::string out;
        for (const char c : symbol) {
            if (c >= 'a' && c <= 'z')
                out += static_cast<char>(c - 'a' + 'A');
            else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '\'')
                out += c;
            else if (!out.empty() && out.back() != '-')
                out += '-';
        }
        // A single letter would read as a flag.
        if (out.size() < 2 || out[0] < 'A' || out[0] > 'Z')
            out.insert(0, "X");
        out.resize(std::min<std::size_t>(out.size(), 24));
        while (out.size() > 1 && !isAsciiAlnum(static_cast<unsigned char>(out.back())))
            out.pop_back();
        if (!isAsciiAlnum(static_cast<unsigned char>(out.back())))
            out += 'X';
        return out;
    }
    std::string plain;
    bool lettersOnly = true;
    for (const char c : symbol) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || c == '"')
            continue;
        plain += c == ';' ? '-' : c; // hledger reads a comment from ";", quoted or not
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || u >= 0x80))
            lettersOnly = false;
    }
    if (plain.empty())
        return "UNKNOWN";
    return lettersOnly ? plain : '"' + plain + '"';
}

// A text on one line: controls become blanks, runs of blanks one blank.
std::string oneLine(std::string_view text, std::string_view dropped = {})
{
    std::string out;
    for (const char c : text) {
        const bool blank = static_cast<unsigned char>(c) < 0x20 || c == ' ' || c == 0x7F;
        const char put = dropped.find(c) != std::string_view::npos ? ',' : blank ? ' ' : c;
        if (put == ' ' && (out.empty() || out.back() == ' '))
            continue;
        out += put;
    }
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

std::string quoted(std::string_view text)
{
    std::string out = "\"";
    for (const char c : oneLine(text)) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + '"';
}

// The account a transfer or a category stands for, by the sign of what is
// posted to it: "Auto:Fuel" is Expenses:Auto:Fuel, "[Savings]" a transfer.
std::string categoryAccount(std::string_view category, long long posted, JournalDialect dialect)
{
    std::string_view name = category;
    if (name.starts_with('[')) {
        name.remove_prefix(1);
        name = name.substr(0, name.find(']'));
        return "Assets:Transfer:" + accountPath(name, dialect);
    }
    name = name.substr(0, name.find('/')); // a QIF class follows the slash
    const std::string_view root = posted >= 0 ? "Expenses" : "Income";
    if (name.find_first_not_of(" \t:") == std::string_view::npos)
        return std::string(root) + ":Unknown";
    return std::string(root) + ':' + accountPath(name, dialect);
}

struct Posting {
    std::string account;
    std::string amount; // with its commodity (and cost)
    std::string memo;
};

class JournalBuilder {
public:
    JournalBuilder(const TMainOptions& options, JournalDialect dialect, const CellFormats& formats)
        : m_options(options), m_dialect(dialect), m_money(formats), m_figures(formats)
    {
    }

    void add(const TParsedTransaction& T)
    {
        const TParsedAccount* account = T.Account();
        const std::string name = statementAccount(account);
        const std::string currency = currencyOf(T.Currency());
        // A record without a date takes its account's first date, else the
        // date of the entry before it.
        DateValue date = T.Date();
        if (date == 0 && account)
            date = account->MinDate();
        if (date == 0)
            date = m_last;
        if (date == 0)
            date = EncodeDate(1970, 1, 1);
        m_last = date;
        m_first = m_first == 0 ? date : std::min(m_first, date);

        const long long amount = m_money.of(T.Amount());
        std::vector<Posting> postings;
        postings.push_back({name, money(amount, currency), {}});
        m_totals[name] += amount;
        long long rest = -amount; // what the other postings carry
        const double quantity = T.Quantity();
        std::string shares;
        if (quantity != 0)
            m_figures.appendShares(shares, quantity);
        const long long commission = m_money.of(T.Commission());
        const long long fees = m_money.of(T.Fees());
        if (!shares.empty() && shares != "0") {
            std::string_view symbol = T.Ticker();
            if (symbol.empty())
                symbol = T.SecurityID();
            if (symbol.empty())
                symbol = T.SecurityName();
            const long long cost = rest - commission - fees;
            const bool costFits = cost != 0 && (cost > 0) == (quantity > 0);
            std::string units = shares + ' ' + commodity(symbol.empty() ? "UNKNOWN" : symbol, m_dialect) + " @@ " +
                money(costFits ? (cost < 0 ? -cost : cost) : 0, currency);
            postings.push_back({name, std::move(units), {}});
            if (commission != 0)
                postings.push_back({"Expenses:Commissions", money(commission, currency), {}});
            if (fees != 0)
                postings.push_back({"Expenses:Fees", money(fees, currency), {}});
            rest = costFits ? 0 : cost;
        } else if (T.SplitParent() && !T.Split().empty()) {
            for (const TParsedTransaction* part : T.Split()) {
                if (!part)
                    continue;
                const double value = part->Amount() != 0 ? part->Amount() : part->SplitAmount();
                const long long posted = -m_money.of(value);
                postings.push_back({categoryAccount(part->RawCategory(), posted, m_dialect), money(posted, currency),
                    std::string(part->Memo())});
                rest -= posted;
            }
        } else if (!T.RawCategory().empty()) {
            postings.push_back({categoryAccount(T.RawCategory(), rest, m_dialect), money(rest, currency), {}});
            rest = 0;
        }
        if (rest != 0 || postings.size() == 1)
            postings.push_back({rest >= 0 ? "Expenses:Unknown" : "Income:Unknown", money(rest, currency), {}});
        writeEntry(T, date, postings, account);
    }

    // Gives the journal to write in its pieces, in order: the accounts'
    // openings, the entries, the balance assertions. The entries, nearly all
    // of it, are not copied again.
    template <typename Write> void finish(Write&& write)
    {
        std::string out;
        // An account whose statement gives its closing balance opens at what
        // that balance leaves for its rows and is asserted at the end;
        // accounts that share a journal name are left unasserted.
        std::string openings, assertions;
        for (const auto& [name, closing] : m_closings) {
            if (m_shared.count(name) || !closing.account)
                continue;
            const long long opening = m_money.of(closing.account->Balance) - m_totals[name];
            const DateValue first = closing.account->MinDate();
            if (first == 0)
                continue;
            if (opening != 0) {
                openings += IsoDateText(first) + " * ";
                openings += m_dialect == JournalDialect::Beancount ? quoted(kOpeningPayee) + " \"\"" : kOpeningPayee;
                openings += '\n';
                openings += posting({name, money(opening, closing.currency), {}});
                openings += posting({account(kOpeningAccount), money(-opening, closing.currency), {}});
                openings += '\n';
            }
            // The balance holds on the day the statement gives it, or after
            // the last row when that day comes before it (the opening above
            // counts every row).
            const DateValue last = RangeOf(*closing.account).end;
            if (m_dialect == JournalDialect::Beancount) {
                assertions += IsoDateText(last + 1) + " balance " + name + "  " +
                    money(m_money.of(closing.account->Balance), closing.currency) + '\n';
            } else {
                assertions += IsoDateText(last) + " * " + std::string(kClosingPayee) + '\n';
                assertions += "    " + name + "  " + money(0, closing.currency) + " = " +
                    money(m_money.of(closing.account->Balance), closing.currency) + "\n\n";
            }
        }
        if (m_dialect == JournalDialect::Beancount && !m_used.empty()) {
            for (const std::string& name : m_used)
                out += IsoDateText(m_first) + " open " + name + '\n';
            out += '\n';
        }
        out += openings;
        write(std::string_view(out));
        write(std::string_view(m_entries));
        write(std::string_view(assertions));
    }

private:
    struct Closing {
        const TParsedAccount* account = nullptr;
        std::string currency;
    };

    // Currency codes are capitals; a statement may write them in small letters.
    std::string currencyOf(std::string_view code) const
    {
        return commodity(UpperCaseAscii(code.empty() ? kDefaultCurrency : code), m_dialect);
    }

    std::string money(long long units, const std::string& currency) const
    {
        return m_money.text(units) + ' ' + currency;
    }

    std::string account(std::string_view name)
    {
        std::string valid = accountName(name, m_dialect);
        m_used.insert(valid);
        return valid;
    }

    // The name of a statement's account: the map's, else one of its kind
    // after the institution and account number.
    std::string statementAccount(const TParsedAccount* a)
    {
        if (!a)
            return account("Assets:Unknown");
        const auto known = m_names.find(a);
        if (known != m_names.end())
            return known->second;
        std::string name;
        const std::string id = a->GetAccountID();
        const auto mapped = m_options.JournalAccounts.find(LowerCaseFull(id));
        if (mapped != m_options.JournalAccounts.end() && !id.empty()) {
            name = account(mapped->second);
        } else {
            std::string root = "Assets:Bank";
            if (a->AccountType == kAccountTypeCreditCard || a->AccountType == kAccountTypeCreditLine)
                root = "Liabilities:Card";
            else if (a->AccountType == kAccountTypeInvestment)
                root = "Assets:Invest";
            std::string tail;
            for (const std::string_view part : {std::string_view(a->FinancialOrganization), std::string_view(id)})
                if (part.find_first_not_of(" \t:") != std::string_view::npos)
                    tail += (tail.empty() ? "" : ":") + accountPart(part, m_dialect);
            if (tail.empty())
                tail = accountPart(a->AccountName.empty() ? std::string_view("Unknown") : a->AccountName, m_dialect);
            name = account(root + ':' + tail);
        }
        // Two statements under one journal name cannot both be asserted.
        for (const auto& [other, otherName] : m_names)
            if (otherName == name)
                m_shared.insert(name);
        m_names.emplace(a, name);
        if (!a->RawBalance.empty() && a->AccountType != kAccountTypeInvestment) {
            if (m_closings.count(name))
                m_shared.insert(name);
            else
                m_closings.emplace(name, Closing{a, currencyOf(a->Currency)});
        }
        return name;
    }

    std::string posting(const Posting& p) const
    {
        std::string line = "    " + p.account + "  " + p.amount;
        if (!p.memo.empty()) {
            const std::string memo = oneLine(p.memo);
            if (!memo.empty()) {
                if (m_dialect == JournalDialect::Beancount)
                    line += "\n      memo: " + quoted(memo);
                else
                    line += "  ; " + memo;
            }
        }
        return line + '\n';
    }

    // The cleared mark: a QIF record's own, else cleared when the bank posted it.
    std::string_view mark(const TParsedTransaction& T) const
    {
        const std::string_view cleared = T.Cleared();
        if (cleared == "X" || cleared == "x" || cleared == "R" || cleared == "*")
            return "*";
        if (cleared == "c")
            return "!";
        if (!T.Reference().empty())
            return "*";
        return m_dialect == JournalDialect::Beancount ? "!" : "";
    }

    // An investment action names its security where the payee is empty.
    static std::string_view payeeOf(const TParsedTransaction& T)
    {
        return T.Payee().empty() ? T.SecurityName() : T.Payee();
    }

    std::string ofxid(const TParsedTransaction& T, const TParsedAccount* a) const
    {
        std::string id;
        if (a) {
            for (const std::string& part : {a->FinancialOrganizationID, a->GetAccountID()})
                if (!part.empty())
                    id += part + '.';
        }
        return id + std::string(T.Reference());
    }

    void writeEntry(
        const TParsedTransaction& T, DateValue date, std::vector<Posting>& postings, const TParsedAccount* a)
    {
        for (const Posting& p : postings)
            m_used.insert(p.account);
        std::string& out = m_entries;
        out += IsoDateText(date);
        const std::string_view cleared = mark(T);
        const std::string check = oneLine(T.CheckNum(), "()");
        if (m_dialect == JournalDialect::Beancount) {
            out += ' ';
            out += cleared;
            out += ' ' + quoted(payeeOf(T)) + ' ' + quoted(T.Memo()) + '\n';
            if (!T.Reference().empty())
                out += "  ofxid: " + quoted(ofxid(T, a)) + '\n';
            if (!check.empty())
                out += "  check: " + quoted(check) + '\n';
        } else {
            if (!cleared.empty()) {
                out += ' ';
                out += cleared;
            }
            if (!check.empty())
                out += " (" + check + ')';
            const std::string payee = oneLine(payeeOf(T), ";");
            if (!payee.empty())
                out += ' ' + payee;
            const std::string memo = oneLine(T.Memo());
            if (!memo.empty())
                out += "  ; " + memo;
            out += '\n';
            if (!T.Reference().empty())
                out += "    ; ofxid: " + oneLine(ofxid(T, a)) + '\n';
        }
        for (const Posting& p : postings)
            out += posting(p);
        out += '\n';
    }

    const TMainOptions& m_options;
    JournalDialect m_dialect;
    MoneyUnits m_money;
    Figures m_figures;
    std::string m_entries;
    DateValue m_first = 0; // of the earliest entry
    DateValue m_last = 0; // of the entry before
    std::set<std::string> m_used;
    std::map<const TParsedAccount*, std::string> m_names;
    std::map<std::string, long long> m_totals;
    std::map<std::string, Closing> m_closings;
    std::set<std::string> m_shared;
};

} // namespace

std::string JournalAccountName(std::string_view name, JournalDialect dialect)
{
    return accountName(name, dialect);
}

std::map<std::string, std::string> JournalAccountNames(std::string bytes)
{
    std::map<std::string, std::string> names;
    for (auto& [key, value] : IniDocument::FromBytes(std::move(bytes)).SectionValues("Accounts"))
        if (!value.empty())
            names.emplace(LowerCaseFull(key), std::move(value));
    return names;
}

namespace {

// The journal of the checked transactions, in the rows' order; their split
// parts come with them.
template <typename Write>
void writeJournal(
    const TParsedFilePresenter& presenter, const TMainOptions& options, JournalDialect dialect, Write&& write)
{
    JournalBuilder journal(options, dialect, *presenter.Formats());
    const RowList& rows = presenter.ListView();
    for (std::size_t i = 0; i < rows.Count(); ++i) {
        const Row& row = rows[i];
        if (row.IsChecked() && row.transaction && !row.transaction->SplitPart())
            journal.add(*row.transaction);
    }
    journal.finish(write);
}

} // namespace

std::string JournalText(const TParsedFilePresenter& presenter, const TMainOptions& options, JournalDialect dialect)
{
    std::string text;
    writeJournal(presenter, options, dialect, [&](std::string_view piece) { text += piece; });
    return text;
}

bool SaveJournalFile(TParsedFilePresenter& presenter, const TMainOptions& options, JournalDialect dialect,
    const std::string& aFileName, IMessageSink* messages)
{
    try {
        ApplyReferenceOption(presenter, options);
        AtomicFileWriter file(aFileName, WorkspaceMessages().CannotSave);
        writeJournal(presenter, options, dialect, [&](std::string_view piece) { file.Write(piece); });
        file.Commit();
        return true;
    } catch (const LedgerliftError& e) {
        return ReportCannotSave(messages, aFileName, e.Reason());
    }
}

} // namespace ledgerlift
