/*
 * Checks the in-memory record model: how transactions store their texts, numbers and dates, how
 * accounts list and own transactions, and how securities are registered and copied into
 * transactions. A transaction made with an account is listed there at once and takes itself off
 * when destroyed, so many tests watch the account's list and date range while records come and go.
 * Accounts and securities live in process-wide registries, which is why tests compare counts with
 * a starting value or discard the securities around themselves. Where the rules are intricate, a
 * plain reference version runs beside the model on random input with a fixed seed. Heap sizes are
 * checked too, since a record is meant to stay small.
 */
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <regex>

#include <gtest/gtest.h>

#include "model/match_helper.h"
#include "model/parsed_number.h"
#include "model/parsed_texts.h"
#include "model/parsed_transaction.h"
#include "platform/locale_facts.h"

using namespace ledgerlift;

namespace {

// Accounts live in the process-wide registry; each test destroys its own.
struct AccountGuard {
    // The pointers the destructor destroys. A test that destroys one of these accounts itself must
    // also take it out of this list, or it would be destroyed a second time.
    std::vector<TParsedAccount*> accounts;
    TParsedAccount* make(std::string_view name = "file.ofx")
    {
        accounts.push_back(TParsedAccount::Create(name));
        return accounts.back();
    }
    // Runs after the destructors of anything declared later in the same scope, so transactions
    // declared after the guard leave their account while it still exists.
    ~AccountGuard()
    {
        for (auto it = accounts.rbegin(); it != accounts.rend(); ++it)
            TParsedAccount::Destroy(*it);
    }
};

// Discards the securities before the test as well as after it, so entries left by earlier code
// can't shift the numbering that the tests expect, such as ID "1" for the first entry.
struct FreshSecurities {
    FreshSecurities() { TSecurityRegistry::Discard(); }
    ~FreshSecurities() { TSecurityRegistry::Discard(); }
};

} // namespace

TEST(ParsedTexts, StoresReplacesAndRemovesFields)
{
    ParsedTexts texts;
    // An object that holds no text owns no heap block; the same figure must come back further down
    // once the last text has been removed.
    EXPECT_EQ(texts.heapBytes(), 0u);
    texts.set(3, "payee");
    texts.set(1, "memo text");
    texts.set(3, "other"); // same length: in place
    texts.set(1, "a much longer memo text than before");
    EXPECT_EQ(texts.get(3), "other");
    EXPECT_EQ(texts.get(1), "a much longer memo text than before");
    EXPECT_EQ(texts.get(2), "");
    // A value that is a view into the block itself.
    texts.set(4, texts.get(1).substr(2, 4));
    // Offset 2 skips "a " and the next four characters are "much". The source bytes lie in the
    // block that set() has to enlarge, so they must survive that block being moved or reallocated.
    EXPECT_EQ(texts.get(4), "much");
    // Here the text shrinks from 35 characters to 5 while its source is another text in the same
    // block, so closing the gap must not overwrite the source before it is copied.
    texts.set(1, texts.get(3));
    EXPECT_EQ(texts.get(1), "other");
    // Setting an empty text removes the field, and the block goes with the last one: three
    // removals bring heapBytes() back to 0.
    texts.set(1, "");
    texts.set(3, "");
    texts.set(4, "");
    EXPECT_EQ(texts.get(1), "");
    EXPECT_EQ(texts.heapBytes(), 0u);
    ParsedTexts moved = std::move(texts);
    // The target of a move must be usable at once, even when it took over nothing. 100000
    // characters is more than a 16-bit length can count (65535), so long texts must not be cut or
    // wrapped.
    moved.set(0, std::string(100000, 'x'));
    EXPECT_EQ(moved.get(0).size(), 100000u);
}

TEST(TParsedTransaction, AmountSettersKeepBothSidesNonNegative)
{
    // clang-format off
    const struct { double set; double in, out, amount; } cases[] = {
        {-12.5, 0,    12.5, -12.5},
        {0,     0,    0,    0},
        {7.25,  7.25, 0,    7.25},
        {-0.0,  0,    0,    0},
    };
    // clang-format on
    for (const auto& c : cases) {
        TParsedTransaction t;
        t.SetAmountIn(99); // cleared by SetAmount
        t.SetAmount(c.set);
        EXPECT_EQ(t.AmountIn(), c.in) << c.set;
        EXPECT_EQ(t.AmountOut(), c.out) << c.set;
        EXPECT_EQ(t.Amount(), c.amount) << c.set;
        // Negative zero compares equal to 0, so the comparisons above can't see it. Negating an
        // amount of 0 to get the out side would produce it, and only the sign bit shows that.
        EXPECT_FALSE(std::signbit(t.AmountOut())) << c.set;
        // Setting 0 counts as having an amount, which keeps a stated zero apart from an amount
        // that was never given.
        EXPECT_TRUE(t.HasAmount());
    }
}

TEST(TParsedTransaction, SettersMarkTouchedAndFlags)
{
    TParsedTransaction t;
    EXPECT_FALSE(t.isTouched());
    t.SetRawInvestmentAction("Buy");
    EXPECT_FALSE(t.isTouched()) << "the raw action is stored without touching";
    EXPECT_EQ(t.RawInvestmentAction(), "Buy");

    t.SetMemo("");
    EXPECT_TRUE(t.isTouched());
    EXPECT_TRUE(t.HasMemo()) << "an empty memo still counts";
    EXPECT_FALSE(t.HasCategory());
    t.SetRawCategory("Food:Groceries");
    EXPECT_EQ(t.RawJustCategory(), "Food:Groceries");
    EXPECT_TRUE(t.HasCategory());
    EXPECT_EQ(t.Notes(), "");
    t.SetMemo("note");
    EXPECT_EQ(t.Notes(), "note");

    // The first SetDate also fills the initiated date, because that is still 0; the second finds
    // 43000 there and leaves it alone.
    TParsedTransaction u;
    u.SetDate(43000);
    EXPECT_EQ(u.InitiatedDate(), 43000);
    u.SetDate(43010);
    EXPECT_EQ(u.Date(), 43010);
    EXPECT_EQ(u.InitiatedDate(), 43000) << "only a zero initiated date follows the date";

    // Every setter, including the rarely used ones, touches.
    using Setter = void (*)(TParsedTransaction&);
    // Several of these store what a fresh record already reports, such as 0, false or an empty
    // text, so touching must not depend on the value having changed.
    const Setter setters[] = {
        [](TParsedTransaction& x) { x.SetRow(1); },
        [](TParsedTransaction& x) { x.SetTradeDate(1); },
        [](TParsedTransaction& x) { x.SetSettleDate(1); },
        [](TParsedTransaction& x) { x.SetAddress("a"); },
        [](TParsedTransaction& x) { x.SetSplitPart(false); },
        [](TParsedTransaction& x) { x.SetMarkup(0); },
        [](TParsedTransaction& x) { x.SetBalance(0); },
        [](TParsedTransaction& x) { x.SetTouched(); },
        [](TParsedTransaction& x) { x.SetSecurityType(""); },
    };
    for (Setter set : setters) {
        // A new record for each setter, because a record touched by one setter would hide another
        // that forgets to touch.
        TParsedTransaction x;
        set(x);
        EXPECT_TRUE(x.isTouched());
    }
}

