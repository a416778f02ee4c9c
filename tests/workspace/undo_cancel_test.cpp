// Undo after a sort, a cancelled load, and what the status bar says of a load.
#include "workspace/parsed_file_presenter.h"

#include <random>

#include <gtest/gtest.h>

#include "platform/locale_facts.h"
#include "test_support.h"
#include "workspace/captions.h"
#include "workspace/import_loading.h"

using namespace ledgerlift;

namespace {

// Builds an OFX bank statement with one transaction per amount. The payees are read by the same
// index, so there must be at least as many of them as amounts. Each statement names account 222
// and counts its FITIDs from 0, so two files made here overlap in both, and the tests can check
// that their rows are still told apart by load.
std::string bankStatement(const std::vector<std::string>& payees, const std::vector<std::string>& amounts)
{
    std::string ofx = "OFXHEADER:100\nDATA:OFXSGML\nVERSION:102\n\n<OFX><BANKMSGSRSV1><STMTTRNRS><STMTRS>"
                      "<CURDEF>USD<BANKACCTFROM><BANKID>111<ACCTID>222<ACCTTYPE>CHECKING</BANKACCTFROM>"
                      "<BANKTRANLIST>\n";
    for (std::size_t i = 0; i < amounts.size(); ++i)
        ofx += "<STMTTRN><TRNTYPE>OTHER<DTPOSTED>20170115<TRNAMT>" + amounts[i] + "<FITID>" + std::to_string(i) +
            "<NAME>" + payees[i] + "</STMTTRN>\n";
    // The ledger balance is 100.00 whatever the amounts add up to; the cancel test reads it back
    // from a row. With empty lists the statement is well formed but holds no transaction.
    ofx += "</BANKTRANLIST><LEDGERBAL><BALAMT>100.00<DTASOF>20170131</LEDGERBAL></STMTRS></STMTTRNRS>"
           "</BANKMSGSRSV1></OFX>\n";
    return ofx;
}

// Stands in for the message box, the status bar, the source view and a list observer at once, and
// keeps what it was told so that a test can compare it afterwards.
struct Recorder : IMessageSink, IStatusBar, ISourceView, IRowListObserver {
    void ShowMessage(const std::string& text, const std::string& detail, MessageIcon icon) override
    {
        messages.push_back(text + " " + detail);
        // The comparison adds 1 for an error icon and 0 for any other, while the text is kept in
        // both cases.
        errors += icon == MessageIcon::Error;
    }
    void SetStatusText(const std::string& text) override { status = text; }
    void SetSourceText(std::string text) override { source = std::move(text); }
    // Only the removals are written down.
    void RowsAppended(std::size_t, std::size_t) override { }
    void RowsAboutToBeRemoved(std::size_t first, std::size_t last) override
    {
        removals.push_back(std::to_string(first) + "-" + std::to_string(last));
    }
    void RowsRemoved(std::size_t, std::size_t) override { }
    // Joins the runs of one call into a single entry, so runs {1,2} and {5,5} become "1-2,5-5".
    // Separate calls would leave separate entries, which lets a test tell one batch from several
    // removals.
    void RunsAboutToBeRemoved(const std::vector<RowRun>& runs) override
    {
        std::string text;
        for (const RowRun& run : runs)
            text += (text.empty() ? "" : ",") + std::to_string(run.first) + "-" + std::to_string(run.last);
        removals.push_back(text);
    }
    void RunsRemoved(const std::vector<RowRun>&) override { }
    void RowsReordered(const std::vector<std::size_t>&) override { }
    void RowsChanged(std::size_t, std::size_t) override { }
    void ColumnsChanged() override { }
    void SortIndicatorChanged(int, SortDirection) override { }
    void FitColumns(int) override { }

