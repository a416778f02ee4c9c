/*
 * Recomputes the running balances of accounts whose rows come from more than one statement.
 * ApplyMergedBalances first puts the readers' balances back, then groups the rows by account key,
 * orders each group's statements by date and cuts them into runs where the closing balances do not
 * fit together. Each run takes one closing balance as its anchor and is computed backwards and
 * forwards from there. RangeOf gives the order of the statements, and SumAfter lets overlapping
 * statements be compared at the same day.
 */
#include "workspace/merged_balances.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <unordered_map>

namespace ledgerlift {

double SumAfter(const TParsedAccount& account, DateValue day)
{
    double sum = 0;
    // The time of day is cut off first, so a row at 100.5 does not count as after day 100. Parts
    // of a split are left out of the sum.
    for (const TParsedTransaction* t : account.Transactions())
        if (t && !t->SplitPart() && std::floor(t->Date()) > day)
            sum += t->Amount();
    return sum;
}

StatementRange RangeOf(const TParsedAccount& account)
{
    const DateValue first = std::floor(account.MinDate()), last = std::floor(account.MaxDate());
    StatementRange range{first, last};
    // The stated start counts when there are no dated rows or it is not later than the first one:
    // with a first row on day 110, a start of 105 is used and one of 120 is not.
    if (account.StartDate != 0 && (first == 0 || std::floor(account.StartDate) <= first))
        range.start = std::floor(account.StartDate);
    // The balance date counts only together with a closing balance; otherwise the statement's end
    // date is tried.
    const DateValue end =
        !account.RawBalance.empty() && account.BalanceDate != 0 ? account.BalanceDate : account.EndDate;
    if (end != 0 && std::floor(end) >= last)
        range.end = std::floor(end);
    return range;
}

bool ApplyMergedBalances(RowList& list, const DuplicateFinder& finder, std::vector<double>& readerBalances)
{
    // NaN marks a row that still has its reader's balance. It is unequal even to itself, so it
    // must be tested with isnan.
    constexpr double kUnchanged = std::numeric_limits<double>::quiet_NaN();
    readerBalances.resize(list.Count(), kUnchanged);
    bool changed = false;
    auto setBalance = [&](TParsedTransaction& t, std::size_t appended, double value) {
        if (t.Balance() == value)
            return;
        // Only the first change saves the old value; a later one would overwrite the reader's
        // balance with a computed one.
        if (std::isnan(readerBalances[appended]))
            readerBalances[appended] = t.Balance();
        t.SetBalance(value);
        changed = true;
    };
    // Back to the readers' balances first; the merges below set them again.
    for (std::size_t i = 0; i < list.Count(); ++i) {
        const Row& row = list[i];
        if (row.transaction && row.appended < readerBalances.size() && !std::isnan(readerBalances[row.appended])) {
            row.transaction->SetBalance(readerBalances[row.appended]);
            readerBalances[row.appended] = kUnchanged;
            changed = true;
        }
    }
    // The rows of each account, by its key; accounts are few.
    struct Group {
        std::vector<std::size_t> rows;
        std::vector<const TParsedAccount*> accounts;
    };
    // Maps each statement's account object to its group, so the key is worked out once per
    // statement and not for every row. The pointers stay valid while groups grows, because an
    // unordered_map does not move its elements.
    std::unordered_map<const TParsedAccount*, Group*> groupOf;
    std::unordered_map<std::string, Group> groups;
    for (std::size_t i = 0; i < list.Count(); ++i) {
        const Row& row = list[i];
        const TParsedTransaction* t = row.transaction.get();
        if (!t || !t->Account() || t->SplitPart() || finder.IsDuplicate(row.appended))
            continue;
        Group*& group = groupOf[t->Account()];
        if (!group) {
            group = &groups[DuplicateFinder::AccountKeyOf(*t->Account())];
            group->accounts.push_back(t->Account());
        }
        group->rows.push_back(i);
    }
    for (auto& [key, group] : groups) {
        // With a single statement left, the balances restored above stand.
        if (group.accounts.size() < 2)
            continue;
        // The statements in date order, cut into runs that follow each
        // other: a run's balances end at the closing balance of its last
        // statement that has one, so a gap stays a gap.
        struct Statement {
            const TParsedAccount* account;
            DateValue start, end;
            std::size_t run = 0;
        };
        std::vector<Statement> statements;
        for (const TParsedAccount* account : group.accounts) {
            const StatementRange range = RangeOf(*account);
            statements.push_back({account, range.start, range.end});
        }
        // By last day, then by first day, so each statement is compared with the one that ends
        // just before it.
        std::stable_sort(statements.begin(), statements.end(),
            [](const Statement& a, const Statement& b) { return a.end != b.end ? a.end < b.end : a.start < b.start; });
        auto closed = [](const Statement& st) { return !st.account->RawBalance.empty(); };
        for (std::size_t k = 1; k < statements.size(); ++k) {
            const Statement &before = statements[k - 1], &next = statements[k];
            // Without both closing balances there is nothing to compare, and the statements count
            // as following. Otherwise, with 100 before and a next closing of 150, later rows
            // adding up to 50 continue the run, while rows adding up to 70 give 80 and start a new
            // one.
            const bool follows = !closed(before) || !closed(next) ||
                StatementFollows(before.account->Balance, next.account->Balance, SumAfter(*next.account, before.end));
            statements[k].run = before.run + (follows ? 0 : 1);
        }
        std::unordered_map<const TParsedAccount*, std::size_t> runOf;
        // Run numbers never fall along the sorted list, so the last statement has the highest one.
        std::vector<const TParsedAccount*> anchorOf(statements.back().run + 1, nullptr);
        for (const Statement& st : statements) {
            runOf[st.account] = st.run;
            // Later statements overwrite earlier ones, which leaves the last closing balance of
            // the run as its anchor.
            if (closed(st))
                anchorOf[st.run] = st.account;
        }
        std::stable_sort(group.rows.begin(), group.rows.end(), [&](std::size_t a, std::size_t b) {
            const double da = list[a].transaction->Date(), db = list[b].transaction->Date();
            // Rows with the same date keep the order in which they were appended.
            return da != db ? da < db : list[a].appended < list[b].appended;
        });
        // Each run's balance is its anchor's closing balance after the
        // anchor's last row: back from there, and on over later rows.
        std::vector<std::size_t> anchorRow(anchorOf.size(), group.rows.size());
        for (std::size_t k = 0; k < group.rows.size(); ++k) {
            const TParsedTransaction& t = *list[group.rows[k]].transaction;
            const std::size_t run = runOf[t.Account()];
            // The rows are in date order, so the last hit is the anchor's last row.
            if (anchorOf[run] == t.Account())
                anchorRow[run] = k;
        }
        std::vector<double> running(anchorOf.size());
        for (std::size_t r = 0; r < anchorOf.size(); ++r)
            running[r] = anchorOf[r] ? anchorOf[r]->Balance : 0;
        for (std::size_t k = group.rows.size(); k-- > 0;) {
            TParsedTransaction& t = *list[group.rows[k]].transaction;
            const std::size_t run = runOf[t.Account()];
            if (!anchorOf[run] || k > anchorRow[run])
                continue;
            // The balance holds after the row, so it is set before the amount is taken off:
            // closing at 100 with last amounts 20 and 30, the rows show 70 and 100.
            setBalance(t, list[group.rows[k]].appended, running[run]);
            running[run] -= t.Amount();
        }
        // The backward pass has used up the totals, so the forward pass starts from the closing
        // balances again.
        for (std::size_t r = 0; r < anchorOf.size(); ++r)
            running[r] = anchorOf[r] ? anchorOf[r]->Balance : 0;
        for (std::size_t k = 0; k < group.rows.size(); ++k) {
            TParsedTransaction& t = *list[group.rows[k]].transaction;
            const std::size_t run = runOf[t.Account()];
            if (!anchorOf[run] || k <= anchorRow[run])
                continue;
            // Here the amount goes in first: after a closing balance of 100, a later row of 5
            // shows 105.
            running[run] += t.Amount();
            setBalance(t, list[group.rows[k]].appended, running[run]);
        }
    }
    return changed;
}

} // namespace ledgerlift
