/*
 * Runs a TParsedFilePresenter on small statement files written to a temporary directory and checks
 * what reaches the user: cell texts, status, messages, source text and row events. A file goes in
 * through ShowFile, or a hand-made transaction through TryImportCallback, and comes out as rows of
 * the presenter's ListView, which the tests read by position. The fixture gives each test its own
 * presenter, but the account registry, the security registry and the hooks of TfmImportLoading
 * outlive a presenter. Tests that touch the security registry or the hooks therefore reset them
 * before they end. Observers attached to the row list are local objects and are detached before
 * they go out of scope.
 */
#include "workspace/parsed_file_presenter.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>

#include <gtest/gtest.h>

#include "model/record_memory.h"
#include "platform/error.h"
#include "platform/locale_facts.h"
#include "platform/unicode_case.h"
#include "test_support.h"
#include "workspace/import_loading.h"

using namespace ledgerlift;

namespace {

// A small bank statement with the given amounts.
std::string bankStatement(std::initializer_list<const char*> amounts)
{
    // The bank and account ids are fixed, so statements built here name the same account whatever
    // their amounts. No balance is written, so nothing in the text ties the amounts to a total.
    std::string ofx = "OFXHEADER:100\nDATA:OFXSGML\nVERSION:102\n\n<OFX><BANKMSGSRSV1><STMTTRNRS><STMTRS>"
                      "<CURDEF>USD<BANKACCTFROM><BANKID>111<ACCTID>222<ACCTTYPE>CHECKING</BANKACCTFROM>"
                      "<BANKTRANLIST>\n";
    // FITIDs differ between statements of other amounts: they are other
    // transactions, not copies.
    int id = 1;
    // The amount goes into the text as given, so "-5" reaches the parser without decimals. The
    // FITID joins position and amount: the first amount "-10.00" gives "1--10.00", and two equal
    // amounts in one statement still get different ids. The payee depends on the position alone,
    // so "Payee 1" turns up in each statement that has a transaction.
    for (const char* amount : amounts) {
        ofx += "<STMTTRN><TRNTYPE>OTHER<DTPOSTED>20170115<TRNAMT>" + std::string(amount) + "<FITID>" +
            std::to_string(id) + "-" + amount + "<NAME>Payee " + std::to_string(id) + "</STMTTRN>\n";
        ++id;
    }
    ofx += "</BANKTRANLIST></STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>\n";
    return ofx;
}

// Stands in for the message box, the status bar and the source pane at once. Messages pile up, so
// a test can count them; status and source keep just the last text set.
struct Recorder : IMessageSink, IStatusBar, ISourceView {
    void ShowMessage(const std::string& text, const std::string& detail, MessageIcon) override
    {
        // Joining text and detail lets a test compare the whole message, or its beginning, in one
        // string.
        messages.push_back(text + ": " + detail);
    }
    void SetStatusText(const std::string& text) override { status = text; }
    void SetSourceText(std::string text) override { source = std::move(text); }
    std::vector<std::string> messages;
    std::string status, source;
};

// Members are built in the order declared and destroyed in reverse. The presenter comes last
// because it is handed pointers to the recorder, which must still exist while the presenter goes.
struct PresenterTest : testing::Test {
    void SetUp() override
    {
        // The same recorder serves all three roles, so one object holds whatever the presenter
        // reports. The formats set next are the ones the expected cell texts rely on, such as
        // "-5.00" and "2017-03-04".
        presenter.Init(&recorder, &recorder, &recorder);
        presenter.SetCurrencyFormat("0.00;-0.00");
        presenter.SetDateFormat("yyyy-mm-dd");
        presenter.PopulateColumnHeader();
    }
    // Returns the full path as a string, the form ShowFile takes. Writing the same name again
    // within a test would reuse the path, so tests give differing files differing names.
    std::string write(const std::string& name, const std::string& text)
    {
        test::WriteAll(dir / name, text);
        return (dir / name).string();
    }
    // Reads the text as the list would show it, by current position. After a sort the same row
    // number therefore means another transaction.
    std::string cell(std::size_t row, int column) { return presenter.CellText(presenter.ListView(), row, column); }

    // Declared first so the US English conventions hold before the presenter is built and until
    // after it is gone. Expected texts like "4,834.97" depend on its separators.
    ScopedLocale pin{LocaleFacts::englishUS()};
    test::TempDir dir;
    Recorder recorder;
    TParsedFilePresenter presenter;
};

} // namespace

// Walks the load history forwards by two files and back past its beginning, checking rows and
// history at each stage.
TEST_F(PresenterTest, LoadsAppendNumberOnAndUndoRemovesTheLastLoad)
{
    const std::string a = write("a.qbo", bankStatement({"-10.00", "20.00"}));
    const std::string b = write("b.QFX", bankStatement({"-5", "100", "7.5"}));
    EXPECT_EQ(presenter.ShowFile(a, "", 0), LoadOutcome::Loaded);
    EXPECT_EQ(presenter.ShowFile(b, "", 0), LoadOutcome::Loaded);
    ASSERT_EQ(presenter.ListView().Count(), 5u);
    // The history holds running row totals, not the size of each load: 2 rows after the first
    // file, 2 + 3 = 5 after the second. An undo can cut the list back to the total before it.
    EXPECT_EQ(presenter.LoadList(), (std::vector<std::string>{"2", "5"}));
    // Row numbers go on across files, so position 4, the last row of the second file, shows "5".
    EXPECT_EQ(cell(4, kColRow), "5");
    EXPECT_EQ(cell(2, kColAmount), "-5.00");
    // Position 2 is the first row of the second file. The column shows the bare name with its case
    // kept, without the directory.
    EXPECT_EQ(cell(2, kColFileName), "b.QFX");
    EXPECT_TRUE(presenter.ListView()[4].IsChecked());
    EXPECT_NE(recorder.source.find("<STMTTRN>"), std::string::npos);

    // Undo takes away the three rows of the second file and leaves the first file's two.
    presenter.ResetToPreviousState();
    EXPECT_EQ(presenter.ListView().Count(), 2u);
    EXPECT_EQ(presenter.GetLastLoadCount(), 2u);
    presenter.ResetToPreviousState();
    EXPECT_EQ(presenter.ListView().Count(), 0u);
    presenter.ResetToPreviousState(); // an empty history removes everything and stays empty
    EXPECT_TRUE(presenter.LoadList().empty());
}

