/*
 * Fills a TParsedFilePresenter with transactions, saves them with SaveXLSFile and judges the
 * result by reading the file back, through Python for workbooks, so the writer's own code is not
 * what confirms its output. Rows come in through TryImportCallback or, for corpus statements,
 * ShowFile; where cell texts are compared, options.ApplyPatterns has run on the presenter before
 * the rows arrive. The helpers dump and lines turn a workbook into comma-joined strings, which
 * suits test data without commas or line breaks. Files go to a test::TempDir, and tests that
 * compare formatted texts pin the locale first.
 */
#include "export/workbook_export.h"

#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sstream>

#include "export/csv_writer.h"
#include "platform/locale_facts.h"
#include "test_support.h"
#include "workspace/column_sets.h"

using namespace ledgerlift;

namespace {

// The sheet as comma-joined lines, read by xlrd or openpyxl.
std::string dump(const std::filesystem::path& book)
{
    // The path stands in single quotes so that the shell passes it on as one argument.
    // LEDGERLIFT_SOURCE_DIR has to be a string literal, because the compiler joins it with its
    // neighbours.
    const std::string command =
        "/usr/bin/python3 " LEDGERLIFT_SOURCE_DIR "/tests/cli/dump_workbook.py '" + book.string() + "'";
    return ledgerlift::test::CommandOutput(command);
}

// Gives one element per newline: "a\nb\n" becomes a and b, without an empty element at the end.
// Text after the last newline is dropped, so the sizes checked in the tests count finished lines.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> result;
    std::size_t start = 0;
    for (std::size_t pos; (pos = text.find('\n', start)) != std::string::npos; start = pos + 1)
        result.push_back(text.substr(start, pos - start));
    return result;
}

} // namespace

