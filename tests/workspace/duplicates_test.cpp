// Which rows of a batch are copies of an earlier input's rows.
#include "workspace/duplicate_finder.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "test_support.h"
#include "workspace/parsed_file_presenter.h"

using namespace ledgerlift;
using namespace ledgerlift::test;

namespace {

// One transaction of an input: account "id" or "id/sub", FITID (may be
// empty), day, amount, payee.
struct Txn {
    std::string account;
    std::string fitid;
    // Counted from day number 45000, so 5 becomes 45005.
    int day;
    double amount;
    std::string payee;
};

// The inputs, made into accounts of their own per input (as readers make
// them), and the finder's verdict per row: 'o' original, 'd' duplicate.
class Batch {
public:
    // The account map starts anew for each input, so account "111" of two inputs is two separate
    // objects, and the finder can match their rows only by what the accounts contain, not by
    // pointer.
    explicit Batch(const std::vector<std::vector<Txn>>& inputs)
    {
        for (const auto& input : inputs) {
            std::map<std::string, TParsedAccount*> accounts;
            std::vector<const TParsedTransaction*> rows;
            for (const Txn& x : input) {
                // A reference into the map: a first lookup yields null, and assigning through it
                // stores the new account for the later rows of this input.
                TParsedAccount*& account = accounts[x.account];
                if (!account) {
                    account = TParsedAccount::Create("input.ofx");
                    const std::size_t slash = x.account.find('/');
                    account->AccountID = x.account.substr(0, slash);
                    if (slash != std::string::npos)
                        account->SubAccountID = x.account.substr(slash + 1);
                    m_accounts.push_back(account);
                }
                auto t = std::make_unique<TParsedTransaction>(account);
                // The quarter adds a time of day: day 5 gives 45005.25, still within day 45005.
                t->SetDate(45000 + x.day + 0.25);
                t->SetAmount(x.amount);
                t->SetPayee(x.payee);
                t->SetReference(x.fitid);
                rows.push_back(t.get());
                // The raw pointer in rows stays good after this move and when the vector grows,
                // since only the owning pointers move and the transaction stays where it is on the
                // heap.
                m_records.push_back(std::move(t));
            }
            finder.AddInput(rows);
        }
    }
    ~Batch()
    {
        // Transactions go before the accounts they were constructed with, so none is left pointing
        // to a destroyed account.
        m_records.clear();
        for (TParsedAccount* account : m_accounts)
            TParsedAccount::Destroy(account);
    }
    // "oo|dd": one letter per row, inputs apart.
    std::string Verdicts(const std::vector<std::vector<Txn>>& inputs) const
    {
        std::string text;
        // Runs on across inputs, because the finder numbers rows over the whole batch: after a
        // first input of two rows, the second starts at position 2.
        std::size_t position = 0;
        for (const auto& input : inputs) {
            if (!text.empty())
                text += '|';
            for (std::size_t i = 0; i < input.size(); ++i)
                text += finder.IsDuplicate(position++) ? 'd' : 'o';
        }
        return text;
    }
    DuplicateFinder finder;

private:
    // Owned here as plain pointers and released through Destroy in the destructor; a copied Batch
    // would not be able to share them.
    std::vector<TParsedAccount*> m_accounts;
    std::vector<std::unique_ptr<TParsedTransaction>> m_records;
};

struct Case {
    const char* name;
    std::vector<std::vector<Txn>> inputs;
    const char* verdicts;
};

// The first three carry FITIDs and are matched by them; coffee has none, so its payee, amount and
// day decide.
const Txn a1{"111", "F1", 1, -5, "Coffee"};
const Txn a2{"111", "F2", 2, -7, "Bread"};
const Txn a3{"111", "F3", 3, 100, "Salary"};
const Txn coffee{"111", "", 5, -3.5, "Coffee"};

} // namespace

