// The statement model that every reader fills and every view and writer reads:
// accounts, transactions (and the parts of split transactions), QIF categories,
// memorized transactions and securities; the callbacks through which a reader
// hands its records over; the process-wide registries of accounts and
// securities.
//
// Who owns what:
// - Readers make transactions with TParsedTransaction::Make, which puts them
//   in the arena of the load bound to the calling thread (record_memory.h),
//   when there is one; deleting one there gives its memory back with the
//   arena's last record. Any other transaction (std::make_unique) lives on
//   the heap. Either way it is owned and deleted as below.
// - A TParsedTransaction is owned by exactly one std::unique_ptr at a time: the
//   reader's while it builds it, then the receiver's (a workspace row) once a
//   TImportItemCallback/TImportMemorizedItemCallback has taken it. Destroying it
//   takes it off its account's Transactions() and off its split parent's Split().
// - A transaction that a reader cannot hand over (the load was stopped, a
//   callback threw, no receiver was given) is given to its account with
//   keepTransaction(); the account then owns it until the account is destroyed.
// - Split parts: a parent made with AddSplitPart() owns its parts until the
//   receiver takes them with releaseSplitParts(); Split() itself never owns.
// - A TParsedAccount is owned by AccountRegistry(), which creates it
//   (TParsedAccount::Create) and destroys it at the end of the process, last
//   first, or earlier through TParsedAccount::Destroy (readers discard empty
//   accounts of their own load that way) or TAccountRegistry::ReleaseIfUnused
//   (the workspace releases an account once it has deleted its last row).
//   Destroying an account destroys the transactions it keeps and only
//   detaches (Account() becomes null) the ones that are owned elsewhere, so a
//   row that outlives its account, whatever the order of destruction at exit,
//   never reaches freed memory.
// - TSecurity entries are owned by the security registry, which exists from the
//   first registration to the end of the process.
//
// Text getters return views into the record; a view stays valid until the next
// setter call on the same record (or the record's destruction).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "model/parsed_texts.h"
#include "platform/date_value.h"

namespace ledgerlift {

class TParsedAccount;

// Account-type codes.
enum : std::uint8_t {
    kAccountTypeNone = 0,
    kAccountTypeBank = 1,
    kAccountTypeCreditCard = 2,
    kAccountTypeCash = 3,
    kAccountTypeInvestment = 4,
    kAccountTypeOtherAsset = 5,
    kAccountTypeOtherLiability = 6,
    kAccountTypeCreditLine = 7,
    kAccountTypeSavings = 8,
};

class TParsedTransaction {
public:
    // A blank transaction; with an account it is appended to that account's
    // Transactions() (AddTransaction) at once.
    TParsedTransaction();
    explicit TParsedTransaction(TParsedAccount* anAccount);
    // Not virtual: a million records would each carry a table pointer for the
    // one subclass, whose objects the destroying delete below knows by a bit.
    ~TParsedTransaction();
    TParsedTransaction(const TParsedTransaction&) = delete;
    TParsedTransaction& operator=(const TParsedTransaction&) = delete;

    // A blank transaction as the constructors make it, in the arena bound to
    // the calling thread when there is one, else on the heap.
    static std::unique_ptr<TParsedTransaction> Make(TParsedAccount* anAccount = nullptr);
    // Destroys the transaction (a TParsedMemorized as one) and gives its
    // memory back to where it came from (the heap, or its arena's count).
    void operator delete(TParsedTransaction* T, std::destroying_delete_t);
    // The heap's, paired with the delete above.
    static void* operator new(std::size_t bytes);
    static void* operator new(std::size_t, void* place) noexcept { return place; }

