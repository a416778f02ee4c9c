/*
 * Checks how amounts written in many styles are read into numbers, and how "&amp;" is decoded in
 * texts. The amount tables run under a pinned locale, because the decimal separator settles texts
 * that could be read two ways. A text that is no amount gives 0 and no error, so a caller cannot
 * tell it from a real zero by the result.
 */
#include "model/amount_helper.h"

#include <gtest/gtest.h>

#include "platform/locale_facts.h"

using namespace ledgerlift;

namespace {
struct AmountCase {
    const char* text;
    double value;
};

// The locale is pinned until the function returns, so one call covers one locale. The comparison
// allows the tiny rounding differences of doubles.
void expectAmounts(const LocaleFacts& locale, std::initializer_list<AmountCase> cases)
{
    ScopedLocale pin(locale);
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(StrToAmount(c.text), c.value)
            << "text: \"" << c.text << "\" decimal: " << locale.decimalSeparator;
}
} // namespace

// A lone comma is judged by what follows it: "1,234" has three digits after it and is 1234,
// "12,34" has two and is 12.34. A blank before the letters matters too: "12.34 DR" is negative,
// "12.34DR" is not.
TEST(StrToAmount, DotLocale)
{
    // clang-format off
    expectAmounts(LocaleFacts::englishUS(), {
        {"1,234.56",   1234.56}, {"1.234,56",  1234.56}, {"1 234,56", 1234.56},
        {"$1,234.56",  1234.56}, {"1'234.56",  1234.56},
        {"12,34",      12.34},   {"12,5",      12.5},    {"12,3456",  12.3456},
        {"1,234",      1234},    {"1,234,567", 1234567},
        {"-5,590.34",  -5590.34}, {"12,345,678.9", 12345678.9}, {"1,23.45", 123.45},
        {"1,234.",     1234},    {"1,2345.6",  12345.6}, {"123,456,789,012,345.5", 0},
        {"(12.34)",    -12.34},  {"-12.34",    -12.34},  {"12.34-",   -12.34},
        {"12.34 DR",   -12.34},  {"12.34 CR",  -12.34},  {"12.34 D",  -12.34},
        {"12.34D",     -12.34},  {"12.34OD",   -12.34},
        {"12.34CR",    12.34},   {"12.34DR",   12.34},
        {"12.34C",     12.34},   {"12.34 USD", 12.34},   {"US$12.34", 12.34},
        {"POS 12.34",  12.34},   {"X12.34",    12.34},   {"12.34X",   12.34},
        {"+12.34",     12.34},   {"--12.34",   12.34},   {",5",       0.5},
        {"1E5",        0},       {"abc",       0},       {"",         0},
        {".",          0},       {"1.2.3",     0},       {"1000000000000", 0},
        {"999999999999.99", 999999999999.99},
        {"-1000000000000",  -1000000000000},
        {"  \t 42.10 \r",   42.1},
        {"\u20ac 1.234,50", 1234.5}, {"\u00a31,000.00", 1000},
        {"1\u00a0234,56",   1234.56},
        {"\u00e2\u201a\u00ac12.00", 12},  // euro sign read as code page 1252
        {"12.34 KT",   12.34},   {"\u009612.34", -12.34},
        {"(0)",        0},       {"-",         0},       {"(abc)",    0},
    });
    // clang-format on
}

// With a comma as decimal separator "1,234" is 1.234 instead of 1234. Where both separators occur,
// the later one is the decimal sign in either locale, so "1,234.56" and "1.234,56" both give
// 1234.56.
TEST(StrToAmount, CommaLocale)
{
    // clang-format off
    expectAmounts(LocaleFacts::germanDE(), {
        {"1,234.56", 1234.56}, {"1.234,56", 1234.56}, {"12.34", 12.34},
        {"1,234",    1.234},   {"-12,5",    -12.5},   {"(1.000,00)", -1000},
        {"-5,590.34", -5590.34}, {"1,234,567.5", 1234567.5},
        {"12,34 DR", -12.34},  {"1E5",      0},       {",",          0},
    });
    // clang-format on
}

TEST(StrToAmount, NeverThrowsOnOddBytes)
{
    // Lone signs and suffixes leave nothing to read once they are stripped, and some entries are
    // broken UTF-8. The returned value is left open; the test is about exceptions.
    for (const char* junk : {"\xff\xfe", "\xc3", "((((", "--", "D", "C", " CR", "OD", "\x96", "1,,,", ",,,1"})
        EXPECT_NO_THROW(StrToAmount(junk)) << junk;
}

TEST(DecodeAmpersands, OnlyAmpIsDecoded)
{
    EXPECT_EQ(DecodeAmpersands("A&amp;B &AMP; C&Amp;D"), "A&B & C&D");
    // Other entities stay as they are, and so does "&amp" without its ";".
    EXPECT_EQ(DecodeAmpersands("&lt;&amp"), "&lt;&amp");
    // The text is decoded once: the "&amp;" that results from the first replacement is not decoded
    // again to "&".
    EXPECT_EQ(DecodeAmpersands("&amp;amp;"), "&amp;");
}
