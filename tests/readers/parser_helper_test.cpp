#include "readers/parser_helper.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "model/load_notes.h"
#include "qif_generator.h"
#include "qif_test_support.h"
#include "readers/reader_threads.h"
#include "statement_generator.h"
#include "test_support.h"

using namespace ledgerlift;

namespace {

// None stands for a name that no reader takes: the result is 0 and not even a start call is made.
enum class Reader { Ofx, Qif, None };

// The result starts at -1, which none of the tests expects, so an unset result cannot pass for a
// reading that found 0 records. The vectors own what was delivered.
struct Outcome {
    int result = -1;
    std::vector<std::string> calls;
    std::vector<std::unique_ptr<TParsedTransaction>> items, memorized;
    std::vector<std::unique_ptr<TParsedCategory>> categories;
};

Outcome dispatch(std::string_view text, std::string_view filename, std::string_view dateFormat = "m/d/y",
    std::string_view currency = "")
{
    Outcome out;
    const std::vector<std::string_view> lines = SplitLines(text);
    out.result = ParseStatementStrings(
        lines, filename,
        [&](int mode, int value) {
            out.calls.push_back("L" + std::to_string(mode) + "," + std::to_string(value));
            return true;
        },
        [&](std::unique_ptr<TParsedTransaction> t) { out.items.push_back(std::move(t)); },
        [&](std::unique_ptr<TParsedCategory> c) { out.categories.push_back(std::move(c)); },
        [&](std::unique_ptr<TParsedTransaction> t) { out.memorized.push_back(std::move(t)); },
        [&] {
            out.calls.push_back("reset");
            out.items.clear();
            out.categories.clear();
            out.memorized.clear();
        },
        dateFormat, currency);
    return out;
}

// Three QIF records; the OFX reader finds no OFX data in them.
constexpr std::string_view kQifText = "D1/5/2017\nT1\n^\nT2\n^\nT3\n^\n";

} // namespace

// The names bear out a search for the extension plus a comma inside a list: "FX," is found at the
// end of "QFX,", while "QF," is not found. That is why some shortened extensions reach the OFX
// reader and others reach none.
TEST(ParseStatementStrings, ReaderByExtension)
{
    test::PinnedDates pin;
    // clang-format off
    const struct { const char* name; Reader reader; } cases[] = {
        {"statement.qbo",                 Reader::Ofx},
        {"Statement.QbO",                 Reader::Ofx},
        {"/home/ann/x.QFX",               Reader::Ofx},
        {"a.ofx", Reader::Ofx}, {"a.ofc", Reader::Ofx}, {"a.aso", Reader::Ofx},
        {"/home/ann/data.qif",            Reader::Qif},
        {"data.QMTF",                     Reader::Qif},
        {"/home/ann/downloads/statement", Reader::Ofx},  // no extension: a lone "," is in the list
        {"statement.",                    Reader::Ofx},
        {"/home/ann/data.2017/statement", Reader::Ofx},  // a dot in a folder is no extension
        {"/home/ann/data.qif/statement",  Reader::Ofx},
        {"a.FX", Reader::Ofx}, {"a.BO", Reader::Ofx}, {"a.SO", Reader::Ofx}, {"a.X", Reader::Ofx}, {"a.C", Reader::Ofx},
        {"a.QF", Reader::None}, {"a.OF", Reader::None}, {"a.QB", Reader::None}, {"a.QBOX", Reader::None},
        {"a.QI", Reader::None}, {"a.QIFX", Reader::None}, {"a.QMT", Reader::None},
        {"a.csv", Reader::None}, {"a.txt", Reader::None}, {"a.qif.csv", Reader::None},
        // "\" and ":" are parts of a name here, not delimiters.
        {"C:\\data\\statement.qif",       Reader::Qif},
        {"C:\\data.2017\\statement",      Reader::None},  // the extension is "2017\STATEMENT"
    };
    // clang-format on
    for (const auto& c : cases) {
        // The text holds three records, so the QIF reader returns 3; the OFX reader returns 0 for
        // it.
        const Outcome out = dispatch(kQifText, c.name);
        switch (c.reader) {
        case Reader::Qif: EXPECT_EQ(out.result, 3) << c.name; break;
        case Reader::Ofx:
            // A result of 0 is also what an unknown extension gives, so the start and end calls
            // are what tells the two apart.
            EXPECT_EQ(out.result, 0) << c.name;
            EXPECT_TRUE(out.items.empty()) << c.name;
            ASSERT_FALSE(out.calls.empty()) << c.name; // the OFX reader reports its start and end
            EXPECT_EQ(out.calls.front(), "L0,0") << c.name;
            EXPECT_EQ(out.calls.back(), "L2,0") << c.name;
            break;
        case Reader::None:
            EXPECT_EQ(out.result, 0) << c.name;
            EXPECT_TRUE(out.calls.empty()) << c.name;
            break;
        }
    }
}