// Without a stored price, the price is the amount without its commission, divided by the quantity
// and rounded to four decimals: (-1005 + 5) / -10 = 100, and 100 / 3 = 33.3333. A stored price
// comes back unrounded, as 12.34567 does, and a quantity of 0 gives 0 instead of a division by
// zero.
TEST(TParsedTransaction, PriceIsDerivedOnlyWhenNotStored)
{
    // clang-format off
    const struct { double price, quantity, amount, commission, shown; } cases[] = {
        {0,        -10, -1005, 5,  100},
        {0,        0,   -1005, 5,  0},
        {12.34567, -10, -1005, 5,  12.34567},
        {0,        3,   100,   0,  33.3333},
        {0,        3,   0,     0,  0},
        {0,        8,   1,     0,  0.125},     // 1250 exactly: stays
        {0, 32, 1, 0, 0.0312}, // 312.5 ten-thousandths: ties go to even
        {0, 32, 3, 0, 0.0938}, // 937.5: to even
    };
    // clang-format on
    for (const auto& c : cases) {
        TParsedTransaction t;
        t.SetPrice(c.price);
        t.SetQuantity(c.quantity);
        t.SetAmount(c.amount);
        t.SetCommission(c.commission);
        // The tolerance only absorbs binary representation error. It is far smaller than a
        // ten-thousandth, so rounding the tie 312.5 up to 0.0313 instead of down to 0.0312 still
        // fails.
        EXPECT_NEAR(t.Price(), c.shown, 1e-12) << c.price << " " << c.quantity << " " << c.amount;
    }
}

TEST(TParsedTransaction, AccountTextsComeFromTheAccount)
{
    AccountGuard guard;
    // A transaction with no account answers with empty texts, so callers need not check Account()
    // before asking for them.
    TParsedTransaction loose;
    EXPECT_EQ(loose.AccountName(), "");
    EXPECT_EQ(loose.AccountID(), "");
    EXPECT_EQ(loose.FileName(), "");

    TParsedAccount* a = guard.make("stmt.qfx");
    a->AccountName = "CHECKING";
    a->AccountID = "1234";
    a->SubAccountID = "9876";
    a->BankID = "011000015";
    a->Currency = "USD";
    TParsedTransaction t(a);
    EXPECT_EQ(t.Account(), a);
    EXPECT_EQ(t.AccountName(), "CHECKING");
    // The transaction's account ID is the joined form, the ID and the sub-account with a dash
    // between them, not the bare AccountID field.
    EXPECT_EQ(t.AccountID(), "1234-9876");
    EXPECT_EQ(t.BankID(), "011000015");
    EXPECT_EQ(t.Currency(), "USD");
    EXPECT_EQ(t.FileName(), "stmt.qfx");
}

TEST(TParsedAccount, AddAndRemoveTransactions)
{
    AccountGuard guard;
    TParsedAccount* a = guard.make();
    EXPECT_EQ(a->AccountType, 0);
    EXPECT_FALSE(a->HasTransactions());

    auto t1 = std::make_unique<TParsedTransaction>(a);
    t1->SetDate(100);
    // The constructor has already listed t1, so this is a second add of the same pointer and the
    // list must stay at one entry.
    a->AddTransaction(t1.get());
    EXPECT_EQ(a->Transactions().size(), 1u) << "adding twice changes nothing";

    // Made without an account, t2 gets its account from AddTransaction, and its earlier date moves
    // MinDate from 100 to 50.
    auto t2 = std::make_unique<TParsedTransaction>();
    t2->SetDate(50);
    a->AddTransaction(t2.get());
    EXPECT_EQ(t2->Account(), a);
    EXPECT_EQ(a->MinDate(), 50);
    EXPECT_EQ(a->MaxDate(), 100);

    t1.reset(); // destroying a transaction takes it off its account
    ASSERT_EQ(a->Transactions().size(), 1u);
    EXPECT_EQ(a->MinDate(), 50);
    // The removed transaction held the latest date, so MaxDate has to fall from 100 to the 50 of
    // the one that is left.
    EXPECT_EQ(a->MaxDate(), 50);
    t2.reset();
    EXPECT_FALSE(a->HasTransactions());
    EXPECT_EQ(a->MinDate(), 50) << "the last removal keeps the dates";
    EXPECT_EQ(a->MaxDate(), 50);

    // Removing keeps the transaction's account; adding it back lists it again.
    TParsedTransaction t3(a);
    // After this the transaction points to an account that doesn't list it. AddTransaction
    // therefore can't take a matching account pointer as proof that the transaction is already
    // listed.
    a->RemoveTransaction(&t3);
    EXPECT_EQ(t3.Account(), a);
    EXPECT_FALSE(a->HasTransactions());
    a->AddTransaction(&t3);
    EXPECT_EQ(a->Transactions().size(), 1u);

    // Moving to another account takes it off the first one.
    TParsedAccount* b = guard.make();
    b->AddTransaction(&t3);
    EXPECT_FALSE(a->HasTransactions());
    EXPECT_EQ(b->Transactions().size(), 1u);
}

