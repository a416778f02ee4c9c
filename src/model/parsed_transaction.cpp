#include "model/parsed_transaction.h"
#include "platform/text_trim.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <utility>

#include "model/match_helper.h"
#include "model/parsed_number.h"
#include "platform/locale_facts.h"
#include "platform/unicode_case.h"

namespace ledgerlift {

std::string DefaultAccountLabel = "Default";

namespace {
TAccountRegistry* g_accountRegistry = nullptr;
} // namespace

struct TParsedTransaction::SplitData {
    std::vector<TParsedTransaction*> list;
    std::vector<std::unique_ptr<TParsedTransaction>> owned;
    TParsedTransaction* owner = nullptr;
};

namespace {

constexpr std::string_view kGenericPhrases = "\"DEBIT PURCHASE\",\"DEBIT CARD PURCHASE\",\"Mobile Purchase Sign "
                                             "Based\",\"DEBIT PIN PURCHASE\",\"POS PURCHASE\",\"BILL PAYMENT\","
                                             "\"ACH ELECTRONIC CREDIT\",\"OTHER DECREASE\",\"INCOMING WIRE TRANSFER\"";

// The phrases above as the keyword matcher compares them.
constexpr std::array<std::string_view, 9> kNormalizedPhrases{"DEBITPURCHASE", "DEBITCARDPURCHASE",
    "MOBILEPURCHASESIGNBASED", "DEBITPINPURCHASE", "POSPURCHASE", "BILLPAYMENT", "ACHELECTRONICCREDIT", "OTHERDECREASE",
    "INCOMINGWIRETRANSFER"};

// A quick test that rules out most payees and memos before the full keyword
// match: it builds the start of the text as the matcher normalises plain ASCII
// text (punctuation and spaces dropped, upper case) and checks it against the
// starts of the phrases. Any other byte leaves the decision to the matcher.
bool mayStartWithGenericPhrase(std::string_view s)
{
    // Phrases still agreeing with the text read so far, one bit each.
    unsigned alive = (1u << kNormalizedPhrases.size()) - 1;
    std::size_t k = 0; // normalised characters read
    for (char c : s) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return true;
        switch (c) {
        case '(':
        case ')':
        case ':':
        case '/':
        case '$':
        case '*':
        case '&':
        case '\\':
        case '|':
        case '.':
        case ' ': continue;
        default: break;
        }
        const char u = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
        for (std::size_t i = 0; i < kNormalizedPhrases.size(); ++i) {
            const unsigned bit = 1u << i;
            if (!(alive & bit))
                continue;
            if (k >= kNormalizedPhrases[i].size())
                return true; // the whole phrase is a prefix of the text
            if (kNormalizedPhrases[i][k] != u)
                alive &= ~bit;
        }
        if (!alive)
            return false;
        ++k;
    }
    return alive != 0;
}

void collapseDoubleSpaces(std::string& s)
{
    // One pass gives the same result as replacing "  " by " " until none is left.
    std::size_t out = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == ' ' && out > 0 && s[out - 1] == ' ')
            continue;
        s[out++] = s[i];
    }
    s.resize(out);
}

std::uint32_t tickCount()
{
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
    return static_cast<std::uint32_t>(ms.count());
}

// Searching from the end finds the one occurrence at once in the usual case of
// removing the newest transaction first.
template <typename T> bool eraseLast(std::vector<T*>& list, const T* item)
{
    for (std::size_t i = list.size(); i-- > 0;) {
        if (list[i] == item) {
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
            return true;
        }
    }
    return false;
}

} // namespace

// ---------------------------------------------------------------------------
// TParsedTransaction

TParsedTransaction::TParsedTransaction() = default;

TParsedTransaction::TParsedTransaction(TParsedAccount* anAccount)
{
    if (anAccount)
        anAccount->AddTransaction(this);
}

TParsedTransaction::~TParsedTransaction()
{
    if (m_split) {
        // Parts still owned here go with their parent; parts owned elsewhere
        // only forget it.
        auto owned = std::move(m_split->owned);
        while (!owned.empty())
            owned.pop_back();
        for (TParsedTransaction* part : m_split->list)
            if (part && part->m_split)
                part->m_split->owner = nullptr;
        if (TParsedTransaction* owner = m_split->owner; owner && owner->m_split)
            eraseLast(owner->m_split->list, this);
    }
    if (m_account)
        m_account->RemoveTransaction(this);
}

