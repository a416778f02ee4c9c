// The workbook writers, checked by reading the files back with independent
// readers (xlrd for .xls, openpyxl for .xlsx, through the system's Python).
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "export/workbook.h"
#include "export/xls_writer.h"
#include "export/xlsx_writer.h"
#include "platform/error.h"
#include "platform/unicode_case.h"
#include "test_support.h"

namespace ledgerlift {
namespace {

using Rows = std::vector<std::vector<std::string>>;
namespace fs = std::filesystem;

// Serves the rows of a table that it refers to but does not own. The table must outlive the source
// and stay unchanged, because NextRow hands out views into its strings; a temporary table would
// leave them dangling.
class TableSource : public SheetSource {
public:
    explicit TableSource(const Rows& rows) : m_rows(rows), m_hint(rows.size()) { }
    TableSource(const Rows& rows, std::size_t hint) : m_rows(rows), m_hint(hint) { }
    std::size_t RowCountHint() const override { return m_hint; }
    bool NextRow(std::vector<std::string_view>& cells) override
    {
        // The end leaves cells untouched, and further calls keep returning false.
        if (m_next == m_rows.size())
            return false;
        cells.assign(m_rows[m_next].begin(), m_rows[m_next].end());
        ++m_next;
        return true;
    }

private:
    const Rows& m_rows;
    std::size_t m_hint;
    std::size_t m_next = 0;
};

// Rows made on demand: row i has the one cell text(i); throws after failAfter rows.
class CountingSource : public SheetSource {
public:
    // A hint that differs from count lets a test mislead the writer about the number of rows. The
    // default failAfter is a number no test reaches, so such a source never throws.
    CountingSource(std::size_t count, std::size_t hint, std::size_t failAfter = SIZE_MAX)
        : m_count(count), m_hint(hint), m_failAfter(failAfter)
    {
    }
    std::size_t RowCountHint() const override { return m_hint; }
    bool NextRow(std::vector<std::string_view>& cells) override
    {
        // Checked before the end of the rows, so a failAfter equal to count still throws. With 50,
        // fifty rows are delivered and the 51st call fails.
        if (m_next == m_failAfter)
            throw std::runtime_error("source failed");
        if (m_next == m_count)
            return false;
        // The increment comes first, so texts run from "1" to the count. The cell is a view into
        // m_text, which is why that is a member: the view holds until the next call overwrites it.
        m_text = std::to_string(++m_next);
        cells.assign(1, m_text);
        return true;
    }

private:
    std::size_t m_count, m_hint, m_failAfter;
    std::size_t m_next = 0;
    std::string m_text;
};

// Counts pieces, not bytes: 40,000 times "Ж" is 80,000 bytes of UTF-8.
std::string repeat(std::string_view piece, std::size_t times)
{
    std::string out;
    out.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i)
        out.append(piece);
    return out;
}

// Quotes a text as JSON by escaping quotes, backslashes and control characters. Other bytes pass
// through unchanged, so the text must be valid UTF-8 already; that is why the tests pass the
// expected rows here, with U+FFFD in place of bad bytes.
std::string jsonString(std::string_view text)
{
    std::string out = "\"";
    for (const char ch : text) {
        // Where char is signed, a byte from 0x80 on is negative and would count as less than 0x20,
        // so letters outside ASCII would be taken for control characters.
        const auto b = static_cast<unsigned char>(ch);
        if (ch == '"' || ch == '\\') {
            out += '\\';
            out += ch;
        } else if (b < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", b);
            out += buf;
        } else {
            out += ch;
        }
    }
    return out + "\"";
}

// The static keeps the answer, so Python is started for this question once per test program, not
// once per test.
bool readersInstalled()
{
    static const bool installed = std::system("/usr/bin/python3 -c 'import openpyxl, xlrd' >/dev/null 2>&1") == 0;
    return installed;
}

// Has to be a macro: GTEST_SKIP returns from the function it stands in, and inside a helper
// function the test itself would run on. The do-while makes it a single statement that takes a
// semicolon.
#define REQUIRE_READERS()                                                                                              \
    do {                                                                                                               \
        if (!readersInstalled())                                                                                       \
            GTEST_SKIP() << "/usr/bin/python3 with openpyxl and xlrd is needed to read workbooks back";                \
    } while (0)

bool gnumericInstalled()
{
    static const bool installed = std::system("command -v ssconvert >/dev/null 2>&1") == 0;
    return installed;
}

// Runs the checker script over book; success when every cell is as expected.
// With gnumeric, gnumeric must read the same texts too (when it is installed).
::testing::AssertionResult readsBackAs(const fs::path& book, const Rows& expected, bool gnumeric = false)
{
    std::string json = "{\"sheet\": " + jsonString(kSheetName) + ", \"rows\": [";
    for (std::size_t r = 0; r < expected.size(); ++r) {
        json += r ? ",\n[" : "\n[";
        for (std::size_t c = 0; c < expected[r].size(); ++c)
            json += (c ? ", " : "") + jsonString(expected[r][c]);
        json += "]";
    }
    json += "]}\n";
    const fs::path expectedFile = book.string() + ".expected.json";
    test::WriteAll(expectedFile, json);
    // The conditional also supplies the opening quote of the book's path: it gives either the
    // option followed by a quote or the quote alone.
    const std::string command = "/usr/bin/python3 '" LEDGERLIFT_SOURCE_DIR "/tests/export/check_workbook.py' " +
        std::string(gnumeric && gnumericInstalled() ? "--gnumeric '" : "'") + book.string() + "' '" +
        expectedFile.string() + "' 2>&1";
    std::string output;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return ::testing::AssertionFailure() << "cannot run " << command;
    char buffer[4096];
    // The output is read to its end before pclose waits for the script; a script with much to
    // report could otherwise block on a full pipe.
    while (std::fgets(buffer, sizeof buffer, pipe))
        output += buffer;
    const int status = ::pclose(pipe);
    // Removed on success and failure alike, so that tests which list the folder afterwards find
    // only the workbook.
    fs::remove(expectedFile);
    if (status != 0)
        return ::testing::AssertionFailure() << book.filename() << " does not read back as written:\n" << output;
    return ::testing::AssertionSuccess();
}

// Sorted because a directory iterator promises no order, and the tests compare whole lists.
// Subfolders are listed by name but not entered.
std::vector<std::string> filesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// These three exceed the limit of 32,767 UTF-16 units. The emoji takes two units, so kPairAtCut
// has 32,766 + 2 = 32,768: the cut would fall between its halves, and the expected text ends after
// the 32,766 letters.
const std::string kLongAscii = repeat("a", 40000);
const std::string kLongCyrillic = repeat("Ж", 40000);
const std::string kPairAtCut = repeat("a", kMaxCellLength - 1) + "😀";

// clang-format off
// What each writer is given, with the header row of a statement export first.
const Rows kGiven = {
    {"Row #", "Date", "Payee", "Amount", "Memo", "Unique Trans. ID"},
    {"1", "12/31/2024", "Café Crème Müller", "1234.50", "", "123456789012345"},
    {"2", "", "Сбербанк Россия", "-0.01", "Оплата услуг ЖКХ", "000000000000001"},
    {"3", " padded ", "emoji 😀 pair", "", "tab\there\nline\r\nCRLF", "_x0041_ stays"},
    {std::string("nul\0mid", 7), "\x01\x1f\x7f", "\xEF\xBF\xBE U+FFFE", "bad \xC3\x28 byte", "\xFF", "ok"},
    {kLongAscii, kLongCyrillic, kPairAtCut, "", "", ""},
};
// What the readers must find: invalid UTF-8 as U+FFFD, long texts cut to
// 32,767 UTF-16 code units, a surrogate pair that would straddle the cut dropped.
const Rows kExpected = {
    kGiven[0], kGiven[1], kGiven[2], kGiven[3],
    {std::string("nul\0mid", 7), "\x01\x1f\x7f", "\xEF\xBF\xBE U+FFFE", "bad \xEF\xBF\xBD( byte", "\xEF\xBF\xBD", "ok"},
    {repeat("a", kMaxCellLength), repeat("Ж", kMaxCellLength), repeat("a", kMaxCellLength - 1), "", "", ""},
};
// clang-format on

class WorkbookRoundTrip : public ::testing::TestWithParam<const char*> { };

// Runs for a lower-case .xls and an upper-case .XLSX name, so the choice of format by extension is
// tested together with the content.
TEST_P(WorkbookRoundTrip, EveryCellReadsBackAsTheSameText)
{
    REQUIRE_READERS();
    test::TempDir dir;
    const fs::path book = dir / (std::string("statement") + GetParam());
    TableSource source(kGiven);
    WriteWorkbook(book.string(), source);

    // The extension alone picks the format.
    const std::string head = test::ReadAll(book).substr(0, 4);
    // The first four bytes tell the containers apart: D0 CF 11 E0 opens an OLE compound file, PK
    // 03 04 a ZIP archive.
    EXPECT_EQ(head, *WorkbookFormatOf(book.string()) == OutputKind::Xls ? "\xD0\xCF\x11\xE0" : "PK\x03\x04");
    EXPECT_TRUE(readsBackAs(book, kExpected));
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{book.filename().string()}) << "temporary file left";
}