TEST(DuplicatesTest, TableOfCases)
{
    // In the last case the originals are rows 0 and 2, since row 1 was used up as a copy of row 0.
    // The third input's first two coffees each take one of those, and its third finds none left:
    // "ddo".
    const Case cases[] = {
        {"FITID duplicates across an overlap", {{a1, a2}, {a2, a3}}, "oo|do"},
        {"FITID decides over date and amount", {{a1}, {{"111", "F1", 9, -99, "Other"}}}, "o|d"},
        {"other FITID, same day, amount and payee: a new transaction", {{a1}, {{"111", "F9", 1, -5, "Coffee"}}}, "o|o"},
        {"repeats counted without FITIDs", {{coffee, coffee}, {coffee, coffee, coffee}}, "oo|ddo"},
        {"without FITIDs the payee, amount and day must agree",
            {{coffee}, {{"111", "", 6, -3.5, "Coffee"}, {"111", "", 5, -3.6, "Coffee"}, {"111", "", 5, -3.5, "Tea"}}},
            "o|ooo"},
        {"repeats inside one input are kept", {{coffee, coffee, a1, a1}}, "oooo"},
        {"repeated FITIDs (instalments) are matched one by one", {{a1, a1}, {a1, a1, a1}}, "oo|ddo"},
        {"same FITIDs in two accounts are kept", {{a1}, {{"222", "F1", 1, -5, "Coffee"}}}, "o|o"},
        {"an input given twice is all duplicates", {{a1, a2, coffee, coffee}, {a1, a2, coffee, coffee}}, "oooo|dddd"},
        {"card sub-accounts are accounts of their own",
            {{{"111/A", "F1", 1, -5, "x"}, {"111/B", "F1", 1, -5, "x"}}, {{"111/B", "F1", 1, -5, "x"}}}, "oo|d"},
        {"a third input matches the originals of both earlier ones", {{a1}, {a1, a2}, {a1, a2, a3}}, "o|do|ddo"},
        {"a later input's new repeat becomes an original for the next",
            {{coffee}, {coffee, coffee}, {coffee, coffee, coffee}}, "o|do|ddo"},
    };
    for (const Case& c : cases) {
        Batch batch(c.inputs);
        EXPECT_EQ(batch.Verdicts(c.inputs), c.verdicts) << c.name;
    }
}

TEST(DuplicatesTest, NamesTheEarlierRowItCopies)
{
    // Positions 0 to 2 are the first input, so a3 at 3 copies row 2 and a1 at 4 copies row 0; the
    // order within the second input does not matter.
    const std::vector<std::vector<Txn>> inputs{{a1, a2, a3}, {a3, a1}};
    Batch batch(inputs);
    EXPECT_EQ(batch.finder.OriginalOf(3), 2u);
    EXPECT_EQ(batch.finder.OriginalOf(4), 0u);
    EXPECT_EQ(batch.finder.OriginalOf(0), DuplicateFinder::kOriginal);
    EXPECT_EQ(batch.finder.DuplicateCount(), 2u);
}

TEST(DuplicatesTest, ManyKeysSurviveTheTableGrowing)
{
    // Enough keys to grow the table several times: every copy still finds
    // its own original.
    std::vector<Txn> first, second;
    // Days and payees repeat, but the amount -1 - i differs for each i, so no two rows of the
    // first input share a key.
    for (int i = 0; i < 5000; ++i) {
        first.push_back({"111", "", i % 400, -1.0 - i, "P" + std::to_string(i % 7)});
        if (i % 3 == 0)
            second.push_back(first.back());
    }
    // A row with no counterpart, placed last, shows that a grown table does not report false
    // matches either.
    second.push_back({"111", "", 1, 12345, "new"});
    Batch batch({first, second});
    EXPECT_EQ(batch.finder.DuplicateCount(), second.size() - 1);
    // Every third row was copied, so copy k comes from row 3k: the copy at position 5002 has k = 2
    // and must name row 6.
    for (std::size_t k = 0; k + 1 < second.size(); ++k)
        EXPECT_EQ(batch.finder.OriginalOf(first.size() + k), 3 * k);
    EXPECT_FALSE(batch.finder.IsDuplicate(first.size() + second.size() - 1));
}