// MinDate/MaxDate are the earliest and latest dates among the account's
// transactions, transactions without a date left out, after any mix of adds,
// removals and date changes; removing the last transaction keeps them.
TEST(TParsedAccount, DatesFollowTheTransactionsUnderAnyMix)
{
    // The reference recomputes both dates from its whole list after every step, which is slow but
    // plain, so a shortcut in the account's own upkeep has something simple to be measured
    // against.
    struct Reference {
        std::vector<TParsedTransaction*> list;
        double minDate = 0, maxDate = 0;
        void refresh()
        {
            // Returning before the reset is what keeps the last dates when the list becomes empty.
            // A list that holds only undated transactions does go on to the reset and ends with 0
            // for both.
            if (list.empty())
                return;
            minDate = maxDate = 0;
            for (auto* t : list) {
                if (t->Date() == 0)
                    continue;
                // A minDate of 0 means that no date has been seen yet. Without that second test no
                // real date would ever be below the starting 0, and the minimum would stay 0.
                if (t->Date() < minDate || minDate == 0)
                    minDate = t->Date();
                if (t->Date() > maxDate)
                    maxDate = t->Date();
            }
        }
    };
    // A fixed seed gives the same sequence on every run, so the round and step named in a failure
    // can be reached again.
    std::mt19937 rng(7);
    for (int round = 0; round < 200; ++round) {
        AccountGuard guard;
        TParsedAccount* a = guard.make();
        Reference ref;
        std::vector<std::unique_ptr<TParsedTransaction>> owned;
        for (int step = 0; step < 40; ++step) {
            // Half of the draws add a transaction, a quarter remove one and a quarter change a
            // date. With only five possible dates, several transactions often share the earliest
            // or latest one, so removing one of them must not move the limit.
            const int op = static_cast<int>(rng() % 4);
            const double d = static_cast<double>(rng() % 5); // 0 = no date
            if (op <= 1 || owned.empty()) {
                owned.push_back(std::make_unique<TParsedTransaction>());
                owned.back()->SetDate(d);
                a->AddTransaction(owned.back().get());
                ref.list.push_back(owned.back().get());
            } else if (op == 2) {
                const std::size_t k = rng() % owned.size();
                TParsedTransaction* t = owned[k].get();
                // The pointer leaves the reference list before the transaction is destroyed on the
                // next line, since refresh() reads the date of whatever the list still names.
                std::erase(ref.list, t);
                owned.erase(owned.begin() + static_cast<std::ptrdiff_t>(k));
            } else {
                TParsedTransaction* t = owned[rng() % owned.size()].get();
                // Changes the date of a transaction that is already listed, so the account has to
                // learn of it through SetDate alone, including a change to 0, which takes the date
                // out of the range.
                t->SetDate(d);
            }
            ref.refresh();
            ASSERT_EQ(a->MinDate(), ref.minDate) << "round " << round << " step " << step;
            ASSERT_EQ(a->MaxDate(), ref.maxDate) << "round " << round << " step " << step;
        }
    }
}

// Alternating empty records and real ones (a file of junk between records)
// must not recompute the dates over the whole list at every step.
TEST(TParsedAccount, AddingAfterRemovalsStaysLinear)
{
    AccountGuard guard;
    TParsedAccount* a = guard.make();
    std::vector<std::unique_ptr<TParsedTransaction>> kept;
    // With 200000 records kept, walking the list again at every step would mean about 200000 *
    // 200000 / 2 = 20 billion visits. No time limit is asserted; a slow version shows as a test
    // that hardly ends.
    for (int i = 0; i < 200000; ++i) {
        kept.push_back(std::make_unique<TParsedTransaction>(a));
        kept.back()->SetDate(1000 + i % 7);
        // The junk record is listed by its constructor and taken off again by reset() without ever
        // having a date, so neither step has reason to disturb the dates.
        auto junk = std::make_unique<TParsedTransaction>(a);
        junk.reset();
    }
    EXPECT_EQ(a->MinDate(), 1000);
    EXPECT_EQ(a->MaxDate(), 1006);
}

// Letter case doesn't matter, and 0 is the answer for texts that fit no rule, the empty one
// included. Texts that fit several rules show which one wins: "Visa Signature" gives 2 but "Bank
// Visa" gives 1, and "Debit card" gives 1 although "credit card" gives 2. Reordering the rules can
// change these results.
TEST(TParsedAccount, GetAccountType)
{
    // clang-format off
    const struct { const char* text; int code; } cases[] = {
        {"Visa Signature", 2}, {"Debit card", 1},   {"", 0},            {"Savings", 8},
        {"Line of credit", 0}, {"CASH MANAGEMENT", 3}, {"MONEYMRKT", 0}, {"CHECKING", 1},
        {"chequing", 1},       {"CREDITLINE", 7},   {"CreditUnion", 1}, {"INVESTMENT", 4},
        {"Invst", 4},          {"MasterCard", 2},   {"American Express", 2}, {"credit card", 2},
        {"CCARD", 2},          {"DEBIT CARD", 1},   {"Bank Visa", 1},   {"\u00e9pargne", 0},
    };
    // clang-format on
    for (const auto& c : cases)
        EXPECT_EQ(TParsedAccount::GetAccountType(c.text), c.code) << c.text;
}

// A label uses the name and the ID joined by a colon, or whichever of them is present; the raw
// type serves only when both are empty, and "Default" when that is empty too.
TEST(TParsedAccount, LabelsAndShownAccountNumber)
{
    // clang-format off
    const struct { const char* name; const char* id; const char* raw; const char* label; } labels[] = {
        {"CHECKING", "1234", "",            "CHECKING:1234"},
        {"",         "1234", "Bank",        "1234"},
        {"",         "",     "Credit Card", "Credit Card"},
        {"Savings",  "",     "Bank",        "Savings"},
        {"",         "",     "",            "Default"},
    };
    // clang-format on
    for (const auto& c : labels)
        EXPECT_EQ(TParsedAccount::GetAccountLabel(c.name, c.id, c.raw), c.label) << c.label;

    AccountGuard guard;
    TParsedAccount* a = guard.make();
    a->AccountName = "CHECKING";
    a->AccountID = "1234";
    a->SubAccountID = "9876";
    EXPECT_EQ(a->AccountLabel(), "CHECKING:1234") << "the label leaves the sub-account out";

    // clang-format off
    const struct { const char* id; const char* sub; const char* shown; } ids[] = {
        {"1234", "1234", "1234"}, {"1234", "9876", "1234-9876"}, {"", "9876", "9876"},
        {"1234", "",     "1234"}, {"ab",   "AB",   "ab-AB"},     {"",  "",     ""},
    };
    // clang-format on
    for (const auto& c : ids) {
        a->AccountID = c.id;
        a->SubAccountID = c.sub;
        // The sub-account is added only when it is there and differs from the ID. The comparison
        // is case-sensitive, so "ab" and "AB" give "ab-AB", and an empty ID leaves no leading
        // dash.
        EXPECT_EQ(a->GetAccountID(), c.shown) << c.id << "/" << c.sub;
    }
}