// The empty table is a named object because the source keeps only a reference to it.
TEST_P(WorkbookRoundTrip, AWorkbookWithoutRowsHasOneEmptySheet)
{
    REQUIRE_READERS();
    test::TempDir dir;
    const fs::path book = dir / (std::string("empty") + GetParam());
    const Rows none;
    TableSource source(none);
    WriteWorkbook(book.string(), source);
    EXPECT_TRUE(readsBackAs(book, none));
}

// Covers two kinds of failure: a source that throws midway, whose exception must come through with
// its own type, and a target that cannot be written, which must give a LedgerliftError. It needs
// no Python, since no workbook is finished.
TEST_P(WorkbookRoundTrip, AFailedSaveKeepsTheOldFile)
{
    test::TempDir dir;
    const fs::path book = dir / (std::string("kept") + GetParam());
    test::WriteAll(book, "the old workbook");

    // Listing /proc/self/fd opens a descriptor itself, but it does so in both counts, so the
    // comparison still shows a leak.
    const std::size_t openFiles = filesIn("/proc/self/fd").size();
    CountingSource failing(100, 100, 50);
    EXPECT_THROW(WriteWorkbook(book.string(), failing), std::runtime_error);
    EXPECT_EQ(test::ReadAll(book), "the old workbook");
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{book.filename().string()});
    EXPECT_EQ(filesIn("/proc/self/fd").size(), openFiles) << "a file left open";

    // A folder that does not exist, and a folder where the file should be.
    for (const fs::path& target : {dir / "missing" / book.filename(), dir / (std::string("folder") + GetParam())}) {
        // Only the second target has the temporary folder as its parent, so only that one is
        // created, as a folder in the way of the file. The "missing" folder stays missing.
        if (target.parent_path() == dir.path())
            fs::create_directory(target);
        CountingSource rows(3, 3);
        try {
            WriteWorkbook(target.string(), rows);
            ADD_FAILURE() << "saved to " << target;
        } catch (const LedgerliftError& e) {
            EXPECT_STREQ(e.what(), kCannotSaveMessage);
        }
    }
    EXPECT_EQ(test::ReadAll(book), "the old workbook");
}

