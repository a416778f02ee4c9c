// What the readers tell beside their records: one small file per shape under
// data/, read as a load reads it, with the rows and the notes it must give.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "model/load_notes.h"
#include "platform/date_value.h"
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

// The fields of a row that the OFX shapes below are about.
std::string describeOfxRow(const TParsedTransaction& t)
{
    char amount[32], balance[32] = "", rate[32] = "";
    std::snprintf(amount, sizeof amount, "%.2f", t.Amount());
    if (t.HasBalance())
        std::snprintf(balance, sizeof balance, "%.2f", t.Balance());
    if (t.CurrencyRate() != 0)
        std::snprintf(rate, sizeof rate, "%g", t.CurrencyRate());
    std::string text = std::string(t.Payee()) + "|" + std::string(t.Memo()) + "|" + amount + "|" + balance + "|" +
        std::string(t.Currency()) + "|" + std::string(t.OriginalCurrency()) + "|" + rate;
    text += "|" + t.AccountID() + "|" + std::string(t.BankID()) + "|" + std::string(t.BranchID()) + "|" +
        std::string(t.AccountRawType());
    text += "|" + std::string(t.FinancialOrganization()) + "|" + std::string(t.FinancialOrganizationID()) + "|" +
        std::string(t.IntuBID());
    if (!t.SecurityID().empty())
        text += "|" + std::string(t.SecurityType()) + ":" + std::string(t.SecurityID()) + "|" +
            std::string(t.SecurityName()) + "|" + std::string(t.Ticker());
    return text;
}

struct ExpectedRows {
    const char* file;
    // Payee|Memo|Amount|Balance|Currency|OriginalCurrency|Rate|Account|BankID|BranchID|Type|FI_ORG|FI_ID|Intu_BID
    // and for a security, |TYPE:ID|Name|Ticker.
    std::vector<std::string> rows;
    std::vector<std::string> notes;
};

} // namespace

