/*
 * Feeds short QIF texts to the reader and compares what comes back: the records, categories and
 * notes, the log of callback calls and the returned count. Most cases go through ReadQif with
 * options for file name, date order, receivers, cancellation or splitting; the error test calls
 * the parser itself so that its callbacks can throw. Tables hold one input per row, and the row's
 * text is printed when a check fails. Accounts and securities sit in registries that outlast a
 * reading, so account checks compare growth against an earlier count and the securities test
 * empties its registry before and after.
 */
#include "readers/qif_parser.h"

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "qif_test_support.h"
#include "readers/reader_threads.h"

using namespace ledgerlift;
using ledgerlift::test::QifOptions;
using ledgerlift::test::ReadQif;

namespace {

// gtest builds a new fixture object for each TEST_F, so the member below is constructed before a
// test's body runs and destroyed after it. A test that reads dates should use this fixture rather
// than a plain TEST.
class QifReader : public ::testing::Test {
protected:
    test::PinnedDates pin;
};

// Expected dates are built at 13:00:00 because the reader's dates carry that time of day. One
// built at midnight would differ from the parsed value even for the same calendar day.
DateValue day(int y, int m, int d)
{
    return EncodeDateTime(y, m, d, 13, 0, 0);
}

// Copies the literals into strings so that a whole call log can be compared in one check, by
// content, with order and length included.
std::vector<std::string> strings(std::initializer_list<const char*> list)
{
    return {list.begin(), list.end()};
}

} // namespace

// The table fixes the splitting rules. Outer blanks and quotes go, even when the closing quote is
// missing, but a lone quote is itself the tag. K takes the capital after it into the tag, so
// "KIextra" is "KI" with "extra". A colon splits "MRef: 123" into a subtag and a value, yet leaves
// "PShop: Main St" whole. The accented case shows that a tag is a full character, not one byte.
TEST(QifSplitTagValue, PartsOfALine)
{
    // clang-format off
    const struct { const char* line; const char* tag; const char* sub; const char* value; const char* full; } cases[] = {
        {"D12/31/2017",          "D",  "",     "12/31/2017", "12/31/2017"},
        {"  T-12.50 \r",         "T",  "",     "-12.50",     "-12.50"},
        {"\"D12/31/2017\"",      "D",  "",     "12/31/2017", "12/31/2017"},
        {"\"D12/31",             "D",  "",     "12/31",      "12/31"},
        {"\"",                   "\"", "",     "",           ""},
        {"\"\"",                 "",   "",     "",           ""},
        {"!Type:Bank",           "!",  "Type", "Bank",       "Type:Bank"},
        {"!type : Oth A ",       "!",  "type", "Oth A",      "type : Oth A"},
        {"!Account",             "!",  "",     "Account",    "Account"},
        {"MRef: 123",            "M",  "Ref",  "123",        "Ref: 123"},
        {"PShop: Main St",       "P",  "",     "Shop: Main St", "Shop: Main St"},
        {"KC",                   "KC", "",     "",           ""},
        {"KIextra",              "KI", "",     "extra",      "extra"},
        {"K",                    "K",  "",     "",           ""},
        {"^",                    "^",  "",     "",           ""},
        {"\u00e9t\u00e9",        "\u00e9", "", "t\u00e9",    "t\u00e9"},
        {"   ",                  "",   "",     "",           ""},
    };
    // clang-format on
    for (const auto& c : cases) {
        const auto tv = TQIFParser::SplitTagValue(c.line);
        EXPECT_EQ(tv.Tag, c.tag) << c.line;
        EXPECT_EQ(tv.SubTag, c.sub) << c.line;
        EXPECT_EQ(tv.Value, c.value) << c.line;
        // FullValue keeps the text in front of the colon, which Value loses when there is a
        // subtag. The memo in FieldsOfATransaction depends on it: "MRef: 123" has to arrive as
        // "Ref: 123".
        EXPECT_EQ(tv.FullValue, c.full) << c.line;
    }
}

TEST_F(QifReader, FileWithoutHeaderIsOneTransactionsSection)
{
    const auto load = ReadQif("D12/31/2017\nT-5\n^\nD1/2/2018\nT7\n^\n", {.currency = "EUR"});
    ASSERT_EQ(load.result, 2);
    // An ASSERT rather than an EXPECT, because the lines below index into the list and would read
    // past its end if a record were missing. The same holds for the other size checks ahead of an
    // index.
    ASSERT_EQ(load.items.size(), 2u);
    const TParsedAccount* account = load.items[0]->Account();
    ASSERT_NE(account, nullptr);
    // Compares addresses: both records must share one account object, not two accounts with equal
    // fields.
    EXPECT_EQ(load.items[1]->Account(), account);
    // The call gives no file name, so this check relies on export.qif being the default. Changing
    // that default breaks it.
    EXPECT_EQ(account->FileName, "export.qif");
    EXPECT_EQ(account->AccountType, kAccountTypeNone);
    EXPECT_EQ(account->Currency, "EUR");
    EXPECT_EQ(load.items[0]->Date(), day(2017, 12, 31));
    EXPECT_EQ(load.items[1]->Row(), 2);
}