// Adding 1 skips the dot, since test names may hold only letters, digits and underscores: the
// suites end in xls and XLSX.
INSTANTIATE_TEST_SUITE_P(Formats, WorkbookRoundTrip, ::testing::Values(".xls", ".XLSX"),
    [](const auto& testInfo) { return std::string(testInfo.param + 1); });

TEST(XlsWorkbook, LargeStringTablesSpanContinueRecordsAndTheAllocationTableNeedsExtraSectors)
{
    REQUIRE_READERS();
    // Hundreds of long distinct texts, one byte and two bytes a character, of
    // random lengths, so that strings break across CONTINUE records at every kind
    // of offset; the stream grows past the 109 allocation-table sectors that the
    // header can list (about 7 MB).
    std::mt19937 random(20241231);
    // Both alphabets hold letters of two bytes in UTF-8. In the workbook the Latin ones fit in one
    // byte a character, while the Cyrillic ones need two.
    const std::string latin = "àéîõüçñ ÀÉÎÕÜ abcdefghij";
    const std::string cyrillic = "абвгдеёжзийклмнопрстуфхцчшщъыьэюя ";
    // Splits the alphabet into whole characters first; picking single bytes would produce broken
    // UTF-8. The length is in characters.
    auto text = [&](const std::string& alphabet, std::size_t length) {
        std::vector<std::string> letters;
        for (std::size_t pos = 0; pos < alphabet.size();) {
            const std::size_t start = pos;
            NextUtf8Char(alphabet, pos);
            letters.push_back(alphabet.substr(start, pos - start));
        }
        std::string out;
        for (std::size_t i = 0; i < length; ++i)
            out += letters[random() % letters.size()];
        return out;
    };
    Rows rows;
    for (int r = 0; r < 600; ++r) {
        std::vector<std::string> row(32);
        // Only five different texts fill these cells, so the string table has many repeated
        // entries beside the long distinct ones set below.
        for (int c = 0; c < 32; ++c)
            row[c] = "c" + std::to_string(c % 5); // shared by every row
        row[0] = std::to_string(r + 1);
        row[2] = text(latin, 1 + random() % 6000);
        // This column alone averages about 8,000 characters of two bytes, some 9.6 MB over 600
        // rows. An allocation-table sector of 512 bytes covers 128 sectors, so the header's 109
        // reach 109 * 128 * 512 = 7,143,424 bytes, which the file exceeds.
        row[8] = text(cyrillic, 1 + random() % 16000);
        row[10] = std::to_string(100000000000000 + r * 7919);
        row[11] = "";
        rows.push_back(std::move(row));
    }
    test::TempDir dir;
    const fs::path book = dir / "large.xls";
    TableSource source(rows);
    WriteXlsWorkbook(book.string(), source);

    const std::string bytes = test::ReadAll(book);
    // Makes sure the header bytes read next exist.
    ASSERT_GT(bytes.size(), 0x4Cu);
    // Reads the low 16 bits, lowest byte first, of the header's count of extra sectors that list
    // allocation-table sectors. Zero would mean that the header's own list was enough and the case
    // this test is for did not occur.
    const auto difatSectors = static_cast<unsigned char>(bytes[0x48]) | static_cast<unsigned char>(bytes[0x49]) << 8;
    EXPECT_GE(difatSectors, 1) << "the workbook is too small to need extra allocation-table sectors";
    EXPECT_TRUE(readsBackAs(book, rows));
}