    // ----- stored fields (read) -----
    std::int32_t Row() const { return m_row; }
    DateValue Date() const { return m_date; }
    DateValue SettleDate() const { return followingDate(kSettleFollows, kSettleDate); }
    DateValue TradeDate() const { return followingDate(kTradeFollows, kTradeDate); }
    DateValue InitiatedDate() const { return followingDate(kInitiatedFollows, kInitiatedDate); }
    double AmountIn() const { return m_amountIn; }
    double AmountOut() const { return m_amountOut; }
    std::string_view RawCategory() const { return text(kRawCategory); }
    std::string_view RawJustCategory() const { return text(kRawCategory); }
    std::string_view Memo() const { return text(kMemo); }
    std::string_view Payee() const { return text(kPayee); }
    std::string_view Reference() const { return text(kReference); }
    std::string_view CheckNum() const { return text(kCheckNum); }
    std::string_view TransType() const { return text(kTransType); }
    TParsedAccount* Account() const { return m_account; }
    double Balance() const { return m_balance; }
    std::string_view Address() const { return text(kAddress); }
    std::string_view Cleared() const { return text(kCleared); }
    std::string_view Reimbursed() const { return text(kReimbursed); }
    std::string_view InvestmentAction() const { return text(kInvestmentAction); }
    std::string_view RawInvestmentAction() const { return text(kRawInvestmentAction); }
    std::string_view SecurityName() const { return text(kSecurityName); }
    std::string_view SecurityID() const { return text(kSecurityID); }
    std::string_view Ticker() const { return text(kTicker); }
    std::string_view SecurityType() const { return text(kSecurityType); }
    double StoredPrice() const { return number(kPrice); } // the price as read; Price() derives one
    double Quantity() const { return number(kQuantity); }
    double Commission() const { return number(kCommission); }
    double AmountTransferred() const { return number(kAmountTransferred); }
    bool SplitPart() const { return m_splitPart; }
    bool SplitParent() const { return m_splitParent; }
    double SplitAmount() const { return number(kSplitAmount); }
    double Fees() const { return number(kFees); }
    double Markup() const { return number(kMarkup); }
    std::string_view OptionSellType() const { return text(kOptionSellType); }
    std::string_view OptionBuyType() const { return text(kOptionBuyType); }
    // The currency the amounts were in before the bank converted them to the
    // statement's, and the rate it used (0 when not told); empty when they
    // were not converted.
    std::string_view OriginalCurrency() const { return text(kOriginalCurrency); }
    double CurrencyRate() const { return number(kCurrencyRate); }
    bool HasCategory() const { return m_hasCategory; }
    bool HasMemo() const { return m_hasMemo; }
    bool HasAmount() const { return m_hasAmount; }
    bool isTouched() const { return m_touched; }
    bool Touched() const { return m_touched; }

    // Fields that nothing in this program sets: always 0, false or empty.
    std::int32_t Id() const { return 0; }
    std::string_view RawDate() const { return {}; }
    std::int32_t TransactionType() const { return 0; }
    std::int32_t Category() const { return 0; }
    std::string_view RawClass() const { return {}; }
    std::string_view ParentClass() const { return {}; }
    std::string_view IIFType() const { return {}; }
    std::string_view RawTag() const { return {}; }
    std::string_view Name() const { return {}; }
    std::string_view NameType() const { return {}; }
    std::int32_t AlreadyAdded() const { return 0; }
    bool IsAdjustment() const { return false; }
    std::string_view Entry() const { return {}; }
    bool Billable() const { return false; }

    // ----- derived -----
    double Amount() const { return m_amountIn - m_amountOut; }
    std::string_view Notes() const { return Memo(); }
    // The stored price, or when that is 0 while quantity and amount are not,
    // (|amount| - |commission|) / |quantity| to 4 decimals (ties to even).
    double Price() const;
    // From the account; empty when there is none.
    std::string_view AccountName() const;
    std::string AccountID() const; // the account's GetAccountID()
    std::string_view BankID() const;
    std::string_view BranchID() const;
    std::string_view AccountRawType() const;
    // The transaction's own currency, else its account's.
    std::string_view Currency() const;
    // Whether Balance() is one: false in an account that has no closing
    // balance to run from.
    bool HasBalance() const;
    std::string_view IntuBID() const;
    std::string_view FinancialOrganization() const;
    std::string_view FinancialOrganizationID() const;
    std::string_view FileName() const;

