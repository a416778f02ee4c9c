/*
 * Writes transaction reports to PDF and checks them from the outside, by reading the file back
 * with the poppler tools as text or as a font list. Most tests either load small statements
 * through a presenter or fill a dataset by hand, write the PDF into a temporary folder, and then
 * look at its pages, lines and words. The dataset, the template parser and the failure paths are
 * checked directly, without poppler. The tests share one Qt application, which has to be running
 * before anything is painted; each makes its own presenter or dataset, so they do not depend on
 * their order.
 */
#include "report/transaction_printer.h"

#include <QGuiApplication>
#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sstream>

#include "offscreen_environment.h"
#include "platform/error.h"
#include "platform/locale_facts.h"
#include "report/report_renderer.h"
#include "report/report_template.h"
#include "test_support.h"

using namespace ledgerlift;

namespace {

// The initialiser runs before main, so the environment is registered by the time the tests start.
// The test framework takes ownership of the object, which is why nothing deletes it here.
[[maybe_unused]] const auto* const kQt =
    ::testing::AddGlobalTestEnvironment(new test::OffscreenEnvironment("report_tests"));

bool havePoppler()
{
    return std::system("pdftotext -v >/dev/null 2>&1") == 0 && std::system("pdffonts -v >/dev/null 2>&1") == 0;
}

// This is a macro because GTEST_SKIP returns from the function it stands in; inside a helper it
// would leave only the helper and the test would go on. The do-while makes it a single statement.
#define REQUIRE_POPPLER()                                                                                              \
    do {                                                                                                               \
        if (!havePoppler())                                                                                            \
            GTEST_SKIP() << "pdftotext/pdffonts (poppler-utils) not found; skipping";                                  \
    } while (0)

// The text of each page, as laid out.
std::vector<std::string> pageTexts(const std::filesystem::path& pdf)
{
    const std::string text = test::CommandOutput("pdftotext -layout '" + pdf.string() + "' -");
    std::vector<std::string> pages;
    std::size_t start = 0;
    // pdftotext ends each page with a form feed, so "one\ftwo\f" gives two pages. Text after the
    // last form feed is not counted as a page.
    for (std::size_t end; (end = text.find('\f', start)) != std::string::npos; start = end + 1)
        pages.push_back(text.substr(start, end - start));
    return pages;
}

// A newline at the very end adds no empty line, and an empty text gives no lines at all.
std::vector<std::string> linesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Gives the first line that holds the needle, or an empty string, which words() turns into an
// empty list.
std::string lineWith(const std::string& page, const std::string& needle)
{
    for (const auto& line : linesOf(page))
        if (line.find(needle) != std::string::npos)
            return line;
    return {};
}

// Runs of spaces count as one break, so the padding between columns vanishes and a blank cell
// leaves no word. Comparing the whole list therefore also proves which cells are blank.
std::vector<std::string> words(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> result;
    for (std::string word; in >> word;)
        result.push_back(word);
    return result;
}

// The fields go into the QIF text as they stand, in the date and number form the test wants read.
// An empty memo or check number leaves its line out.
struct QifRow {
    std::string date, amount, payee, memo, check;
};

// Builds one bank section, one record for each row, closed by "^". A row with amount 10.00, payee
// Salary and check 1001 gives T10.00, PSalary and N1001 after its date line. The extra text
// follows the last record, so it can open a section of another type.
std::string qif(const std::vector<QifRow>& rows, const std::string& extra = {})
{
    std::string text = "!Type:Bank\n";
    for (const auto& row : rows) {
        text += "D" + row.date + "\nT" + row.amount + "\nP" + row.payee + "\n";
        if (!row.memo.empty())
            text += "M" + row.memo + "\n";
        if (!row.check.empty())
            text += "N" + row.check + "\n";
        text += "^\n";
    }
    return text + extra;
}

void writeReport(const TParsedFilePresenter& presenter, const std::filesystem::path& pdf)
{
    WriteTransactionReportPdf(presenter, pdf.string());
}

} // namespace