// One row too many must be refused whether or not the hint gives it away. In the second and fourth
// cases the hint is too low, so the writer learns of the excess only while it takes rows, when it
// may already have written some.
TEST(WorkbookLimits, RowsBeyondWhatTheFormatHoldsAreRefusedAndLeaveNoFile)
{
    struct Case {
        const char* name;
        std::size_t rows, hint;
    };
    // clang-format off
    const Case cases[] = {
        {"a.xls",  kXlsMaxRows + 1,  kXlsMaxRows + 1},   // refused by the hint, before reading a row
        {"b.xls",  kXlsMaxRows + 1,  10},                // the hint falls short
        {"c.xlsx", kXlsxMaxRows + 1, kXlsxMaxRows + 1},
        {"d.xlsx", kXlsxMaxRows + 1, 0},
    };
    // clang-format on
    test::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path book = dir / c.name;
        test::WriteAll(book, "old");
        CountingSource source(c.rows, c.hint);
        try {
            WriteWorkbook(book.string(), source);
            ADD_FAILURE() << "too many rows saved";
        } catch (const LedgerliftError& e) {
            // The message must name the limit of the format that the extension picked, so a mix-up
            // of the two limits shows here.
            const std::size_t limit = *WorkbookFormatOf(c.name) == OutputKind::Xls ? kXlsMaxRows : kXlsxMaxRows;
            EXPECT_NE(std::string(e.what()).find("at most " + std::to_string(limit) + " rows"), std::string::npos)
                << e.what();
        }
        // The target existed before, so a refusal must leave its content as it was as well as add
        // no file.
        EXPECT_EQ(test::ReadAll(book), "old");
    }
    EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"a.xls", "b.xls", "c.xlsx", "d.xlsx"}));
}

// The counterpart of the refusals above: a count and hint equal to the limit are accepted. An
// off-by-one in either check would fail here or there.
TEST(WorkbookLimits, AnXlsSheetTakesExactlyItsLastRow)
{
    REQUIRE_READERS();
    test::TempDir dir;
    const fs::path book = dir / "full.xls";
    CountingSource source(kXlsMaxRows, kXlsMaxRows);
    WriteXlsWorkbook(book.string(), source);
    Rows expected;
    for (std::size_t i = 1; i <= kXlsMaxRows; ++i)
        expected.push_back({std::to_string(i)});
    EXPECT_TRUE(readsBackAs(book, expected));
}