TEST(TParsedAccount, RegistryListsLiveAccountsInOrder)
{
    // The registry is shared by the whole process, so the positions and counts below are relative
    // to what it already holds.
    const std::size_t before = AccountRegistry().Count();
    AccountGuard guard;
    TParsedAccount* a = guard.make();
    TParsedAccount* b = guard.make();
    ASSERT_EQ(AccountRegistry().Count(), before + 2);
    EXPECT_EQ(AccountRegistry()[before], a);
    EXPECT_EQ(AccountRegistry()[before + 1], b);
    // The list ID carries the account's one-based position at creation: the second account made
    // here is number before + 2. The digits after the dash are left open.
    EXPECT_TRUE(std::regex_match(b->ListID(), std::regex("A" + std::to_string(before + 2) + "-[0-9]+"))) << b->ListID();
    // Destroying the account by hand means the guard must forget it on the next line. From here
    // on, the pointer a serves only as a value to look up and must not be followed.
    TParsedAccount::Destroy(guard.accounts[0]);
    guard.accounts.erase(guard.accounts.begin());
    EXPECT_FALSE(AccountRegistry().Contains(a));
    EXPECT_EQ(AccountRegistry().Count(), before + 1);
}

// The registry releases an account only once nothing holds it any more.
TEST(TParsedAccount, ReleasedOnlyWhenNoTransactionIsLeft)
{
    // No guard is used here, because releasing the accounts is the thing being checked: one goes
    // through ReleaseIfUnused and the other through Destroy.
    const std::size_t before = AccountRegistry().Count();
    TParsedAccount* listed = TParsedAccount::Create("a.qfx");
    TParsedAccount* kept = TParsedAccount::Create("b.qfx");
    auto row = std::make_unique<TParsedTransaction>(listed);
    kept->keepTransaction(std::make_unique<TParsedTransaction>());
    EXPECT_FALSE(TAccountRegistry::ReleaseIfUnused(nullptr));
    EXPECT_FALSE(TAccountRegistry::ReleaseIfUnused(listed)); // a row still shows a transaction of it
    EXPECT_FALSE(TAccountRegistry::ReleaseIfUnused(kept)); // it owns an undelivered one
    EXPECT_EQ(AccountRegistry().Count(), before + 2);

    // The row's destructor takes it off the account, which removes the only thing that held the
    // account back.
    row.reset();
    EXPECT_TRUE(TAccountRegistry::ReleaseIfUnused(listed));
    EXPECT_EQ(AccountRegistry().Count(), before + 1);
    EXPECT_FALSE(AccountRegistry().Contains(listed));
    EXPECT_FALSE(TAccountRegistry::ReleaseIfUnused(listed)); // gone already: left alone
    // Destroy doesn't ask whether the account is in use, so it also ends an account that still
    // owns a transaction, which ReleaseIfUnused refused to do.
    TParsedAccount::Destroy(kept);
    EXPECT_EQ(AccountRegistry().Count(), before);
}

// Rows are filled by undoing amounts from the known balance. Oldest first with 100 at the end, the
// last row shows 100 and the one before it 100 - (-30) = 130. Newest first, the walk starts at the
// first row instead and gives 100, then 130. Going forward from 0, a row shows the sum before its
// own amount: 0, then 100.
TEST(TParsedAccount, ApplyBalance)
{
    struct Case {
        const char* raw;
        bool fromBeginning, backwards;
        std::vector<double> amounts;
        std::vector<double> balances;
        double accountBalance;
    };
    // clang-format off
    const Case cases[] = {
        {"100",      false, false, {10, -30},  {130, 100}, 100},  // oldest first
        {"100",      true,  true,  {-30, 10},  {100, 130}, 100},  // newest first
        {"",         true,  false, {100, -30}, {0, 100},   0},    // forward from the sum start
        {"1,234.56", false, false, {5},        {0},        0},    // thousands separator: no number
        {"-2.5e1",   false, false, {5},        {-25},      -25},
        {" 7 ",      false, false, {},         {},         7},
    };
    // clang-format on
    ScopedLocale pin(LocaleFacts::englishUS());
    for (const auto& c : cases) {
        AccountGuard guard;
        TParsedAccount* a = guard.make();
        a->RawBalance = c.raw;
        std::vector<std::unique_ptr<TParsedTransaction>> ts;
        for (double amount : c.amounts) {
            // The constructor lists the transactions in this order, and ApplyBalance works along
            // that order, so the amounts stand as they would in the file.
            ts.push_back(std::make_unique<TParsedTransaction>(a));
            ts.back()->SetAmount(amount);
        }
        a->ApplyBalance(c.fromBeginning, c.backwards);
        EXPECT_EQ(a->Balance, c.accountBalance) << c.raw;
        for (std::size_t i = 0; i < ts.size(); ++i)
            EXPECT_EQ(ts[i]->Balance(), c.balances[i]) << c.raw << " #" << i;
    }

    // The locale's decimal separator decides; an unreadable text keeps the old balance.
    ScopedLocale german(LocaleFacts::germanDE());
    AccountGuard guard;
    TParsedAccount* a = guard.make();
    a->RawBalance = "1234,56";
    a->ApplyBalance(false, false);
    EXPECT_DOUBLE_EQ(a->Balance, 1234.56);
    // The point isn't a decimal separator in this locale. A reader that skipped it as a thousands
    // separator would give 123456, while a refused text leaves the 1234.56 read before.
    a->RawBalance = "1234.56";
    a->ApplyBalance(false, false);
    EXPECT_DOUBLE_EQ(a->Balance, 1234.56);
}