// What an OFX statement says, taken as it says it: nothing invented (no
// running balance without a closing one), nothing lost (a transaction's own
// currency, the sign-on block's institution, a security no list names),
// nothing read that the file does not hold as data (comments, the other side
// of a transfer).
TEST(OfxShapes, EachShapeGivesTheFieldsItHolds)
{
    test::PinnedDates pin;
    TSecurityRegistry::Discard();
    const std::vector<ExpectedRows> cases = {
        // A LEDGERBAL with an empty BALAMT, and none at all: no balances (the
        // available balance is no closing balance).
        {"empty-closing-balance.ofx",
            {"Grocer||-12.50||USD|||42|1||CHECKING|||", "Salary||40.00||USD|||42|1||CHECKING|||"}, {}},
        {"no-ledger-balance.ofx", {"Grocer||-12.50||USD|||42|1||CHECKING|||", "Salary||40.00||USD|||42|1||CHECKING|||"},
            {}},
        // CURRENCY: the amounts are in GBP. ORIGCURRENCY: they are in the
        // statement's USD, converted from EUR at 1.0925.
        {"transaction-currencies.ofx",
            {"London shop||-12.50|82.00|GBP|||42|1||CHECKING|||",
                "Paris cafe||-22.00|60.00|USD|EUR|1.0925|42|1||CHECKING|||",
                "Salary||40.00|100.00|USD|||42|1||CHECKING|||"},
            {}},
        // The sign-on block's institution fills the statement that names
        // none; a statement's own ORG wins.
        {"institution-in-sign-on.ofx",
            {"Grocer||-12.50|100.00|USD|||42|1||CHECKING|Sign-on Bank|1001|3000",
                "Salary||40.00|50.00|USD|||43|1||SAVINGS|Own Bank|1001|3000"},
            {}},
        // No NAME, an empty NAME: the payee is the memo, which stays.
        {"payee-only-in-memo.ofx",
            {"CORNER GROCER 1234|CORNER GROCER 1234|-12.50|63.00|USD|||42|1||CHECKING|||",
                "BUS TICKET|BUS TICKET|-3.00|60.00|USD|||42|1||CHECKING|||",
                "Salary|January|40.00|100.00|USD|||42|1||CHECKING|||"},
            {code(NoteCode::PayeeFromMemo, 0, 2) +
                "payee-only-in-memo.ofx: 2 transactions without a payee took it from their memo (the first: "
                "\"CORNER GROCER 1234\")"}},
        // Comments are no data, whatever tags they hold, in both forms.
        {"commented-out-transaction-sgml.ofx",
            {"Grocer||-12.50|60.00|USD|||42|1||CHECKING|||", "Salary||40.00|100.00|USD|||42|1||CHECKING|||"}, {}},
        {"commented-out-transaction-xml.ofx",
            {"Grocer||-12.50|60.00|USD|||42|1||CHECKING|||", "Salary||40.00|100.00|USD|||42|1||CHECKING|||"}, {}},
        // XML texts decode every XML entity (an unknown one and a reference
        // to no character stay) outside CDATA sections; SGML texts only "&amp;".
        {"entities-in-xml-form.ofx",
            {"Tom & Jerry's \"Caf\u00e9\"|<card> \u20ac5 &bogus; &#0;|-12.50|101.00|USD|||42|1||CHECKING|||",
                "A &lt; B||-1.00|100.00|USD|||42|1||CHECKING|||"},
            {}},
        {"entities-in-sgml-form.ofx", {"Tom & Jerry&apos;s|&lt;card&gt; &#233;|-12.50|100.00|USD|||42|1||CHECKING|||"},
            {}},
        // An id no securities list names is kept, without name and ticker.
        {"security-not-in-list.ofx",
            {"||-50.00||USD|||77|||Investment||||CUSIP:111111111|Listed Corp|LST",
                "||-20.00||USD|||77|||Investment||||CUSIP:999999999||"},
            {code(NoteCode::SecurityNotListed, 0, 1) +
                "security-not-in-list.ofx: the security \"999999999\" is not in any securities list: its name and "
                "ticker are blank"}},
        // BANKACCTTO names the transfer's other side, not the statement's account.
        {"transfer-account-inside-transaction.ofx",
            {"To checking||-100.00|960.00|USD|||555555-S02|100000009||SAVINGS|||",
                "Interest||40.00|1000.00|USD|||555555-S02|100000009||SAVINGS|||"},
            {}},
    };
    for (const ExpectedRows& c : cases) {
        SCOPED_TRACE(c.file);
        const Read read = readFixture(c.file);
        std::vector<std::string> rows, notes;
        for (const auto& t : read.rows)
            rows.push_back(describeOfxRow(*t));
        for (const LoadNote& note : read.notes.All())
            notes.push_back(describe(note));
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(notes, c.notes);
    }
    TSecurityRegistry::Discard();
}

// The statement's period is kept on its account, as the file writes it.
TEST(OfxShapes, TheStatementPeriodIsKept)
{
    const Read read = readFixture("empty-closing-balance.ofx");
    ASSERT_FALSE(read.rows.empty());
    const TParsedAccount& account = *read.rows.front()->Account();
    EXPECT_EQ(account.StartDate, EncodeDateTime(2024, 1, 1, 0, 0, 0, 0));
    EXPECT_EQ(account.EndDate, EncodeDateTime(2024, 1, 31, 12, 0, 0, 0)) << "the time zone is not applied";
    const Read none = readFixture("clean-statement.ofx");
    ASSERT_FALSE(none.rows.empty());
    EXPECT_EQ(none.rows.front()->Account()->StartDate, 0.0) << "a statement without DTSTART tells none";
}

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

// A statement split across threads tells where it ends as one read in one go,
// naming the last payee as the rows show it.
TEST(OfxNotes, ATruncatedStatementReadInPartsTellsTheSame)
{
    test::PinnedDates pin;
    std::string text = "OFXHEADER:100\n\n<OFX><BANKMSGSRSV1><STMTTRNRS><STMTRS><CURDEF>USD<BANKACCTFROM><ACCTID>1"
                       "</BANKACCTFROM><BANKTRANLIST>\n";
    for (int i = 1; i <= 5000; ++i)
        text += "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20240105<TRNAMT>-" + std::to_string(i) + ".00<FITID>" +
            std::to_string(i) + "<NAME>Shop  Nord</STMTTRN>\n";
    text += "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>2024";
    for (const unsigned threads : {1u, 2u}) {
        SCOPED_TRACE(threads);
        TextDocument document = MakeTextDocument(text);
        const Read read = readDocument(document, "cut.ofx", "m/d/y", {threads, 1});
        EXPECT_EQ(read.rows.size(), 5000u);
        ASSERT_EQ(read.notes.Size(), 1u);
        EXPECT_EQ(NoteLine(read.notes.All()[0]),
            "cut.ofx: the file ends inside a transaction; the last transaction read: 2024-01-05, -5000.00, Shop Nord");
        // The payee as the rows show it: its double space goes, once.
        EXPECT_EQ(read.rows.back()->Payee(), "Shop Nord");
    }
}