double TParsedTransaction::Price() const
{
    const double amount = Amount();
    const double price = StoredPrice();
    const double quantity = Quantity();
    if (price != 0 || quantity == 0 || amount == 0)
        return price;
    const double derived = (std::fabs(amount) - std::fabs(Commission())) / std::fabs(quantity);
    return std::nearbyint(derived * 10000.0) / 10000.0;
}

std::string_view TParsedTransaction::AccountName() const
{
    return m_account ? std::string_view(m_account->AccountName) : std::string_view();
}

std::string TParsedTransaction::AccountID() const
{
    return m_account ? m_account->GetAccountID() : std::string();
}

std::string_view TParsedTransaction::BankID() const
{
    return m_account ? std::string_view(m_account->BankID) : std::string_view();
}

std::string_view TParsedTransaction::BranchID() const
{
    return m_account ? std::string_view(m_account->BranchID) : std::string_view();
}

std::string_view TParsedTransaction::AccountRawType() const
{
    return m_account ? std::string_view(m_account->AccountRawType) : std::string_view();
}

std::string_view TParsedTransaction::Currency() const
{
    return m_account ? std::string_view(m_account->Currency) : std::string_view();
}

std::string_view TParsedTransaction::IntuBID() const
{
    return m_account ? std::string_view(m_account->IntuBID) : std::string_view();
}

std::string_view TParsedTransaction::FinancialOrganization() const
{
    return m_account ? std::string_view(m_account->FinancialOrganization) : std::string_view();
}

std::string_view TParsedTransaction::FinancialOrganizationID() const
{
    return m_account ? std::string_view(m_account->FinancialOrganizationID) : std::string_view();
}

std::string_view TParsedTransaction::FileName() const
{
    return m_account ? std::string_view(m_account->FileName) : std::string_view();
}

void TParsedTransaction::SetRow(std::int32_t value)
{
    m_row = value;
    m_touched = true;
}

void TParsedTransaction::SetDate(DateValue value)
{
    m_date = value;
    m_touched = true;
    if (m_initiatedDate == 0)
        m_initiatedDate = value;
    if (m_account)
        m_account->UpdateMinMaxDateForTransaction(this);
}

void TParsedTransaction::SetSettleDate(DateValue value)
{
    m_settleDate = value;
    m_touched = true;
}

void TParsedTransaction::SetTradeDate(DateValue value)
{
    m_tradeDate = value;
    m_touched = true;
}

void TParsedTransaction::SetInitiatedDate(DateValue value)
{
    m_initiatedDate = value;
    m_touched = true;
}

void TParsedTransaction::SetAmountIn(double value)
{
    m_amountIn = value;
    m_hasAmount = true;
    m_touched = true;
}

void TParsedTransaction::SetAmountOut(double value)
{
    m_amountOut = value;
    m_hasAmount = true;
    m_touched = true;
}

void TParsedTransaction::SetAmount(double value)
{
    m_amountIn = 0;
    m_amountOut = 0;
    if (value <= 0)
        m_amountOut = -value;
    else
        m_amountIn = value;
    // -0.0 would show as "-0.00": keep the zero side positive.
    if (m_amountOut == 0)
        m_amountOut = 0;
    m_hasAmount = true;
    m_touched = true;
}

void TParsedTransaction::SetRawCategory(std::string_view value)
{
    setText(kRawCategory, value);
    m_hasCategory = true;
}

void TParsedTransaction::SetPayee(std::string_view value)
{
    setText(kPayee, value);
}

void TParsedTransaction::SetMemo(std::string_view value)
{
    setText(kMemo, value);
    m_hasMemo = true;
}

void TParsedTransaction::SetReference(std::string_view value)
{
    setText(kReference, value);
}

void TParsedTransaction::SetCheckNum(std::string_view value)
{
    setText(kCheckNum, value);
}

void TParsedTransaction::SetTransType(std::string_view value)
{
    setText(kTransType, value);
}

void TParsedTransaction::SetOptionSellType(std::string_view value)
{
    setText(kOptionSellType, value);
}

void TParsedTransaction::SetOptionBuyType(std::string_view value)
{
    setText(kOptionBuyType, value);
}

void TParsedTransaction::SetAddress(std::string_view value)
{
    setText(kAddress, value);
}

void TParsedTransaction::SetCleared(std::string_view value)
{
    setText(kCleared, value);
}

void TParsedTransaction::SetReimbursed(std::string_view value)
{
    setText(kReimbursed, value);
}

void TParsedTransaction::SetInvestmentAction(std::string_view value)
{
    setText(kInvestmentAction, value);
}

void TParsedTransaction::SetSecurityName(std::string_view value)
{
    setText(kSecurityName, value);
}

void TParsedTransaction::SetSecurityID(std::string_view value)
{
    setText(kSecurityID, value);
}