TEST(TransactionReport, ThreeCheckedRowsOnOnePage)
{
    REQUIRE_POPPLER();
    ScopedLocale pin(LocaleFacts::englishUS());
    test::TempDir dir;
    test::WriteAll(dir / "a.qif",
        qif({{"03/01/2017", "10.00", "Salary", "January pay", "1001"},
                {"03/02/2017", "5.50", "Café Müller Сбербанк", "", ""}, {"03/03/2017", "-2.25", "Bakery", "bread", "0"},
                {"03/04/2017", "7.00", "Left out", "", ""}},
            "!Type:Cat\nNGroceriesCategory\nDFood\nE\n^\n"));
    TParsedFilePresenter presenter;
    presenter.SetDateFormat("dd/mm/yyyy"); // the report keeps its own date form
    ASSERT_EQ(presenter.ShowFile((dir / "a.qif").string(), "", 0), LoadOutcome::Loaded);
    ASSERT_EQ(presenter.ListView().Count(), 4u);
    ASSERT_GT(presenter.ListViewCategories().Count(), 0u);
    // Index 3 is the row "Left out". Its 7.00 must be missing from the rows, the count and the
    // totals alike.
    presenter.ListView().SetChecked(3, false);

    writeReport(presenter, dir / "report.pdf");
    const auto pages = pageTexts(dir / "report.pdf");
    ASSERT_EQ(pages.size(), 1u);
    const std::string& page = pages[0];
    for (const char* text :
        {"Transactions", "a.qif", "Date", "Payee", "Memo", "Check #", "In", "Out", "Balance", "2017-03-01", "Salary",
            "January pay", "1001", "10.00", "2017-03-02", "Café Müller Сбербанк", "5.50", "Page 1 of 1"})
        EXPECT_NE(page.find(text), std::string::npos) << text << "\n" << page;
    // None of these may appear: the unchecked row, the category from the second section, a date in
    // the presenter's form, and the year that an unset date would show if it were printed.
    for (const char* text : {"Left out", "GroceriesCategory", "01/03/2017", "1899"})
        EXPECT_EQ(page.find(text), std::string::npos) << text << "\n" << page;

    // A zero inflow and the check number "0" are blank; the running balance stays.
    EXPECT_EQ(words(lineWith(page, "Bakery")), (std::vector<std::string>{"2017-03-03", "Bakery", "2.25", "13.25"}));

    // The running balance above is 10.00 + 5.50 - 2.25 = 13.25. The footer adds the two columns
    // apart: 10.00 + 5.50 = 15.5 coming in and 2.25 going out, as its last two words.
    const std::string footer = lineWith(page, "transaction(s)");
    EXPECT_NE(footer.find("3 transaction(s)"), std::string::npos) << footer;
    EXPECT_NE(footer.find("Total:"), std::string::npos) << footer;
    const auto footerWords = words(footer);
    ASSERT_GE(footerWords.size(), 2u) << footer;
    EXPECT_EQ(footerWords[footerWords.size() - 2], "15.5") << footer;
    EXPECT_EQ(footerWords.back(), "2.25") << footer;
}