TEST(ParseStatementStrings, ExtensionOfAPath)
{
    // clang-format off
    const struct { const char* path; const char* extension; } cases[] = {
        {"/a/b/Statement.QbO", "QBO"}, {"x.tar.qif", "QIF"}, {"/a.b/c", ""}, {"c.", ""}, {"", ""},
        {".qif", "QIF"}, {"/a/b/", ""}, {"d:x.qif", "QIF"}, {"a.\u00e9t\u00e9", "\u00e9T\u00e9"},
    };
    // clang-format on
    for (const auto& c : cases)
        EXPECT_EQ(StatementFileExtension(c.path), c.extension) << c.path;
}

// The arguments differ from the defaults of dispatch(), so one that was dropped on the way would
// show in the delivered transaction.
TEST(ParseStatementStrings, QifReaderGetsEveryArgument)
{
    test::PinnedDates pin;
    const Outcome out = dispatch("!Type:Cat\nNFood\n^\n!Type:Bank\nD5/1/2017\nT-4\n^\n!Type:Memorized\nT-9\n^\n",
        "/home/ann/mixed.QIF", "d/m/y", "CHF");
    // The bank and the memorized record make 2; the category is delivered but not counted.
    EXPECT_EQ(out.result, 2);
    ASSERT_EQ(out.categories.size(), 1u);
    ASSERT_EQ(out.items.size(), 1u);
    ASSERT_EQ(out.memorized.size(), 1u);
    EXPECT_EQ(out.items[0]->Date(), EncodeDateTime(2017, 1, 5, 13, 0, 0)); // read day first
    EXPECT_EQ(out.items[0]->Account()->Currency, "CHF");
    // The folder is cut off and the case of the name is kept, although the choice of reader
    // ignores case.
    EXPECT_EQ(out.items[0]->Account()->FileName, "mixed.QIF");
    // The reset receiver is handed over too, but nothing in this text may trigger it.
    EXPECT_EQ(std::count(out.calls.begin(), out.calls.end(), "reset"), 0);
}

TEST(ParseStatementStrings, OfxReaderReadsOfxFiles)
{
    const Outcome out = dispatch("OFXHEADER:100\nDATA:OFXSGML\n\n<OFX>\n<BANKMSGSRSV1><STMTTRNRS><STMTRS>\n"
                                 "<CURDEF>USD\n<BANKACCTFROM><BANKID>1<ACCTID>42<ACCTTYPE>CHECKING</BANKACCTFROM>\n"
                                 "<BANKTRANLIST>\n<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20170105<TRNAMT>-4.00"
                                 "<FITID>a1<NAME>Shop</STMTTRN>\n"
                                 "</BANKTRANLIST></STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>\n",
        "/home/ann/bank.qfx");
    EXPECT_EQ(out.result, 1);
    ASSERT_EQ(out.items.size(), 1u);
    // The text has -4.00; the outgoing side holds the amount without its sign.
    EXPECT_EQ(out.items[0]->AmountOut(), 4);
    EXPECT_TRUE(out.categories.empty());
    EXPECT_TRUE(out.memorized.empty());
}