void TParsedTransaction::SetTicker(std::string_view value)
{
    setText(kTicker, value);
}

void TParsedTransaction::SetSecurityType(std::string_view value)
{
    setText(kSecurityType, value);
}

void TParsedTransaction::SetPrice(double value)
{
    setNumber(kPrice, value);
}

void TParsedTransaction::SetQuantity(double value)
{
    setNumber(kQuantity, value);
}

void TParsedTransaction::SetCommission(double value)
{
    setNumber(kCommission, value);
}

void TParsedTransaction::SetAmountTransferred(double value)
{
    setNumber(kAmountTransferred, value);
}

void TParsedTransaction::SetSplitPart(bool value)
{
    m_splitPart = value;
    m_touched = true;
}

void TParsedTransaction::SetSplitParent(bool value)
{
    m_splitParent = value;
    m_touched = true;
}

void TParsedTransaction::SetSplitAmount(double value)
{
    setNumber(kSplitAmount, value);
}

void TParsedTransaction::SetFees(double value)
{
    setNumber(kFees, value);
}

void TParsedTransaction::SetMarkup(double value)
{
    setNumber(kMarkup, value);
}

void TParsedTransaction::SetRawInvestmentAction(std::string_view value)
{
    m_texts.set(kRawInvestmentAction, value);
}

void TParsedTransaction::SetBalance(double value)
{
    m_balance = value;
    m_touched = true;
}

void TParsedTransaction::SetTouched()
{
    m_touched = true;
}

TParsedTransaction::SplitData& TParsedTransaction::splitData()
{
    if (!m_split)
        m_split = std::make_unique<SplitData>();
    return *m_split;
}

std::vector<TParsedTransaction*>& TParsedTransaction::Split()
{
    return splitData().list;
}

const std::vector<TParsedTransaction*>& TParsedTransaction::Split() const
{
    static const std::vector<TParsedTransaction*> none;
    return m_split ? m_split->list : none;
}

TParsedTransaction* TParsedTransaction::AddSplitPart(std::unique_ptr<TParsedTransaction> part)
{
    if (!part)
        return nullptr;
    TParsedTransaction* raw = part.get();
    SplitData& mine = splitData();
    mine.list.push_back(raw);
    mine.owned.push_back(std::move(part));
    raw->splitData().owner = this;
    return raw;
}

std::vector<std::unique_ptr<TParsedTransaction>> TParsedTransaction::releaseSplitParts()
{
    if (!m_split)
        return {};
    return std::exchange(m_split->owned, {});
}

TParsedTransaction* TParsedTransaction::splitOwner() const
{
    return m_split ? m_split->owner : nullptr;
}

void TParsedTransaction::EnhanceMemo()
{
    const std::string_view payee = Payee();
    const std::string_view memo = Memo();
    const bool payeeMay = mayStartWithGenericPhrase(payee);
    std::string newPayee, newMemo;
    bool payeeChanged = false, memoChanged = false;
    if (payeeMay && TMatchHelper::Match(payee, kGenericPhrases, true, false)) {
        newPayee.assign(memo);
        payeeChanged = true;
    } else if (payeeMay && !memo.empty() && payee != memo && TMatchHelper::Match(payee, kGenericPhrases, false, true)) {
        newPayee.assign(memo);
        newMemo.reserve(memo.size() + 1 + payee.size());
        newMemo.append(memo).append(" ").append(payee);
        payeeChanged = memoChanged = true;
    } else if (payee != memo && mayStartWithGenericPhrase(memo) &&
        TMatchHelper::Match(memo, kGenericPhrases, false, true)) {
        newMemo.reserve(payee.size() + 1 + memo.size());
        newMemo.append(payee).append(" ").append(memo);
        memoChanged = true;
    }
    // Double spaces are rare: look before copying.
    if (!payeeChanged && payee.find("  ") != std::string_view::npos) {
        newPayee.assign(payee);
        payeeChanged = true;
    }
    if (!memoChanged && memo.find("  ") != std::string_view::npos) {
        newMemo.assign(memo);
        memoChanged = true;
    }
    // The views above die with the first write.
    if (payeeChanged) {
        collapseDoubleSpaces(newPayee);
        m_texts.set(kPayee, newPayee);
    }
    if (memoChanged) {
        collapseDoubleSpaces(newMemo);
        m_texts.set(kMemo, newMemo);
    }
}

