// What the readers tell beside their records: one small file per shape under
// data/, read as a load reads it, with the rows and the notes it must give.
#include <gtest/gtest.h>

#include <filesystem>

#include "model/load_notes.h"
#include "platform/text_file.h"
#include "qif_test_support.h"
#include "readers/parser_helper.h"
#include "readers/reader_threads.h"

using namespace ledgerlift;

namespace {

struct Read {
    std::vector<std::unique_ptr<TParsedTransaction>> rows;
    LoadNotes notes;
};

Read readDocument(TextDocument& document, const std::string& name, std::string_view dateFormat = "m/d/y",
    const StatementSplitting& splitting = {})
{
    Read read;
    ParseStatementDocument(
        document, name, [](int, int) { return true; },
        [&](std::unique_ptr<TParsedTransaction> t) { read.rows.push_back(std::move(t)); }, {}, {},
        [&] { read.rows.clear(); }, dateFormat, "", &read.notes, splitting);
    return read;
}

Read readFixture(const std::string& name)
{
    const std::filesystem::path path = std::filesystem::path(LEDGERLIFT_SOURCE_DIR) / "tests/readers/data" / name;
    TextDocument document;
    std::string reason;
    EXPECT_TRUE(ReadTextDocument(path.string(), document, &reason)) << name << ": " << reason;
    return readDocument(document, name);
}

struct Expected {
    const char* file;
    std::vector<double> amounts; // of the rows, in order
    // The notes, as "code line count: text".
    std::vector<std::string> notes;
};

std::string describe(const LoadNote& note)
{
    return std::to_string(static_cast<int>(note.code)) + " " + std::to_string(note.line) + " " +
        std::to_string(note.count) + ": " + NoteLine(note);
}

std::string code(NoteCode c, int line, int count)
{
    return std::to_string(static_cast<int>(c)) + " " + std::to_string(line) + " " + std::to_string(count) + ": ";
}

void check(const std::vector<Expected>& cases)
{
    for (const Expected& c : cases) {
        SCOPED_TRACE(c.file);
        const Read read = readFixture(c.file);
        std::vector<double> amounts;
        for (const auto& t : read.rows)
            amounts.push_back(t->Amount());
        EXPECT_EQ(amounts, c.amounts);
        std::vector<std::string> notes;
        for (const LoadNote& note : read.notes.All())
            notes.push_back(describe(note));
        EXPECT_EQ(notes, c.notes);
    }
}

} // namespace

TEST(OfxNotes, EachShapeGivesItsRowsAndNotes)
{
    test::PinnedDates pin;
    const std::string last = "; the last transaction read: 2024-01-06, 40.00, Salary";
    check({
        {"clean-statement.ofx", {-12.50, 40.00}, {}},
        {"bank-error-response.ofx", {},
            {code(NoteCode::BankError, 0, 1) +
                "error response from the bank in bank-error-response.ofx: code 2000 (Account temporarily "
                "unavailable)"}},
        // Two answers, one note: the count and the first answer.
        {"bank-errors-at-sign-on-and-request.ofx", {},
            {code(NoteCode::BankError, 0, 2) +
                "2 error responses from the bank in bank-errors-at-sign-on-and-request.ofx; the first: code 15500 "
                "(Signon invalid)"}},
        {"bank-warning-with-statement.ofx", {-12.50},
            {code(NoteCode::BankWarning, 0, 1) +
                "bank-warning-with-statement.ofx: the bank answered with a warning: code 2010 (Some transactions "
                "are not available)"}},
        {"html-sign-in-page-saved-as.qfx", {},
            {code(NoteCode::NotOfxStatement, 0, 1) +
                "not an OFX statement: html-sign-in-page-saved-as.qfx (it looks like an HTML page)"}},
        {"pdf-document-renamed.ofx", {},
            {code(NoteCode::NotOfxStatement, 0, 1) +
                "not an OFX statement: pdf-document-renamed.ofx (it looks like a PDF document)"}},
        {"signon-without-statements.ofx", {},
            {code(NoteCode::NoStatements, 0, 1) + "no statements in signon-without-statements.ofx"}},
        // The rows read before the cut are kept; the one cut off is not.
        {"truncated-inside-transaction.ofx", {-12.50, 40.00},
            {code(NoteCode::EndsInTransaction, 0, 1) +
                "truncated-inside-transaction.ofx: the file ends inside a transaction" + last}},
        {"truncated-before-statement-end.ofx", {-12.50, 40.00},
            {code(NoteCode::EndsInStatement, 0, 1) +
                "truncated-before-statement-end.ofx: the file ends before the end of its statement" + last}},
        {"truncated-before-ofx-end.ofx", {-12.50, 40.00},
            {code(NoteCode::EndsBeforeOfxEnd, 0, 1) +
                "truncated-before-ofx-end.ofx: the file ends before the end of its OFX data" + last}},
    });
}