// Type names match whatever their case, and the raw type keeps the file's spelling without outer
// blanks: "!TYPE: ccard " gives "ccard". An unknown type keeps its raw text with kAccountTypeNone.
// A block whose type is unknown counts as having none, so in the last row the header replaces
// "something" with "Bank" and the name "Saver" with it.
TEST_F(QifReader, AccountNameAndTypeFromHeadersAndBlocks)
{
    // clang-format off
    const struct { const char* text; const char* name; const char* rawType; std::uint8_t type; } cases[] = {
        {"!Type:Bank\nT1\n^\n",                                   "Bank",     "Bank",  kAccountTypeBank},
        {"!TYPE: ccard \nT1\n^\n",                                "ccard",    "ccard", kAccountTypeCreditCard},
        {"!Type:Oth L\nT1\n^\n",                                  "Oth L",    "Oth L", kAccountTypeOtherLiability},
        {"!Type:Mystery\nT1\n^\n",                                "Mystery",  "Mystery", kAccountTypeNone},
        // The block's type was set first, so the header changes nothing.
        {"!Account\nNChecking\nTBank\n^\n!Type:CCard\nT1\n^\n",   "Checking", "Bank",  kAccountTypeBank},
        // Without a type in the block the header sets it, and the name too.
        {"!Account\nNChecking\n^\n!Type:CCard\nT1\n^\n",          "CCard",    "CCard", kAccountTypeCreditCard},
        {"!Account\nNBroker\nTInvst\nDnot read\n^\n!Type:Bank\nT1\n^\n", "Broker", "Invst", kAccountTypeInvestment},
        {"!account\nNSaver\nTsomething\n^\n!Type:Bank\nT1\n^\n",  "Bank",     "Bank",  kAccountTypeBank},
    };
    // clang-format on
    for (const auto& c : cases) {
        const auto load = ReadQif(c.text);
        ASSERT_EQ(load.items.size(), 1u) << c.text;
        const TParsedAccount* a = load.items[0]->Account();
        EXPECT_EQ(a->AccountName, c.name) << c.text;
        EXPECT_EQ(a->AccountRawType, c.rawType) << c.text;
        EXPECT_EQ(a->AccountType, c.type) << c.text;
    }
}

TEST_F(QifReader, MemorizedRecords)
{
    // With no account before them, memorized records get one of their own, told apart by the fixed
    // file name checked below.
    const auto alone = ReadQif("!Type:Memorized\nKC\nPRent\nT-500\n^\n");
    ASSERT_EQ(alone.result, 1);
    ASSERT_EQ(alone.memorized.size(), 1u);
    EXPECT_TRUE(alone.items.empty());
    EXPECT_EQ(alone.memorized[0]->Account()->FileName, "Memorized(Internal)");
    EXPECT_EQ(alone.memorized[0]->TransType(), "Check transaction");

    // After a bank section they join the bank account and its running balance.
    const auto after = ReadQif("!Type:Bank\nT100\n^\n!Type:Memorized\nT-30\n^\n");
    ASSERT_EQ(after.items.size(), 1u);
    ASSERT_EQ(after.memorized.size(), 1u);
    EXPECT_EQ(after.memorized[0]->Account(), after.items[0]->Account());
    // The bank record leaves 100, and the memorized one brings it to 100 - 30 = 70. Its row goes
    // on from the bank record's in the same way, hence 2.
    EXPECT_EQ(after.memorized[0]->Balance(), 70);
    EXPECT_EQ(after.memorized[0]->Row(), 2);
    // In the log, L is a progress call with its mode and value, and T and M are deliveries with
    // the row. Mode 0 opens the load, mode 1 comes before each line is handled, and mode 2 ends
    // it. The six lines give six L1 calls, and their value turns from 0 to 1 once the first record
    // has been delivered.
    EXPECT_EQ(after.calls, strings({"L0,0", "L1,0", "L1,0", "L1,0", "T1", "L1,1", "L1,1", "L1,1", "M2", "L2,0"}));

    // Without a receiver they are counted but stay with their account.
    const auto kept = ReadQif("!Type:Bank\nT1\n^\n!Type:Memorized\nT2\n^\n", {.memorizedReceiver = false});
    EXPECT_EQ(kept.result, 2);
    ASSERT_EQ(kept.items.size(), 1u);
    // The account's list still names records that have been delivered, so the bank record is at
    // index 0 and the undelivered memorized one at index 1.
    const auto& listed = kept.items[0]->Account()->Transactions();
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[1]->Amount(), 2);
}

// A header decides whether the lines after it are read as transactions. In the row with three
// amounts, T2 follows an !Option line and is dropped, while the next !Type:Bank turns reading on
// again, so T1 and T3 make 2.
TEST_F(QifReader, WhatMakesARecord)
{
    // clang-format off
    const struct { const char* text; int delivered; } cases[] = {
        {"^\n^\n",                          0},  // a record that is only ^
        {"Xunknown\nnlower\nt12\n^\n",      0},  // unknown and lower-case codes: untouched, dropped
        {"D1/2/2017\n^\n\n",                1},  // a blank line after the last ^ makes nothing
        {"T1\n^\nT2",                       2},  // the last record needs no ^
        {"!Type:Class\nNA\n^\n!Type:Prices\n\"X\",1.0,\"1/2/17\"\n^\n", 0},
        {"!Option:AutoSwitch\n!Account\nNA\nTBank\n^\n!Clear:AutoSwitch\nT5\n^\n", 0},
        {"!Type:Bank\nT1\n^\n!Option:AutoSwitch\nT2\n^\n!Type:Bank\nT3\n^\n", 2},
        {"!Type:Tag\nT1\n^\n!Type:Budget\nT1\n^\n!Type:Invitem\nT1\n^\n!Type:Template\nT1\n^\n", 0},
    };
    // clang-format on
    for (const auto& c : cases) {
        const auto load = ReadQif(c.text);
        EXPECT_EQ(load.result, c.delivered) << c.text;
        // No row has a memorized section, so the returned count and the number of delivered items
        // must agree.
        EXPECT_EQ(static_cast<int>(load.items.size()), c.delivered) << c.text;
    }
}