    std::vector<std::string> messages;
    int errors = 0;
    std::string status, source;
    std::vector<std::string> removals;
};

struct UndoCancelTest : testing::Test {
    void SetUp() override
    {
        // The observer role is not handed over here: a test attaches the recorder to a list
        // itself, once the steps it does not want recorded are done.
        presenter.Init(&recorder, &recorder, &recorder);
        presenter.SetCurrencyFormat("0.00;-0.00");
        presenter.SetDateFormat("yyyy-mm-dd");
        presenter.PopulateColumnHeader();
    }
    // The host and the tick source are set through static calls and would outlast the fixture, so
    // they are cleared here even when a test ends early.
    void TearDown() override
    {
        presenter.ListView().SetObserver(nullptr);
        presenter.ListViewCategories().SetObserver(nullptr);
        TfmImportLoading::SetHost(nullptr);
        TfmImportLoading::SetTickSource(nullptr);
    }
    std::string write(const std::string& name, const std::string& text)
    {
        test::WriteAll(dir / name, text);
        return (dir / name).string();
    }
    // Reads the cells from top to bottom as the presenter renders them, so one comparison checks
    // both the order of the rows and their content.
    std::vector<std::string> column(const RowList& list, int column)
    {
        std::vector<std::string> out;
        for (std::size_t i = 0; i < list.Count(); ++i)
            out.push_back(presenter.CellText(list, i, column));
        return out;
    }

    // Declared first, so the locale is in place before the presenter is built and is held until
    // the other members are gone.
    ScopedLocale pin{LocaleFacts::englishUS()};
    test::TempDir dir;
    Recorder recorder;
    TParsedFilePresenter presenter;
};

using Texts = std::vector<std::string>;

} // namespace

// Sorted by amount, the second file's rows stand among the first's; undo
// takes exactly them (and their account), leaves the first file's rows in
// their sorted order with their check marks, and the rows loaded afterwards
// number on and undo as before.
TEST_F(UndoCancelTest, UndoAfterASortRemovesTheLastLoadsRowsWhereverTheyStand)
{
    const std::string a = write("a.ofx", bankStatement({"A1", "A2", "A3"}, {"-10", "20", "30"}));
    const std::string b = write("b.ofx", bankStatement({"B1", "B2", "B3"}, {"-5", "100", "7.5"}));
    // The registry is reached through a global function, so the counts are compared with this
    // starting value and not with zero.
    const std::size_t accounts = AccountRegistry().Count();
    RowList& list = presenter.ListView();
    presenter.ShowFile(a, "", 0);
    presenter.ShowFile(b, "", 0);
    presenter.SortBy(list, kColAmount, SortDirection::Ascending);
    // The order is by number: -10, -5, 7.5, 20, 30, 100. The second file's rows land at positions
    // 1, 2 and 5.
    ASSERT_EQ(column(list, kColPayee), (Texts{"A1", "B1", "B3", "A2", "A3", "B2"}));
    list.SetChecked(3, false); // A2
    // Attached only now, so that the recorder sees nothing but the removals made by undo.
    list.SetObserver(&recorder);

    presenter.ResetToPreviousState();
    // The positions are inclusive and counted before anything is removed, and both runs arrive in
    // one notification.
    EXPECT_EQ(recorder.removals, (Texts{"1-2,5-5"}));
    EXPECT_EQ(column(list, kColPayee), (Texts{"A1", "A2", "A3"}));
    EXPECT_EQ(column(list, kColRow), (Texts{"1", "2", "3"}));
    EXPECT_TRUE(list[0].IsChecked());
    // A2 was unchecked at position 3 and now stands at position 1, so the check mark has to travel
    // with its row.
    EXPECT_FALSE(list[1].IsChecked());
    EXPECT_EQ(AccountRegistry().Count(), accounts + 1);
    // One load is left, listed by its number of rows.
    EXPECT_EQ(presenter.LoadList(), (Texts{"3"}));

    // Loaded again and sorted the other way, the rows still undo by load.
    presenter.ShowFile(b, "", 0);
    // The reloaded rows take numbers 4 to 6 again, not 7 to 9.
    EXPECT_EQ(column(list, kColRow), (Texts{"1", "2", "3", "4", "5", "6"}));
    presenter.SortBy(list, kColPayee, SortDirection::Descending);
    presenter.ResetToPreviousState();
    // Descending by payee, the second file's rows stood on top as B3, B2, B1, so this undo takes
    // the head of the list and not its tail.
    EXPECT_EQ(column(list, kColPayee), (Texts{"A3", "A2", "A1"}));
    presenter.ResetToPreviousState();
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_EQ(AccountRegistry().Count(), accounts);
}