// Three ways a file can bring no rows, each with its own outcome. A good file is loaded first so
// that the list and the history have something a failure could wrongly disturb.
TEST_F(PresenterTest, UnreadableAndEmptyFiles)
{
    const std::string good = write("a.ofx", bankStatement({"1.00"}));
    presenter.ShowFile(good, "", 0);
    EXPECT_EQ(presenter.ShowFile((dir / "missing.ofx").string(), "", 0), LoadOutcome::CannotOpen);
    ASSERT_EQ(recorder.messages.size(), 1u);
    // The detail names the file (and may add why it could not be read).
    EXPECT_EQ(recorder.messages[0].rfind("Cannot open the file: " + (dir / "missing.ofx").string(), 0), 0u);
    EXPECT_EQ(presenter.ListView().Count(), 1u);

    // The header alone makes this a recognized QIF statement with no records. That is reported in
    // the status bar, and the source text is still shown.
    const std::string empty = write("empty.qif", "!Type:Bank\n");
    EXPECT_EQ(presenter.ShowFile(empty, "", 0), LoadOutcome::NoTransactions);
    EXPECT_EQ(recorder.status, "The file is loaded, but no bank or credit card transactions are found.");
    EXPECT_EQ(recorder.source, "!Type:Bank\n");
    // The history keeps its single entry: neither the unopened file nor the empty one was added,
    // so an undo here would still take back the good file.
    EXPECT_EQ(presenter.LoadList().size(), 1u);

    // A file that is no statement fails: it is not an empty statement.
    const std::string text = write("notes.txt", "just some text\n");
    EXPECT_EQ(presenter.ShowFile(text, "", 0), LoadOutcome::NotAStatement);
    EXPECT_EQ(recorder.status, WorkspaceMessages().NotAStatement + ": notes.txt");
    // The first message came from the missing file and the second from this one, so the empty
    // statement in between raised none.
    ASSERT_EQ(recorder.messages.size(), 2u);
    EXPECT_EQ(recorder.source, "just some text\n");
    EXPECT_EQ(presenter.LoadList().size(), 1u);
}

// Builds a split by hand, without a file, and checks that one import call yields the parent row
// and then one row for each part.
TEST_F(PresenterTest, SplitParentIsFollowedByItsParts)
{
    auto parent = std::make_unique<TParsedTransaction>();
    parent->SetDate(EncodeDate(2017, 3, 4));
    parent->SetPayee("Market");
    parent->SetAmount(-60);
    parent->SetSplitParent(true);
    // The parts add up to the parent: -10 - 20 - 30 = -60. They get no date and no payee of their
    // own, which the checks on the rows below depend on.
    for (const double part : {-10.0, -20.0, -30.0}) {
        auto p = std::make_unique<TParsedTransaction>();
        p->SetSplitPart(true);
        p->SetSplitAmount(part);
        parent->AddSplitPart(std::move(p));
    }
    // Ownership of the parent, and of the parts moved into it, passes to the presenter here, so
    // the test reads them through the list from now on.
    presenter.TryImportCallback(std::move(parent));
    ASSERT_EQ(presenter.ListView().Count(), 4u);
    // Position 0 is the parent, so the parts sit at 1 to 3 with row numbers 2 to 4. Their date and
    // payee are the parent's, and their Amount cell stays empty so that the 60 isn't shown twice
    // in that column.
    for (std::size_t i = 1; i < 4; ++i) {
        EXPECT_EQ(cell(i, kColRow), std::to_string(i + 1));
        EXPECT_EQ(cell(i, kColDate), "2017-03-04");
        EXPECT_EQ(cell(i, kColPayee), "Market");
        EXPECT_EQ(cell(i, kColAmount), "");
        EXPECT_TRUE(presenter.ListView()[i].IsChecked());
    }
    EXPECT_EQ(cell(0, kColAmount), "-60.00");
    // A part's amount appears in the In or Out column by its sign and without it: the last part,
    // -30, reads "30.00" under Out.
    EXPECT_EQ(cell(3, kColOut), "30.00");
}