TEST_F(QifReader, FieldsOfATransaction)
{
    const auto load = ReadQif("!Type:Bank\n"
                              "D12/31'17\n"
                              "PCoffee Shop: Main\n"
                              "MRef: 123\n"
                              "N1042\n"
                              "T-1,234.50\n"
                              "U999\n"
                              "A12 Main St\n"
                              "ASpringfield\n"
                              "LFood:Dining\n"
                              "CX\n"
                              "F1\n"
                              "KE\n"
                              "^\n");
    ASSERT_EQ(load.items.size(), 1u);
    const TParsedTransaction& t = *load.items[0];
    EXPECT_EQ(t.Date(), day(2017, 12, 31));
    EXPECT_EQ(t.Payee(), "Coffee Shop: Main");
    EXPECT_EQ(t.Memo(), "Ref: 123");
    EXPECT_EQ(t.CheckNum(), "1042");
    // The sign picks the side: a negative amount is stored as a positive AmountOut. The comma is
    // taken as a grouping mark, and the U999 line after it changes nothing because T has already
    // set an amount.
    EXPECT_EQ(t.AmountOut(), 1234.5);
    EXPECT_EQ(t.AmountIn(), 0);
    // Repeated A lines are joined with nothing between them, so "12 Main St" and "Springfield" run
    // together.
    EXPECT_EQ(t.Address(), "12 Main StSpringfield");
    EXPECT_EQ(t.RawCategory(), "Food:Dining");
    EXPECT_EQ(t.Cleared(), "X");
    EXPECT_EQ(t.Reimbursed(), "1");
    EXPECT_EQ(t.TransType(), "Electronic payee transaction");
    // The balance is signed, unlike the two amounts. For a first record it is 0 - 1234.5.
    EXPECT_EQ(t.Balance(), -1234.5);
}

TEST_F(QifReader, FieldsOfAnInvestmentTransaction)
{
    // The same N line that gives a check number in a bank section names the action here, which is
    // why CheckNum is expected to stay empty. The figures fit together: 10 at 12.5 plus 4.95
    // commission is 129.95.
    const auto load = ReadQif("!Type:Invst\nD1/5/2017\nNBuy\nYAcme Corp\nI12.5\nQ10\nO4.95\nT-129.95\nKI\n^\n");
    ASSERT_EQ(load.items.size(), 1u);
    const TParsedTransaction& t = *load.items[0];
    EXPECT_EQ(t.InvestmentAction(), "Buy");
    EXPECT_EQ(t.RawInvestmentAction(), "Buy");
    EXPECT_EQ(t.CheckNum(), "");
    EXPECT_EQ(t.SecurityName(), "Acme Corp");
    EXPECT_EQ(t.StoredPrice(), 12.5);
    EXPECT_EQ(t.Quantity(), 10);
    EXPECT_EQ(t.Commission(), 4.95);
    EXPECT_EQ(t.TransType(), "Investment transaction");
}

TEST_F(QifReader, AmountLines)
{
    // clang-format off
    const struct { const char* lines; double in, out, transferred; } cases[] = {
        {"T-12.50\nU100",  0,   12.5, 0},   // U only while the amount is 0
        {"U100",           100, 0,    0},
        {"T0\nU-3",        0,   3,    0},
        {"T5\nT-2",        0,   2,    0},   // the later T replaces both sides
        {"$-40",           0,   40,   0},   // no split part open: the record's amount
        {"T-40\n$-40",     0,   40,   -40}, // an amount already there: the transfer
        {"Tabc",           0,   0,    0},
    };
    // clang-format on
    for (const auto& c : cases) {
        // The rows have no header, so each is read as one record of a plain transactions section.
        const auto load = ReadQif(std::string(c.lines) + "\n^\n");
        ASSERT_EQ(load.items.size(), 1u) << c.lines;
        const TParsedTransaction& t = *load.items[0];
        EXPECT_EQ(t.AmountIn(), c.in) << c.lines;
        EXPECT_EQ(t.AmountOut(), c.out) << c.lines;
        // Negative zero equals 0, so the comparison above would let it pass. It could arise from
        // negating an empty amount and would then show up as "-0" in formatted text.
        EXPECT_FALSE(std::signbit(t.AmountOut())) << c.lines;
        EXPECT_EQ(t.AmountTransferred(), c.transferred) << c.lines;
    }
}

TEST_F(QifReader, DatesFollowTheChosenOrder)
{
    // clang-format off
    const struct { const char* line; const char* format; DateValue date; } cases[] = {
        {"D 1/ 5'17",      "m/d/y", day(2017, 1, 5)},   // Quicken's padded form
        {"D1/5/2017",      "d/m/y", day(2017, 5, 1)},
        {"D2017-01-05",    "y/m/d", day(2017, 1, 5)},
        {"\"D12/31/2017\"","m/d/y", day(2017, 12, 31)},
    };
    // clang-format on
    for (const auto& c : cases) {
        // The format gives the order of the parts, not their separator: "2017-01-05" is read under
        // "y/m/d".
        const auto load = ReadQif(std::string(c.line) + "\n^\n", {.dateFormat = c.format});
        ASSERT_EQ(load.items.size(), 1u) << c.line;
        EXPECT_EQ(load.items[0]->Date(), c.date) << c.line;
    }
    // A date that cannot be read is left blank: a date the file does not give
    // is none (four-digit years before 1902 are not read at all).
    for (const char* line : {"Dsoon", "D2/29/1900", "D1/5/1900"}) {
        const auto load = ReadQif(std::string(line) + "\n^\n");
        // The record is delivered although its one field could not be read. A bad date blanks the
        // field and does not drop the record.
        ASSERT_EQ(load.items.size(), 1u);
        EXPECT_EQ(load.items[0]->Date(), 0) << line;
    }
}

