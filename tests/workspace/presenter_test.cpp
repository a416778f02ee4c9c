#include "workspace/parsed_file_presenter.h"

#include <gtest/gtest.h>

#include "platform/error.h"
#include "platform/locale_facts.h"
#include "test_support.h"

using namespace ledgerlift;

namespace {

// A small bank statement with the given amounts.
std::string bankStatement(std::initializer_list<const char*> amounts)
{
    std::string ofx = "OFXHEADER:100\nDATA:OFXSGML\nVERSION:102\n\n<OFX><BANKMSGSRSV1><STMTTRNRS><STMTRS>"
                      "<CURDEF>USD<BANKACCTFROM><BANKID>111<ACCTID>222<ACCTTYPE>CHECKING</BANKACCTFROM>"
                      "<BANKTRANLIST>\n";
    int id = 1;
    for (const char* amount : amounts) {
        ofx += "<STMTTRN><TRNTYPE>OTHER<DTPOSTED>20170115<TRNAMT>" + std::string(amount) + "<FITID>" +
            std::to_string(id) + "<NAME>Payee " + std::to_string(id) + "</STMTTRN>\n";
        ++id;
    }
    ofx += "</BANKTRANLIST></STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>\n";
    return ofx;
}

struct Recorder : IMessageSink, IStatusBar, ISourceView {
    void ShowMessage(const std::string& text, const std::string& detail, MessageIcon) override
    {
        messages.push_back(text + ": " + detail);
    }
    void SetStatusText(const std::string& text) override { status = text; }
    void SetSourceText(std::string text) override { source = std::move(text); }
    std::vector<std::string> messages;
    std::string status, source;
};

struct PresenterTest : testing::Test {
    void SetUp() override
    {
        presenter.Init(&recorder, &recorder, &recorder);
        presenter.SetCurrencyFormat("0.00;-0.00");
        presenter.SetDateFormat("yyyy-mm-dd");
        presenter.PopulateColumnHeader();
    }
    std::string write(const std::string& name, const std::string& text)
    {
        test::WriteAll(dir / name, text);
        return (dir / name).string();
    }
    std::string cell(std::size_t row, int column) { return presenter.CellText(presenter.ListView(), row, column); }

    ScopedLocale pin{LocaleFacts::englishUS()};
    test::TempDir dir;
    Recorder recorder;
    TParsedFilePresenter presenter;
};

} // namespace

TEST_F(PresenterTest, LoadsAppendNumberOnAndUndoRemovesTheLastLoad)
{
    const std::string a = write("a.qbo", bankStatement({"-10.00", "20.00"}));
    const std::string b = write("b.QFX", bankStatement({"-5", "100", "7.5"}));
    EXPECT_EQ(presenter.ShowFile(a, "", 0), LoadOutcome::Loaded);
    EXPECT_EQ(presenter.ShowFile(b, "", 0), LoadOutcome::Loaded);
    ASSERT_EQ(presenter.ListView().Count(), 5u);
    EXPECT_EQ(presenter.LoadList(), (std::vector<std::string>{"2", "5"}));
    EXPECT_EQ(cell(4, kColRow), "5");
    EXPECT_EQ(cell(2, kColAmount), "-5.00");
    EXPECT_EQ(cell(2, kColFileName), "b.QFX");
    EXPECT_TRUE(presenter.ListView()[4].IsChecked());
    EXPECT_NE(recorder.source.find("<STMTTRN>"), std::string::npos);

    presenter.ResetToPreviousState();
    EXPECT_EQ(presenter.ListView().Count(), 2u);
    EXPECT_EQ(presenter.GetLastLoadCount(), 2u);
    presenter.ResetToPreviousState();
    EXPECT_EQ(presenter.ListView().Count(), 0u);
    presenter.ResetToPreviousState(); // an empty history removes everything and stays empty
    EXPECT_TRUE(presenter.LoadList().empty());
}