    // ----- setters: each stores the value and marks the record touched -----
    void SetRow(std::int32_t value);
    // Also sets InitiatedDate while that is 0, and widens the account's dates.
    void SetDate(DateValue value);
    void SetSettleDate(DateValue value);
    void SetTradeDate(DateValue value);
    void SetInitiatedDate(DateValue value);
    void SetAmountIn(double value);
    void SetAmountOut(double value);
    // Clears both sides, then puts -x in AmountOut for x <= 0, else x in AmountIn.
    void SetAmount(double value);
    void SetRawCategory(std::string_view value); // RawJustCategory follows; HasCategory
    void SetPayee(std::string_view value);
    void SetMemo(std::string_view value); // HasMemo, also for empty text
    void SetReference(std::string_view value);
    void SetCheckNum(std::string_view value);
    void SetTransType(std::string_view value);
    void SetOptionSellType(std::string_view value);
    void SetOptionBuyType(std::string_view value);
    void SetAddress(std::string_view value);
    void SetCleared(std::string_view value);
    void SetReimbursed(std::string_view value);
    void SetInvestmentAction(std::string_view value);
    void SetSecurityName(std::string_view value);
    void SetSecurityID(std::string_view value);
    void SetTicker(std::string_view value);
    void SetSecurityType(std::string_view value);
    void SetPrice(double value);
    void SetQuantity(double value);
    void SetCommission(double value);
    void SetAmountTransferred(double value);
    void SetSplitPart(bool value);
    void SetSplitParent(bool value);
    void SetSplitAmount(double value);
    void SetFees(double value);
    void SetMarkup(double value);
    // A currency of the transaction's own, other than its account's.
    void SetCurrency(std::string_view value);
    void SetOriginalCurrency(std::string_view value);
    void SetCurrencyRate(double value);
    // Stored without marking the record touched.
    void SetRawInvestmentAction(std::string_view value);
    void SetBalance(double value);
    void SetTouched();

    // ----- split parts -----
    // The parts of a split transaction; created empty on first access. The list
    // never owns its parts.
    std::vector<TParsedTransaction*>& Split();
    const std::vector<TParsedTransaction*>& Split() const;
    // Appends part to Split() and keeps it owned by this parent until
    // releaseSplitParts(). Returns the part.
    TParsedTransaction* AddSplitPart(std::unique_ptr<TParsedTransaction> part);
    // Hands the parts this parent owns to the caller, in Split() order; they
    // stay listed in Split().
    std::vector<std::unique_ptr<TParsedTransaction>> releaseSplitParts();
    // The parent whose Split() lists this part, or null.
    TParsedTransaction* splitOwner() const;

    // Payee and memo clean-up of generic bank phrases; writes the texts
    // directly (Touched, HasMemo and the account are unchanged).
    void EnhanceMemo();
    // Fill the security name and ticker (by id) or id, type and ticker (by
    // name) from the security registry, when it exists. Touched is unchanged.
    void PopulateSecurityById();
    void PopulateSecurityByName();
    // The key PopulateSecurityByName looks the security name up under, as
    // TSecurityRegistry::FoldedKey gives it.
    std::string SecurityLookupKey() const;

    // Makes room for texts of about this many bytes in all, so that a reader
    // that knows them ahead fills the record with one allocation.
    void reserveTexts(std::size_t bytes, std::size_t fields = 6) { m_texts.reserve(bytes, fields, textArena()); }
    // Heap bytes this record holds beyond its own size, for memory figures.
    std::size_t heapBytes() const;

protected:
    // For TParsedMemorized, which the destroying delete destroys as such.
    void markMemorized() { m_memorized = true; }

private:
    friend class TParsedAccount;

    enum TextField : std::uint8_t {
        kRawCategory,
        kMemo,
        kPayee,
        kReference,
        kCheckNum,
        kTransType,
        kAddress,
        kCleared,
        kReimbursed,
        kInvestmentAction,
        kRawInvestmentAction,
        kSecurityName,
        kSecurityID,
        kTicker,
        kSecurityType,
        kOptionSellType,
        kOptionBuyType,
        kCurrency,
        kOriginalCurrency,
        // Numbers that bank statements leave at 0 share the packed block.
        kPrice = 32,
        kQuantity,
        kCommission,
        kAmountTransferred,
        kSplitAmount,
        kFees,
        kMarkup,
        kCurrencyRate,
        // Dates that differ from Date(); most records have none.
        kSettleDate,
        kTradeDate,
        kInitiatedDate,
        // A split parent's list of parts and a part's parent (pointers), kept
        // here so that the many records without them spend no room on them.
        kSplitData = 64,
        kSplitOwner,
    };
    // Bits of m_datesFollow: the date is Date() (and not in the packed block).
    enum : std::uint8_t { kSettleFollows = 1, kTradeFollows = 2, kInitiatedFollows = 4 };
    struct SplitData;