TEST_F(QifReader, TheTwentyNinthOfFebruaryIsADateOnlyInALeapYear)
{
    // In a year without it, it is a date that is wrong: the empty date (0),
    // not today's, as for a text that reads as no date at all.
    // clang-format off
    const struct { const char* line; const char* format; DateValue date; } cases[] = {
        {"D2/29/2016", "m/d/y", day(2016, 2, 29)},
        {"D2/29/2000", "m/d/y", day(2000, 2, 29)},   // a century divisible by 400
        {"D2/29/2017", "m/d/y", 0},
        {"D2/29/2100", "m/d/y", 0},                  // a century not divisible by 400
        {"D 2/29'17",  "m/d/y", 0},
        {"D29.2.2017", "d/m/y", 0},
        {"D2/28/2017", "m/d/y", day(2017, 2, 28)},
        {"D3/1/2017",  "m/d/y", day(2017, 3, 1)},
    };
    // clang-format on
    for (const auto& c : cases) {
        // Twice in one file: the second record takes the date the first read.
        const auto load = ReadQif(std::string(c.line) + "\n^\n" + c.line + "\n^\n", {.dateFormat = c.format});
        ASSERT_EQ(load.items.size(), 2u) << c.line;
        EXPECT_EQ(load.items[0]->Date(), c.date) << c.line;
        // The second record must give the same answer as the first, also where that answer is 0:
        // an invalid date has to stay invalid when its text turns up again.
        EXPECT_EQ(load.items[1]->Date(), c.date) << c.line;
    }
}

// A file's dates are read in one order: the chosen one when it reads them
// all, else another that does (the file is read again), else each date in
// the first order that reads it.
TEST_F(QifReader, DatesReadInOneOrderPerFile)
{
    // clang-format off
    const struct { const char* what; const char* dates; const char* order; std::vector<DateValue> read; const char* note; } cases[] = {
        {"chosen order reads all",  "03/07/2017 12/31/2017", "m/d/y", {day(2017, 3, 7), day(2017, 12, 31)}, ""},
        {"all ambiguous",           "03/07/2017 04/08/2017", "d/m/y", {day(2017, 7, 3), day(2017, 8, 4)}, ""},
        {"day-first file",          "03/07/2017 15/07/2017 2017-07-20", "m/d/y",
            {day(2017, 7, 3), day(2017, 7, 15), day(2017, 7, 20)}, "export.qif: dates read as day/month/year"},
        {"month-first file",        "15/07/2017 03/07/2017", "d/m/y", {day(2017, 7, 15), day(2017, 7, 3)}, ""},
        {"month-first, d/m chosen", "07/15/2017 03/07/2017", "d/m/y",
            {day(2017, 7, 15), day(2017, 3, 7)}, "export.qif: dates read as month/day/year"},
        {"no one order",            "03/07/2017 15/07/2017 07/15/2017 16/07/2017", "m/d/y",
            {day(2017, 3, 7), day(2017, 7, 15), day(2017, 7, 15), day(2017, 7, 16)},
            "export.qif:5: no one date order reads every date; read otherwise than month/day/year: 15/07/2017, "
            "16/07/2017"},
    };
    // clang-format on
    for (const auto& c : cases) {
        std::string text = "!Type:Bank\n";
        std::string dates = c.dates;
        // Cuts the row's dates at blanks. The last one has no blank after it, so find gives npos
        // and min turns that into the text's length; the step past it then ends the loop. For two
        // ten-character dates the cuts are at 10 and 21, and at ends on 22.
        for (std::size_t at = 0; at < dates.size();) {
            const std::size_t end = std::min(dates.find(' ', at), dates.size());
            text += "D" + dates.substr(at, end - at) + "\nT-1\n^\n";
            at = end + 1;
        }
        // Runs each row on both ways of reading, from a list of lines and from the text as it
        // goes, since both must settle on the same order.
        for (const bool byText : {false, true}) {
            const auto load = ReadQif(text, {.fileName = "export.qif", .dateFormat = c.order, .byText = byText});
            std::vector<DateValue> read;
            for (const auto& t : load.items)
                read.push_back(t->Date());
            // In the day-first row, 03/07 alone would fit the chosen month-first order, but 15/07
            // does not. All the dates are then read day first, so the first one changes from 7
            // March to 3 July.
            EXPECT_EQ(read, c.read) << c.what;
            EXPECT_EQ(load.result, static_cast<int>(c.read.size())) << c.what;
            std::string notes;
            // The notes are joined without a separator, so an unexpected extra note spoils the
            // comparison, and an empty expected text means that no note was made.
            for (const LoadNote& note : load.notes.All())
                notes += NoteLine(note);
            EXPECT_EQ(notes, c.note) << c.what;
            // Read again: the first reading's records went first, and the
            // load ended once.
            const bool again = std::string_view(c.note).find("dates read as") != std::string_view::npos;
            // "R" is the reset call, which tells the receiver to drop what it has. The row without
            // one fitting order expects none: its dates are settled one by one, and its note does
            // not contain "dates read as".
            EXPECT_EQ(std::count(load.calls.begin(), load.calls.end(), "R"), again ? 1 : 0) << c.what;
            EXPECT_EQ(std::count(load.calls.begin(), load.calls.end(), "L2,0"), 1) << c.what;
        }
    }
}

TEST_F(QifReader, RunningBalances)
{
    const auto load = ReadQif("!Type:Bank\nT100\n^\nT-30\n^\n");
    ASSERT_EQ(load.items.size(), 2u);
    EXPECT_EQ(load.items[0]->Balance(), 100);
    EXPECT_EQ(load.items[1]->Balance(), 70);

    // An !Account header after them recomputes from the accumulated balance.
    const auto redone = ReadQif("!Type:Bank\nT100\n^\nT-30\n^\n!Account\nNNext\n^\n");
    ASSERT_EQ(redone.items.size(), 2u);
    // The accumulated balance is 100 - 30 = 70. The first record takes that value, and the second
    // takes 70 plus the first one's amount, 170.
    EXPECT_EQ(redone.items[0]->Balance(), 70);
    EXPECT_EQ(redone.items[1]->Balance(), 170);

    // Each account sums its own records.
    const auto two = ReadQif("!Account\nNA\nTBank\n^\n!Type:Bank\nT10\n^\n!Account\nNB\nTCash\n^\n!Type:Cash\nT5\n^\n");
    ASSERT_EQ(two.items.size(), 2u);
    EXPECT_NE(two.items[0]->Account(), two.items[1]->Account());
    // The second account starts from 0, so its record shows 5 and not 15.
    EXPECT_EQ(two.items[1]->Balance(), 5);
    EXPECT_EQ(two.items[1]->Account()->AccountName, "B");
}