TEST_F(UndoCancelTest, UndoAfterASortOfTheCategoriesRemovesTheLastLoadsCategories)
{
    // Each file also carries a bank transaction, because a file with categories alone counts as
    // having no transactions and does not become a load that undo could take back.
    const std::string a = write("a.qif", "!Type:Cat\nNBravo\nE\n^\nNDelta\nE\n^\n!Type:Bank\nD01/02/2015\nT-5.00\n^\n");
    const std::string b =
        write("b.qif", "!Type:Cat\nNAlpha\nE\n^\nNCharlie\nE\n^\n!Type:Bank\nD01/03/2015\nT-6.00\n^\n");
    RowList& categories = presenter.ListViewCategories();
    presenter.ShowFile(a, "", 0);
    presenter.ShowFile(b, "", 0);
    presenter.SortBy(categories, kCatName, SortDirection::Ascending);
    ASSERT_EQ(column(categories, kCatName), (Texts{"Alpha", "Bravo", "Charlie", "Delta"}));
    categories.SetObserver(&recorder);
    presenter.ResetToPreviousState();
    // Alpha and Charlie came with the second file and stand at 0 and 2, with Bravo between them,
    // so two runs of one row each are expected.
    EXPECT_EQ(recorder.removals, (Texts{"0-0,2-2"}));
    EXPECT_EQ(column(categories, kCatName), (Texts{"Bravo", "Delta"}));
}

namespace {

// A progress window that asks to stop at its first check, and a clock that
// moves on with every look at it, so the check comes while the file is read.
struct StoppingHost : ILoadProgressHost {
    struct Window : ILoadProgressWindow {
        void SetLabel(const std::string&) override { }
        bool StopRequested() const override { return true; }
    };
    std::unique_ptr<ILoadProgressWindow> CreateProgressWindow() override { return std::make_unique<Window>(); }
    // Samples the lists while the load is running and keeps the highest count, since the rows of a
    // cancelled load are gone by the time ShowFile returns. The presenter pointer must be set
    // before the load starts.
    void ProcessMessages() override
    {
        rowsSeen = std::max(rowsSeen, presenter->ListView().Count() + presenter->ListViewCategories().Count());
    }
    TParsedFilePresenter* presenter = nullptr;
    std::size_t rowsSeen = 0;
};

} // namespace

// A cancelled load keeps none of the rows it delivered before the stop, in any
// of the three lists, is no load (undo goes to the load before) and says so.
TEST_F(UndoCancelTest, ACancelledLoadKeepsNothingAndIsNoLoad)
{
    const std::string a = write("a.ofx", bankStatement({"A1", "A2"}, {"-10", "20"}));
    // One category and one memorized entry come ahead of 5000 transactions, so the file has
    // something for each of the three lists.
    std::string qif = "!Type:Cat\nNFood\nE\n^\n!Type:Memorized\nT-1.00\nPRent\n^\n!Type:Bank\n";
    for (int i = 0; i < 5000; ++i)
        qif += "D01/02/2015\nT-" + std::to_string(i) + ".00\nPShop\n^\n";
    const std::string big = write("big.qif", qif);
    const std::size_t accounts = AccountRegistry().Count();
    presenter.ShowFile(a, "", 0);
    const std::string sourceBefore = recorder.source;

    StoppingHost host;
    host.presenter = &presenter;
    std::uint32_t now = 0;
    TfmImportLoading::SetHost(&host);
    // The clock starts at 0 and gains 7 with each call. The lambda holds a reference to a local,
    // so it must be removed before the test ends.
    TfmImportLoading::SetTickSource([&now] { return now += 7; });
    EXPECT_EQ(presenter.ShowFile(big, "", 0), LoadOutcome::Cancelled);
    // Removed here and not left to TearDown, because the last load of this test has to run through
    // without being stopped.
    TfmImportLoading::SetHost(nullptr);
    TfmImportLoading::SetTickSource(nullptr);

    // The first file already accounts for 2 rows, so only a count above 2 shows that rows of the
    // big file had arrived.
    EXPECT_GT(host.rowsSeen, 2u) << "the load was stopped before it delivered anything";
    EXPECT_EQ(column(presenter.ListView(), kColPayee), (Texts{"A1", "A2"}));
    EXPECT_EQ(presenter.ListViewCategories().Count(), 0u);
    EXPECT_EQ(presenter.ListViewMemorized().Count(), 0u);
    EXPECT_EQ(presenter.LoadList(), (Texts{"2"}));
    EXPECT_EQ(AccountRegistry().Count(), accounts + 1);
    EXPECT_EQ(recorder.status, "Loading was cancelled: nothing of big.qif was kept.");
    EXPECT_EQ(recorder.source, sourceBefore) << "the source view shows a file that is not loaded";
    // The last row of the first file still carries its statement's ledger balance.
    EXPECT_TRUE(presenter.ListView()[1].transaction->Balance() == 100.0);

    presenter.ResetToPreviousState();
    EXPECT_EQ(presenter.ListView().Count(), 0u);
    // Uncancelled, the same file loads whole.
    EXPECT_EQ(presenter.ShowFile(big, "", 0), LoadOutcome::Loaded);
    EXPECT_EQ(presenter.ListView().Count(), 5000u);
}