TEST(SaveXLSFile, CheckedRowsWithoutGapsInBothFormats)
{
    ScopedLocale pin(LocaleFacts::englishUS());
    test::TempDir dir;
    TParsedFilePresenter presenter;
    TMainOptions options;
    options.ApplyPatterns(presenter);
    for (int i = 1; i <= 10; ++i) {
        auto T = std::make_unique<TParsedTransaction>();
        T->SetAmount(i * 1.5);
        T->SetPayee("Payee " + std::to_string(i));
        // Only the first transaction has a reference: fifteen digits that must come back digit for
        // digit, not rounded or in exponent form.
        T->SetReference(i == 1 ? "123456789012345" : "");
        presenter.TryImportCallback(std::move(T));
    }
    // SetChecked counts from zero, so 2 and 6 are the rows of Payee 3 and Payee 7.
    presenter.ListView().SetChecked(2, false);
    presenter.ListView().SetChecked(6, false);

    for (const char* name : {"report.xlsx", "report.XLS"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(SaveXLSFile(presenter, options, (dir / name).string(), nullptr));
        const auto rows = lines(dump(dir / name));
        // One header line and 10 - 2 = 8 checked rows.
        ASSERT_EQ(rows.size(), 9u);
        // With start position 0, rfind can match only at the beginning, so a result of 0 means
        // "starts with".
        EXPECT_EQ(rows[0].rfind("Row #,Date,Payee,", 0), 0u);
        // No date was set, so the cell after the row number is empty. The amount 1 * 1.5 shows as
        // 1.50, with the decimal point of the pinned locale.
        EXPECT_EQ(rows[1].rfind("1,,Payee 1,1.50,1.50,,", 0), 0u) << rows[1];
        EXPECT_NE(rows[1].find(",123456789012345,"), std::string::npos) << rows[1];
        EXPECT_EQ(rows[3].rfind("4,,Payee 4,", 0), 0u) << rows[3]; // row 3 was unchecked
        EXPECT_EQ(rows[8].rfind("10,,Payee 10,15.00", 0), 0u) << rows[8];
    }

    options.FirstRowColumnNames = false;
    ASSERT_TRUE(SaveXLSFile(presenter, options, (dir / "plain.xlsx").string(), nullptr));
    EXPECT_EQ(lines(dump(dir / "plain.xlsx"))[0].rfind("1,,Payee 1,", 0), 0u);
}

// "Add R to references" reaches both workbooks as it reaches the CSV file.
TEST(SaveXLSFile, FixReferencesPutsAnRInFrontAsInTheCsv)
{
    ScopedLocale pin(LocaleFacts::englishUS());
    test::TempDir dir;
    for (const char* name : {"fixed.csv", "fixed.xlsx", "fixed.xls"}) {
        SCOPED_TRACE(name);
        TParsedFilePresenter presenter;
        TMainOptions options;
        options.ApplyPatterns(presenter);
        options.FixReferences = true;
        // Covers plain digits, a reference that already starts with R, an empty one and one with
        // leading zeros. Only the first and the last gain an R; R77 and the empty text stay as
        // they are.
        for (const char* reference : {"123", "R77", "", "0042"}) {
            auto T = std::make_unique<TParsedTransaction>();
            T->SetAmount(1);
            T->SetPayee("Payee");
            T->SetReference(reference);
            presenter.TryImportCallback(std::move(T));
        }
        const std::string path = (dir / name).string();
        const bool csv = path.ends_with(".csv");
        ASSERT_TRUE(
            csv ? SaveCSVFile(presenter, options, path, nullptr) : SaveXLSFile(presenter, options, path, nullptr));
        const auto rows = lines(csv ? test::ReadAll(path) : dump(path));
        ASSERT_EQ(rows.size(), 5u);
        std::vector<std::string> references;
        for (std::size_t i = 1; i < rows.size(); ++i) {
            std::vector<std::string> cells;
            std::stringstream line(rows[i]);
            // A plain split at commas, enough because the test data has no quoted commas. getline
            // yields no cell after a trailing comma, so a row may come out shorter than the sheet;
            // hence the size check before indexing.
            for (std::string cell; std::getline(line, cell, ',');)
                cells.push_back(cell);
            ASSERT_GT(cells.size(), std::size_t{kColReference}) << rows[i];
            references.push_back(cells[kColReference]);
        }
        EXPECT_EQ(references, (std::vector<std::string>{"R123", "R77", "", "R0042"}));
    }
}

TEST(SaveXLSFile, FailureKeepsTheOldFileAndSaysSo)
{
    // Keeps the last message only, with text and detail joined by "|" so that one comparison
    // covers both.
    struct Messages : IMessageSink {
        void ShowMessage(const std::string& text, const std::string& detail, MessageIcon icon) override
        {
            shown = text + "|" + detail;
            shownIcon = icon;
        }
        std::string shown;
        MessageIcon shownIcon = MessageIcon::Information;
    } messages;
    test::TempDir dir;
    TParsedFilePresenter presenter;
    TMainOptions options;
    // Enough rows that either format outgrows the 32 KiB limit set below; a smaller book would be
    // saved and the test would fail.
    for (int i = 0; i < 3000; ++i) {
        auto T = std::make_unique<TParsedTransaction>();
        T->SetAmount(i);
        T->SetPayee("A payee with a name that fills the file " + std::to_string(i));
        presenter.TryImportCallback(std::move(T));
    }
    for (const char* name : {"out.xls", "out.xlsx"}) {
        SCOPED_TRACE(name);
        const std::string target = (dir / name).string();
        test::WriteAll(target, "old");
        {
            // The limit lives in a block of its own so that it is gone before the next round
            // writes its "old" file.
            test::FileSizeLimit limit(32 * 1024); // the disk fills up half-way
            EXPECT_FALSE(SaveXLSFile(presenter, options, target, &messages));
        }
        EXPECT_EQ(messages.shown, "Cannot save to this file|" + target + " (File too large)");
        EXPECT_EQ(messages.shownIcon, MessageIcon::Error);
        EXPECT_EQ(test::ReadAll(target), "old");
    }
    // The two targets are the only entries, so neither failed save left a temporary file behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);
}

// Every statement of the corpus, saved in both formats, reads back with
// exactly the texts of its table rows: the texts the CSV file holds.
TEST(SaveXLSFile, EveryCorpusStatementReadsBackWithTheTextsOfItsRows)
{
    LL_REQUIRE_CORPUS();
    if (std::system("/usr/bin/python3 -c 'import openpyxl, xlrd' >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "/usr/bin/python3 with openpyxl and xlrd is needed to read workbooks back";
    ScopedLocale pin(LocaleFacts::englishUS());
    test::TempDir dir;
    std::string arguments;
    int books = 0;
    for (const char* kind : {"ofx", "qif"}) {
        for (const auto& file : test::CorpusFiles(kind)) {
            SCOPED_TRACE(file.string());
            TParsedFilePresenter presenter;
            TMainOptions options;
            options.ApplyPatterns(presenter);
            try {
                presenter.ShowFile(file.string(), "", options.QIFDateFormatIndex);
            } catch (const std::exception&) {
                // Leaves before ++books, so the counter covers loaded statements only.
                continue; // a statement that does not load has nothing to save
            }
            std::vector<std::vector<std::string>> rows{TransactionHeader()};
            const CellContext context{*presenter.Formats()};
            const RowList& list = presenter.ListView();
            for (std::size_t i = 0; i < list.Count(); ++i) {
                if (list[i].checked && list[i].transaction) {
                    rows.emplace_back();
                    FillTransactionRow(rows.back(), *list[i].transaction, context);
                }
            }
            // Numbers serve as file names, so statements with the same name in different folders
            // cannot overwrite one another.
            const std::string name = std::to_string(++books);
            // By default dump throws on invalid UTF-8; the replace handler writes U+FFFD instead.
            // The unnamed stream closes at the end of this statement, so the file is complete
            // before Python reads it.
            std::ofstream(dir / (name + ".json")) << nlohmann::json{{"sheet", "Sheet1"}, {"rows", rows}}.dump(
                -1, ' ', false, nlohmann::json::error_handler_t::replace);
            for (const char* extension : {".xlsx", ".xls"}) {
                const std::string book = (dir / (name + extension)).string();
                ASSERT_TRUE(SaveXLSFile(presenter, options, book, nullptr)) << book;
                // Both books of a statement are paired with the same JSON file. The pairs are
                // collected so that a single Python run checks them all after the loop.
                arguments += " '" + book + "' '" + (dir / (name + ".json")).string() + "'";
            }
        }
    }
    // With few or no statements loaded, the check below would have little to compare and could
    // pass without proving much.
    ASSERT_GT(books, 100);
    // Errors are sent to the same output as the findings, and the final "true" makes the shell end
    // with status 0, so the text alone decides: an empty one means no problems.
    const std::string problems = test::CommandOutput(
        "/usr/bin/python3 " LEDGERLIFT_SOURCE_DIR "/tests/export/check_workbook.py" + arguments + " 2>&1; true");
    EXPECT_EQ(problems, "");
}

// A typed workbook holds only format codes a spreadsheet takes: a pattern
// whose code would be longer than 255 characters, or carry a control
// character, gives way to a plain code, and the cells stay numbers. A day
// before 1900-03-01 has no true serial number and stays text.
TEST(SaveXLSFile, TypedCellsTakeOnlyCodesAndDaysASpreadsheetHolds)
{
    ScopedLocale pin(LocaleFacts::englishUS());
    test::TempDir dir;
    struct Case {
        const char* name;
        std::string currency, date;
        const char* money; // the amount cell's format code
        const char* day; // the date cell's
    };
    // The second case gives a money pattern of 4 + 302 = 306 characters and a date pattern of 10 +
    // 262 = 272, both over 255. The third puts a control character into either pattern.
    const Case cases[] = {
        {"as the patterns say", "0.00;-0.00", "dd.mm.yyyy", "0.00;-0.00", "dd.mm.yyyy"},
        {"too long", "0.00\"" + std::string(300, 'x') + "\"", "yyyy-mm-dd\"" + std::string(260, 'y') + "\"", "0.00",
            "yyyy-mm-dd"},
        {"a control character", "0.00\"\x01\"", "dd\tmm", "0.00", "yyyy-mm-dd"},
    };
    // Skips the header and prints, for columns 3 (amount) and 1 (date) counted from zero, the
    // Python type of the value and its format code, as in "float:0.00|datetime:yyyy-mm-dd".
    const std::string script = "import openpyxl, sys\n"
                               "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
                               "for row in list(ws.iter_rows())[1:]:\n"
                               "    print(f'{type(row[3].value).__name__}:{row[3].number_format}|'\n"
                               "          f'{type(row[1].value).__name__}:{row[1].number_format}')\n";
    test::WriteAll(dir / "read.py", script);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TParsedFilePresenter presenter;
        TMainOptions options;
        options.TypedCells = true;
        // The patterns must be in the options before ApplyPatterns hands them to the presenter.
        options.CurrentCurrencyFormat = c.currency;
        options.CurrentDateFormat = c.date;
        options.ApplyPatterns(presenter);
        for (const DateValue date : {EncodeDate(2024, 1, 15), EncodeDate(1899, 6, 1)}) {
            auto T = std::make_unique<TParsedTransaction>();
            T->SetAmount(-1.5);
            T->SetDate(date);
            presenter.TryImportCallback(std::move(T));
        }
        ASSERT_TRUE(SaveXLSFile(presenter, options, (dir / "typed.xlsx").string(), nullptr));
        const std::string cells = test::CommandOutput(
            "/usr/bin/python3 '" + (dir / "read.py").string() + "' '" + (dir / "typed.xlsx").string() + "'");
        // The first line is the 2024 date, a datetime with the expected day code. The second is
        // 1899-06-01, which comes back as str with the General format, while its amount is still a
        // float with the money code.
        EXPECT_EQ(
            cells, "float:" + std::string(c.money) + "|datetime:" + c.day + "\nfloat:" + c.money + "|str:General\n");
        // The XLS workbook takes the same codes; its writer refuses none.
        EXPECT_TRUE(SaveXLSFile(presenter, options, (dir / "typed.xls").string(), nullptr));
    }
}