// Investment totals are written positive; the action says what the cash does.
TEST_F(QifReader, InvestmentActionsMoveCashAsTheyDo)
{
    // clang-format off
    const struct { const char* action; const char* total; double in; double out; double balance; } cases[] = {
        {"ShrsIn",   "1000",  1000, 0,   100},
        {"ShrsOut",  "1000",  1000, 0,   100},
        {"ReinvDiv", "12.5",  12.5, 0,   100},
        {"BuyX",     "200",   200,  0,   100},
        {"StkSplit", "",      0,    0,   100},
        {"Buy",      "200",   0,    200, -100},
        {"Buy",      "-200",  0,    200, -100},
        {"MiscExp",  "5",     0,    5,   95},
        {"XOut",     "40",    0,    40,  60},
        {"Sell",     "200",   200,  0,   300},
        {"Div",      "7",     7,    0,   107},
        {"XIn",      "40",    40,   0,   140},
        {"Cash",     "-30",   0,    30,  70},
        {"shrsout",  "1000",  1000, 0,   100},
    };
    // clang-format on
    for (const auto& c : cases) {
        // A cash deposit first, then the record with the action after its total.
        const auto load =
            ReadQif(std::string("!Type:Invst\nNCash\nT100\n^\nT") + c.total + "\nN" + c.action + "\nYAcme\nQ10\n^\n");
        ASSERT_EQ(load.items.size(), 2u) << c.action;
        // Index 1 is the record under test; index 0 is the deposit that sets the balance to 100.
        const TParsedTransaction& t = *load.items[1];
        EXPECT_EQ(t.AmountIn(), c.in) << c.action;
        EXPECT_EQ(t.AmountOut(), c.out) << c.action;
        // The amounts can be filled without the balance moving. ShrsIn keeps 1000 as AmountIn and
        // the balance stays at 100, while Buy puts 200 on the out side and gives 100 - 200 = -100.
        // Buy with -200 ends the same, so the sign is set by the action and not simply flipped.
        EXPECT_EQ(t.Balance(), c.balance) << c.action;
    }
    // Shares in, then the same shares out: no cash either way.
    const auto moved = ReadQif("!Type:Invst\nNShrsIn\nQ10\nT1000\n^\nNShrsOut\nQ10\nT1000\n^\n");
    ASSERT_EQ(moved.items.size(), 2u);
    EXPECT_EQ(moved.items[1]->Balance(), 0);
}

TEST_F(QifReader, SplitPartsInAnyLineOrder)
{
    // S opens a part, and the $ and E lines after it belong to that part until the next S. The
    // second record puts E before S to show that either line can open one.
    const auto load = ReadQif("!Type:Bank\nD1/5/2017\nPGrocer\nT-15\nSFood\n$-10\nSFuel\nEtrip\n$-5\n^\n"
                              "D1/6/2017\nEnote\nSFood\n$-3\n^\n");
    ASSERT_EQ(load.items.size(), 2u);
    const TParsedTransaction& first = *load.items[0];
    EXPECT_TRUE(first.SplitParent());
    ASSERT_EQ(first.Split().size(), 2u);
    const TParsedTransaction& food = *first.Split()[0];
    const TParsedTransaction& fuel = *first.Split()[1];
    EXPECT_EQ(food.RawCategory(), "Food");
    EXPECT_EQ(food.SplitAmount(), -10);
    // "trip" comes after SFuel, so it must land on the fuel part and leave this one without a
    // memo.
    EXPECT_FALSE(food.HasMemo());
    EXPECT_EQ(fuel.RawCategory(), "Fuel");
    EXPECT_EQ(fuel.Memo(), "trip");
    EXPECT_EQ(fuel.SplitAmount(), -5);
    // Parts have no payee or date lines of their own in the file; they take both, and the account,
    // from the record around them. Row 0 marks them as not being rows of the file.
    for (const TParsedTransaction* part : first.Split()) {
        EXPECT_TRUE(part->SplitPart());
        EXPECT_EQ(part->Payee(), "Grocer");
        EXPECT_EQ(part->Date(), day(2017, 1, 5));
        EXPECT_EQ(part->Account(), first.Account());
        EXPECT_EQ(part->Row(), 0);
    }
    // The parts do not count in the running balance or the rows.
    EXPECT_EQ(first.Balance(), -15);
    EXPECT_EQ(load.items[1]->Row(), 2);

    const TParsedTransaction& second = *load.items[1];
    // One part, not two: the memo line opened it, and the S line that follows fills in its
    // category instead of starting another.
    ASSERT_EQ(second.Split().size(), 1u);
    EXPECT_EQ(second.Split()[0]->Memo(), "note");
    EXPECT_EQ(second.Split()[0]->RawCategory(), "Food");
    EXPECT_EQ(second.Split()[0]->SplitAmount(), -3);
    EXPECT_EQ(second.Amount(), 0); // $ went to the part

    // Parts go with their parent to the receiver, and die with it.
    auto parts = load.items[0]->Account()->Transactions().size();
    // Two records and three parts: the account lists the parts next to their parents.
    EXPECT_EQ(parts, 5u);
}

