#include "workspace/merged_balances.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <unordered_map>

namespace ledgerlift {

bool ApplyMergedBalances(RowList& list, const DuplicateFinder& finder, std::vector<double>& readerBalances)
{
    constexpr double kUnchanged = std::numeric_limits<double>::quiet_NaN();
    readerBalances.resize(list.Count(), kUnchanged);
    bool changed = false;
    auto setBalance = [&](TParsedTransaction& t, std::size_t appended, double value) {
        if (t.Balance() == value)
            return;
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
        if (group.accounts.size() < 2)
            continue;
        // The statement that reaches furthest and has a closing balance.
        const TParsedAccount* last = nullptr;
        for (const TParsedAccount* account : group.accounts)
            if (!account->RawBalance.empty() && (!last || account->MaxDate() >= last->MaxDate()))
                last = account;
        if (!last)
            continue;
        std::stable_sort(group.rows.begin(), group.rows.end(), [&](std::size_t a, std::size_t b) {
            const double da = list[a].transaction->Date(), db = list[b].transaction->Date();
            return da != db ? da < db : list[a].appended < list[b].appended;
        });
        double balance = last->Balance;
        for (auto it = group.rows.rbegin(); it != group.rows.rend(); ++it) {
            TParsedTransaction& t = *list[*it].transaction;
            setBalance(t, list[*it].appended, balance);
            balance -= t.Amount();
        }
    }
    return changed;
}

} // namespace ledgerlift