// Covers the header click: the first click on a column sorts upwards, another on the same column
// turns the order round, and a click on a different column starts upwards again.
TEST_F(PresenterTest, SortByValueOrByText)
{
    presenter.ShowFile(write("a.ofx", bankStatement({"100", "-5", "10"})), "", 0);
    presenter.ColumnClicked(presenter.ListView(), kColAmount);
    EXPECT_EQ(cell(0, kColAmount), "-5.00");
    EXPECT_EQ(cell(1, kColAmount), "10.00");
    EXPECT_EQ(cell(2, kColAmount), "100.00");
    presenter.ColumnClicked(presenter.ListView(), kColAmount); // descending
    EXPECT_EQ(cell(0, kColAmount), "100.00");

    // The -5 transaction is no money in, so its In cell is empty and it comes before 10 and 100 in
    // ascending order.
    presenter.ColumnClicked(presenter.ListView(), kColIn); // "In" sorts by value too
    EXPECT_EQ(cell(0, kColIn), "");
    EXPECT_EQ(cell(1, kColIn), "10.00");
    EXPECT_EQ(cell(2, kColIn), "100.00");
    // Moving the sort to In has cleared the mark on Amount, so the header doesn't show two sorted
    // columns.
    EXPECT_EQ(presenter.ListView().Columns()[kColAmount].sortDirection, SortDirection::None);
    presenter.ColumnClicked(presenter.ListView(), kColPayee); // a text column
    EXPECT_EQ(cell(0, kColPayee), "Payee 1");
    EXPECT_EQ(cell(2, kColPayee), "Payee 3");
}

// Texts that sort otherwise than their values: thousands separators and
// day-first dates.
TEST_F(PresenterTest, NumberAndDateColumnsSortByValueWhateverThePattern)
{
    // These patterns make text order and value order disagree. As text "4,834.97" comes before
    // "916.91" and "01.06.2024" before "02.05.2024", while by value both pairs go the other way. A
    // sort by text would put row 1 first when ascending and fail.
    presenter.SetCurrencyFormat("#,##0.00;-#,##0.00");
    presenter.SetDateFormat("dd.mm.yyyy");
    const DateValue june1 = EncodeDate(2024, 6, 1), may2 = EncodeDate(2024, 5, 2);
    // Both amounts are positive so that the In column is filled as well. The larger amount goes
    // with the later date, which lets one expected order serve all the columns tested.
    for (const auto& [amount, date] : {std::pair{4834.97, june1}, std::pair{916.91, may2}}) {
        auto T = std::make_unique<TParsedTransaction>();
        T->SetAmount(amount);
        T->SetBalance(amount);
        T->SetDate(date);
        T->SetTradeDate(date);
        T->SetInitiatedDate(date);
        T->SetSettleDate(date);
        presenter.TryImportCallback(std::move(T));
    }
    // Makes sure the premise holds before sorting: if the patterns had not been applied, the loop
    // below could pass without testing anything.
    ASSERT_EQ(cell(0, kColIn), "4,834.97");
    ASSERT_EQ(cell(0, kColDate), "01.06.2024");
    for (const int column : {kColAmount, kColIn, kColBalance, kColDate, kColTradeDate, kColInitiated, kColSettleDate}) {
        SCOPED_TRACE(column);
        presenter.SortBy(presenter.ListView(), column, SortDirection::Ascending);
        // Row() is the number given at loading and doesn't change with a sort, so it tells which
        // transaction has arrived at position 0. Ascending that is row 2, with 916.91 and the May
        // date.
        EXPECT_EQ(presenter.ListView()[0].transaction->Row(), 2);
        presenter.SortBy(presenter.ListView(), column, SortDirection::Descending);
        EXPECT_EQ(presenter.ListView()[0].transaction->Row(), 1);
    }
}