    std::string_view text(TextField field) const { return m_texts.get(field); }
    double number(TextField field) const { return m_texts.getNumber(field); }
    void setNumber(TextField field, double value)
    {
        m_texts.setNumber(field, value, textArena());
        m_touched = true;
    }
    void setText(TextField field, std::string_view value)
    {
        m_texts.set(field, value, textArena());
        m_touched = true;
    }
    // Where the texts may grow: this record's arena while the calling thread
    // fills it, otherwise the heap (null).
    RecordArena* textArena() const;
    DateValue followingDate(std::uint8_t bit, TextField field) const
    {
        return (m_datesFollow & bit) ? m_date : number(field);
    }
    void setFollowingDate(std::uint8_t bit, TextField field, DateValue value);
    SplitData& splitData();
    // The split data, or null when the record has none.
    SplitData* split() const;
    void setSplitOwner(TParsedTransaction* owner);

    TParsedAccount* m_account = nullptr;
    ParsedTexts m_texts;
    DateValue m_date = 0;
    double m_amountIn = 0;
    double m_amountOut = 0;
    double m_balance = 0;
    std::int32_t m_row = 0;
    std::uint32_t m_index = 0; // position in m_account's list while listed
    // Bits, so that a ninth flag costs a million records nothing.
    bool m_touched : 1 = false;
    bool m_splitPart : 1 = false;
    bool m_splitParent : 1 = false;
    bool m_hasCategory : 1 = false;
    bool m_hasMemo : 1 = false;
    bool m_hasAmount : 1 = false;
    bool m_ownedByAccount : 1 = false; // kept by its account (keepTransaction)
    bool m_listed : 1 = false; // in m_account's Transactions()
    bool m_inArena : 1 = false; // made by Make in an arena (RecordArena::Of finds it)
    bool m_hasSplitData : 1 = false; // under kSplitData in m_texts
    bool m_hasSplitOwner : 1 = false; // under kSplitOwner in m_texts
    bool m_memorized : 1 = false; // a TParsedMemorized
    // Settle, trade and initiated dates are nearly always Date() itself: a
    // bit each says so, and only a date that differs takes room.
    std::uint8_t m_datesFollow : 3 = 0;
};

// A memorized transaction with seven more texts. Only the workspace makes one,
// blank, for the captions of its memorized list.
class TParsedMemorized : public TParsedTransaction {
public:
    TParsedMemorized() { markMemorized(); }
    explicit TParsedMemorized(TParsedAccount* anAccount) : TParsedTransaction(anAccount) { markMemorized(); }
    std::string A2, A3, A1, A6, A7, A4, A5;
};

class TParsedCategory {
public:
    std::string Name;
    std::string Description;
    std::string CategoryType = "E"; // "E" expense, "I" income
    bool Tax = false;
    double Budget = 0;
    std::string TaxSchedule;
    std::int32_t Row = 0;
};

class TSecurity {
public:
    std::string ID; // 1-based position in the registry, in decimal
    std::string TypeID; // kind of identifier or security type; "INTERNAL" when none
    std::string Name;
    std::string Ticker;
};

// The label used when an account has neither name, id nor type text. A
// translation may replace it.
extern std::string DefaultAccountLabel;

class TAccountRegistry;

class TParsedAccount {
public:
    // A new account owned by AccountRegistry(), appended to it; FileName :=
    // AFileName, AccountType 0, ListID "A<accounts now>-<tick ms>".
    static TParsedAccount* Create(std::string_view AFileName);
    // Destroys an account now (see the ownership notes at the top). Null is
    // allowed and does nothing.
    static void Destroy(TParsedAccount* account);

    TParsedAccount(const TParsedAccount&) = delete;
    TParsedAccount& operator=(const TParsedAccount&) = delete;