namespace {

// The records of a large statement file read as a batch reads it (the OFX
// data joined into one line, or two halves), in a text that says every field
// a view shows.
std::string readLarge(const std::string& path, unsigned threads, bool releaseAsRead, bool& textGone)
{
    const bool halves = threads != 1;
    TextDocument document;
    std::string reason;
    EXPECT_TRUE(ReadTextDocument(path, document, &reason, false)) << reason;
    const auto dataStart = [](std::string_view line) { return line.find("<OFX>") != std::string_view::npos ? 1 : 0; };
    if (StatementFileExtension(path) == "OFX") {
        EXPECT_TRUE(SplitLinesJoiningFrom(document, dataStart, halves));
    }
    std::vector<std::unique_ptr<TParsedTransaction>> items;
    std::vector<std::unique_ptr<TParsedCategory>> categories;
    LoadNotes notes;
    const int found = ParseStatementDocument(
        document, path, [](int, int) { return true; },
        [&](std::unique_ptr<TParsedTransaction> t) { items.push_back(std::move(t)); },
        [&](std::unique_ptr<TParsedCategory> c) { categories.push_back(std::move(c)); },
        [&](std::unique_ptr<TParsedTransaction> t) { items.push_back(std::move(t)); }, {}, "m/d/y", "", &notes,
        {threads, 1}, releaseAsRead);
    // Text some megabytes in, long behind the reader at its end.
    textGone = document.Text().size() > (std::size_t(16) << 20) && document.Text()[std::size_t(4) << 20] == '\0';
    std::string out = std::to_string(found) + " " + std::to_string(categories.size()) + "\n";
    for (const LoadNote& note : notes.All())
        out += NoteLine(note) + "\n";
    for (const auto& t : items) {
        out += std::to_string(t->Row()) + "|" + std::to_string(t->Date()) + "|" + std::to_string(t->Amount()) + "|" +
            std::to_string(t->Balance()) + "|" + std::string(t->Payee()) + "|" + std::string(t->Memo()) + "|" +
            std::string(t->Reference()) + "|" + std::string(t->CheckNum()) + "|" + std::string(t->TransType()) + "|" +
            std::string(t->RawCategory()) + "|" + std::string(t->Cleared()) + "|" + std::to_string(t->Split().size()) +
            "|" + std::to_string(t->SplitAmount()) + "|" + t->AccountID() + "\n";
    }
    for (const auto& t : items)
        if (t && t->Account())
            TAccountRegistry::ReleaseIfUnused(t->Account());
    return out;
}

} // namespace

TEST(ParseStatementDocument, TextGivenBackAsReadGivesTheSameRecords)
{
    // Files of some 20 MB, read on one thread and with later parts on a
    // second one (the OFX data then joined in two halves, which a part may
    // straddle): the text behind the reader is given back as it reads, the
    // records are those of a reading that keeps it.
    test::PinnedDates pin;
    test::TempDir dir;
    bench::QifGeneratorOptions qif;
    qif.records = 280000;
    const std::pair<const char*, std::string> files[] = {
        {"sgml.ofx", bench::GenerateStatement(bench::StatementForm::Sgml, 125000)},
        {"xml.ofx", bench::GenerateStatement(bench::StatementForm::Xml, 80000)},
        {"big.qif", bench::GenerateQif(qif)},
    };
    for (const auto& [name, text] : files) {
        const std::string path = (dir / name).string();
        test::WriteAll(dir / name, text);
        // 0: the parts are shared out as the threads come to them, so that
        // a thread reads a part while the text before it goes.
        for (const unsigned threads : {1u, 0u}) {
            const std::string how = std::string(name) + " on " + std::to_string(threads) + " threads";
            bool kept = false, gone = false;
            const std::string whole = readLarge(path, threads, false, kept);
            const std::string released = readLarge(path, threads, true, gone);
            EXPECT_FALSE(kept) << how;
            EXPECT_TRUE(gone) << how;
            EXPECT_GT(whole.size(), text.size() / 4) << how;
            EXPECT_TRUE(whole == released) << how;
            // The generated QIF has dates that cannot be read (years beyond
            // what two digits may name): the note names the first one's line,
            // far behind text already given back. That line holds it.
            if (std::string_view(name) == "big.qif") {
                const std::size_t colon = released.find(".qif:");
                ASSERT_NE(colon, std::string::npos) << how;
                const long line = std::stol(released.substr(colon + 5));
                const std::size_t quote = released.find("(the first: \"", colon);
                ASSERT_NE(quote, std::string::npos) << how;
                const std::string first = released.substr(quote + 13, released.find('"', quote + 13) - quote - 13);
                std::size_t at = 0;
                for (long n = 1; n < line; ++n)
                    at = text.find('\n', at) + 1;
                EXPECT_EQ(text.substr(at, text.find('\n', at) - at), "D" + first) << how << " line " << line;
            }
        }
    }
}