// A statement read in parts counts the payees its parts took from memos and
// gives each transaction its own currency, as one read in one go.
TEST(OfxNotes, PayeesFromMemosReadInPartsCountTheSame)
{
    test::PinnedDates pin;
    std::string text = "OFXHEADER:100\n\n<OFX><BANKMSGSRSV1><STMTTRNRS><STMTRS><CURDEF>USD<BANKACCTFROM><ACCTID>1"
                       "</BANKACCTFROM><BANKTRANLIST>\n";
    for (int i = 1; i <= 5000; ++i)
        text += "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20240105<TRNAMT>-1.00<FITID>" + std::to_string(i) + "<MEMO>Shop " +
            std::to_string(i) + (i % 2 ? "<ORIGCURRENCY><CURRATE>1.5<CURSYM>EUR</ORIGCURRENCY>" : "") +
            "<CURRENCY><CURSYM>GBP</CURRENCY></STMTTRN>\n";
    text += "</BANKTRANLIST></STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>\n";
    for (const unsigned threads : {1u, 2u}) {
        SCOPED_TRACE(threads);
        TextDocument document = MakeTextDocument(text);
        const Read read = readDocument(document, "memo.ofx", "m/d/y", {threads, 1});
        ASSERT_EQ(read.rows.size(), 5000u);
        std::size_t converted = 0, wrong = 0;
        for (const auto& t : read.rows) {
            converted += t->OriginalCurrency() == "EUR" && t->CurrencyRate() == 1.5;
            wrong += t->Currency() != "GBP" || t->Payee() != t->Memo() || t->HasBalance();
        }
        EXPECT_EQ(converted, 2500u);
        EXPECT_EQ(wrong, 0u);
        ASSERT_EQ(read.notes.Size(), 1u);
        EXPECT_EQ(NoteLine(read.notes.All()[0]),
            "memo.ofx: 5000 transactions without a payee took it from their memo (the first: \"Shop 1\")");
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
    // A file name need not be UTF-8 on Linux: its stray byte becomes U+FFFD,
    // so the line stays JSON.
    LoadNotes odd;
    odd.Add(NoteCode::UnreadableDate, "b\xFF.qif", 0, {"z"});
    EXPECT_EQ(NoteJson(odd.All()[0]).substr(0, 18), "{\"file\":\"b\xEF\xBF\xBD.qif\"");
}

// Going back to a mark (an undone load) leaves the notes as they were then:
// later notes gone, counts raised since back to theirs, through two marks.
TEST(LoadNotes, GoingBackToAMarkUndoesNotesAndRaisedCounts)
{
    LoadNotes notes;
    notes.Add(NoteCode::UnreadableDate, "a.qif", 3, {"x"}, 2);
    const LoadNotes::Mark first = notes.SetMark();
    notes.Add(NoteCode::UnreadableDate, "a.qif", 5, {"y"}, 3); // a.qif loaded again
    notes.Add(NoteCode::PayeeFromMemo, "b.qif", 0, {"Shop"});
    const LoadNotes::Mark second = notes.SetMark();
    notes.Add(NoteCode::UnreadableDate, "a.qif", 7, {"z"});
    notes.Add(NoteCode::PayeeFromMemo, "b.qif", 0, {"Shop"}, 4);
    notes.Add(NoteCode::DatesReadInOrder, "c.qif", 0, {"d/m/y"});
    ASSERT_EQ(notes.Size(), 3u);
    EXPECT_EQ(notes.All()[0].count, 6u);

    notes.BackTo(second);
    ASSERT_EQ(notes.Size(), 2u);
    EXPECT_EQ(notes.All()[0].count, 5u);
    EXPECT_EQ(notes.All()[1].count, 1u);
    notes.BackTo(first);
    ASSERT_EQ(notes.Size(), 1u);
    EXPECT_EQ(notes.All()[0].count, 2u);
    EXPECT_EQ(notes.All()[0].args, std::vector<std::string>{"x"});
}