// A large file's transactions are read in two parts on two threads;
// wherever the later part starts, the records, rows, balances, split parts and
// accounts are those of a reading in one go: also where a header, another
// account, an account block that overrides its section's type, memorized
// records or a record without its "^" follow the cut.
TEST_F(QifReader, ReadingInTwoPartsGivesTheSameRecords)
{
    // Writes count records numbered from first. Days run from 1 to 28, so each date exists, and
    // days above 12 can be read month first but not day first. Amounts differ by number: record 12
    // is dated 1/13/2017 and has T-12,002.25. Multiples of 7 get two split parts, so that a cut
    // may fall near or inside one.
    auto records = [](int first, int count, const std::string& extra = "") {
        std::string s;
        for (int i = first; i < first + count; ++i) {
            s += "D1/" + std::to_string(1 + i % 28) + "/2017\nT-" + std::to_string(i) + ",00" + std::to_string(i % 10) +
                ".25\nPPayee " + std::to_string(i) + "\nN" + std::to_string(1000 + i) + "\nLFood\n" + extra;
            if (i % 7 == 0)
                s += "SFood\n$-1\nSFuel\nEtrip\n$-2\n";
            // The caret here closes the record, so the common one below stands alone after a blank
            // line and must deliver nothing.
            if (i % 11 == 0)
                s += "^\n\n"; // an empty record follows
            s += "^\n";
        }
        return s;
    };
    // Turns a load into text so that two readings can be compared. Accounts appear by name, type
    // and list size, not by address, because each reading creates its own. Within one load, a
    // part's account is compared by address with its parent's.
    auto describe = [](const test::QifLoad& load) {
        std::vector<std::string> out;
        for (const auto& t : load.items) {
            std::string d = std::to_string(t->Row()) + " " + std::to_string(t->Date()) + " " +
                std::to_string(t->Amount()) + " " + std::to_string(t->Balance()) + " " + std::string(t->Payee()) + " " +
                std::string(t->CheckNum()) + " " + std::string(t->InvestmentAction()) + " " +
                std::string(t->RawCategory()) + " " + t->Account()->AccountName + "/" +
                std::to_string(t->Account()->AccountType) + "/" + std::to_string(t->Account()->Transactions().size());
            for (const TParsedTransaction* part : t->Split())
                d += " [" + std::string(part->RawCategory()) + std::to_string(part->SplitAmount()) +
                    std::string(part->Memo()) + (part->Account() == t->Account() ? "" : " other account") + "]";
            out.push_back(d);
        }
        for (const auto& t : load.memorized)
            out.push_back("M " + std::to_string(t->Row()) + " " + std::string(t->Payee()));
        return out;
    };
    // Drops the per-line progress calls, whose number and values are thus left open between the
    // ways of reading. The start, the end, the resets and the order of the deliveries are still
    // compared.
    auto withoutProgress = [](std::vector<std::string> calls) {
        calls.erase(
            std::remove_if(calls.begin(), calls.end(), [](const std::string& c) { return c.rfind("L1,", 0) == 0; }),
            calls.end());
        return calls;
    };
    // clang-format off
    const std::pair<const char*, std::string> cases[] = {
        {"one bank section",          "!Type:Bank\n" + records(1, 60)},
        {"investment actions",        "!Type:Invst\n" + records(1, 60, "YShares\nQ3\n")},
        {"a second account after",    "!Type:Bank\n" + records(1, 40) + "!Account\nNSavings\nTBank\n^\n!Type:Bank\n" +
                                      records(41, 20)},
        {"block type over header",    "!Account\nNBroker\nTInvst\n^\n!Type:Bank\n" + records(1, 60)},
        {"memorized after",           "!Type:Bank\n" + records(1, 40) + "!Type:Memorized\nPRent\nT-5\n^\n"},
        {"categories before",         "!Type:Cat\nNFood\nE\n^\n!Type:CCard\n" + records(1, 60)},
        {"no final caret",            "!Type:Bank\n" + records(1, 60) + "D1/2/2017\nT5\nPLast"},
        {"many accounts",             "!Type:Cat\nNFood\n^\n" + [&] {
                                          std::string t;
                                          // Eight accounts of ten records each. Accounts 2 and 5
                                          // are investment accounts, so the meaning of N changes
                                          // along the file. After account 5 a category is left
                                          // open, and the next !Account line has to deliver it.
                                          for (int a = 0; a < 8; ++a)
                                              t += "!Account\nNAcct " + std::to_string(a) + "\nT" +
                                                  (a % 3 == 2 ? "Invst" : "Bank") + "\n^\n!Type:" +
                                                  (a % 3 == 2 ? "Invst" : "Bank") + "\n" + records(a * 10, 10) +
                                                  (a == 5 ? "!Type:Cat\nNFuel\nE\n^\nNOpen\n" : "");
                                          return t + "!Type:Memorized\nPRent\nT-5\n^\n";
                                      }()},
        {"a category open at the block", "!Type:Bank\n" + records(1, 40) + "!Type:Cat\nNOpen\n!Account\nNB\n^\n"
                                      "!Type:Bank\n" + records(41, 20)},
        {"a record open at the block", "!Type:Bank\n" + records(1, 40) + "D1/2/2017\nT5\n!Account\nNB\n^\n"
                                      "!Type:Bank\n" + records(41, 20)},
        {"securities after the cut",  "!Type:Bank\n" + records(1, 30) + "!Account\nNB\n^\n!Type:Bank\n" +
                                      records(31, 30) + "!Type:Security\nNAcme\nSACM\n^\n"},
        // The dates that decide the order are all in the second half.
        {"day-first dates",           [] {
                                          std::string t = "!Type:Bank\n";
                                          // The first 40 records have days from 1 to 12, which fit
                                          // either order. From record 40 on, days run from 13 to
                                          // 28, starting with 21/3/2017, and these fit day first
                                          // alone. A reading in two parts must therefore correct
                                          // the earlier part too.
                                          for (int i = 0; i < 60; ++i)
                                              t += "D" + std::to_string(i < 40 ? 1 + i % 12 : 13 + i % 16) +
                                                  "/3/2017\nT-" + std::to_string(i) + "\nPShop\n^\n";
                                          return t;
                                      }()},
        {"no one date order",         "!Type:Bank\n" + records(1, 40) + "D15/3/2017\nT1\n^\n" + records(41, 20)},
        {"CR LF and CR line ends",    [&] {
                                          std::string t = "!Type:Bank\r\n";
                                          // Mixes both line ends in one file: a lone CR where the
                                          // length so far is a multiple of 3, CR LF elsewhere. A
                                          // cut can so fall next to either kind.
                                          for (const char c : records(1, 60))
                                              t += c == '\n' ? (t.size() % 3 ? "\r\n" : "\r") : std::string(1, c);
                                          return t;
                                      }()},
    };
    // clang-format on
    // The text read line by line as it goes (ParseText) gives what the list
    // of its lines gives, in one part and in two.
    for (const auto& [what, text] : cases) {
        for (const bool receivers : {true, false}) {
            QifOptions options;
            options.categoryReceiver = options.memorizedReceiver = receivers;
            // Accounts are compared by how many a reading adds. The records in whole keep their
            // accounts registered while the other readings run, so totals would not match.
            const std::size_t accountsBefore = AccountRegistry().Count();
            options.splitting = {1};
            const test::QifLoad whole = ReadQif(text, options);
            const std::size_t accountsWhole = AccountRegistry().Count() - accountsBefore;
            // Guards against an empty comparison: two readings that both delivered nothing would
            // otherwise pass as equal.
            ASSERT_GT(whole.items.size(), 10u) << what;
            for (const bool byText : {false, true}) {
                options.byText = byText;
                for (const unsigned threads : {1u, 2u}) {
                    if (threads == 1 && !byText)
                        continue; // whole itself
                    const std::string how =
                        std::string(what) + (byText ? ", by text" : "") + (threads == 2 ? ", in two parts" : "");
                    const std::size_t accountsNow = AccountRegistry().Count();
                    options.splitting = {threads, 1};
                    const test::QifLoad other = ReadQif(text, options);
                    EXPECT_EQ(describe(other), describe(whole)) << how;
                    EXPECT_EQ(withoutProgress(other.calls), withoutProgress(whole.calls)) << how;
                    EXPECT_EQ(other.result, whole.result) << how;
                    // The loop below indexes both lists up to the size of whole's, so differing
                    // sizes have to stop the test first.
                    ASSERT_EQ(other.notes.Size(), whole.notes.Size()) << how;
                    for (std::size_t n = 0; n < whole.notes.Size(); ++n)
                        EXPECT_EQ(NoteLine(other.notes.All()[n]), NoteLine(whole.notes.All()[n])) << how;
                    EXPECT_EQ(AccountRegistry().Count() - accountsNow, accountsWhole) << how;
                }
            }
        }
    }
}