// Only the ending after the last dot of the file name counts. A name without a dot, a dot in a
// folder's name and an ending followed by .bak give no format, and neither does the similar .xlsm.
TEST(WorkbookFormat, FollowsTheExtensionInAnyLetterCase)
{
    // clang-format off
    const struct { const char* name; std::optional<OutputKind> format; } cases[] = {
        {"out.xls",            OutputKind::Xls},
        {"/tmp/Out.XLS",       OutputKind::Xls},
        {"report.xlsx",        OutputKind::Xlsx},
        {"REPORT.XlSx",        OutputKind::Xlsx},
        {"report.csv",         std::nullopt},
        {"report.xlsm",        std::nullopt},
        {"xls",                std::nullopt},
        {"folder.xls/report",  std::nullopt},
        {"report.xls.bak",     std::nullopt},
    };
    // clang-format on
    for (const auto& c : cases)
        EXPECT_EQ(WorkbookFormatOf(c.name), c.format) << c.name;

    // An extension without a format is an error, raised without leaving a file behind, not a
    // fallback to one of the two formats.
    test::TempDir dir;
    CountingSource rows(1, 1);
    EXPECT_THROW(WriteWorkbook((dir / "report.csv").string(), rows), LedgerliftError);
    EXPECT_TRUE(filesIn(dir.path()).empty());
}

// A character XML cannot hold is written as _xHHHH_. Text that already has that shape would be
// decoded by a reader, so its first underscore becomes _x005F_: _x0041_ is written as
// _x005F_x0041_. Too few digits, as in _x12_, or letters that are not hexadecimal, as in _xyzw_,
// need no escape.
TEST(XlsxCellText, EscapesWhatXmlCannotCarryAndTextThatLooksLikeAnEscape)
{
    // clang-format off
    const struct { std::string given, written; } cases[] = {
        {"plain text",                 "plain text"},
        {"a_b _x12_ _xyzw_",           "a_b _x12_ _xyzw_"},
        {"_x0041_",                    "_x005F_x0041_"},
        {"_X00e9_",                    "_x005F_X00e9_"},
        {"_x00e9\x01",                 "_x005F_x00e9_x0001_"},
        {"tab\tline\n",                "tab\tline\n"},
        {"cr\r",                       "cr_x000D_"},
        {std::string("\0\x01\x1f", 3), "_x0000__x0001__x001F_"},
        {"\xEF\xBF\xBE\xEF\xBF\xBF",   "_xFFFE__xFFFF_"},
        {"\xC3\x28",                   "\xEF\xBF\xBD("},
        {"Ж😀",                        "Ж😀"},
    };
    // clang-format on
    for (const auto& c : cases)
        EXPECT_EQ(XlsxCellText(c.given), c.written) << c.given;

    // The cut counts characters in escaped form, escapes included.
    EXPECT_EQ(XlsxCellText(repeat("\x01", 40000)), repeat("_x0001_", kMaxCellLength / 7));
    // Here the cut counts letters, not bytes: 32,767 two-byte letters remain. In the line above,
    // one escape takes seven characters, and 32,767 / 7 = 4,681 of them fit whole.
    EXPECT_EQ(XlsxCellText(kLongCyrillic), repeat("Ж", kMaxCellLength));
}

// ----- the XLSX package -----

// The sheet's XML as Python's zipfile reads it, which checks its CRC.
std::string sheetXml(const fs::path& book)
{
    // Writes to the byte stream under Python's standard output, so the XML arrives without being
    // decoded and encoded again.
    return test::CommandOutput("/usr/bin/python3 -c \"import sys, zipfile; sys.stdout.buffer.write("
                               "zipfile.ZipFile(sys.argv[1]).read('xl/worksheets/sheet1.xml'))\" '" +
        book.string() + "'");
}

// Info-ZIP's own test of every entry; passes when unzip is not installed.
::testing::AssertionResult unzipTestPasses(const fs::path& book)
{
    static const bool installed = std::system("command -v unzip >/dev/null 2>&1") == 0;
    if (!installed)
        return ::testing::AssertionSuccess();
    // The trailing "true" hides unzip's exit status, so the verdict rests on the text and a
    // failure can show what unzip printed.
    const std::string output = test::CommandOutput("unzip -tq '" + book.string() + "' 2>&1; true");
    if (output.find("No errors detected") == std::string::npos)
        return ::testing::AssertionFailure() << "unzip -t " << book.filename() << ":\n" << output;
    return ::testing::AssertionSuccess();
}