// Big lists sort on both cores; the order must be that of one stable sort,
// ties (repeated payees, equal amounts, equal dates) keeping their load order.
// Every number and date column sorts by value in both directions.
TEST_F(PresenterTest, BigListsSortStablyByTextAndByValue)
{
    // "Alpha" and "alpha", like "beta" and "Beta", become equal once upper-cased, so the text sort
    // meets ties between different spellings. The accented name is split into two literals because
    // the "c" of "clair" is a hex digit and would otherwise be read as part of the escape before
    // it.
    const char* payees[] = {"zeta", "Alpha", "beta", "alpha",
        "\xC3\xA9"
        "clair",
        "Beta"};
    presenter.SetCurrencyFormat("#,##0.00;-#,##0.00");
    presenter.SetDateFormat("dd.mm.yyyy");
    constexpr int kRows = 60000;
    // The values each row was given, by column, in load order.
    std::map<int, std::vector<double>> values;
    const DateValue start = EncodeDate(2020, 1, 1);
    for (int i = 0; i < kRows; ++i) {
        auto T = std::make_unique<TParsedTransaction>();
        T->SetPayee(payees[(i * 7) % 6]);
        // The remainder runs from 0 to 100, so there are 101 different amounts, zero among them,
        // shared by 60000 rows: ties are plentiful. For i = 1 it is 13 - 50 = -37, giving
        // -3600.47, hence 0 under In and 3600.47 under Out.
        const double amount = ((i * 13) % 101 - 50) * 97.31; // up to 4,865.50 either way
        T->SetAmount(amount);
        // One table feeds both the transaction and the expected order, so the two compare the same
        // doubles. The moduli are smaller than the row count, so apart from the row number each
        // column has many equal values. The products stay small: 59999 * 47 is under three
        // million, well within an int.
        const std::vector<std::pair<int, double>> row = {
            {kColRow, i + 1.0},
            {kColAmount, amount},
            {kColIn, amount > 0 ? amount : 0},
            {kColOut, amount < 0 ? -amount : 0},
            {kColBalance, (i * 31) % 997 * 10.5 - 3000},
            {kColPrice, ((i * 17) % 89 + 1) * 1.25}, // never 0: a price of 0 is derived
            {kColQuantity, (i * 19) % 53 * 100.0},
            {kColCommission, (i * 23) % 7 * 0.5},
            {kColDate, start + (i * 37) % 400},
            {kColTradeDate, start + (i * 41) % 61},
            {kColInitiated, (i % 5 == 0) ? 0 : start + (i * 43) % 30}, // some rows without one
            {kColSettleDate, start + (i * 47) % 800},
        };
        // Values are appended in load order, so values[column][i] belongs to the row numbered i +
        // 1, and back() is the row being built. Row, In and Out have no setter below: the number
        // comes from loading and the other two follow from the amount.
        for (const auto& [column, value] : row)
            values[column].push_back(value);
        T->SetBalance(values[kColBalance].back());
        T->SetPrice(values[kColPrice].back());
        T->SetQuantity(values[kColQuantity].back());
        T->SetCommission(values[kColCommission].back());
        T->SetDate(values[kColDate].back());
        T->SetTradeDate(values[kColTradeDate].back());
        T->SetInitiatedDate(values[kColInitiated].back());
        T->SetSettleDate(values[kColSettleDate].back());
        presenter.TryImportCallback(std::move(T));
    }
    RowList& list = presenter.ListView();
    // The payee is the one text column here. The others are taken from the map's keys, so a column
    // added to the table above is tested without a change here.
    std::vector<int> columns = {kColPayee};
    for (const auto& [column, unused] : values)
        columns.push_back(column);
    for (const int column : columns) {
        for (const SortDirection direction : {SortDirection::Ascending, SortDirection::Descending}) {
            SCOPED_TRACE(
                testing::Message() << "column " << column << (direction == SortDirection::Ascending ? " up" : " down"));
            // A stable sort leaves ties in the order it finds them. Going back to load order first
            // makes that order known; otherwise ties would follow the previous pass and the
            // expected order would not hold.
            presenter.SortBy(list, kColRow, SortDirection::Ascending);
            // The expected order: one stable sort of the load order.
            std::vector<std::size_t> expected(list.Count());
            for (std::size_t i = 0; i < expected.size(); ++i)
                expected[i] = i;
            // Upper-cased once for each row rather than in every comparison. This must come after
            // the reset to load order, since texts[i] has to belong to row i + 1.
            std::vector<std::string> texts(list.Count());
            if (column == kColPayee)
                for (std::size_t i = 0; i < texts.size(); ++i)
                    texts[i] = UpperCaseFull(list[i].transaction->Payee());
            const bool up = direction == SortDirection::Ascending;
            // For the descending order the operands are swapped; the ascending result is not
            // reversed. Reversing would also turn round the ties, while swapping keeps equal
            // values in load order.
            std::stable_sort(expected.begin(), expected.end(), [&](std::size_t a, std::size_t b) {
                if (column == kColPayee)
                    return up ? texts[a] < texts[b] : texts[b] < texts[a];
                const double x = values[column][a], y = values[column][b];
                return up ? x < y : y < x;
            });
            presenter.SortBy(list, column, direction);
            // expected holds positions from 0 and Row() counts from 1, hence the + 1. ASSERT ends
            // the test at the first wrong position instead of printing up to 60000 failures.
            for (std::size_t i = 0; i < list.Count(); ++i)
                ASSERT_EQ(list[i].transaction->Row(), static_cast<std::int32_t>(expected[i] + 1)) << "position " << i;
        }
    }
}

// Cell texts are made when a row is filled, so a new pattern shows only after a refill.
TEST_F(PresenterTest, RowsKeepTheirFormatsUntilRefilled)
{
    presenter.ShowFile(write("a.ofx", bankStatement({"1234.5"})), "", 0);
    EXPECT_EQ(cell(0, kColAmount), "1234.50");
    // The pattern is accepted at once, yet the row still reads "1234.50" until RepopulateItems
    // makes the texts anew as "1,234.50".
    presenter.SetCurrencyFormat(",0.00;(,0.00)");
    EXPECT_EQ(cell(0, kColAmount), "1234.50");
    presenter.RepopulateItems();
    EXPECT_EQ(cell(0, kColAmount), "1,234.50");
    // A pattern with four sections is refused by an exception, and the pattern set before stays in
    // force.
    EXPECT_THROW(presenter.SetCurrencyFormat("0;0;0;0"), LedgerliftError);
    EXPECT_EQ(presenter.CurrencyFormat(), ",0.00;(,0.00)");
}