TEST_F(QifReader, Categories)
{
    const auto load = ReadQif("!Type:Cat\nNFood\nDGroceries and dining\nE\nB250.00\n^\n"
                              "NSalary\nI\nT\nRW-2 line 1\n^\n!Type:Bank\nT1\n^\n");
    ASSERT_EQ(load.categories.size(), 2u);
    const TParsedCategory& food = *load.categories[0];
    EXPECT_EQ(food.Row, 1);
    EXPECT_EQ(food.Name, "Food");
    EXPECT_EQ(food.Description, "Groceries and dining");
    EXPECT_EQ(food.CategoryType, "E");
    EXPECT_EQ(food.Budget, 250);
    EXPECT_FALSE(food.Tax);
    const TParsedCategory& salary = *load.categories[1];
    EXPECT_EQ(salary.Row, 2);
    EXPECT_EQ(salary.CategoryType, "I");
    // A bare T is enough: in a category the line's presence sets the flag, whereas in a
    // transaction T carries the amount.
    EXPECT_TRUE(salary.Tax);
    EXPECT_EQ(salary.TaxSchedule, "W-2 line 1");
    EXPECT_EQ(load.result, 1); // categories are not counted

    // A caret with nothing before it makes no category, just as it makes no transaction.
    EXPECT_TRUE(ReadQif("!Type:Cat\n^\n").categories.empty());

    // Without a closing ^ the category goes at the next line of another
    // section, or at the end.
    const auto open = ReadQif("!Type:Cat\nNRent\n!Type:Bank\nT1\n^\n");
    // Rent is delivered after the fourth L1, which belongs to the T1 line. The !Type:Bank header
    // itself, the third line, does not yet send it.
    EXPECT_EQ(open.calls, strings({"L0,0", "L1,0", "L1,0", "L1,0", "L1,0", "CRent", "L1,0", "T1", "L2,0"}));
    EXPECT_EQ(ReadQif("!Type:Cat\nNRent").categories.size(), 1u);
    // An !Account line sends the open category at once: after L0 and three L1 calls, index 4 is
    // the delivery. at() throws if the log is shorter, which fails the test instead of reading
    // past the end.
    EXPECT_EQ(ReadQif("!Type:Cat\nNRent\n!Account\nNA\n^\n").calls.at(4), "CRent");

    EXPECT_EQ(ReadQif("!Type:Cat\nNFood\n^\n", {.categoryReceiver = false}).result, 0);
}

TEST_F(QifReader, SecuritiesFillGapsFromTheRecordBefore)
{
    // The registry outlasts a reading, so securities left by another test would upset the count
    // and the indexes below.
    TSecurityRegistry::Discard();
    // Lonely has no ticker and no record before it to take one from, so it is not registered. Beta
    // is complete. Acme lacks a ticker and takes BTA from Beta, but keeps its own type, Fund.
    ReadQif("!Type:Security\nNLonely\nTStock\n^\nNBeta\nSBTA\nTStock\n^\nNAcme\nTFund\n^\n");
    const TSecurityRegistry* registry = SecurityRegistry();
    ASSERT_NE(registry, nullptr);
    ASSERT_EQ(registry->Count(), 2u);
    EXPECT_EQ(registry->Security(0).Name, "Beta");
    EXPECT_EQ(registry->Security(1).Name, "Acme");
    EXPECT_EQ(registry->Security(1).Ticker, "BTA");
    EXPECT_EQ(registry->Security(1).TypeID, "Fund");
    TSecurityRegistry::Discard();
}