TEST(TryParseLocaleNumber, PlainNumbersOnly)
{
    ScopedLocale pin(LocaleFacts::englishUS());
    // clang-format off
    const struct { const char* text; bool ok; double value; } cases[] = {
        {"12.5", true, 12.5}, {"-0.25", true, -0.25}, {"+3", true, 3}, {".5", true, 0.5}, {"5.", true, 5},
        {"1e3", true, 1000},  {"1E-2", true, 0.01},   {"", false, 0},  {"-", false, 0},   {".", false, 0},
        {"1,000", false, 0},  {"1.2.3", false, 0},    {"1e", false, 0}, {"inf", false, 0}, {"nan", false, 0},
        {"1e400", false, 0},  {"0x10", false, 0},     {"12 34", false, 0},
    };
    // clang-format on
    for (const auto& c : cases) {
        // The value -99 can't come from any of the texts, so finding it afterwards proves that a
        // refused text leaves the output untouched. That covers partly readable texts such as "1e"
        // and "1.2.3", and 1e400, which is beyond the range of a double.
        double v = -99;
        EXPECT_EQ(TryParseLocaleNumber(c.text, v), c.ok) << c.text;
        EXPECT_EQ(v, c.ok ? c.value : -99) << c.text;
    }
}

// A payee that is nothing but a generic phrase is replaced by the memo, even an empty one. A payee
// that only starts with a phrase trades places: "DEBIT CARD PURCHASE 4411" with "SHELL OIL" gives
// the payee "SHELL OIL" and moves the old payee behind the memo. When the memo starts with a
// phrase, the payee is put in front of it. Runs of spaces shrink to one in both texts.
TEST(TParsedTransaction, EnhanceMemo)
{
    // clang-format off
    const struct { const char* payee; const char* memo; const char* newPayee; const char* newMemo; } cases[] = {
        {"POS PURCHASE",              "STARBUCKS 123", "STARBUCKS 123", "STARBUCKS 123"},
        {"DEBIT CARD PURCHASE 4411",  "SHELL OIL",     "SHELL OIL",     "SHELL OIL DEBIT CARD PURCHASE 4411"},
        {"ACME LTD",                  "BILL PAYMENT  REF 77", "ACME LTD", "ACME LTD BILL PAYMENT REF 77"},
        {"POS PURCHASE",              "",              "",              ""},
        {"pos-purchase",              "x",             "pos-purchase",  "x"},  // '-' is not dropped by the matcher
        {"Pos.Purchase",              "Cafe",          "Cafe",          "Cafe"},
        {"BILL PAYMENT",              "BILL PAYMENT",  "BILL PAYMENT",  "BILL PAYMENT"},
        {"DEBIT PURCHASE X",          "DEBIT PURCHASE X", "DEBIT PURCHASE X", "DEBIT PURCHASE X"},
        {"STARBUCKS   STORE",         "A    B",        "STARBUCKS STORE", "A B"},
        {"GROCERY",                   "POS PURCHASE",  "GROCERY",       "GROCERY POS PURCHASE"},
        {"PURCHASE POS",              "",              "PURCHASE POS",  ""},
        {"\u00c9COLE",                "INCOMING WIRE TRANSFER 9", "\u00c9COLE", "\u00c9COLE INCOMING WIRE TRANSFER 9"},
    };
    // clang-format on
    for (const auto& c : cases) {
        TParsedTransaction t;
        t.SetPayee(c.payee);
        t.SetMemo(c.memo);
        t.EnhanceMemo();
        EXPECT_EQ(t.Payee(), c.newPayee) << c.payee << " | " << c.memo;
        EXPECT_EQ(t.Memo(), c.newMemo) << c.payee << " | " << c.memo;
    }
    TParsedTransaction fresh;
    fresh.EnhanceMemo();
    EXPECT_FALSE(fresh.isTouched()) << "the clean-up writes the fields directly";
    EXPECT_FALSE(fresh.HasMemo());
}

// The clean-up skips the full keyword match for texts that cannot start with
// a generic phrase; random texts built from the phrases' own letters and the
// punctuation the matcher drops must give what the full match gives.
TEST(TParsedTransaction, EnhanceMemoAgreesWithTheFullMatch)
{
    // The test's own copy of the generic phrases, as a quoted, comma-separated list for the
    // matcher. It has to agree with the phrases the clean-up uses, so a change to one needs the
    // same change to the other.
    const std::string phrases = "\"DEBIT PURCHASE\",\"DEBIT CARD PURCHASE\",\"Mobile Purchase Sign Based\","
                                "\"DEBIT PIN PURCHASE\",\"POS PURCHASE\",\"BILL PAYMENT\",\"ACH ELECTRONIC CREDIT\","
                                "\"OTHER DECREASE\",\"INCOMING WIRE TRANSFER\"";
    const std::vector<std::string> pieces = {"DEBIT", "debit ", " CARD", "PURCHASE", "POS", "P.O.S.", "BILL", "PAYMENT",
        "payment s", "ACH", "(", ")", "*", " ", "  ", "&", "X", "1", "Mobile", "SIGN", "BASED", "OTHER", "DECREASE",
        "INCOMING", "WIRE", "TRANSFER", "\u00e9", "ELECTRONIC", "CREDIT", "-", "$", "PIN"};
    std::mt19937 rng(11);
    auto randomText = [&] {
        std::string s;
        // Between zero and five pieces, so empty payees and memos turn up as well.
        const int n = static_cast<int>(rng() % 6);
        for (int i = 0; i < n; ++i)
            s += pieces[rng() % pieces.size()];
        return s;
    };
    for (int i = 0; i < 5000; ++i) {
        const std::string payee = randomText();
        // A third of the memos copy the payee, because equal texts take a path of their own and
        // two independent random texts would seldom be equal.
        const std::string memo = rng() % 3 == 0 ? payee : randomText();
        // The rules, written with the full match throughout.
        std::string p = payee, m = memo;
        // The whole-text match must come first, since such a payee also starts with the phrase.
        // Taken by the second rule, "POS PURCHASE" with the memo "STARBUCKS 123" would end up
        // appended to the memo instead of being dropped.
        if (TMatchHelper::Match(payee, phrases, true, false)) {
            p = memo;
        } else if (TMatchHelper::Match(payee, phrases, false, true) && !memo.empty() && payee != memo) {
            p = memo;
            m = memo + " " + payee;
        } else if (payee != memo && TMatchHelper::Match(memo, phrases, false, true)) {
            m = payee + " " + memo;
        }
        // Each pass turns one pair of spaces into a single space and searches again from the
        // start, so four spaces become three, two and then one.
        for (std::string* s : {&p, &m})
            while (s->find("  ") != std::string::npos)
                s->replace(s->find("  "), 2, " ");
        TParsedTransaction t;
        t.SetPayee(payee);
        t.SetMemo(memo);
        t.EnhanceMemo();
        ASSERT_EQ(t.Payee(), p) << "[" << payee << "] [" << memo << "]";
        ASSERT_EQ(t.Memo(), m) << "[" << payee << "] [" << memo << "]";
    }
}