    // Plain fields.
    std::string AccountName;
    std::string BankID;
    std::string BranchID;
    std::string AccountID;
    std::string SubAccountID;
    std::string AccountRawType;
    std::uint8_t AccountType = kAccountTypeNone;
    std::string Currency;
    std::string RawBalance; // the closing balance as read; empty when the statement gives none
    double Balance = 0;
    // The statement's range (DTSTART, DTEND) and the day of its closing
    // balance (DTASOF); 0 when not given.
    DateValue StartDate = 0;
    DateValue EndDate = 0;
    DateValue BalanceDate = 0;
    // False when the statement carries no closing balance: its transactions
    // then have no running balance either.
    bool HasBalance = true;
    std::string FileName;
    std::string IntuBID;
    std::string FinancialOrganization;
    std::string FinancialOrganizationID;
    std::string TargetAccountName;
    std::string TargetAccountID;

    // Earliest and latest Date among the transactions, those without a date
    // left out (0 = none yet); removing the last transaction keeps them.
    DateValue MinDate() const;
    DateValue MaxDate() const;
    // In the order added; never owns by itself.
    const std::vector<TParsedTransaction*>& Transactions() const
    {
        compact();
        return m_transactions;
    }
    const std::string& ListID() const { return m_listId; }
    std::string_view TargetAccountRawType() const { return {}; }
    // Change notifications of an account: none in this program.
    const std::vector<std::function<void()>>& Notifiers() const
    {
        static const std::vector<std::function<void()>> none;
        return none;
    }
    TParsedAccount* ParentAccount() const { return nullptr; }

    // Appends T (unless already listed) and makes this its account.
    void AddTransaction(TParsedTransaction* T);
    // Takes T off the list (its Account() is left as it is). The dates are
    // recomputed from the rest, or kept when none remain.
    void RemoveTransaction(TParsedTransaction* T);
    void UpdateMinMaxDateForTransaction(const TParsedTransaction* T);
    void RefreshMinMaxDate();
    bool HasTransactions() const { return m_transactions.size() > m_removed; }

    // Attaches T (AddTransaction) and owns it from now on: for transactions a
    // reader could not hand over.
    void keepTransaction(std::unique_ptr<TParsedTransaction> T);
    // Gives up ownership of a kept transaction (it stays listed); null when
    // this account does not own T.
    std::unique_ptr<TParsedTransaction> releaseTransaction(TParsedTransaction* T);

    // "name:id", else the first non-empty of id, name, raw type, else
    // DefaultAccountLabel.
    static std::string GetAccountLabel(std::string_view AName, std::string_view AId, std::string_view ARawType);
    std::string AccountLabel() const;
    // AccountID, or SubAccountID when that is empty, or "AccountID-SubAccountID"
    // when both are set and differ.
    std::string GetAccountID() const;
    // Account-type code for a text (0, 1, 2, 3, 4, 7 or 8).
    static std::uint8_t GetAccountType(std::string_view s);
    // Parses RawBalance into Balance and gives every transaction its running
    // balance, walking from the first or the last one.
    void ApplyBalance(bool FromBeginning, bool Backwards);
    // PopulateSecurityById on every transaction, when the security registry exists.
    void PopulateSecurities();

private:
    friend class TAccountRegistry;
    friend class TParsedTransaction;
    explicit TParsedAccount(std::string_view AFileName);
    ~TParsedAccount();
    void refreshIfStale() const;
    void compact() const;

    // Removal leaves a null in place (found through the transaction's own
    // index) and the list closes up on the next read or when half of it is
    // gone, so destroying n transactions in any order costs O(n).
    mutable std::vector<TParsedTransaction*> m_transactions;
    mutable std::size_t m_removed = 0;
    std::vector<std::unique_ptr<TParsedTransaction>> m_kept;
    std::string m_listId;
    mutable DateValue m_minDate = 0;
    mutable DateValue m_maxDate = 0;
    // Set by any change of the transactions or their dates: MinDate/MaxDate are
    // recomputed on next use, so n changes cost O(n), not O(n^2).
    mutable bool m_datesStale = false;
};

// Every live account in creation order. It owns them and destroys those still
// there when the process ends, last first.
//
// Threads: accounts may be created and destroyed (TParsedAccount::Create,
// Destroy, ReleaseIfUnused) on several threads at once, each thread with
// accounts of its own; Contains is safe beside them. Count, operator[] and
// Accounts read the list without the lock: call them while no other thread
// loads.
class TAccountRegistry {
public:
    TAccountRegistry();
    ~TAccountRegistry();
    TAccountRegistry(const TAccountRegistry&) = delete;
    TAccountRegistry& operator=(const TAccountRegistry&) = delete;