// Serves as both file name and trace text. It holds all three settings, so cases that differ in
// one of them get different files.
std::string settingsName(const XlsxWriterSettings& settings)
{
    return "threads" + std::to_string(settings.threads) + "-chunk" + std::to_string(settings.chunkBytes) +
        "-zip64from" + std::to_string(settings.zip64From);
}

// Short rows, texts to escape, a row without text and a row whose cells are
// each larger than a small chunk.
Rows statementLikeRows(int count)
{
    // The count must be at least 1, or the two replacements below would fall outside the table. At
    // 1 the first of them would overwrite the header.
    Rows rows = {{"Row #", "Payee", "Memo"}};
    for (int i = 1; i <= count; ++i)
        rows.push_back({std::to_string(i), "Payee " + std::to_string(i * 7919 % 1000), i % 3 ? "" : " memo & <note> "});
    // The texts have 10,000 and 5,600 characters. Escaping turns _x0041_ into 13 characters, which
    // makes the second 700 * 14 = 9,800, so neither reaches the cell limit and both must read back
    // whole.
    rows[count / 2] = {"long", repeat("long ", 2000), repeat("Ж_x0041_", 700)};
    rows[count / 2 + 1] = {"", "", ""};
    return rows;
}

// Chunk size and thread count may change how the sheet is compressed but not one byte of its XML.
// Chunks finished by several threads must therefore be joined in row order.
TEST(XlsxWorkbook, ChunksOfAnySizeOnAnyNumberOfThreadsJoinIntoTheSameSheet)
{
    REQUIRE_READERS();
    const Rows rows = statementLikeRows(400);
    // clang-format off
    const XlsxWriterSettings cases[] = {
        {},            // the defaults: the whole sheet is one chunk
        {1, 1},        // every cell a chunk of its own, all on the calling thread
        {1, 4096},
        {2, 1000},
        {4, 333},
    };
    // clang-format on
    test::TempDir dir;
    std::string whole;
    for (const XlsxWriterSettings& settings : cases) {
        SCOPED_TRACE(settingsName(settings));
        const fs::path book = dir / (settingsName(settings) + ".xlsx");
        TableSource source(rows);
        WriteXlsxWorkbook(book.string(), source, settings);
        EXPECT_TRUE(unzipTestPasses(book));
        const std::string xml = sheetXml(book);
        // The first case, with the default settings, becomes the pattern for the others.
        if (whole.empty())
            whole = xml;
        // Compared inside EXPECT_TRUE, so a mismatch prints this short message; EXPECT_EQ would
        // print both sheets.
        EXPECT_TRUE(xml == whole) << "the sheet differs from the one written in one chunk";
        // gnumeric reads one of them as well.
        EXPECT_TRUE(readsBackAs(book, rows, settings.threads == 2));
    }
}

// Outer white space needs xml:space="preserve", or a reader may trim it. The test looks at the
// text after escaping: a leading carriage return has become _x000D_ by then and needs no
// attribute.
TEST(XlsxWorkbook, CellTextsAreEscapedForXmlAndKeepOuterWhiteSpace)
{
    REQUIRE_READERS();
    // clang-format off
    const struct { std::string given, element; } cases[] = {
        {"plain",             "<t>plain</t>"},
        {" lead",             "<t xml:space=\"preserve\"> lead</t>"},
        {"trail ",            "<t xml:space=\"preserve\">trail </t>"},
        {"\tlead",            "<t xml:space=\"preserve\">\tlead</t>"},
        {"trail\n",           "<t xml:space=\"preserve\">trail\n</t>"},
        {"mid dle",           "<t>mid dle</t>"},
        {"\rx",               "<t>_x000D_x</t>"},              // escaped: no longer white space
        {"x\x0c",             "<t>x_x000C_</t>"},
        {"\xC2\xA0nbsp",      "<t>\xC2\xA0nbsp</t>"},          // a no-break space is no XML white space
        {"a&b<c>d\"e'f",      "<t>a&amp;b&lt;c&gt;d\"e'f</t>"},
        {" _x0041_ & ",       "<t xml:space=\"preserve\"> _x005F_x0041_ &amp; </t>"},
    };
    // clang-format on
    Rows rows;
    // The text goes in column B behind an empty cell, so its reference also shows that an empty
    // cell still takes up its column: the first case must be found at B1.
    for (const auto& c : cases)
        rows.push_back({"", c.given});
    test::TempDir dir;
    const fs::path book = dir / "escapes.xlsx";
    TableSource source(rows);
    WriteXlsxWorkbook(book.string(), source);
    const std::string xml = sheetXml(book);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const std::string cell =
            "<c r=\"B" + std::to_string(i + 1) + "\" t=\"inlineStr\"><is>" + cases[i].element + "</is></c>";
        EXPECT_NE(xml.find(cell), std::string::npos) << cell;
    }
    // The exact XML is not enough: the readers must also undo the escapes and return the given
    // texts.
    EXPECT_TRUE(readsBackAs(book, rows));
}

