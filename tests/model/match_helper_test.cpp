/*
 * Checks the keyword matcher, which compares texts after normalizing them, and the splitter for
 * comma-separated lists. `Match` is tested by a table, covering whole-text, start-of-text and
 * anywhere matches. `NormalizeText` is tested against itself: random ASCII texts must give the
 * same result with and without a trailing mark that forces the slower path.
 */
#include "model/match_helper.h"

#include <gtest/gtest.h>
#include <random>

using namespace ledgerlift;

namespace {
// Unquoted entries separated by commas, the plain form of a keyword list.
constexpr const char* kMonths = "JAN,FEB,MAR,APR,MAY,JUN,JUL,AUG,SEP,OCT,NOV,DEC";
}

// Letter case, blanks and marks such as "." are dropped on both sides, so "JAN." equals "JAN" and
// "DEBITCARD PURCHASE" equals "DEBIT CARD PURCHASE". With both flags off an entry may sit anywhere
// in the text. An empty text or an empty list matches nothing.
TEST(Match, Cases)
{
    // `extra` is one more keyword beside the list: "(TRANSFER)" is not in "X,Y" but matches
    // through "transfer".
    struct Case {
        const char* s;
        const char* list;
        bool exact, startWith;
        const char* extra;
        bool expected;
    };
    // clang-format off
    const Case cases[] = {
        {"JAN.",                  kMonths,                 true,  false, "",    true},
        {"jan",                   kMonths,                 true,  false, "",    true},
        {"JAN 2017",              kMonths,                 true,  false, "",    false},
        {"JAN 2017",              kMonths,                 false, true,  "",    true},
        {"2017 JAN",              kMonths,                 false, true,  "",    false},
        {"CARD POS PURCHASE #12", "\"POS PURCHASE\"",      false, false, "",    true},
        {"CARD POS PURCHASE #12", "\"POS PURCHASE\"",      false, true,  "",    false},
        {"POS PURCHASE #12",      "\"POS PURCHASE\"",      true,  false, "",    false},
        {"Debit Card Purchase",   "DEBIT CARD PURCHASE",   true,  false, "",    true},
        {"DEBITCARD PURCHASE",    "DEBIT CARD PURCHASE",   true,  false, "",    true},
        {"Payment Services",      "PAYMENTSERVICES",       false, false, "",    false},
        {"Payment Services",      "\"PAYMENT_SERVICES\"",  false, false, "",    true},
        {"A, B",                  "\"A,B\",C",             true,  false, "",    true},
        {"caf\u00e9",             "CAF\u00c9",             true,  false, "",    true},
        {"\u0447\u0435\u043a",    "\u0427\u0415\u041a",    true,  false, "",    true},
        {"(TRANSFER)",            "X,Y",                   true,  false, "transfer", true},
        {"anything",              "",                      false, false, "",    false},
        {"",                      "A",                     false, false, "",    false},
    };
    // clang-format on
    for (const auto& c : cases)
        EXPECT_EQ(TMatchHelper::Match(c.s, c.list, c.exact, c.startWith, c.extra), c.expected)
            << "s=\"" << c.s << "\" list=" << c.list << " exact=" << c.exact << " start=" << c.startWith;
}

// ASCII text takes a path of its own: it must end where the full one does.
// A euro sign at the end sends the same text down the full path (the sign
// is one of the marks dropped) without changing its outcome.
TEST(NormalizeText, AsciiTextEndsAsOnTheFullPath)
{
    // "Payment s" keeps an underscore where its blank was, while other blanks vanish. That is why
    // "Payment Services" matches "PAYMENT_SERVICES" in the table above but not "PAYMENTSERVICES".
    EXPECT_EQ(TMatchHelper::NormalizeText("Payment s (Visa) *1234."), "PAYMENT_SVISA1234");
    // Some pieces are fragments of "payment s", so the special phrase can also arise across the
    // joint of two or three pieces.
    const std::string_view pieces[] = {"a", "Z", "7", " ", "(", ")", ":", "/", "$", "*", "&", "\\", "|", ".", "-", "_",
        "payment s", "PAYMENT", " S", "pay", "ment", "\t", "\"", ",", "#"};
    std::mt19937 random(17);
    for (int i = 0; i < 5000; ++i) {
        std::string text;
        // Joins up to eleven pieces; zero pieces give the empty text, which must agree as well.
        for (int n = static_cast<int>(random() % 12); n > 0; --n)
            text += pieces[random() % std::size(pieces)];
        EXPECT_EQ(TMatchHelper::NormalizeText(text), TMatchHelper::NormalizeText(text + "\u20AC"))
            << testing::PrintToString(text);
    }
}

// Quotes keep a comma inside an entry, and a doubled quote stands for one. An empty text is a list
// without entries, whereas "a,,b" keeps its empty middle entry.
TEST(SplitCommaText, QuotesAndBlanks)
{
    EXPECT_EQ(SplitCommaText("a,b,c"), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(SplitCommaText("\"a,b\",c"), (std::vector<std::string>{"a,b", "c"}));
    EXPECT_EQ(SplitCommaText("\"say \"\"hi\"\"\""), (std::vector<std::string>{"say \"hi\""}));
    EXPECT_EQ(SplitCommaText(""), (std::vector<std::string>{}));
    EXPECT_EQ(SplitCommaText("a,,b"), (std::vector<std::string>{"a", "", "b"}));
}