// A statement without a closing balance gives its rows no balance: the
// column is blank, not a balance run from 0.
TEST(TransactionReport, NoClosingBalanceLeavesTheBalancesBlank)
{
    REQUIRE_POPPLER();
    ScopedLocale pin(LocaleFacts::englishUS());
    test::TempDir dir;
    // The BALAMT element is present but empty, which is how this statement comes to have no
    // closing balance.
    test::WriteAll(dir / "a.ofx",
        "OFXHEADER:100\n\n<OFX><BANKMSGSRSV1><STMTTRNRS><STMTRS><CURDEF>USD<BANKACCTFROM><ACCTID>1</BANKACCTFROM>"
        "<BANKTRANLIST><STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20240105<TRNAMT>-12.50<NAME>Grocer</STMTTRN>"
        "<STMTTRN><TRNTYPE>CREDIT<DTPOSTED>20240106<TRNAMT>40.00<NAME>Salary</STMTTRN></BANKTRANLIST>"
        "<LEDGERBAL><BALAMT><DTASOF>20240106</LEDGERBAL></STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>\n");
    TParsedFilePresenter presenter;
    ASSERT_EQ(presenter.ShowFile((dir / "a.ofx").string(), "", 0), LoadOutcome::Loaded);
    writeReport(presenter, dir / "report.pdf");
    const auto pages = pageTexts(dir / "report.pdf");
    ASSERT_EQ(pages.size(), 1u);
    // Three words mean date, payee and amount only; a balance would add a fourth.
    EXPECT_EQ(words(lineWith(pages[0], "Grocer")), (std::vector<std::string>{"2024-01-05", "Grocer", "12.50"}));
    EXPECT_EQ(words(lineWith(pages[0], "Salary")), (std::vector<std::string>{"2024-01-06", "Salary", "40.00"}));
}

TEST(TransactionReport, EmptyTableStillHasHeadersAndFooter)
{
    REQUIRE_POPPLER();
    test::TempDir dir;
    TParsedFilePresenter presenter;
    // No file was loaded, so the table has no rows, yet the report must still make one full page.
    writeReport(presenter, dir / "empty.pdf");
    const auto pages = pageTexts(dir / "empty.pdf");
    ASSERT_EQ(pages.size(), 1u);
    for (const char* text : {"Transactions", "Date", "Balance", "0 transaction(s)", "Total:", "Page 1 of 1"})
        EXPECT_NE(pages[0].find(text), std::string::npos) << text << "\n" << pages[0];
}

TEST(TransactionReport, NumberFormsFollowTheLocale)
{
    REQUIRE_POPPLER();
    // The texts expected in one locale. The sum is that of both inflows, 1234.5 + 0.1 = 1234.6,
    // without grouping or padding, while the cells have grouping and two decimals.
    struct Case {
        LocaleFacts locale;
        const char *inflow, *balance, *sum, *small, *zero;
    };
    // clang-format off
    const Case cases[] = {
        {LocaleFacts::englishUS(), "1,234.50", "-1,234,567.89", "1234.6", "0.10", "0.00"},
        {LocaleFacts::germanDE(),  "1.234,50", "-1.234.567,89", "1234,6", "0,10", "0,00"},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.locale.name());
        // The pin lasts for one turn of the loop, so each case is written and checked under its
        // own locale.
        ScopedLocale pin(c.locale);
        test::TempDir dir;
        TReportDataset dataset;
        TReportDataset::Values values;
        values.payee = "Big one";
        values.inflow = 1234.5;
        values.balance = -1234567.891;
        dataset.Append(values); // no date: the cell stays blank
        // Clearing the values matters: otherwise the second row would keep the balance of the
        // first, and its zero could not be checked.
        values = {};
        values.payee = "Small one";
        values.inflow = 0.1;
        dataset.Append(values);
        WriteReportPdf(ReportTemplate::FromResource(kTransactionReport), dataset, (dir / "n.pdf").string(), "",
            EncodeDate(2024, 5, 6));
        const auto pages = pageTexts(dir / "n.pdf");
        ASSERT_EQ(pages.size(), 1u);
        const std::string big = lineWith(pages[0], "Big one");
        EXPECT_NE(big.find(c.inflow), std::string::npos) << big;
        EXPECT_NE(big.find(c.balance), std::string::npos) << big;
        EXPECT_EQ(big.find("1899"), std::string::npos) << big;
        // Zero outflow blank, zero balance shown; the sum in its shortest form.
        EXPECT_EQ(words(lineWith(pages[0], "Small one")), (std::vector<std::string>{"Small", "one", c.small, c.zero}));
        EXPECT_EQ(words(lineWith(pages[0], "transaction(s)")).back(), c.sum) << pages[0];
        // The date handed to the writer is printed in the locale's short form, unlike the rows'
        // dates, which keep year-month-day.
        EXPECT_NE(pages[0].find(FormatDate(c.locale.shortDateFormat, EncodeDate(2024, 5, 6))), std::string::npos);
    }
}