// Row 1 with one text in column A, empty rows up to the sheet's last, which
// has a text in the last column only: the widest dimension there is.
class CornerSource : public SheetSource {
public:
    std::size_t RowCountHint() const override { return kXlsxMaxRows; }
    bool NextRow(std::vector<std::string_view>& cells) override
    {
        if (m_next == kXlsxMaxRows)
            return false;
        // The vector may still hold the previous row, so it is emptied first. The texts are
        // literals, which makes views to them valid for as long as the program runs.
        cells.clear();
        if (m_next == 0)
            cells.push_back("first");
        // True on the call that delivers the last row, when m_next goes from 1,048,575 to
        // 1,048,576. That row is as wide as the format allows, with text in its final cell only.
        if (++m_next == kXlsxMaxRows) {
            cells.assign(kXlsxMaxColumns, "");
            cells.back() = "last";
        }
        return true;
    }

private:
    std::size_t m_next = 0;
};

// Empty cells do not widen the range, and rows without text get no row element. In the third case
// the first row is empty, the second has text in C and the third in A, which gives A2:C3 and two
// elements. A sheet without text gets A1.
TEST(XlsxWorkbook, TheDimensionIsTheRangeOfTheCellsWithText)
{
    // Twenty-six empty cells fill A to Z, so the text added next lands in the 27th column, AA, the
    // first with two letters.
    Rows wide(1, std::vector<std::string>(26, ""));
    wide[0].push_back("z");
    // clang-format off
    const struct { Rows rows; std::string dimension; int rowElements; } cases[] = {
        {{},                                 "A1",    0},
        {{{"", ""}, {"", "x"}},              "B2",    1},
        {{{""}, {"", "", "y"}, {"a"}},       "A2:C3", 2},
        {wide,                               "AA1",   1},
    };
    // clang-format on
    test::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dimension);
        const fs::path book = dir / "range.xlsx";
        TableSource source(c.rows);
        WriteXlsxWorkbook(book.string(), source);
        const std::string xml = sheetXml(book);
        EXPECT_NE(xml.find("<dimension ref=\"" + c.dimension + "\""), std::string::npos) << xml.substr(0, 400);
        int rowElements = 0;
        // The space in "<row " keeps other element names that begin alike out of the count, and
        // ++pos steps past a match so that it is not found again.
        for (std::size_t pos = 0; (pos = xml.find("<row ", pos)) != std::string::npos; ++pos)
            ++rowElements;
        EXPECT_EQ(rowElements, c.rowElements);
    }

    const fs::path book = dir / "corner.xlsx";
    CornerSource corner;
    WriteXlsxWorkbook(book.string(), corner);
    const std::string xml = sheetXml(book);
    // XFD is column 24 * 676 + 6 * 26 + 4 = 16,384, and 1,048,576 is the last row. The cells
    // between the corners are empty, yet the dimension must span them.
    EXPECT_NE(xml.find("<dimension ref=\"A1:XFD1048576\"/>"), std::string::npos) << xml.substr(0, 400);
    EXPECT_NE(xml.find("<row r=\"1048576\"><c r=\"XFD1048576\" t=\"inlineStr\"><is><t>last</t></is></c></row>"),
        std::string::npos);
}

