#include "model/match_helper.h"

#include <gtest/gtest.h>

using namespace ledgerlift;

namespace {
constexpr const char* kMonths = "JAN,FEB,MAR,APR,MAY,JUN,JUL,AUG,SEP,OCT,NOV,DEC";
}

TEST(Match, Cases)
{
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

TEST(SplitCommaText, QuotesAndBlanks)
{
    EXPECT_EQ(SplitCommaText("a,b,c"), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(SplitCommaText("\"a,b\",c"), (std::vector<std::string>{"a,b", "c"}));
    EXPECT_EQ(SplitCommaText("\"say \"\"hi\"\"\""), (std::vector<std::string>{"say \"hi\""}));
    EXPECT_EQ(SplitCommaText(""), (std::vector<std::string>{}));
    EXPECT_EQ(SplitCommaText("a,,b"), (std::vector<std::string>{"a", "", "b"}));
}