TEST(TransactionReport, PageHeaderNamesTheFileOfThePagesFirstRecord)
{
    REQUIRE_POPPLER();
    test::TempDir dir;
    TParsedFilePresenter presenter;
    for (const std::string file : {"alpha.qif", "beta.qif"}) {
        std::vector<QifRow> rows;
        // The payees begin with "alph-" or "beta-", cut to four letters so that they do not
        // contain a file name. A file name found on a page thus comes from elsewhere than the
        // payee column.
        for (int i = 0; i < 50; ++i)
            rows.push_back({"03/01/2017", "1.00", file.substr(0, 4) + "-" + std::to_string(i), "memo", ""});
        test::WriteAll(dir / file, qif(rows));
        ASSERT_EQ(presenter.ShowFile((dir / file).string(), "", 0), LoadOutcome::Loaded);
    }
    writeReport(presenter, dir / "two.pdf");
    const auto pages = pageTexts(dir / "two.pdf");
    ASSERT_GE(pages.size(), 3u);
    bool sawBetaHeaderAfterAlpha = false;
    for (std::size_t k = 0; k < pages.size(); ++k) {
        const auto lines = linesOf(pages[k]);
        std::string header, first;
        // Lines before the page's first record are gathered as its header, and that record tells
        // which file the header should name. Once it is found, both branches are closed and the
        // later lines are ignored.
        for (const auto& line : lines) {
            if (first.empty() && (line.find("alph-") != std::string::npos || line.find("beta-") != std::string::npos))
                first = line.find("alph-") != std::string::npos ? "alpha.qif" : "beta.qif";
            else if (first.empty())
                header += line + "\n";
        }
        if (first.empty())
            continue; // a page with the footer alone
        EXPECT_NE(header.find(first), std::string::npos) << "page " << k + 1 << "\n" << pages[k];
        EXPECT_EQ(header.find(first == "alpha.qif" ? "beta.qif" : "alpha.qif"), std::string::npos) << pages[k];
        // A page that begins with alpha's rows and goes on with beta's still names alpha.
        sawBetaHeaderAfterAlpha = sawBetaHeaderAfterAlpha || (k > 0 && first == "beta.qif");
    }
    // Without this the loop would also pass if no later page began with a record from the second
    // file, and the change of name would go unchecked.
    EXPECT_TRUE(sawBetaHeaderAfterAlpha);
}

TEST(TransactionReport, LongMemosBreakPagesBetweenRecords)
{
    REQUIRE_POPPLER();
    test::TempDir dir;
    TParsedFilePresenter presenter;
    std::vector<QifRow> rows;
    const int count = 120;
    for (int i = 0; i < count; ++i) {
        // The numbers run from 1000 to 1119, all four digits long, so no id is the beginning of
        // another and a search for one cannot hit a different record.
        const std::string id = std::to_string(1000 + i);
        std::string memo = "S" + id;
        // Between 12 and 31 words are added, so the records differ in height and page ends fall at
        // different places among them.
        for (int w = 0; w < 12 + i % 20; ++w)
            memo += " words";
        // S and E with the id mark the two ends of the memo. Finding both on the payee's page
        // shows that the record was not split.
        rows.push_back({"03/01/2017", "1.00", "P" + id, memo + " E" + id, ""});
    }
    test::WriteAll(dir / "long.qif", qif(rows));
    ASSERT_EQ(presenter.ShowFile((dir / "long.qif").string(), "", 0), LoadOutcome::Loaded);
    writeReport(presenter, dir / "long.pdf");

    const auto pages = pageTexts(dir / "long.pdf");
    ASSERT_GE(pages.size(), 4u);
    const std::string total = std::to_string(pages.size());
    for (std::size_t k = 0; k < pages.size(); ++k)
        EXPECT_NE(pages[k].find("Page " + std::to_string(k + 1) + " of " + total), std::string::npos) << pages[k];
    for (int i = 0; i < count; ++i) {
        const std::string id = std::to_string(1000 + i);
        int onPages = 0;
        for (const auto& page : pages) {
            const bool payee = page.find("P" + id) != std::string::npos;
            if (payee) {
                ++onPages;
                EXPECT_NE(page.find("S" + id), std::string::npos) << "record " << id << " split";
                EXPECT_NE(page.find("E" + id), std::string::npos) << "record " << id << " split";
            }
        }
        // Zero would mean a lost record, and two a record repeated or carried over a page end.
        EXPECT_EQ(onPages, 1) << id;
    }
    EXPECT_NE(pages.back().find(std::to_string(count) + " transaction(s)"), std::string::npos);
}

