#include "readers/parser_helper.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "qif_test_support.h"

using namespace ledgerlift;

namespace {

enum class Reader { Ofx, Qif, None };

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
        const Outcome out = dispatch(kQifText, c.name);
        switch (c.reader) {
        case Reader::Qif: EXPECT_EQ(out.result, 3) << c.name; break;
        case Reader::Ofx:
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

TEST(ParseStatementStrings, QifReaderGetsEveryArgument)
{
    test::PinnedDates pin;
    const Outcome out = dispatch("!Type:Cat\nNFood\n^\n!Type:Bank\nD5/1/2017\nT-4\n^\n!Type:Memorized\nT-9\n^\n",
        "/home/ann/mixed.QIF", "d/m/y", "CHF");
    EXPECT_EQ(out.result, 2);
    ASSERT_EQ(out.categories.size(), 1u);
    ASSERT_EQ(out.items.size(), 1u);
    ASSERT_EQ(out.memorized.size(), 1u);
    EXPECT_EQ(out.items[0]->Date(), EncodeDateTime(2017, 1, 5, 13, 0, 0)); // read day first
    EXPECT_EQ(out.items[0]->Account()->Currency, "CHF");
    EXPECT_EQ(out.items[0]->Account()->FileName, "mixed.QIF");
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
    EXPECT_EQ(out.items[0]->AmountOut(), 4);
    EXPECT_TRUE(out.categories.empty());
    EXPECT_TRUE(out.memorized.empty());
}