namespace {

// Writes every event of a row list as one short text.
struct EventLog : IRowListObserver {
    // Both ends are inclusive, so a single row 5 reads "5-5".
    static std::string range(const char* what, std::size_t first, std::size_t last)
    {
        return std::string(what) + " " + std::to_string(first) + "-" + std::to_string(last);
    }
    void RowsAppended(std::size_t first, std::size_t last) override
    {
        events.push_back(range("appended", first, last));
    }
    void RowsAboutToBeRemoved(std::size_t first, std::size_t last) override
    {
        events.push_back(range("removing", first, last));
    }
    void RowsRemoved(std::size_t first, std::size_t last) override { events.push_back(range("removed", first, last)); }
    void RunsAboutToBeRemoved(const std::vector<RowRun>& runs) override { events.push_back(text("removing", runs)); }
    void RunsRemoved(const std::vector<RowRun>& runs) override { events.push_back(text("removed", runs)); }
    // Separate runs are joined by commas: runs 0 to 1 and 4 to 4 removed give "removed 0-1,4-4". A
    // list without runs gives the bare word.
    static std::string text(const char* what, const std::vector<RowRun>& runs)
    {
        std::string out = what;
        for (std::size_t i = 0; i < runs.size(); ++i)
            out += (i ? "," : " ") + std::to_string(runs[i].first) + "-" + std::to_string(runs[i].last);
        return out;
    }
    // order[i] is the former position of the row now at i. Amounts -10, 20, -5, 100, 7.5 sorted
    // upwards give 0,2,4,1,3: the row from position 2, with -5, is now second.
    void RowsReordered(const std::vector<std::size_t>& order) override
    {
        std::string text = "reordered";
        for (std::size_t i = 0; i < order.size(); ++i)
            text += (i ? "," : " ") + std::to_string(order[i]);
        events.push_back(text);
    }
    void RowsChanged(std::size_t first, std::size_t last) override { events.push_back(range("changed", first, last)); }
    void ColumnsChanged() override { events.push_back("columns"); }
    void SortIndicatorChanged(int column, SortDirection direction) override
    {
        // Indexed by the enumerator's number, so these names must stay in the order none,
        // ascending, descending.
        static const char* names[] = {"none", "asc", "desc"};
        events.push_back("sort " + std::to_string(column) + " " + names[static_cast<int>(direction)]);
    }
    void FitColumns(int minExtra) override { events.push_back("fit " + std::to_string(minExtra)); }
    std::vector<std::string> events;
};

} // namespace