TEST(TSecurityRegistry, RegistrationRules)
{
    FreshSecurities fresh;
    EXPECT_EQ(SecurityRegistry(), nullptr) << "no registry before the first registration";

    TSecurityRegistry::AddSecurityByName(" Acme Corp ", "ACME", "Stock");
    TSecurityRegistry::AddSecurityByName("acme corp", "", "Fund");
    // The same pointer is read again after further registrations, so adding entries must not
    // replace the registry object. Only Discard ends its use.
    const TSecurityRegistry* reg = SecurityRegistry();
    ASSERT_NE(reg, nullptr);
    ASSERT_EQ(reg->Count(), 1u) << "same name in another letter case";
    // The key is the name trimmed and in upper case, which is why the two spellings meet in one
    // entry, while the Name field shows the latest spelling as given.
    EXPECT_EQ(reg->Key(0), "ACME CORP");
    EXPECT_EQ(reg->Security(0).ID, "1");
    EXPECT_EQ(reg->Security(0).Ticker, "ACME") << "an empty ticker keeps the first one";
    EXPECT_EQ(reg->Security(0).TypeID, "Fund");
    EXPECT_EQ(reg->Security(0).Name, "acme corp");

    // An empty type is filled in as INTERNAL. By ID the key is the type in upper case, a colon and
    // the ID, so "cusip" and "CUSIP" with the same number are one security.
    TSecurityRegistry::AddSecurityById("123456789", "", "Beta Inc", "BTA");
    TSecurityRegistry::AddSecurityById("037833100", "cusip", "Apple", "AAPL");
    TSecurityRegistry::AddSecurityById("037833100", "CUSIP", "Apple Inc", "");
    ASSERT_EQ(reg->Count(), 3u);
    EXPECT_EQ(reg->Key(1), "INTERNAL:123456789");
    EXPECT_EQ(reg->Security(1).TypeID, "INTERNAL");
    EXPECT_EQ(reg->Key(2), "CUSIP:037833100");
    EXPECT_EQ(reg->Security(2).TypeID, "cusip") << "the type keeps the case of its first registration";
    EXPECT_EQ(reg->Security(2).Name, "Apple Inc");
    EXPECT_EQ(reg->Security(2).Ticker, "") << "by id, an empty ticker replaces the old one";
    EXPECT_NE(reg->Find("Cusip:037833100"), nullptr);
}

TEST(TSecurityRegistry, OnlyRegistrationsThatChangeAnEntryMoveTheGeneration)
{
    FreshSecurities fresh;
    // clang-format off
    const struct { const char* what; std::function<void()> registration; int changed; } cases[] = {
        {"a new name",                [] { TSecurityRegistry::AddSecurityByName("Acme", "ACM", "Stock"); }, 0},
        {"the same again",            [] { TSecurityRegistry::AddSecurityByName("Acme", "ACM", "Stock"); }, -1},
        {"no ticker keeps the old",   [] { TSecurityRegistry::AddSecurityByName("Acme", "", "Stock"); }, -1},
        {"another type",              [] { TSecurityRegistry::AddSecurityByName("Acme", "", "Fund"); }, 0},
        {"another ticker",            [] { TSecurityRegistry::AddSecurityByName("Acme", "ACX", "Fund"); }, 0},
        {"the name in another form",  [] { TSecurityRegistry::AddSecurityByName(" ACME ", "ACX", "Fund"); }, 0},
        {"a new id",                  [] { TSecurityRegistry::AddSecurityById("1", "CUSIP", "One", "ONE"); }, 1},
        {"the same id again",         [] { TSecurityRegistry::AddSecurityById("1", "cusip", "One", "ONE"); }, -1},
        {"by id, no ticker replaces", [] { TSecurityRegistry::AddSecurityById("1", "CUSIP", "One", ""); }, 1},
        {"by id, another name",       [] { TSecurityRegistry::AddSecurityById("1", "CUSIP", "Uno", ""); }, 1},
    };
    // clang-format on
    std::vector<std::size_t> expected;
    // Taken before the first registration, when there is no registry yet, so the generation can't
    // depend on a registry object being there.
    const std::uint64_t start = TSecurityRegistry::Generation();
    for (const auto& c : cases) {
        const std::uint64_t before = TSecurityRegistry::Generation();
        c.registration();
        // In the table, changed is the index of the entry a registration alters, or -1 when it
        // alters nothing; the generation may move only in the first case.
        EXPECT_EQ(TSecurityRegistry::Generation() != before, c.changed >= 0) << c.what;
        std::vector<std::size_t> changed;
        ASSERT_TRUE(SecurityRegistry()->ChangedSince(before, changed)) << c.what;
        EXPECT_EQ(
            changed, c.changed >= 0 ? std::vector<std::size_t>{std::size_t(c.changed)} : std::vector<std::size_t>{})
            << c.what;
        if (c.changed >= 0)
            expected.push_back(static_cast<std::size_t>(c.changed));
    }
    // Every change since the registry was made, in order, after what the
    // list held; none since now; after a discard the changes start anew.
    std::vector<std::size_t> changed{99};
    ASSERT_TRUE(SecurityRegistry()->ChangedSince(start, changed));
    // Entries are named once per change and not once per entry, so the list reads 99, 0, 0, 0, 0,
    // 1, 1, 1: four changes to the first entry, then three to the second.
    expected.insert(expected.begin(), 99);
    EXPECT_EQ(changed, expected);
    changed.clear();
    EXPECT_TRUE(SecurityRegistry()->ChangedSince(TSecurityRegistry::Generation(), changed));
    EXPECT_TRUE(changed.empty());
    const std::uint64_t beforeDiscard = TSecurityRegistry::Generation();
    TSecurityRegistry::Discard();
    TSecurityRegistry::AddSecurityByName("Acme", "ACM", "Stock");
    // A generation from before the discard can't be answered from the new registry, so the call
    // returns false and a caller has to read everything afresh. It must also leave the list alone,
    // because the check after the next call expects only the single index 0.
    EXPECT_FALSE(SecurityRegistry()->ChangedSince(beforeDiscard, changed));
    EXPECT_TRUE(SecurityRegistry()->ChangedSince(TSecurityRegistry::Generation() - 1, changed));
    EXPECT_EQ(changed, std::vector<std::size_t>{0});
    EXPECT_EQ(SecurityRegistry()->Security(0).ID, "1");
}