// What a load leaves in the status bar, and which files are no statement.
TEST_F(UndoCancelTest, EachLoadSaysWhatItFoundAndAFileThatIsNoStatementFails)
{
    const std::string good = write("good.ofx", bankStatement({"A1"}, {"-10"}));
    const std::string empty = write("empty.ofx", bankStatement({}, {}));
    presenter.ShowFile(empty, "", 0);
    EXPECT_EQ(recorder.status, WorkspaceMessages().NoTransactionsFound);
    EXPECT_EQ(presenter.ShowFile(good, "", 0), LoadOutcome::Loaded);
    EXPECT_EQ(recorder.status, "") << "the message of the load before stays";

    // The fixed seed makes the generator yield the same 4096 bytes on every run.
    std::mt19937 random(29);
    std::string noise(4096, '\0');
    for (char& c : noise)
        c = static_cast<char>(random() & 0xff);
    struct Case {
        const char* name;
        std::string bytes;
        LoadOutcome outcome;
    };
    const Case cases[] = {
        {"noise.ofx", noise, LoadOutcome::NotAStatement},
        {"noise.qbo", noise, LoadOutcome::NotAStatement},
        {"noise.qif", noise, LoadOutcome::NotAStatement},
        {"noise.dat", noise, LoadOutcome::NotAStatement},
        {"signin.qfx", "<!DOCTYPE html>\n<html><body>Please sign in</body></html>\n", LoadOutcome::NotAStatement},
        {"header.qif", "!Type:Bank\n", LoadOutcome::NoTransactions},
        {"cats.qif", "!Type:Cat\nNFood\nE\n^\n", LoadOutcome::NoTransactions},
        {"nothing.ofx", "OFXHEADER:100\nDATA:OFXSGML\n\n<OFX></OFX>\n", LoadOutcome::NoTransactions},
        // A statement under a name no reader takes is still a statement.
        {"statement.xml", bankStatement({"A1"}, {"-10"}), LoadOutcome::NoTransactions},
    };
    for (const Case& c : cases) {
        recorder.errors = 0;
        // A good load before each case replaces the status text of the case before, so a message
        // found afterwards must come from the file under test.
        presenter.ShowFile(good, "", 0);
        const std::vector<std::string> loads = presenter.LoadList();
        EXPECT_EQ(presenter.ShowFile(write(c.name, c.bytes), "", 0), c.outcome) << c.name;
        // Neither outcome may add an entry to the loads, so undo would still go to the good file.
        EXPECT_EQ(presenter.LoadList(), loads) << c.name;
        // A file that is no statement is named in the status bar and raises exactly one error; a
        // statement without transactions gets the plain message and no error.
        if (c.outcome == LoadOutcome::NotAStatement) {
            EXPECT_EQ(recorder.status, WorkspaceMessages().NotAStatement + ": " + c.name);
            EXPECT_EQ(recorder.errors, 1) << c.name;
        } else {
            EXPECT_EQ(recorder.status, WorkspaceMessages().NoTransactionsFound) << c.name;
            EXPECT_EQ(recorder.errors, 0) << c.name;
        }
    }
}
