// Accounts and the registry that owns them.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>

#include "model/investment_actions.h"
#include "model/parsed_number.h"
#include "model/parsed_transaction.h"
#include "model/pointer_lists.h"
#include "platform/unicode_case.h"

namespace ledgerlift {

using detail::eraseLast;

std::string DefaultAccountLabel = "Default";

namespace {

TAccountRegistry* g_accountRegistry = nullptr;

std::uint32_t tickCount()
{
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
    return static_cast<std::uint32_t>(ms.count());
}

} // namespace

// ---------------------------------------------------------------------------
// TParsedAccount

TParsedAccount* TParsedAccount::Create(std::string_view AFileName)
{
    // The registry owns every account; this is one of the two places that
    // create or destroy one by hand (the other is TAccountRegistry).
    auto* account = new TParsedAccount(AFileName);
    return account;
}

void TParsedAccount::Destroy(TParsedAccount* account)
{
    delete account;
}

TParsedAccount::TParsedAccount(std::string_view AFileName) : FileName(AFileName)
{
    const std::size_t count = AccountRegistry().add(this);
    m_listId = "A" + std::to_string(count) + "-" + std::to_string(tickCount());
}

TParsedAccount::~TParsedAccount()
{
    // Newest first: destroy what this account owns, detach the rest.
    compact();
    while (!m_transactions.empty()) {
        TParsedTransaction* t = m_transactions.back();
        if (!t) {
            m_transactions.pop_back();
            --m_removed;
            continue;
        }
        if (t->m_ownedByAccount) {
            std::unique_ptr<TParsedTransaction> owned = releaseTransaction(t);
            owned.reset(); // its destructor takes it off the list
        } else {
            t->m_account = nullptr;
            t->m_listed = false;
            m_transactions.pop_back();
        }
    }
    m_kept.clear();
    if (g_accountRegistry)
        g_accountRegistry->remove(this);
}

void TParsedAccount::compact() const
{
    if (m_removed == 0)
        return;
    std::size_t w = 0;
    for (TParsedTransaction* t : m_transactions) {
        if (!t)
            continue;
        t->m_index = static_cast<std::uint32_t>(w);
        m_transactions[w++] = t;
    }
    m_transactions.resize(w);
    m_removed = 0;
}

void TParsedAccount::refreshIfStale() const
{
    if (m_datesStale)
        const_cast<TParsedAccount*>(this)->RefreshMinMaxDate();
}

DateValue TParsedAccount::MinDate() const
{
    refreshIfStale();
    return m_minDate;
}

DateValue TParsedAccount::MaxDate() const
{
    refreshIfStale();
    return m_maxDate;
}

void TParsedAccount::AddTransaction(TParsedTransaction* T)
{
    if (!T)
        return;
    // A transaction is listed by at most one account, the one it points to.
    if (T->m_account == this && T->m_listed)
        return;
    // Moving to another account: leaving it listed in the old one would leave
    // a pointer there that outlives the transaction.
    if (T->m_account && T->m_account != this && T->m_listed)
        T->m_account->RemoveTransaction(T);
    if (m_transactions.size() >= 0xFFFFFFFFu)
        compact();
    T->m_index = static_cast<std::uint32_t>(m_transactions.size());
    m_transactions.push_back(T);
    T->m_account = this;
    T->m_listed = true;
    UpdateMinMaxDateForTransaction(T);
}

void TParsedAccount::RemoveTransaction(TParsedTransaction* T)
{
    if (!T || T->m_account != this || !T->m_listed || T->m_index >= m_transactions.size() ||
        m_transactions[T->m_index] != T)
        return;
    if (m_transactions.size() - m_removed == 1) {
        // None remain: the dates keep the values they had before.
        refreshIfStale();
        T->m_listed = false;
        m_transactions.clear();
        m_removed = 0;
        return;
    }
    T->m_listed = false;
    m_transactions[T->m_index] = nullptr;
    ++m_removed;
    m_datesStale = true;
    if (m_removed > m_transactions.size() / 2)
        compact();
}

void TParsedAccount::UpdateMinMaxDateForTransaction(const TParsedTransaction* T)
{
    // A new or changed date may move either end, and a changed one may also
    // leave an end that no transaction holds any more: the dates are made
    // again from the transactions when next read, so a long run of additions,
    // date changes and removals stays linear.
    if (T)
        m_datesStale = true;
}

void TParsedAccount::RefreshMinMaxDate()
{
    compact();
    m_datesStale = false;
    m_minDate = 0;
    m_maxDate = 0;
    for (const TParsedTransaction* t : m_transactions) {
        const DateValue d = t->Date();
        if (d == 0)
            continue; // no date: it is neither the earliest nor the latest
        if (d < m_minDate || m_minDate == 0)
            m_minDate = d;
        if (d > m_maxDate)
            m_maxDate = d;
    }
}

void TParsedAccount::keepTransaction(std::unique_ptr<TParsedTransaction> T)
{
    if (!T)
        return;
    TParsedTransaction* raw = T.get();
    // If the list cannot grow, T is destroyed here and takes itself off.
    m_kept.push_back(std::move(T));
    AddTransaction(raw);
    raw->m_ownedByAccount = true;
}

std::unique_ptr<TParsedTransaction> TParsedAccount::releaseTransaction(TParsedTransaction* T)
{
    if (!T || !T->m_ownedByAccount)
        return nullptr;
    for (std::size_t i = m_kept.size(); i-- > 0;) {
        if (m_kept[i].get() == T) {
            std::unique_ptr<TParsedTransaction> out = std::move(m_kept[i]);
            m_kept.erase(m_kept.begin() + static_cast<std::ptrdiff_t>(i));
            out->m_ownedByAccount = false;
            return out;
        }
    }
    return nullptr;
}

std::string TParsedAccount::GetAccountLabel(std::string_view AName, std::string_view AId, std::string_view ARawType)
{
    if (!AName.empty() && !AId.empty())
        return std::string(AName) + ":" + std::string(AId);
    if (!AId.empty())
        return std::string(AId);
    if (!AName.empty())
        return std::string(AName);
    if (!ARawType.empty())
        return std::string(ARawType);
    return DefaultAccountLabel;
}

std::string TParsedAccount::AccountLabel() const
{
    return GetAccountLabel(AccountName, AccountID, AccountRawType);
}

std::string TParsedAccount::GetAccountID() const
{
    if (AccountID.empty())
        return SubAccountID;
    if (!SubAccountID.empty() && SubAccountID != AccountID)
        return AccountID + "-" + SubAccountID;
    return AccountID;
}

std::uint8_t TParsedAccount::GetAccountType(std::string_view s)
{
    struct Rule {
        std::string_view keyword;
        std::uint8_t code;
    };
    // clang-format off
    static constexpr Rule rules[] = {
        {"DEBIT", 1}, {"BANK", 1}, {"CREDITUNION", 1}, {"CHECKING", 1}, {"CHEQUING", 1},
        {"CASH", 3}, {"CREDITLINE", 7}, {"SAVING", 8}, {"INVESTMENT", 4}, {"INVST", 4},
        {"VISA", 2}, {"MASTER", 2}, {"AMERICAN EXPRESS", 2}, {"CREDITCARD", 2}, {"CREDIT CARD", 2}, {"CCARD", 2},
    };
    // clang-format on
    const std::string upper = UpperCaseAscii(s);
    for (const Rule& rule : rules)
        if (upper.find(rule.keyword) != std::string::npos)
            return rule.code;
    return kAccountTypeNone;
}

void TParsedAccount::ApplyBalance(bool FromBeginning, bool Backwards)
{
    double parsed = 0;
    if (TryParseLocaleNumber(RawBalance, parsed))
        Balance = parsed;
    double running = Balance;
    compact();
    const std::size_t n = m_transactions.size();
    for (std::size_t k = 0; k < n; ++k) {
        TParsedTransaction* t = m_transactions[FromBeginning ? k : n - 1 - k];
        t->SetBalance(running);
        const double delta = CashDelta(*t);
        if (FromBeginning == Backwards)
            running -= delta;
        else
            running += delta;
    }
}

void TParsedAccount::PopulateSecurities()
{
    // A statement without security ids (a bank's) never needs the registry,
    // so a reader on a worker thread need not wait for its turn at it.
    compact();
    if (std::none_of(m_transactions.begin(), m_transactions.end(),
            [](const TParsedTransaction* t) { return t && !t->SecurityID().empty(); }))
        return;
    if (!SecurityRegistry())
        return;
    for (TParsedTransaction* t : m_transactions)
        t->PopulateSecurityById();
}

// ---------------------------------------------------------------------------
// TAccountRegistry

TAccountRegistry::TAccountRegistry()
{
    g_accountRegistry = this;
}

TAccountRegistry::~TAccountRegistry()
{
    // The accounts are destroyed from a list of our own, newest first, while
    // no registry is published, so their destructors do not come back here.
    g_accountRegistry = nullptr;
    std::vector<TParsedAccount*> accounts = std::move(m_accounts);
    m_accounts.clear();
    while (!accounts.empty()) {
        TParsedAccount* last = accounts.back();
        accounts.pop_back();
        delete last;
    }
}

bool TAccountRegistry::Contains(const TParsedAccount* account) const
{
    std::lock_guard lock(m_mutex);
    return std::find(m_accounts.rbegin(), m_accounts.rend(), account) != m_accounts.rend();
}

bool TAccountRegistry::ReleaseIfUnused(TParsedAccount* account)
{
    // After the registry is gone (the end of the process) the accounts are too.
    if (!account || !g_accountRegistry || !g_accountRegistry->Contains(account))
        return false;
    if (account->HasTransactions() || !account->m_kept.empty())
        return false;
    TParsedAccount::Destroy(account);
    return true;
}

std::size_t TAccountRegistry::add(TParsedAccount* account)
{
    std::lock_guard lock(m_mutex);
    m_accounts.push_back(account);
    return m_accounts.size();
}

void TAccountRegistry::remove(TParsedAccount* account)
{
    std::lock_guard lock(m_mutex);
    eraseLast(m_accounts, account);
}

TAccountRegistry& AccountRegistry()
{
    static TAccountRegistry registry;
    return registry;
}

} // namespace ledgerlift