TEST(QifNotes, EachShapeGivesItsRowsAndNotes)
{
    test::PinnedDates pin;
    check({
        {"clean-statement.qif", {-12.50}, {}},
        // Both unreadable dates in one note, at the first one's line.
        {"unreadable-dates.qif", {-12.50, -3.00, 40.00},
            {code(NoteCode::UnreadableDate, 6, 2) +
                "unreadable-dates.qif:6: 2 dates could not be read and are left blank (the first: \"31/31/2024\")"}},
        // Day-first dates under the month-first order: the file is read day-first.
        {"day-first-dates.qif", {-12.50, -3.00, 40.00},
            {code(NoteCode::DatesReadInOrder, 0, 1) + "day-first-dates.qif: dates read as day/month/year"}},
        // A table is no QIF file; its would-be dates say nothing more.
        {"csv-table-named.qif", {0.0},
            {code(NoteCode::NotQifStatement, 0, 1) +
                "not a QIF statement: csv-table-named.qif (it looks like a CSV "
                "table)"}},
    });
    const Read read = readFixture("unreadable-dates.qif");
    ASSERT_EQ(read.rows.size(), 3u);
    EXPECT_NE(read.rows[0]->Date(), 0);
    EXPECT_EQ(read.rows[1]->Date(), 0);
    EXPECT_EQ(read.rows[2]->Date(), 0);
}

// A fault repeated all through a large file is one note with its count and
// the first line, also when the file's second half is read on another thread
// (whose own first fault then counts, not leads).
TEST(QifNotes, ARepeatedFaultIsOneNoteWithItsCount)
{
    test::PinnedDates pin;
    std::string text = "!Type:Bank\n";
    constexpr int kRecords = 20000;
    for (int i = 0; i < kRecords; ++i)
        text += i % 2 ? "Dnever\nT-1.00\n^\n" : "D01/05/2024\nT-1.00\n^\n";
    for (const unsigned threads : {1u, 2u}) {
        SCOPED_TRACE(threads);
        TextDocument document = MakeTextDocument(text);
        const Read read = readDocument(document, "big.qif", "m/d/y", {threads, 1});
        EXPECT_EQ(read.rows.size(), static_cast<std::size_t>(kRecords));
        ASSERT_EQ(read.notes.Size(), 1u);
        const LoadNote& note = read.notes.All()[0];
        EXPECT_EQ(note.count, static_cast<std::uint64_t>(kRecords / 2));
        EXPECT_EQ(note.line, 5); // the second record's date
        EXPECT_EQ(NoteLine(note), "big.qif:5: 10000 dates could not be read and are left blank (the first: \"never\")");
    }
}

// A record that the second thread leaves open where its part ends is read
// again by the reader: its unreadable date counts once.
TEST(QifNotes, ARecordReadAgainCountsItsDateOnce)
{
    test::PinnedDates pin;
    std::string text = "!Type:Bank\n";
    for (int i = 0; i < 100; ++i)
        text += "D01/05/2024\nT-1.00\n^\n";
    text += "Dbad\nT-1.00\n!Type:Bank\nD01/05/2024\nT-1.00\n^\n";
    for (const unsigned threads : {1u, 2u}) {
        SCOPED_TRACE(threads);
        TextDocument document = MakeTextDocument(text);
        const Read read = readDocument(document, "open.qif", "m/d/y", {threads, 1});
        EXPECT_EQ(read.rows.size(), 101u); // the open record goes on after the header
        ASSERT_EQ(read.notes.Size(), 1u);
        EXPECT_EQ(NoteLine(read.notes.All()[0]), "open.qif:302: the date \"bad\" could not be read and is left blank");
    }
}

// A statement split across threads tells where it ends as one read in one go.
TEST(OfxNotes, ATruncatedStatementReadInPartsTellsTheSame)
{
    test::PinnedDates pin;
    std::string text = "OFXHEADER:100\n\n<OFX><BANKMSGSRSV1><STMTTRNRS><STMTRS><CURDEF>USD<BANKACCTFROM><ACCTID>1"
                       "</BANKACCTFROM><BANKTRANLIST>\n";
    for (int i = 1; i <= 5000; ++i)
        text += "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20240105<TRNAMT>-" + std::to_string(i) + ".00<FITID>" +
            std::to_string(i) + "<NAME>Shop</STMTTRN>\n";
    text += "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>2024";
    for (const unsigned threads : {1u, 2u}) {
        SCOPED_TRACE(threads);
        TextDocument document = MakeTextDocument(text);
        const Read read = readDocument(document, "cut.ofx", "m/d/y", {threads, 1});
        EXPECT_EQ(read.rows.size(), 5000u);
        ASSERT_EQ(read.notes.Size(), 1u);
        EXPECT_EQ(NoteLine(read.notes.All()[0]),
            "cut.ofx: the file ends inside a transaction; the last transaction read: 2024-01-05, -5000.00, Shop");
    }
}

TEST(LoadNotes, JsonLinesCarryTheFieldsEscaped)
{
    LoadNotes notes;
    notes.Add(NoteCode::UnreadableDate, "a \"b\".qif", 3, {"x\\y"}, 2);
    notes.Add(NoteCode::UnreadableDate, "a \"b\".qif", 9, {"z"});
    ASSERT_EQ(notes.Size(), 1u);
    EXPECT_EQ(NoteJson(notes.All()[0]),
        "{\"file\":\"a \\\"b\\\".qif\",\"line\":3,\"kind\":\"warning\",\"text\":\"3 dates could not be read and "
        "are left blank (the first: \\\"x\\\\y\\\")\",\"count\":3}");
}