void TParsedTransaction::PopulateSecurityById()
{
    const TSecurityRegistry* registry = SecurityRegistry();
    if (!registry || SecurityID().empty())
        return;
    std::string key(SecurityType());
    key += ':';
    key += SecurityID();
    if (const TSecurity* found = registry->Find(key)) {
        m_texts.set(kSecurityName, found->Name);
        m_texts.set(kTicker, found->Ticker);
    }
}

void TParsedTransaction::PopulateSecurityByName()
{
    const TSecurityRegistry* registry = SecurityRegistry();
    if (!registry)
        return;
    if (SecurityName().empty()) {
        m_texts.set(kSecurityID, {});
        m_texts.set(kSecurityType, {});
        return;
    }
    const std::string key = UpperCaseAscii(TrimBlanks(SecurityName()));
    if (const TSecurity* found = registry->Find(key)) {
        m_texts.set(kSecurityID, found->ID);
        m_texts.set(kSecurityType, found->TypeID);
        m_texts.set(kTicker, found->Ticker);
    }
}

std::size_t TParsedTransaction::heapBytes() const
{
    std::size_t bytes = m_texts.heapBytes();
    if (m_split)
        bytes +=
            sizeof(SplitData) + m_split->list.capacity() * sizeof(void*) + m_split->owned.capacity() * sizeof(void*);
    return bytes;
}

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
    AccountRegistry().add(this);
    m_listId = "A" + std::to_string(AccountRegistry().Count()) + "-" + std::to_string(tickCount());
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
        const double delta = t->AmountIn() - t->AmountOut();
        if (FromBeginning == Backwards)
            running -= delta;
        else
            running += delta;
    }
}

void TParsedAccount::PopulateSecurities()
{
    if (!SecurityRegistry())
        return;
    compact();
    for (TParsedTransaction* t : m_transactions)
        t->PopulateSecurityById();
}

// ---------------------------------------------------------------------------
// Registries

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

void TAccountRegistry::add(TParsedAccount* account)
{
    m_accounts.push_back(account);
}

void TAccountRegistry::remove(TParsedAccount* account)
{
    eraseLast(m_accounts, account);
}

TAccountRegistry& AccountRegistry()
{
    static TAccountRegistry registry;
    return registry;
}

namespace {

std::unique_ptr<TSecurityRegistry>& securityRegistrySlot()
{
    static std::unique_ptr<TSecurityRegistry> slot;
    return slot;
}

} // namespace

TSecurityRegistry* SecurityRegistry()
{
    return securityRegistrySlot().get();
}

TSecurityRegistry& TSecurityRegistry::instance()
{
    auto& slot = securityRegistrySlot();
    if (!slot)
        slot.reset(new TSecurityRegistry());
    return *slot;
}

void TSecurityRegistry::Discard()
{
    securityRegistrySlot().reset();
}

const TSecurity* TSecurityRegistry::Find(std::string_view key) const
{
    auto it = m_index.find(UpperCaseFull(key));
    return it == m_index.end() ? nullptr : m_entries[it->second].security.get();
}

TSecurity& TSecurityRegistry::findOrAdd(std::string key)
{
    std::string folded = UpperCaseFull(key);
    auto it = m_index.find(folded);
    if (it != m_index.end())
        return *m_entries[it->second].security;
    auto security = std::make_unique<TSecurity>();
    security->ID = std::to_string(m_entries.size() + 1);
    m_index.emplace(std::move(folded), m_entries.size());
    m_entries.push_back(Entry{std::move(key), std::move(security)});
    return *m_entries.back().security;
}

void TSecurityRegistry::AddSecurityById(
    std::string_view id, std::string_view idType, std::string_view name, std::string_view ticker)
{
    const std::string type = idType.empty() ? std::string("INTERNAL") : std::string(idType);
    std::string key = UpperCaseAscii(type);
    key += ':';
    key += id;
    TSecurityRegistry& registry = instance();
    const std::size_t before = registry.Count();
    TSecurity& security = registry.findOrAdd(std::move(key));
    if (registry.Count() != before)
        security.TypeID = type;
    security.Name = std::string(name);
    security.Ticker = std::string(ticker);
}

void TSecurityRegistry::AddSecurityByName(std::string_view name, std::string_view ticker, std::string_view securityType)
{
    std::string key = UpperCaseAscii(TrimBlanks(name));
    TSecurityRegistry& registry = instance();
    const std::size_t before = registry.Count();
    TSecurity& security = registry.findOrAdd(std::move(key));
    if (registry.Count() != before)
        security.TypeID = "INTERNAL";
    security.Name = std::string(name);
    if (!ticker.empty())
        security.Ticker = std::string(ticker);
    security.TypeID = std::string(securityType);
}

} // namespace ledgerlift