TEST(XlsxWorkbook, SizesAndOffsetsFromTheLimitOnAreWrittenAsZip64)
{
    REQUIRE_READERS();
    const Rows rows = statementLikeRows(200);
    // zipfile's view of the sheet: whether its sizes follow the data, whether
    // the central directory has a ZIP64 field for it, and its size.
    auto sheetEntry = [](const fs::path& book) {
        // Bit 3 of the flags says that the sizes follow the data; an extra field that begins with
        // the bytes 1, 0 is the ZIP64 one. Reading the entry first makes zipfile check its CRC, so
        // a damaged sheet prints no line at all.
        return test::CommandOutput("/usr/bin/python3 -c \"import sys, zipfile; z = zipfile.ZipFile(sys.argv[1]); "
                                   "i = z.getinfo('xl/worksheets/sheet1.xml'); z.read(i.filename); "
                                   "print(i.flag_bits & 8, i.extra[:2] == bytes([1, 0]), i.file_size)\" '" +
            book.string() + "'");
    };
    test::TempDir dir;
    std::string size;
    // clang-format off
    const struct { std::uint64_t zip64From; bool zip64; } cases[] = {
        {0xFFFFFFFF, false},
        {1,          true},    // every size and offset but the first
        {5000,       true},    // the sheet's size, the central directory's offset
    };
    // clang-format on
    for (const auto& c : cases) {
        XlsxWriterSettings settings;
        settings.zip64From = c.zip64From;
        // The sheet has a cell of 10,000 characters, so with chunks this small it is put together
        // from several.
        settings.chunkBytes = 2000;
        SCOPED_TRACE(settingsName(settings));
        const fs::path book = dir / (settingsName(settings) + ".xlsx");
        TableSource source(rows);
        WriteXlsxWorkbook(book.string(), source, settings);
        EXPECT_TRUE(unzipTestPasses(book));
        const std::string entry = sheetEntry(book);
        // Keeps the end of the printed line from its last space on, newline included, as in "
        // 12345\n". Later cases must end the same way, because ZIP64 changes the container and not
        // the sheet's size.
        if (size.empty())
            size = entry.substr(entry.rfind(' '));
        EXPECT_EQ(entry, (c.zip64 ? "8 True" : "0 False") + size);
        const std::string bytes = test::ReadAll(book);
        // The ZIP64 end record takes 56 bytes, its locator 20 and the ordinary end record 22,
        // together 98, so its signature lies within the last 100 bytes.
        EXPECT_EQ(bytes.find("PK\x06\x06", bytes.size() - 100) != std::string::npos, c.zip64) << "ZIP64 end record";
        EXPECT_TRUE(readsBackAs(book, rows));
    }
}

// Small chunks on two threads make it likely that work is still under way when the failure comes.
// Both a write error and an error from the source must end the save without touching the old file.
TEST(XlsxWorkbook, AFailureWithChunksInFlightKeepsTheOldFile)
{
    const Rows rows = statementLikeRows(3000);
    const XlsxWriterSettings chunks{2, 256};
    test::TempDir dir;
    const fs::path book = dir / "kept.xlsx";
    test::WriteAll(book, "the old workbook");
    {
        test::FileSizeLimit limit(16 * 1024); // the disk fills up while chunks are being compressed
        TableSource source(rows);
        try {
            WriteXlsxWorkbook(book.string(), source, chunks);
            ADD_FAILURE() << "saved on a full disk";
        } catch (const LedgerliftError& e) {
            EXPECT_STREQ(e.what(), kCannotSaveMessage);
            // The reason must be the system's text for the write that failed, not that of a later
            // error met while cleaning up.
            EXPECT_EQ(e.Reason(), std::strerror(EFBIG));
        }
    }
    // The source fails after half of its 100,000 rows, long after the first chunks of 256 bytes
    // were filled. Its exception must arrive as thrown, not turned into a LedgerliftError.
    CountingSource failing(100000, 100000, 50000);
    EXPECT_THROW(WriteXlsxWorkbook(book.string(), failing, chunks), std::runtime_error);
    EXPECT_EQ(test::ReadAll(book), "the old workbook");
    // Checked after both failures, so a temporary file left by either would show.
    EXPECT_EQ(filesIn(dir.path()), std::vector<std::string>{"kept.xlsx"});
}

} // namespace
} // namespace ledgerlift