TEST(TransactionReport, BandTallerThanAPageIsSlicedAcrossPages)
{
    REQUIRE_POPPLER();
    // A narrow growing text: one character a line makes a band of metres.
    const ReportTemplate narrow = ReportTemplate::Parse(R"({"page": {"width": 100, "height": 100,
        "margins": {"left": 10, "top": 10, "right": 10, "bottom": 10}}, "dataSource": "frDB", "bands": [
        {"kind": "data", "height": 5, "texts": [
          {"text": "{frDB.payee}", "left": 0, "top": 0, "width": 4.5, "height": 5, "grow": true},
          {"text": "{frDB.memo}", "left": 20, "top": 0, "width": 60, "height": 5}]},
        {"kind": "pageFooter", "height": 6, "texts": [
          {"text": "Page {PAGE} of {PAGES}", "left": 20, "top": 0, "width": 60, "height": 5}]}]})");
    TReportDataset dataset;
    TReportDataset::Values values;
    // The dataset copies the texts; the values only view them.
    const std::string tall(60, 'W');
    values.payee = tall;
    values.memo = "FIRST";
    // Both texts start at the top of the band, so FIRST belongs on page one, however far the payee
    // grows. SECOND comes after the whole tall band and so lands on the last page.
    dataset.Append(values);
    values.payee = "Z";
    values.memo = "SECOND";
    dataset.Append(values);
    test::TempDir dir;
    WriteReportPdf(narrow, dataset, (dir / "tall.pdf").string(), "", 0);
    const auto pages = pageTexts(dir / "tall.pdf");
    ASSERT_GE(pages.size(), 3u);
    for (std::size_t k = 0; k < pages.size(); ++k)
        EXPECT_NE(
            pages[k].find("Page " + std::to_string(k + 1) + " of " + std::to_string(pages.size())), std::string::npos)
            << pages[k];
    // W occurs in no other text of this report, so counting it over all pages counts the lines of
    // the tall payee.
    std::size_t letters = 0;
    for (const auto& page : pages)
        letters += std::count(page.begin(), page.end(), 'W');
    EXPECT_EQ(letters, 60u); // every line once, none lost or doubled at the cuts
    EXPECT_NE(pages[0].find("FIRST"), std::string::npos);
    EXPECT_NE(pages.back().find("SECOND"), std::string::npos);
}

TEST(TransactionReport, FontsAreEmbedded)
{
    REQUIRE_POPPLER();
    test::TempDir dir;
    TParsedFilePresenter presenter;
    writeReport(presenter, dir / "fonts.pdf");
    const auto lines = linesOf(test::CommandOutput("pdffonts '" + (dir / "fonts.pdf").string() + "'"));
    ASSERT_GT(lines.size(), 2u);
    // pdffonts prints two heading lines, so the fonts start at index 2.
    for (std::size_t i = 2; i < lines.size(); ++i) {
        const auto columns = words(lines[i]);
        ASSERT_GE(columns.size(), 6u) << lines[i];
        // The columns are counted from the end because a font's type may hold spaces. The last
        // five words are embedded, subset, unicode and the two numbers of the object ID, so the
        // fifth from the end tells whether the font is embedded.
        EXPECT_EQ(columns[columns.size() - 5], "yes") << lines[i];
    }
}