// Each operation runs on five loaded rows (amounts -10, 20 | -5, 100, 7.5 from
// two files) and gives exactly these events.
TEST_F(PresenterTest, EveryOperationTellsTheObserverWhatChanged)
{
    using Events = std::vector<std::string>;
    // One entry of the table: what to do to the loaded list, and the complete sequence of events
    // it must cause. An event too many fails as surely as one missing.
    struct Case {
        const char* name;
        std::function<void(TParsedFilePresenter&, RowList&)> operation;
        Events expected;
    };
    const std::string a = write("a.ofx", bankStatement({"-10", "20"}));
    const std::string b = write("b.ofx", bankStatement({"-5", "100", "7.5"}));
    // Makes a row that goes straight into the list without passing through the presenter. It is
    // built anew on each call, because a Row owns its transaction and is used up by Append.
    auto extraRow = [] {
        auto t = std::make_unique<TParsedTransaction>();
        t->SetAmount(1);
        return Row{std::move(t), nullptr, 0, {}};
    };
    // With five rows loaded, an appended row lands at position 5. Column numbers in the expected
    // texts are the list's own: 0 is Row, 3 is Amount and 5 is Out.
    const Case cases[] = {
        {"append outside a batch", [&](auto&, RowList& l) { l.Append(extraRow()); }, {"appended 5-5"}},
        {"append in a batch",
            [&](auto&, RowList& l) {
                // Begin and end calls must balance. The inner EndUpdate reports nothing because
                // the outer batch is still open, and the last one reports all three rows together
                // as 5-7.
                l.BeginUpdate();
                l.Append(extraRow());
                l.BeginUpdate(); // nested: reported by the outermost end
                l.Append(extraRow());
                l.EndUpdate();
                l.Append(extraRow());
                l.EndUpdate();
            },
            {"appended 5-7"}},
        {"rows appended and deleted within a batch are never reported",
            [&](auto&, RowList& l) {
                // The observer hasn't heard of row 5, so neither its unchecking nor its removal
                // may be reported: an event would name a row unknown to the observer.
                l.BeginUpdate();
                l.Append(extraRow());
                l.SetChecked(5, false);
                l.TruncateTo(5);
                l.EndUpdate();
            },
            {}},
        {"undo the last load", [](auto& p, auto&) { p.ResetToPreviousState(); }, {"removing 2-4", "removed 2-4"}},
        {"clear everything", [](auto& p, auto&) { p.ClearListView(nullptr); }, {"removing 0-4", "removed 0-4"}},
        {"sort by value, then the other way",
            [](auto& p, RowList& l) {
                // The second order is relative to the first sort's result, not to the load order,
                // so turning five distinct amounts round reads 4,3,2,1,0. The move is reported
                // before the indicator.
                p.ColumnClicked(l, kColAmount);
                p.ColumnClicked(l, kColAmount);
            },
            {"reordered 0,2,4,1,3", "sort 3 asc", "reordered 4,3,2,1,0", "sort 3 desc"}},
        {"sort Out by value (10 before 5)",
            [](auto& p, RowList& l) { p.SortBy(l, kColOut, SortDirection::Descending); },
            {"reordered 0,2,1,3,4", "sort 5 desc"}},
        {"sort in the order shown moves nothing",
            [](auto& p, RowList& l) { p.SortBy(l, kColRow, SortDirection::Ascending); }, {"sort 0 asc"}},
        {"clear the sort indicator", [](auto& p, RowList& l) { p.SortBy(l, kColAmount, SortDirection::None); },
            {"sort 3 none"}},
        {"check and uncheck",
            [](auto&, RowList& l) {
                // Loaded rows start out checked, so the first call is a real change and the second
                // is not. For the same reason the toggle of row 3 unchecks it.
                l.SetChecked(1, false);
                l.SetChecked(1, false); // no change, no event
                l.ToggleChecked(3);
                l.SetChecked(9, false); // no such row
            },
            {"changed 1-1", "changed 3-3"}},
        {"select all and none",
            [](auto&, RowList& l) {
                // With just row 0 unchecked, selecting all changes that row alone. Selecting none
                // then changes all five, hence "changed 0-4".
                l.SetChecked(0, false);
                l.SetAllChecked(true);
                l.SetAllChecked(true); // all checked already
                l.SetAllChecked(false);
            },
            {"changed 0-0", "changed 0-0", "changed 0-4"}},
        {"refill with a new pattern",
            [](auto& p, auto&) {
                // Setting the pattern causes no event, since the rows keep their texts; the refill
                // accounts for the single event expected.
                p.SetCurrencyFormat(",0.00;(,0.00)");
                p.RepopulateItems();
            },
            {"changed 0-4"}},
        {"refill one row", [](auto& p, auto&) { p.FillTransactionListItem(2); }, {"changed 2-2"}},
        {"rebuild the columns", [](auto& p, auto&) { p.PopulateColumnHeaderTransactions(); },
            {"columns", "changed 0-4", "fit 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing and loading again gives each case the same five rows, whatever the case before
        // did to them. The log is attached after the loads so that their events stay out of it.
        presenter.ClearListView(nullptr);
        presenter.ShowFile(a, "", 0);
        presenter.ShowFile(b, "", 0);
        EventLog log;
        RowList& list = presenter.ListView();
        list.SetObserver(&log);
        c.operation(presenter, list);
        // The log dies at the end of this pass, and the next pass starts by clearing the list. An
        // observer still attached would then be called after its destruction.
        list.SetObserver(nullptr);
        EXPECT_EQ(log.events, c.expected);
        // After the operation the observer has been told of as many rows as the list holds, so no
        // batch is left half reported.
        EXPECT_EQ(list.ReportedCount(), list.Count());
    }
}

// A load reports its rows as it reads them, on the event ticks, so a view grows
// while the file loads; the columns are fitted once every row is known.
TEST_F(PresenterTest, LoadReportsRowsOnTheEventTicks)
{
    // Returns no progress window, so the load runs without one. ProcessMessages writes into the
    // same log as the row events, which shows their order, and records whether the presenter
    // counted as loading at that moment.
    struct Host : ILoadProgressHost {
        EventLog& log;
        const TParsedFilePresenter& presenter;
        Host(EventLog& l, const TParsedFilePresenter& p) : log(l), presenter(p) { }
        std::unique_ptr<ILoadProgressWindow> CreateProgressWindow() override { return nullptr; }
        void ProcessMessages() override { log.events.push_back(presenter.IsLoading() ? "events" : "idle events"); }
    };
    EventLog log;
    Host host(log, presenter);
    // The clock moves one event interval on from each row read, so every row
    // comes with a tick of its own.
    std::uint32_t now = 0;
    std::size_t seen = 0;
    TfmImportLoading::SetHost(&host);
    // Time moves when the row count has grown since the last call and stands still otherwise. With
    // the first row the count goes from 0 to 1 and the clock goes on by one interval; further
    // calls before the second row return the same time, so they cause no extra tick.
    TfmImportLoading::SetTickSource([&] {
        if (presenter.ListView().Count() > seen) {
            seen = presenter.ListView().Count();
            now += TfmImportLoading::kEventInterval;
        }
        return now;
    });
    const std::string a = write("a.ofx", bankStatement({"-10", "20", "30"}));
    presenter.ListView().SetObserver(&log);
    EXPECT_FALSE(presenter.IsLoading());
    presenter.ShowFile(a, "", 0);
    // The observer, the host and the tick source all refer to locals of this test. The last two
    // are set on the class rather than on the presenter, so without this reset a later test's load
    // would call into objects that are gone.
    presenter.ListView().SetObserver(nullptr);
    TfmImportLoading::SetHost(nullptr);
    TfmImportLoading::SetTickSource(nullptr);
    // On each tick the new row is reported before messages are processed, so a repaint at that
    // point would find it. "events" rather than "idle events" shows that IsLoading held
    // throughout, and the single fit follows the last row.
    EXPECT_EQ(log.events,
        (std::vector<std::string>{
            "appended 0-0", "events", "appended 1-1", "events", "appended 2-2", "events", "fit 30"}));
    EXPECT_FALSE(presenter.IsLoading());
}

// Deleting the last row of an account releases the account, so loading and
// undoing the same file again and again leaves the registry as it was.
TEST_F(PresenterTest, AccountsGoWithTheirLastRow)
{
    const std::string a = write("a.ofx", bankStatement({"-10", "20"}));
    const std::string b = write("b.ofx", bankStatement({"-5", "100", "7.5"}));
    // The registry is shared by the process, so the test compares with the count found here
    // instead of assuming zero.
    const std::size_t before = AccountRegistry().Count();
    for (int i = 0; i < 20; ++i) {
        presenter.ShowFile(a, "", 0);
        presenter.ShowFile(b, "", 0);
        // Both files name account 222 and still add two entries: each load has an account of its
        // own, which is why undoing one can release it without touching the other. Repeating this
        // twenty times would make even one entry left behind per round show up.
        EXPECT_EQ(AccountRegistry().Count(), before + 2);
        presenter.ResetToPreviousState();
        ASSERT_EQ(AccountRegistry().Count(), before + 1);
        // The rows left keep their account with its fields.
        ASSERT_NE(presenter.ListView()[1].transaction->Account(), nullptr);
        EXPECT_EQ(presenter.ListView()[1].transaction->AccountID(), "222");
        EXPECT_EQ(presenter.ListView()[1].transaction->FileName(), "a.ofx");
        presenter.ResetToPreviousState();
        ASSERT_EQ(AccountRegistry().Count(), before);
    }
    presenter.ShowFile(a, "", 0);
    presenter.ShowFile(b, "", 0);
    presenter.ClearListView(nullptr);
    EXPECT_EQ(AccountRegistry().Count(), before);

    // An account that still has a row stays.
    presenter.ShowFile(a, "", 0);
    // The second argument is the number of rows to keep. Row 0 stays and holds on to its account;
    // the next call keeps none, and the account goes with it.
    presenter.ClearListView(&presenter.ListView(), 1);
    EXPECT_EQ(AccountRegistry().Count(), before + 1);
    presenter.ClearListView(&presenter.ListView(), 0);
    EXPECT_EQ(AccountRegistry().Count(), before);
}

namespace {

// Whether any mapping of the process holds address.
bool mapped(const void* address)
{
    // Each line of the map begins with a range in hex, such as "00400000-0048a000". Reading from
    // stops at the dash, which goes into its own char, and to takes the rest. The end address lies
    // outside the range, hence at < to. If the map can't be opened the answer is false, so a test
    // also needs a case that expects true.
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        std::istringstream head(line);
        std::uintptr_t from = 0, to = 0;
        char dash = 0;
        if (head >> std::hex >> from >> dash >> to && at >= from && at < to)
            return true;
    }
    return false;
}

} // namespace

// Each load's records lie in memory of their own, which goes back to the
// system when the load is undone or cleared, while the other loads' rows stay.
TEST_F(PresenterTest, EachLoadsMemoryGoesWithTheLoad)
{
    presenter.ShowFile(write("a.ofx", bankStatement({"-10", "20"})), "", 0);
    presenter.ShowFile(write("b.qif", "!Type:Bank\nD01/02/2015\nT-5.00\nPShop\n^\n"), "", 0);
    ASSERT_EQ(presenter.ListView().Count(), 3u);
    // Raw addresses are kept across the removals below. Once their load is gone they may still be
    // passed to mapped, which compares them as numbers, but not dereferenced.
    const TParsedTransaction* first = presenter.ListView()[0].transaction.get();
    const TParsedTransaction* last = presenter.ListView()[2].transaction.get();
    // Rows 0 and 1 come from the first file and share an arena, while row 2 comes from the second
    // and has another. Without separate arenas, undoing the second load could not give back its
    // memory alone.
    ASSERT_NE(RecordArena::Of(first), RecordArena::Of(last));
    EXPECT_EQ(RecordArena::Of(first), RecordArena::Of(presenter.ListView()[1].transaction.get()));

    presenter.ResetToPreviousState();
    EXPECT_FALSE(mapped(last));
    // Besides showing that the first load survives, this proves that mapped can read the process's
    // map at all, so the false results around it mean something.
    ASSERT_TRUE(mapped(first));
    EXPECT_EQ(cell(0, kColPayee), "Payee 1");
    presenter.ClearListView(nullptr);
    EXPECT_FALSE(mapped(first));
}

// Securities met in a later file name the rows of the files before it; rows
// loaded while no file had any securities are left as they were read.
TEST_F(PresenterTest, ALaterSecurityListNamesTheRowsBefore)
{
    // The registry outlives a presenter, so securities left by an earlier test could give these
    // rows a ticker too soon. It is discarded again at the end for the tests that follow.
    TSecurityRegistry::Discard();
    const std::string bank = write("bank.ofx", bankStatement({"-10"}));
    // The trades name their securities but the file has no security list, so nothing here can
    // supply a ticker. Of the two names, the next file lists Widget Inc and leaves out Other Co.
    const std::string trades = write("trades.qif",
        "!Type:Invst\nD1/15/17\nNBuy\nYWidget Inc\nI10\nQ5\nT50\n^\nD1/16/17\nNSell\nYOther Co\nI2\nQ1\nT2\n^\n");
    const std::string securities = write("securities.qif",
        "!Type:Security\nNWidget Inc\nSWDG\nTStock\n^\n!Type:Invst\nD1/17/17\nNBuy\nYWidget Inc\nI10\nQ1\nT10\n^\n");
    presenter.ShowFile(bank, "", 0);
    presenter.ShowFile(trades, "", 0);
    ASSERT_EQ(presenter.ListView().Count(), 3u);
    EXPECT_EQ(presenter.ListView()[1].transaction->Ticker(), "");
    presenter.ShowFile(securities, "", 0);
    ASSERT_EQ(presenter.ListView().Count(), 4u);
    EXPECT_EQ(presenter.ListView()[1].transaction->SecurityName(), "Widget Inc");
    // This row was loaded before the list arrived and has been given its ticker since. The Other
    // Co row below it stays without one, as no entry matches its name.
    EXPECT_EQ(presenter.ListView()[1].transaction->Ticker(), "WDG");
    EXPECT_EQ(presenter.ListView()[2].transaction->Ticker(), "");
    EXPECT_EQ(presenter.ListView()[0].transaction->Payee(), "Payee 1");
    TSecurityRegistry::Discard();
}

// A security id that no list names stays on its row, alone or after a file
// whose securities made the registry: what the files before it were does
// not change a file's rows.
TEST_F(PresenterTest, ASecurityIdNoListNamesIsKeptWhateverCameBefore)
{
    // An investment statement that refers to its security by id and carries no security list, so
    // the id has nothing to be resolved against.
    const std::string unlisted = write("unlisted.ofx",
        "OFXHEADER:100\n\n<OFX><INVSTMTMSGSRSV1><INVSTMTTRNRS><INVSTMTRS><CURDEF>USD<INVACCTFROM><ACCTID>7"
        "</INVACCTFROM><INVTRANLIST><BUYSTOCK><INVBUY><INVTRAN><FITID>1<DTTRADE>20240105</INVTRAN><SECID>"
        "<UNIQUEID>999999999<UNIQUEIDTYPE>CUSIP</SECID><UNITS>2<UNITPRICE>10<TOTAL>-20</INVBUY></BUYSTOCK>"
        "</INVTRANLIST></INVSTMTRS></INVSTMTTRNRS></INVSTMTMSGSRSV1></OFX>\n");
    const std::string securities = write("securities.qif", "!Type:Security\nNWidget Inc\nSWDG\nTStock\n^\n");
    for (const bool after : {false, true}) {
        SCOPED_TRACE(after ? "after a file with securities" : "alone");
        TSecurityRegistry::Discard();
        presenter.ClearListView(nullptr);
        // This file has a security list but no transactions. It fills the registry and adds no
        // rows, so the count below is 1 in both passes.
        if (after)
            presenter.ShowFile(securities, "", 0);
        presenter.ShowFile(unlisted, "", 0);
        ASSERT_EQ(presenter.ListView().Count(), 1u);
        EXPECT_EQ(presenter.ListView()[0].transaction->SecurityID(), "999999999");
        // With no entry to give a kind of security, the type column's value is the kind of id the
        // file stated.
        EXPECT_EQ(presenter.ListView()[0].transaction->SecurityType(), "CUSIP");
        EXPECT_EQ(presenter.ListView()[0].transaction->SecurityName(), "");
    }
    TSecurityRegistry::Discard();
}

// Rows without a ticker wait for the entry under their security name, and
// get its ticker whenever a later file brings it, wherever a sort has put
// them; the places an undo frees go to the next load's rows. A file that
// repeats a list already registered changes nothing.
TEST_F(PresenterTest, RowsWaitForTheirOwnSecurity)
{
    TSecurityRegistry::Discard();
    // Builds a QIF file with the given security entries followed by one purchase for each name in
    // trades. A trade may name a security that its own file doesn't list, which is how the waiting
    // rows come about.
    auto file = [&](const std::string& name, const std::string& list, std::initializer_list<const char*> trades) {
        std::string text = "!Type:Security\n" + list + "!Type:Invst\n";
        for (const char* security : trades)
            text += "D1/15/17\nNBuy\nY" + std::string(security) + "\nI1\nQ1\nT1\n^\n";
        return write(name, text);
    };
    // Gives "name/ticker/type" for the rows from a position onwards. A row still waiting for its
    // entry reads "Widget//".
    auto rows = [&](std::size_t from = 0) {
        std::vector<std::string> out;
        for (std::size_t i = from; i < presenter.ListView().Count(); ++i)
            out.push_back(cell(i, kColSecurityName) + "/" + cell(i, kColTicker) + "/" +
                std::string(presenter.ListView()[i].transaction->SecurityType()));
        return out;
    };
    const std::string alphaBeta =
        file("ab.qif", "NAlpha\nSALP\nTStock\n^\nNBeta\nSBET\nTFund\n^\n", {"Widget", "Beta"});
    presenter.ShowFile(alphaBeta, "", 0);
    // The Alpha trade here finds its ticker in the list of the file before, so entries serve later
    // files as well as their own.
    presenter.ShowFile(file("g.qif", "NGamma\nSGAM\nTStock\n^\n", {"Gamma", "Alpha"}), "", 0);
    // Taken before the repeated load, so that an unchanged number shows the second reading of the
    // same list altered nothing in the registry.
    const std::uint64_t generation = TSecurityRegistry::Generation();
    presenter.ShowFile(alphaBeta, "", 0);
    EXPECT_EQ(TSecurityRegistry::Generation(), generation) << "the same list again";
    EXPECT_EQ(rows(),
        (std::vector<std::string>{
            "Widget//", "Beta/BET/Fund", "Gamma/GAM/Stock", "Alpha/ALP/Stock", "Widget//", "Beta/BET/Fund"}));

    // Moves the two Widget rows from positions 0 and 4 to 0 and 1. The next file lists "WIDGET":
    // it must reach both rows at their new places and match without regard to case, while the rows
    // keep their own spelling.
    presenter.SortBy(presenter.ListView(), kColSecurityName, SortDirection::Descending);
    presenter.ShowFile(file("w.qif", "NWIDGET\nSWDG\nTStock\n^\n", {"Other"}), "", 0);
    EXPECT_EQ(rows(),
        (std::vector<std::string>{"Widget/WDG/Stock", "Widget/WDG/Stock", "Gamma/GAM/Stock", "Beta/BET/Fund",
            "Beta/BET/Fund", "Alpha/ALP/Stock", "Other//"}));

    // Delta waits at position 7 and is then undone. The next load puts Alpha in that place and
    // brings an entry for Delta. A wait left behind for position 7 would give Alpha the ticker
    // "SDLT"; it must read "ALP" instead. The Other row at position 6 has waited since the load
    // before and gets its ticker now.
    presenter.ShowFile(file("d.qif", "NZeta\nSZET\nTStock\n^\n", {"Delta", "Zeta"}), "", 0);
    presenter.ResetToPreviousState();
    presenter.ShowFile(file("o.qif", "NOther\nSOTH\nTFund\n^\nNDelta\nSDLT\nTStock\n^\n", {"Alpha", "Other"}), "", 0);
    EXPECT_EQ(rows(6), (std::vector<std::string>{"Other/OTH/Fund", "Alpha/ALP/Stock", "Other/OTH/Fund"}));
    TSecurityRegistry::Discard();
}