TEST(TSecurityRegistry, PopulateTransactions)
{
    FreshSecurities fresh;
    {
        TParsedTransaction t;
        t.SetSecurityName("");
        t.SetSecurityID("X");
        t.PopulateSecurityByName();
        EXPECT_EQ(t.SecurityID(), "X") << "nothing happens without a registry";
    }
    TSecurityRegistry::AddSecurityById("037833100", "CUSIP", "Apple Inc", "AAPL");
    TSecurityRegistry::AddSecurityByName("Vanguard 500", "VFIAX", "Mutual Fund");

    AccountGuard guard;
    TParsedAccount* a = guard.make();
    TParsedTransaction byId(a);
    byId.SetSecurityID("037833100");
    byId.SetSecurityType("cusip");
    TParsedTransaction unknown(a);
    unknown.SetSecurityID("999");
    unknown.SetSecurityType("CUSIP");
    unknown.SetTicker("KEEP");
    // Goes through the transactions listed on the account and looks them up by type and ID.
    // "cusip" finds the entry registered as "CUSIP", and a transaction whose ID is unknown keeps
    // the ticker it had.
    a->PopulateSecurities();
    EXPECT_EQ(byId.SecurityName(), "Apple Inc");
    EXPECT_EQ(byId.Ticker(), "AAPL");
    EXPECT_EQ(unknown.Ticker(), "KEEP");

    TParsedTransaction byName;
    byName.SetSecurityName("  vanguard 500 ");
    byName.PopulateSecurityByName();
    // The ID of a security registered by name is its one-based position, and the Apple entry was
    // registered first, so this one gets "2".
    EXPECT_EQ(byName.SecurityID(), "2");
    EXPECT_EQ(byName.SecurityType(), "Mutual Fund");
    EXPECT_EQ(byName.Ticker(), "VFIAX");

    TParsedTransaction noName;
    noName.SetSecurityID("5");
    noName.SetSecurityType("X");
    noName.PopulateSecurityByName();
    EXPECT_EQ(noName.SecurityID(), "5") << "an id no list named is kept, whatever the registry holds";
    EXPECT_EQ(noName.SecurityType(), "X");
}

// Ownership: run under the sanitizers, these show no leak and no double free.
TEST(Ownership, AccountDestroysWhatItKeepsAndDetachesTheRest)
{
    auto row = std::make_unique<TParsedTransaction>(); // owned by a "row"
    TParsedTransaction* kept = nullptr;
    {
        AccountGuard guard;
        TParsedAccount* a = guard.make();
        // AddTransaction only lists the record, which stays owned by the unique_ptr outside the
        // block; keepTransaction below both lists it and takes ownership. The account's end
        // therefore destroys one of the two and merely detaches the other.
        a->AddTransaction(row.get());
        auto undelivered = std::make_unique<TParsedTransaction>();
        kept = undelivered.get();
        a->keepTransaction(std::move(undelivered));
        EXPECT_EQ(a->Transactions().size(), 2u);
        EXPECT_EQ(kept->Account(), a);
    } // the account goes first, as it may at the end of the process
    EXPECT_EQ(row->Account(), nullptr);
    row.reset(); // must not reach the destroyed account

    AccountGuard guard;
    TParsedAccount* a = guard.make();
    auto t = std::make_unique<TParsedTransaction>();
    TParsedTransaction* raw = t.get();
    a->keepTransaction(std::move(t));
    std::unique_ptr<TParsedTransaction> back = a->releaseTransaction(raw);
    ASSERT_EQ(back.get(), raw);
    // A second release of the same pointer finds nothing owned and returns null, so ownership can
    // be handed out only once.
    EXPECT_EQ(a->releaseTransaction(raw), nullptr);
    back.reset();
    EXPECT_FALSE(a->HasTransactions());
}

TEST(Ownership, SplitPartsBelongToTheirParentUntilReleased)
{
    AccountGuard guard;
    TParsedAccount* a = guard.make();
    {
        // Parts never released go with their parent.
        auto parent = std::make_unique<TParsedTransaction>(a);
        parent->AddSplitPart(std::make_unique<TParsedTransaction>(a));
        parent->AddSplitPart(std::make_unique<TParsedTransaction>(a));
        // The parts were made with the account, so it lists them beside their parent: one parent
        // and two parts make three. All three must leave when the parent goes.
        EXPECT_EQ(a->Transactions().size(), 3u);
        EXPECT_EQ(parent->Split().size(), 2u);
        EXPECT_EQ(parent->Split()[0]->splitOwner(), parent.get());
    }
    EXPECT_FALSE(a->HasTransactions());

    // Released parts are rows of their own; destroying them in any order
    // keeps the parent's list free of dangling entries.
    auto parent = std::make_unique<TParsedTransaction>(a);
    parent->AddSplitPart(std::make_unique<TParsedTransaction>(a));
    parent->AddSplitPart(std::make_unique<TParsedTransaction>(a));
    // Moves only the ownership to the caller. Parent and parts go on pointing at each other, so
    // whichever is destroyed first must clear the other's pointer: a part leaves the parent's
    // list, and the parent sets its parts' owner to null.
    auto parts = parent->releaseSplitParts();
    ASSERT_EQ(parts.size(), 2u);
    EXPECT_EQ(parent->Split().size(), 2u) << "the list still names the parts";
    parts[1].reset();
    ASSERT_EQ(parent->Split().size(), 1u);
    EXPECT_EQ(parent->Split()[0], parts[0].get());
    parent.reset();
    EXPECT_EQ(parts[0]->splitOwner(), nullptr);
    parts[0].reset();
    EXPECT_FALSE(a->HasTransactions());
}