TEST(TransactionReport, FailedExportSaysSoAndKeepsWhatWasThere)
{
    test::TempDir dir;
    TParsedFilePresenter presenter;
    std::filesystem::create_directory(dir / "taken.pdf");
    test::WriteAll(dir / "taken.pdf" / "inside", "kept");
    // Two targets that cannot be written: one in a folder that does not exist, and one whose name
    // is already taken by a folder with a file in it.
    for (const auto& target : {dir / "missing" / "r.pdf", dir / "taken.pdf"}) {
        SCOPED_TRACE(target.string());
        try {
            writeReport(presenter, target);
            ADD_FAILURE() << "no error";
        } catch (const LedgerliftError& e) {
            EXPECT_STREQ(e.what(), "Cannot save to this file");
            EXPECT_EQ(e.Kind(), ErrorKind::CannotSave);
        }
    }
    EXPECT_EQ(test::ReadAll(dir / "taken.pdf" / "inside"), "kept");
    // The count does not go into subfolders, so only "taken.pdf" itself should be there.
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path()))
        ++files;
    EXPECT_EQ(files, 1u); // no temporary file left behind

    // A replaced report is whole.
    test::WriteAll(dir / "old.pdf", "old");
    writeReport(presenter, dir / "old.pdf");
    // Searching backwards from position 0 can only match at the start, so this checks that the
    // file begins with the PDF signature.
    EXPECT_EQ(test::ReadAll(dir / "old.pdf").rfind("%PDF-", 0), 0u);
}

TEST(TTransactionPrinter, TableHoldsCheckedTransactionsWithCutTexts)
{
    TParsedFilePresenter presenter;
    // Each é takes two bytes, so this is 300 characters in 600 bytes. The cut at 255 characters
    // leaves 510 bytes; a cut at 255 bytes would end in the middle of a character.
    const std::string e300 = [] {
        std::string s;
        for (int i = 0; i < 300; ++i)
            s += "\xC3\xA9"; // é
        return s;
    }();
    for (const std::string& payee : {std::string(300, 'x'), e300, std::string("short")}) {
        auto T = std::make_unique<TParsedTransaction>();
        T->SetPayee(payee);
        // Exactly at the limit of 255, so the memo must come through whole.
        T->SetMemo(std::string(255, 'm'));
        T->SetAmount(-4.5);
        T->SetCheckNum("77");
        T->SetRawCategory("Food");
        presenter.TryImportCallback(std::move(T));
    }
    // This unchecks "short", which leaves the two long payees as records 0 and 1.
    presenter.ListView().SetChecked(2, false);

    TTransactionPrinter printer;
    TReportDataset* table = printer.GetDataset();
    EXPECT_EQ(printer.GetDataset(), table);
    printer.AddTransactions(table, presenter.ListView());
    // Had the second call added to the first, there would be four records below instead of two.
    printer.AddTransactions(table, presenter.ListView()); // starts afresh
    ASSERT_EQ(table->RecordCount(), 2u);
    EXPECT_EQ(table->Text(0, TReportDataset::payee), std::string(255, 'x'));
    EXPECT_EQ(table->Text(1, TReportDataset::payee), e300.substr(0, 510));
    EXPECT_EQ(table->Text(1, TReportDataset::memo), std::string(255, 'm'));
    EXPECT_EQ(table->Text(1, TReportDataset::category), "Food");
    EXPECT_EQ(table->Text(1, TReportDataset::checknum), "77");
    // The amount keeps its sign, while the same value goes without it into the outflow; the inflow
    // of a payment is 0.
    EXPECT_EQ(table->Number(1, TReportDataset::amount), -4.5);
    EXPECT_EQ(table->Number(1, TReportDataset::outflow), 4.5);
    EXPECT_EQ(table->Number(1, TReportDataset::inflow), 0);

    // Templates refer to fields by these names, as in {frDB.payee}, so renaming one here breaks
    // the templates that use it.
    const auto& fields = TReportDataset::Fields();
    std::string names;
    for (const auto& f : fields)
        names += std::string(f.name) + ":" + f.label + " ";
    EXPECT_EQ(names,
        "tdate:Date amount:Amount inflow:In outflow:Out balance:Balance payee:Payee memo:Memo "
        "category:Category checknum:Check # filename:File Name ");

    // Without a table there is nothing to write.
    test::TempDir dir;
    // With a null table the call returns without throwing and creates no file.
    printer.PDF((dir / "none.pdf").string(), kTransactionReport, "", nullptr);
    EXPECT_FALSE(std::filesystem::exists(dir / "none.pdf"));
}

