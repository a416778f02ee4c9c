// The transaction record: fields, setters, split parts.
#include "model/parsed_transaction.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "model/pointer_lists.h"
#include "model/record_memory.h"

namespace ledgerlift {

using detail::eraseLast;

// The parts of a split transaction. The list names the parts, including ones owned elsewhere, and
// may hold null; owned keeps alive those added through AddSplitPart until they are released. It is
// made only when first needed, and the record keeps just a pointer to it among its packed texts.
struct TParsedTransaction::SplitData {
    std::vector<TParsedTransaction*> list;
    std::vector<std::unique_ptr<TParsedTransaction>> owned;
};

// ---------------------------------------------------------------------------
// TParsedTransaction

TParsedTransaction::TParsedTransaction() = default;

// Lists the record with the account but does not make the account its owner; keepTransaction does
// that.
TParsedTransaction::TParsedTransaction(TParsedAccount* anAccount)
{
    if (anAccount)
        anAccount->AddTransaction(this);
}

// Unhooks the record from its parts, its split parent and its account, in that order. All three
// steps read members that are still alive in the destructor body, m_texts among them, which holds
// the split pointers.
TParsedTransaction::~TParsedTransaction()
{
    if (SplitData* const data = split()) {
        // Parts still owned here go with their parent; parts owned elsewhere
        // only forget it.
        auto owned = std::move(data->owned);
        // Each part's destructor finds this record through its split owner and erases itself from
        // data->list, so data must stay reachable until the loop ends.
        while (!owned.empty())
            owned.pop_back();
        for (TParsedTransaction* part : data->list)
            if (part)
                part->setSplitOwner(nullptr);
        delete data;
    }
    // A part that dies before its parent leaves the parent's list here, or the parent would later
    // write through a dangling pointer.
    if (TParsedTransaction* owner = splitOwner())
        if (SplitData* const ownerData = owner->split())
            eraseLast(ownerData->list, this);
    // Does nothing when the account no longer lists this record.
    if (m_account)
        m_account->RemoveTransaction(this);
}

// Takes memory from the arena bound to this thread, and from the heap when there is none or it has
// no room. The caller owns the result either way, and the same unique_ptr deletes both kinds.
std::unique_ptr<TParsedTransaction> TParsedTransaction::Make(TParsedAccount* anAccount)
{
    RecordArena* arena = RecordArena::Current();
    void* memory = arena ? arena->Allocate(sizeof(TParsedTransaction), alignof(TParsedTransaction)) : nullptr;
    if (!memory)
        return std::make_unique<TParsedTransaction>(anAccount);
    // Placed in the arena: the destroying delete below knows it by m_inArena.
    // Should the constructor throw, the memory stays with the arena unused.
    std::unique_ptr<TParsedTransaction> made(::new (memory) TParsedTransaction(anAccount));
    // Set only after construction, so texts written by the constructor would not go to the arena.
    // Acquire pairs with the Release in operator delete.
    made->m_inArena = true;
    arena->Acquire();
    return made;
}

// Heap records come from the global operator new, matching the global operator delete used for
// them below.
void* TParsedTransaction::operator new(std::size_t bytes)
{
    return ::operator new(bytes);
}

// A destroying delete: it runs before the destructor and must call it itself. That lets it read
// from the live object which type it is and where its memory came from.
void TParsedTransaction::operator delete(TParsedTransaction* T, std::destroying_delete_t)
{
    if (T->m_memorized) {
        // Made on the heap only (Make makes plain transactions).
        auto* const memorized = static_cast<TParsedMemorized*>(T);
        memorized->~TParsedMemorized();
        ::operator delete(memorized);
        return;
    }
    // Looked up before the destructor runs, since m_inArena may not be read afterwards. An arena
    // record's memory is not freed singly; the arena is only told that one record less uses it.
    RecordArena* arena = T->m_inArena ? RecordArena::Of(T) : nullptr;
    T->~TParsedTransaction();
    if (arena)
        arena->Release();
    else
        ::operator delete(T);
}

// Gives an arena only if the record lies in the one bound to the calling thread. Otherwise the
// result is null and a text block that must grow goes to the heap, so another thread's arena is
// not touched.
RecordArena* TParsedTransaction::textArena() const
{
    if (!m_inArena)
        return nullptr;
    RecordArena* current = RecordArena::Current();
    return current && RecordArena::Of(this) == current ? current : nullptr;
}

// Returns the stored price, or derives one when that is 0 and both amount and quantity are known.
// An amount of -11 with commission 1 and quantity 3 gives (11 - 1) / 3, rounded to 3.3333. Signs
// are dropped, so buys and sales both give a price from absolute figures.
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

// The view points into the account's own string: it ends with the account or with a change to that
// string. The other getters here that return an account's text as a view behave alike.
std::string_view TParsedTransaction::AccountName() const
{
    return m_account ? std::string_view(m_account->AccountName) : std::string_view();
}

// Returned by value, because the account may have to join two ids into a new string.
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

// The record's own currency wins over the account's; with neither the result is empty.
std::string_view TParsedTransaction::Currency() const
{
    if (const std::string_view own = text(kCurrency); !own.empty())
        return own;
    return m_account ? std::string_view(m_account->Currency) : std::string_view();
}

// A record without an account counts as having a balance.
bool TParsedTransaction::HasBalance() const
{
    return !m_account || m_account->HasBalance;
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

// A date equal to the main date is not stored: its bit in m_datesFollow says to use m_date, which
// saves an entry for the common case. Any other date clears the bit and is stored, where 0 means
// no entry and so no date.
void TParsedTransaction::setFollowingDate(std::uint8_t bit, TextField field, DateValue value)
{
    if (value == m_date) {
        m_datesFollow |= bit;
        if (number(field) != 0)
            m_texts.setNumber(field, 0);
    } else {
        m_datesFollow &= static_cast<std::uint8_t>(~bit);
        m_texts.setNumber(field, value, textArena());
    }
    m_touched = true;
}

// Changes the main date without moving the others. If the settle date follows 45000 and the date
// becomes 45001, 45000 is first stored under kSettleDate and the bit is cleared.
void TParsedTransaction::SetDate(DateValue value)
{
    // The dates that followed the old date keep it.
    if (value != m_date && m_datesFollow != 0) {
        // Must run before m_date is overwritten, as the old date exists nowhere else for a
        // follower.
        for (const auto& [bit, field] : {std::pair{kSettleFollows, kSettleDate}, std::pair{kTradeFollows, kTradeDate},
                 std::pair{kInitiatedFollows, kInitiatedDate}})
            if (m_datesFollow & bit)
                m_texts.setNumber(field, m_date, textArena());
        m_datesFollow = 0;
    }
    m_date = value;
    m_touched = true;
    // An initiated date still missing takes the new date. With m_date already set, the two are
    // equal and only the bit is needed.
    if (InitiatedDate() == 0)
        setFollowingDate(kInitiatedFollows, kInitiatedDate, value);
    // The account only marks its earliest and latest dates stale, so setting many dates costs no
    // rescan each time.
    if (m_account)
        m_account->UpdateMinMaxDateForTransaction(this);
}

void TParsedTransaction::SetSettleDate(DateValue value)
{
    setFollowingDate(kSettleFollows, kSettleDate, value);
}

void TParsedTransaction::SetTradeDate(DateValue value)
{
    setFollowingDate(kTradeFollows, kTradeDate, value);
}

void TParsedTransaction::SetInitiatedDate(DateValue value)
{
    setFollowingDate(kInitiatedFollows, kInitiatedDate, value);
}

// Sets one side only; an outgoing amount already present stays. SetAmount is the one that resets
// both.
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

// Splits a signed amount into two sides, neither negative: -12.5 gives out 12.5 and in 0. Zero
// goes to the outgoing side, and m_hasAmount still becomes true, so a zero amount differs from one
// never set.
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

// The flag is set for an empty value too, so an empty category can be told from an absent one.
// SetMemo does the same for memos.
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

void TParsedTransaction::SetCurrency(std::string_view value)
{
    setText(kCurrency, value);
}

void TParsedTransaction::SetOriginalCurrency(std::string_view value)
{
    setText(kOriginalCurrency, value);
}

void TParsedTransaction::SetCurrencyRate(double value)
{
    setNumber(kCurrencyRate, value);
}

// Writes straight to the packed texts and leaves m_touched as it was.
void TParsedTransaction::SetRawInvestmentAction(std::string_view value)
{
    m_texts.set(kRawInvestmentAction, value, textArena());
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

// The pointer is kept as raw bytes in m_texts, which have no alignment, hence the memcpy. The flag
// spares the walk through the texts and guards the copy: without an entry there would be no bytes
// to read.
TParsedTransaction::SplitData* TParsedTransaction::split() const
{
    if (!m_hasSplitData)
        return nullptr;
    SplitData* data = nullptr;
    std::memcpy(&data, m_texts.get(kSplitData).data(), sizeof data);
    return data;
}

// Creates the split data on first use. The unique_ptr holds it until its address is stored, so
// nothing leaks if the store throws, and the flag is set only once there are bytes to read.
TParsedTransaction::SplitData& TParsedTransaction::splitData()
{
    if (SplitData* const data = split())
        return *data;
    auto made = std::make_unique<SplitData>();
    SplitData* const data = made.get();
    char bytes[sizeof data];
    std::memcpy(bytes, &data, sizeof data);
    m_texts.set(kSplitData, std::string_view(bytes, sizeof bytes), textArena());
    m_hasSplitData = true;
    return *made.release();
}

std::vector<TParsedTransaction*>& TParsedTransaction::Split()
{
    return splitData().list;
}

// Reading the parts of a record that has none must not create split data, so one shared empty list
// is returned.
const std::vector<TParsedTransaction*>& TParsedTransaction::Split() const
{
    static const std::vector<TParsedTransaction*> none;
    const SplitData* const data = split();
    return data ? data->list : none;
}

// Takes ownership of the part and returns a plain pointer to it, valid while the part lives; null
// in gives null out.
TParsedTransaction* TParsedTransaction::AddSplitPart(std::unique_ptr<TParsedTransaction> part)
{
    if (!part)
        return nullptr;
    TParsedTransaction* raw = part.get();
    SplitData& mine = splitData();
    mine.list.push_back(raw);
    mine.owned.push_back(std::move(part));
    raw->setSplitOwner(this);
    return raw;
}

// Hands only the ownership to the caller. The parts stay in the list and still know their parent,
// so a released part that is destroyed takes itself off the list.
std::vector<std::unique_ptr<TParsedTransaction>> TParsedTransaction::releaseSplitParts()
{
    SplitData* const data = split();
    if (!data)
        return {};
    return std::exchange(data->owned, {});
}

TParsedTransaction* TParsedTransaction::splitOwner() const
{
    if (!m_hasSplitOwner)
        return nullptr;
    TParsedTransaction* owner = nullptr;
    std::memcpy(&owner, m_texts.get(kSplitOwner).data(), sizeof owner);
    return owner;
}

// Clearing removes the entry and needs no memory, so a parent's destructor can do it. Replacing
// one owner by another overwrites the same number of bytes in place.
void TParsedTransaction::setSplitOwner(TParsedTransaction* owner)
{
    if (!owner) {
        m_texts.set(kSplitOwner, {});
        m_hasSplitOwner = false;
        return;
    }
    char bytes[sizeof owner];
    std::memcpy(bytes, &owner, sizeof owner);
    m_texts.set(kSplitOwner, std::string_view(bytes, sizeof bytes), textArena());
    m_hasSplitOwner = true;
}

// Counts the text block and the split data with the capacity of its two lists. The record itself
// and its parts are not included.
std::size_t TParsedTransaction::heapBytes() const
{
    std::size_t bytes = m_texts.heapBytes();
    if (const SplitData* const data = split())
        bytes += sizeof(SplitData) + data->list.capacity() * sizeof(void*) + data->owned.capacity() * sizeof(void*);
    return bytes;
}

} // namespace ledgerlift