    std::size_t Count() const { return m_accounts.size(); }
    TParsedAccount* operator[](std::size_t index) const { return m_accounts[index]; }
    const std::vector<TParsedAccount*>& Accounts() const { return m_accounts; }
    bool Contains(const TParsedAccount* account) const;
    // Destroys account when it is a live account of the registry that holds no
    // transaction any more (none listed, none kept), so loading and discarding
    // files again and again does not pile up empty accounts. Anything else,
    // null or an account already gone included, is left alone. No reader may
    // be filling the account. Returns whether the account was destroyed.
    static bool ReleaseIfUnused(TParsedAccount* account);

private:
    friend class TParsedAccount;
    // Appends account; returns the number of accounts then.
    std::size_t add(TParsedAccount* account);
    void remove(TParsedAccount* account);
    std::vector<TParsedAccount*> m_accounts;
    mutable std::mutex m_mutex;
};

TAccountRegistry& AccountRegistry();

// The securities met so far, in registration order, keyed case-insensitively.
// It does not exist until the first registration. One thread at a time: a
// reader on a worker thread of a batch waits for its turn (registry_turns.h).
class TSecurityRegistry {
public:
    // Key: upper-case idType (or "INTERNAL"), ":", id. Creates the registry.
    static void AddSecurityById(
        std::string_view id, std::string_view idType, std::string_view name, std::string_view ticker);
    // Key: name upper-cased and trimmed. Creates the registry.
    static void AddSecurityByName(std::string_view name, std::string_view ticker, std::string_view securityType);
    // Destroys the registry and its entries (as at the end of the process).
    // For tests that need a fresh process state.
    static void Discard();
    // Changes with every registration that adds or changes an entry, and
    // with every discard: lookups made at the same generation give the same
    // answers.
    static std::uint64_t Generation();

    // The entry under key (compared without regard to letter case), or null.
    const TSecurity* Find(std::string_view key) const;
    // A key as Find compares it: keys of the same form name the same entry.
    static std::string FoldedKey(std::string_view key);
    // The positions of the entries added or changed since generation, one
    // per change and oldest first, appended to positions; false when this
    // registry was made after that generation (every lookup may differ).
    bool ChangedSince(std::uint64_t generation, std::vector<std::size_t>& positions) const;
    std::size_t Count() const { return m_entries.size(); }
    const std::string& Key(std::size_t index) const { return m_entries[index].key; }
    const TSecurity& Security(std::size_t index) const { return *m_entries[index].security; }

private:
    struct Entry {
        std::string key;
        std::unique_ptr<TSecurity> security;
    };
    static TSecurityRegistry& instance();
    // The position of the entry under key, appended when there is none.
    std::size_t findOrAdd(std::string key, bool& added);
    // Counts a registration that added or changed the entry at position.
    void changed(std::size_t position);

    std::vector<Entry> m_entries;
    std::unordered_map<std::string, std::size_t> m_index; // folded key -> position
    std::uint64_t m_created = 0; // the generation the registry was made at
    std::vector<std::size_t> m_changes; // the entry of each change, in order
};

// The registry, or null while nothing has been registered.
TSecurityRegistry* SecurityRegistry();

// Callbacks through which a reader hands over its records and reports progress.
using TImportItemCallback = std::function<void(std::unique_ptr<TParsedTransaction>)>;
using TImportCategoryItemCallback = std::function<void(std::unique_ptr<TParsedCategory>)>;
using TImportMemorizedItemCallback = std::function<void(std::unique_ptr<TParsedTransaction>)>;
// loadmode 0: a load starts (progress 0); 1: progress; 2: the load has ended.
// false from a loadmode-1 call asks the reader to stop.
using TLoadCallback = std::function<bool(int loadmode, int progress)>;
using TImportResetCallback = std::function<void()>;

} // namespace ledgerlift