// The bad texts are, in turn, not JSON, a band of an unknown kind, two data bands, and side
// margins of 5 + 5 that use up a page width of 10.
TEST(ReportTemplate, BadTemplatesAreRefused)
{
    // clang-format off
    const char* const bad[] = {
        "not json",
        R"({"page": {"width": 100, "height": 100}, "bands": [{"kind": "middle", "height": 5}]})",
        R"({"page": {"width": 100, "height": 100}, "bands": [{"kind": "data", "height": 5}, {"kind": "data", "height": 5}]})",
        R"({"page": {"width": 10, "height": 100, "margins": {"left": 5, "right": 5}}, "bands": []})",
    };
    // clang-format on
    for (const char* json : bad)
        EXPECT_THROW(ReportTemplate::Parse(json), LedgerliftError) << json;
    EXPECT_THROW(ReportTemplate::FromResource("NO_SUCH_REPORT"), LedgerliftError);

    // A reference to a field the table lacks is found before anything is drawn.
    const ReportTemplate unknownField = ReportTemplate::Parse(R"({"page": {"width": 100, "height": 100},
        "dataSource": "frDB", "bands": [{"kind": "data", "height": 5, "texts": [
        {"text": "{frDB.nosuch}", "left": 0, "top": 0, "width": 10, "height": 5}]}]})");
    // The template parses, and the table is left without rows, so the error cannot depend on a
    // record being drawn.
    TReportDataset dataset;
    test::TempDir dir;
    EXPECT_THROW(WriteReportPdf(unknownField, dataset, (dir / "x.pdf").string(), "", 0), LedgerliftError);
    EXPECT_FALSE(std::filesystem::exists(dir / "x.pdf"));
}

TEST(TransactionReport, RealStatementsPageCleanly)
{
    LL_REQUIRE_CORPUS();
    REQUIRE_POPPLER();
    test::TempDir dir;
    TParsedFilePresenter presenter;
    // The outcome of each load is not compared; the check after the loop asks only that some
    // transactions came in.
    for (const char* file : {"ofx/fixofx-checking.ofx", "ofx/fixofx-savings.ofx", "qif/finance-qif-test.qif"})
        presenter.ShowFile((test::CorpusDir() / file).string(), "", 0);
    ASSERT_GT(presenter.ListView().Count(), 0u);
    writeReport(presenter, dir / "corpus.pdf");
    // Setting LL_KEEP_REPORT to a path puts a copy of the report there for looking at, replacing
    // the one from an earlier run.
    if (const char* keep = std::getenv("LL_KEEP_REPORT"))
        std::filesystem::copy_file(dir / "corpus.pdf", keep, std::filesystem::copy_options::overwrite_existing);
    const auto pages = pageTexts(dir / "corpus.pdf");
    ASSERT_FALSE(pages.empty());
    for (std::size_t k = 0; k < pages.size(); ++k)
        EXPECT_NE(
            pages[k].find("Page " + std::to_string(k + 1) + " of " + std::to_string(pages.size())), std::string::npos);
}