namespace {

// A bank statement of account 000111222: (yyyymmdd, amount, FITID) per
// transaction, and its closing balance (null: none).
std::string statement(
    const std::vector<std::tuple<const char*, const char*, const char*>>& transactions, const char* closing)
{
    std::string ofx = "OFXHEADER:100\nDATA:OFXSGML\nVERSION:102\n\n<OFX><BANKMSGSRSV1><STMTTRNRS><STMTRS>"
                      "<CURDEF>USD<BANKACCTFROM><BANKID>111<ACCTID>000111222<ACCTTYPE>CHECKING</BANKACCTFROM>"
                      "<BANKTRANLIST>\n";
    for (const auto& [date, amount, fitid] : transactions)
        ofx += std::string("<STMTTRN><TRNTYPE>OTHER<DTPOSTED>") + date + "<TRNAMT>" + amount + "<FITID>" + fitid +
            "<NAME>Shop</STMTTRN>\n";
    ofx += "</BANKTRANLIST>";
    // Without this element the reader gets no balance to start from, which is how a null closing
    // creates a statement whose balances must come from another file.
    if (closing)
        ofx += std::string("<LEDGERBAL><BALAMT>") + closing + "<DTASOF>20240301</LEDGERBAL>";
    return ofx + "</STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>\n";
}

// "date amount balance" of the checked rows, in date order.
std::vector<std::string> mergedRows(const TParsedFilePresenter& presenter)
{
    // Unchecked rows are left out, so a transaction present in two files shows up once in the
    // result when its copy is unchecked.
    std::vector<const TParsedTransaction*> rows;
    const RowList& list = presenter.ListView();
    for (std::size_t i = 0; i < list.Count(); ++i)
        if (list[i].IsChecked())
            rows.push_back(list[i].transaction.get());
    // Stable, so rows of the same date keep the order they have in the list view.
    std::stable_sort(rows.begin(), rows.end(), [](auto* a, auto* b) { return a->Date() < b->Date(); });
    std::vector<std::string> out;
    char line[64];
    for (const TParsedTransaction* t : rows) {
        // Dates print as whole day numbers, so 20240105 appears as 45296; the format rounds to the
        // nearest day rather than cutting off a fraction.
        std::snprintf(line, sizeof line, "%.0f %.2f %.2f", t->Date(), t->Amount(), t->Balance());
        out.push_back(line);
    }
    return out;
}

using Lines = std::vector<std::string>;

} // namespace

TEST(DuplicatesTest, MergedBalancesFollowTheMergedRowsAndComeBackOnUndo)
{
    TempDir dir;
    auto load = [&](TParsedFilePresenter& presenter, const char* name, const std::string& text) {
        WriteAll(dir / name, text);
        presenter.ShowFile((dir / name).string(), "", 0);
    };
    TParsedFilePresenter presenter;
    load(presenter, "jan.qfx", statement({{"20240105", "-5.00", "A"}, {"20240106", "10.00", "B"}}, "105.00"));
    // February's download has no closing balance: its rows go on from
    // January's, through the copy of January's last transaction.
    load(presenter, "janfeb.qfx",
        statement({{"20240106", "10.00", "B"}, {"20240203", "-7.00", "C"}, {"20240204", "3.00", "D"}}, nullptr));
    EXPECT_EQ(presenter.DuplicateCount(), 1u);
    // January's closing 105.00 less the last 10.00 gives 95.00 for the first row. February goes on
    // from 105.00: less 7.00 is 98.00, plus 3.00 is 101.00.
    EXPECT_EQ(mergedRows(presenter),
        (Lines{"45296 -5.00 95.00", "45297 10.00 105.00", "45325 -7.00 98.00", "45326 3.00 101.00"}));
    // Takes back the janfeb load, so the row of 4 February disappears and January's rows must show
    // their earlier balances again before feb.qfx is added.
    presenter.ResetToPreviousState();
    load(presenter, "feb.qfx", statement({{"20240203", "-7.00", "C"}}, "98.00"));
    EXPECT_EQ(mergedRows(presenter), (Lines{"45296 -5.00 95.00", "45297 10.00 105.00", "45325 -7.00 98.00"}));
    // Empties the list so that the next pair of files is not merged with these rows.
    presenter.ClearListView(nullptr);

    // A missing month stays missing: each side ends at its own closing balance.
    load(presenter, "jan.qfx", statement({{"20240105", "-20.00", "A"}}, "80.00"));
    load(presenter, "apr.qfx", statement({{"20240403", "5.00", "E"}}, "15.00"));
    // Carrying on from 80.00 would make the April row 85.00; its own closing balance says 15.00,
    // and that is what must be shown.
    EXPECT_EQ(mergedRows(presenter), (Lines{"45296 -20.00 80.00", "45385 5.00 15.00"}));
    presenter.ClearListView(nullptr);
}