TEST_F(QifReader, CallbackOrderAndCancellation)
{
    const std::size_t accountsBefore = AccountRegistry().Count();
    const auto empty = ReadQif("");
    // An empty text still gets its start and end calls, so a receiver can rely on the pair, and no
    // account is created for it.
    EXPECT_EQ(empty.calls, strings({"L0,0", "L2,0"}));
    EXPECT_EQ(empty.result, 0);
    EXPECT_EQ(AccountRegistry().Count(), accountsBefore);

    const auto first = ReadQif("!Type:Bank\nT1\n^\n", {.cancelAtLine = 0});
    // Lines count from 0 for cancelAtLine. The progress call comes before its line is handled, so
    // stopping at 0 leaves even the header unread.
    EXPECT_EQ(first.calls, strings({"L0,0", "L1,0", "L2,0"}));
    EXPECT_EQ(first.result, 0);
    EXPECT_EQ(AccountRegistry().Count(), accountsBefore);

    // Stopping inside a record still delivers it and counts it.
    const auto inside = ReadQif("T1\n^\nT2\nPshop\n^\nT3\n^\n", {.cancelAtLine = 4});
    EXPECT_EQ(inside.result, 2);
    ASSERT_EQ(inside.items.size(), 2u);
    EXPECT_EQ(inside.items[1]->Payee(), "shop");
    EXPECT_EQ(inside.calls, strings({"L0,0", "L1,0", "L1,0", "T1", "L1,1", "L1,1", "L1,1", "T2", "L2,0"}));
}

TEST_F(QifReader, ReceiverErrorPassesOnAfterTheEndCall)
{
    const std::size_t accountsBefore = AccountRegistry().Count();
    // The lines are views into the text, so the text has to outlive them. A string literal does; a
    // temporary string would not.
    const std::vector<std::string_view> lines = SplitLines("!Type:Bank\nT1\n^\n");
    std::vector<std::string> calls;
    const TLoadCallback progress = [&](int mode, int) {
        calls.push_back("L" + std::to_string(mode));
        return true;
    };
    // The callback owns the record when it throws, so the record is destroyed as the error passes
    // up. That leaves its account empty, which the registry check below depends on.
    const TImportItemCallback failing = [&](std::unique_ptr<TParsedTransaction>) {
        calls.push_back("T");
        throw std::runtime_error("receiver failed");
    };
    EXPECT_THROW(
        TQIFParser::ParseStrings(lines, "x.qif", progress, failing, {}, {}, {}, "m/d/y", ""), std::runtime_error);
    // The end call follows the failed delivery, so a receiver that shows progress can close it
    // even though the error then reaches the caller.
    EXPECT_EQ(calls, strings({"L0", "L1", "L1", "L1", "T", "L2"}));
    EXPECT_EQ(AccountRegistry().Count(), accountsBefore); // the emptied account is gone

    // A record still being built when the error comes stays with its account.
    const auto kept = [&] {
        std::unique_ptr<TParsedTransaction> first;
        const TImportItemCallback keepFirst = [&](std::unique_ptr<TParsedTransaction> t) { first = std::move(t); };
        const TLoadCallback stopLate = [&](int mode, int value) {
            // Waits until one record has been delivered and the account lists a second, that is,
            // until T2 has been started. The check on first comes early in the condition because
            // progress is also reported before anything has been delivered.
            if (mode == 1 && value == 1 && first && first->Account()->Transactions().size() == 2)
                throw std::runtime_error("progress failed");
            return true;
        };
        const std::vector<std::string_view> more = SplitLines("T1\n^\nT2\nPopen\n^\n");
        EXPECT_THROW(
            TQIFParser::ParseStrings(more, "x.qif", stopLate, keepFirst, {}, {}, {}, "m/d/y", ""), std::runtime_error);
        // Counted while first is still alive, since the account is reached through it. Two means
        // that the unfinished record was left in the list after the error.
        return first->Account()->Transactions().size();
    }();
    EXPECT_EQ(kept, 2u);
}

// Every prefix of a file that uses every section reads cleanly, each from an
// allocation that ends where the text ends (the sanitizers catch a read past
// it), and never delivers more than the whole file.
TEST_F(QifReader, EveryPrefixReadsCleanly)
{
    const std::string full = "!Type:Cat\nNFood\nE\nB10\n^\n!Type:Security\nNAcme\nSACM\nTStock\n^\n"
                             "!Option:AutoSwitch\n!Account\nNChecking\nTBank\n^\n!Clear:AutoSwitch\n"
                             "!Account\nNChecking\nTBank\n^\n!Type:Bank\n\"D12/31'17\"\nPShop\nMRef: 1\nT-15\n"
                             "SFood\n$-10\nEtrip\nSFuel\n$-5\nA1 Main\nKC\n^\n!Type:Invst\nD1/5/2017\nNBuy\nYAcme\n"
                             "I12.5\nQ10\nO5\nT-130\n^\n!Type:Memorized\nKP\nPRent\nU-500\n^\n";
    const int whole = ReadQif(full).result;
    // One bank, one investment and one memorized record. Categories, securities and account blocks
    // do not count.
    ASSERT_EQ(whole, 3);
    // Runs from the empty text up to and including the full one, so cuts fall inside tags, quotes,
    // dates and headers.
    for (std::size_t n = 0; n <= full.size(); ++n) {
        const auto exact = std::make_unique<char[]>(n);
        std::copy_n(full.data(), n, exact.get());
        // The buffer has no terminating zero, so the reader must go by the view's length.
        const auto load = ReadQif(std::string_view(exact.get(), n));
        // A cut record can still count, as the last one needs no caret, but a prefix never gives
        // more records than the full text's 3.
        EXPECT_LE(load.result, whole) << n;
        EXPECT_EQ(load.calls.back(), "L2,0") << n;
    }
}