TEST(Ownership, RecordsStayLean)
{
    // A bank transaction with its usual texts, reserved ahead as the readers
    // do: the record and its one text block.
    TParsedTransaction t;
    // The total length and the number of the texts that follow: 15 + 14 + 13 + 5 = 47 characters
    // in four texts. With both right, the block is made once at its final size, and the exact
    // figure below depends on that.
    t.reserveTexts(47, 4);
    t.SetPayee("SOME PAYEE NAME");
    t.SetMemo("SOME MEMO TEXT");
    t.SetReference("2017011500001");
    t.SetTransType("DEBIT");
    // A ceiling on the record itself, apart from its block; a new field that pushes it past 64
    // bytes fails here.
    EXPECT_LE(sizeof(TParsedTransaction), 64u);
    // 47 bytes of text, two of header each and four for the block.
    EXPECT_EQ(t.heapBytes(), 59u);
}

// Because a date equal to Date() isn't stored separately, SetDate must first write the old value
// out for the dates that shared it. Trade is set to 20 while the date is 20, and has to stay 20
// when the date becomes 30.
TEST(TParsedTransaction, SettleTradeAndInitiatedDatesKeepTheirValuesWhenTheDateChanges)
{
    // Each step sets one date; the four dates are then date, settle, trade
    // and initiated. A date equal to Date() takes no room of its own.
    struct Step {
        char which; // D(ate), S(ettle), T(rade), I(nitiated)
        DateValue value;
        DateValue date, settle, trade, initiated;
    };
    // clang-format off
    const Step steps[] = {
        {'D', 0,   0,  0,  0,  0},
        {'D', 10, 10,  0,  0, 10}, // the initiated date follows the first date
        {'S', 10, 10, 10,  0, 10},
        {'D', 20, 20, 10,  0, 10}, // the old date stays with those set to it
        {'T', 20, 20, 10, 20, 10},
        {'D', 30, 30, 10, 20, 10},
        {'I', 0,  30, 10, 20,  0},
        {'D', 40, 40, 10, 20, 40}, // initiated 0 takes the new date again
        {'S', 40, 40, 40, 20, 40},
        {'T', 5,  40, 40,  5, 40},
        {'D', 40, 40, 40,  5, 40},
        {'D', 41, 41, 40,  5, 40},
    };
    // clang-format on
    TParsedTransaction t;
    // Counts the steps for the failure messages. All steps act on the same record, so one wrong
    // step can make later ones fail too, and the lowest number is the one to look at.
    int i = 0;
    for (const Step& s : steps) {
        switch (s.which) {
        case 'D': t.SetDate(s.value); break;
        case 'S': t.SetSettleDate(s.value); break;
        case 'T': t.SetTradeDate(s.value); break;
        default: t.SetInitiatedDate(s.value); break;
        }
        EXPECT_EQ(t.Date(), s.date) << "step " << i;
        EXPECT_EQ(t.SettleDate(), s.settle) << "step " << i;
        EXPECT_EQ(t.TradeDate(), s.trade) << "step " << i;
        EXPECT_EQ(t.InitiatedDate(), s.initiated) << "step " << i;
        ++i;
    }
    // A statement's usual record: every date the same, no block.
    TParsedTransaction u;
    // The fraction shows that a date can carry part of a day, and .5 is exact in binary, so
    // equality is a fair comparison.
    u.SetDate(42000.5);
    u.SetInitiatedDate(42000.5);
    u.SetSettleDate(42000.5);
    u.SetTradeDate(42000.5);
    EXPECT_EQ(u.heapBytes(), 0u);
    EXPECT_EQ(u.SettleDate(), 42000.5);
}

TEST(TParsedTransaction, NumbersAndTextsShareOneBlock)
{
    TParsedTransaction t;
    t.SetQuantity(-42.123);
    t.SetPayee("payee");
    t.SetPrice(100.5);
    t.SetCommission(4.95);
    t.SetMemo("memo");
    t.SetFees(0.05);
    t.SetMarkup(1e-9);
    t.SetSplitAmount(-7);
    t.SetAmountTransferred(12345678.9);
    // Replacing or removing a number must leave its neighbours readable, the texts in the same
    // block included, which is why the values are all read back only after the last change.
    t.SetQuantity(3); // replaced in place
    t.SetFees(0); // removed
    EXPECT_EQ(t.Quantity(), 3);
    // Reads the price as it was set; Price() could derive one from the amount and would hide a
    // lost value.
    EXPECT_EQ(t.StoredPrice(), 100.5);
    EXPECT_EQ(t.Commission(), 4.95);
    EXPECT_EQ(t.Fees(), 0);
    // The numbers are compared exactly, so values as far apart as 1e-9 and 12345678.9 must come
    // back unrounded.
    EXPECT_EQ(t.Markup(), 1e-9);
    EXPECT_EQ(t.SplitAmount(), -7);
    EXPECT_EQ(t.AmountTransferred(), 12345678.9);
    EXPECT_EQ(t.Payee(), "payee");
    EXPECT_EQ(t.Memo(), "memo");
    TParsedTransaction zero;
    zero.SetFees(0);
    EXPECT_TRUE(zero.isTouched()) << "storing 0 still touches";
    // A zero isn't given room in the block, so a record whose only number is 0 needs no heap at
    // all.
    EXPECT_EQ(zero.heapBytes(), 0u);
}