TEST_F(PresenterTest, UnreadableAndEmptyFiles)
{
    const std::string good = write("a.ofx", bankStatement({"1.00"}));
    presenter.ShowFile(good, "", 0);
    EXPECT_EQ(presenter.ShowFile((dir / "missing.ofx").string(), "", 0), LoadOutcome::CannotOpen);
    ASSERT_EQ(recorder.messages.size(), 1u);
    EXPECT_EQ(recorder.messages[0], "Cannot open the file: " + (dir / "missing.ofx").string());
    EXPECT_EQ(presenter.ListView().Count(), 1u);

    const std::string text = write("notes.txt", "just some text\n");
    EXPECT_EQ(presenter.ShowFile(text, "", 0), LoadOutcome::NoTransactions);
    EXPECT_EQ(recorder.status, "The file is loaded, but no bank or credit card transactions are found.");
    EXPECT_EQ(recorder.source, "just some text\n");
    EXPECT_EQ(presenter.LoadList().size(), 1u);
}

TEST_F(PresenterTest, SplitParentIsFollowedByItsParts)
{
    auto parent = std::make_unique<TParsedTransaction>();
    parent->SetDate(EncodeDate(2017, 3, 4));
    parent->SetPayee("Market");
    parent->SetAmount(-60);
    parent->SetSplitParent(true);
    for (const double part : {-10.0, -20.0, -30.0}) {
        auto p = std::make_unique<TParsedTransaction>();
        p->SetSplitPart(true);
        p->SetSplitAmount(part);
        parent->AddSplitPart(std::move(p));
    }
    presenter.TryImportCallback(std::move(parent));
    ASSERT_EQ(presenter.ListView().Count(), 4u);
    for (std::size_t i = 1; i < 4; ++i) {
        EXPECT_EQ(cell(i, kColRow), std::to_string(i + 1));
        EXPECT_EQ(cell(i, kColDate), "2017-03-04");
        EXPECT_EQ(cell(i, kColPayee), "Market");
        EXPECT_EQ(cell(i, kColAmount), "");
        EXPECT_TRUE(presenter.ListView()[i].IsChecked());
    }
    EXPECT_EQ(cell(0, kColAmount), "-60.00");
    EXPECT_EQ(cell(3, kColOut), "30.00");
}

TEST_F(PresenterTest, SortByValueOrByText)
{
    presenter.ShowFile(write("a.ofx", bankStatement({"100", "-5", "10"})), "", 0);
    presenter.ColumnClicked(presenter.ListView(), kColAmount);
    EXPECT_EQ(cell(0, kColAmount), "-5.00");
    EXPECT_EQ(cell(1, kColAmount), "10.00");
    EXPECT_EQ(cell(2, kColAmount), "100.00");
    presenter.ColumnClicked(presenter.ListView(), kColAmount); // descending
    EXPECT_EQ(cell(0, kColAmount), "100.00");

    presenter.ColumnClicked(presenter.ListView(), kColIn); // "In" sorts by its text
    EXPECT_EQ(cell(0, kColIn), "");
    EXPECT_EQ(cell(1, kColIn), "10.00");
    EXPECT_EQ(cell(2, kColIn), "100.00");
    EXPECT_EQ(presenter.ListView().Columns()[kColAmount].sortDirection, SortDirection::None);
}

TEST_F(PresenterTest, RowsKeepTheirFormatsUntilRefilled)
{
    presenter.ShowFile(write("a.ofx", bankStatement({"1234.5"})), "", 0);
    EXPECT_EQ(cell(0, kColAmount), "1234.50");
    presenter.SetCurrencyFormat(",0.00;(,0.00)");
    EXPECT_EQ(cell(0, kColAmount), "1234.50");
    presenter.RepopulateItems();
    EXPECT_EQ(cell(0, kColAmount), "1,234.50");
    EXPECT_THROW(presenter.SetCurrencyFormat("0;0;0;0"), LedgerliftError);
    EXPECT_EQ(presenter.CurrencyFormat(), ",0.00;(,0.00)");
}
