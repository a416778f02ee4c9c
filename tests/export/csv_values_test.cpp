/*
 * Checks how CSV cells are quoted or cleaned and how fields are joined into a line. Fixed tables
 * pin down the exact text for chosen inputs, while a sweep over locales, number patterns and
 * values compares meaning instead of text. Because PrepareCSVValue takes no locale, the tests pin
 * one first and the expected results follow its list separator. The sweep formats a number, cleans
 * it, then reads both texts back with readNumber and expects equal values.
 */
#include "export/csv_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "model/format_patterns.h"
#include "platform/locale_facts.h"

using namespace ledgerlift;

namespace {
struct PrepareCase {
    const char* value;
    const char* quoted; // not cleaned
    const char* cleaned; // "Clean to avoid quotes"
};

// Starts from US English and replaces just the list separator, so the comma stays the thousands
// separator in all the tables. That is why "1,234.50" needs no quotes under ";".
void expectPrepared(const char* listSeparator, std::initializer_list<PrepareCase> cases)
{
    LocaleFacts locale = LocaleFacts::englishUS();
    locale.listSeparator = listSeparator;
    ScopedLocale pin(locale);
    for (const auto& c : cases) {
        EXPECT_EQ(PrepareCSVValue(c.value, false), c.quoted) << c.value << " sep " << listSeparator;
        EXPECT_EQ(PrepareCSVValue(c.value, true), c.cleaned) << c.value << " sep " << listSeparator;
    }
}
} // namespace

// Twelve bare digits get quotes while eleven, or twelve after a minus sign, do not. In cleaning, a
// comma goes when it groups three digits after a digit, so "1,234.50" becomes "1234.50"; in
// "1,23.50" and "Smith,123" it turns into a full stop. CR and LF become one space apiece, hence
// the two spaces in "two  lines".
TEST(PrepareCSVValue, CommaSeparator)
{
    // clang-format off
    expectPrepared(",", {
        {"",                 "",                        ""},
        {"plain",            "plain",                   "plain"},
        {"Smith, John",      "\"Smith, John\"",         "Smith. John"},
        {"12\" pipe",        "\"12\"\" pipe\"",         "12. pipe"},
        {"two\r\nlines",     "\"two\r\nlines\"",        "two  lines"},
        {"12345678901",      "12345678901",             "12345678901"},
        {"123456789012",     "\"123456789012\"",        "123456789012"},
        {"-123456789012",    "-123456789012",           "-123456789012"},
        {"1,234.50",         "\"1,234.50\"",            "1234.50"},
        {"(12,345,678.50)",  "\"(12,345,678.50)\"",     "(12345678.50)"},
        {"1,23.50",          "\"1,23.50\"",             "1.23.50"},
        {"Smith,123",        "\"Smith,123\"",           "Smith.123"},
        {"tab\there",        "\"tab\there\"",           "tab here"},
        {"bell\x07",         "\"bell\x07\"",            "bell "},
    });
    // clang-format on
}

TEST(PrepareCSVValue, OtherSeparators)
{
    // clang-format off
    expectPrepared(";", {
        {"1,234.50",  "1,234.50",     "1,234.50"},
        {"a;b",       "\"a;b\"",      "a.b"},
    });
    // A full stop cannot stand in for itself, so here the separator is cleaned to a space.
    expectPrepared(".", {
        {"a.b",       "\"a.b\"",      "a b"},
    });
    // clang-format on
}

TEST(JoinFields, SeparatorsAndPrepare)
{
    ScopedLocale pin(LocaleFacts::englishUS());
    EXPECT_EQ(JoinFields(",", {}), "");
    EXPECT_EQ(JoinFields(",", {"a"}), "a");
    // An empty field keeps its place between two tabs, and without a prepare function "b,c" passes
    // unchanged.
    EXPECT_EQ(JoinFields("\t", {"a", "", "b,c"}), "a\t\tb,c");
    EXPECT_EQ(JoinFields(",", {"a", "b,c"}, &PrepareQuotedCSVValue), "a,\"b,c\"");
    // The writers choose by their options, whatever the process-wide flag says.
    EXPECT_EQ(JoinFields(",", {"a", "b,c"}, PrepareFunctionFor(true)), "a,b.c");
    EXPECT_EQ(JoinFields(",", {"a", "b,c"}, PrepareFunctionFor(false)), "a,\"b,c\"");
}

namespace {

// The value a spreadsheet of the locale reads from a cell: digits, the decimal
// separator, thousands separators between digits, a sign or brackets and text
// around them; any other full stop or comma makes it no number.
std::optional<double> readNumber(const std::string& cell, const LocaleFacts& facts)
{
    std::string plain;
    bool negative = false;
    bool decimal = false;
    for (std::size_t i = 0; i < cell.size();) {
        const std::string_view rest = std::string_view(cell).substr(i);
        // The decimal separator becomes a point for std::stod, whatever the locale: German
        // "1.234,50" is collected as "1234.50". A second one makes the cell no number.
        if (rest.substr(0, facts.decimalSeparator.size()) == facts.decimalSeparator) {
            if (decimal)
                return std::nullopt;
            decimal = true;
            plain += '.';
            i += facts.decimalSeparator.size();
        } else if (rest.substr(0, facts.thousandSeparator.size()) == facts.thousandSeparator) {
            // Group lengths are not checked here, so in US English "1,23" reads as 123.
            i += facts.thousandSeparator.size();
        } else {
            const char c = cell[i++];
            // The sign may stand before or after the digits, and other characters such as "$" or
            // "EUR" are skipped.
            if (c >= '0' && c <= '9')
                plain += c;
            else if (c == '-' || c == '(')
                negative = true;
            else if (c == '.' || c == ',')
                return std::nullopt;
        }
    }
    // std::stod throws on an empty string, so a cell that yields nothing to convert returns early.
    if (plain.empty())
        return std::nullopt;
    const double v = std::stod(plain);
    return negative ? -v : v;
}

} // namespace

// Cleaning must never change what a number says, whatever its pattern: the
// thousands separators go when they are the list separator, nothing else does.
TEST(PrepareCSVValue, CleaningKeepsEveryNumbersValue)
{
    LocaleFacts englishComma = LocaleFacts::englishUS(); // thousands "," is the list separator
    LocaleFacts germanPoint = LocaleFacts::germanDE(); // thousands "." under a "." list separator
    germanPoint.listSeparator = ".";
    LocaleFacts german = LocaleFacts::germanDE(); // ";" separates: numbers stay as shown
    const char* const patterns[] = {"#,##0.00", "0.00;-0.00", ",0.00;,0.00", "#,##0.00;(#,##0.00)", ",0.00;-,0.00",
        "$#,##0.00;-$#,##0.00", "#,##0;-#,##0", ",0.0000 EUR;,0.0000- EUR", "#,##0.00;#,##0.00-"};
    const double values[] = {9999.99, -1234567.891, 0.5, 1000, -1000000, 123, 12345678901.25};
    for (const LocaleFacts* facts : {&englishComma, &germanPoint, &german}) {
        // Compile and Format get no locale argument either, so the pin comes before both.
        ScopedLocale pin(*facts);
        for (const char* pattern : patterns) {
            const NumberPattern compiled = NumberPattern::Compile(pattern);
            for (const double value : values) {
                const std::string shown = compiled.Format(value);
                const std::string cleaned = PrepareCSVValue(shown, true);
                const std::string where = "'" + shown + "' cleaned '" + cleaned + "' pattern " + pattern +
                    " list separator " + facts->listSeparator;
                EXPECT_EQ(cleaned.find(facts->listSeparator), std::string::npos) << where;
                // The reference is the formatted text rather than the original value, so rounding
                // by the pattern cannot fail the test: 9999.99 under "#,##0" is compared as
                // 10,000.
                const std::optional<double> before = readNumber(shown, *facts);
                const std::optional<double> after = readNumber(cleaned, *facts);
                // ASSERT stops the test before an empty optional would be dereferenced below.
                ASSERT_TRUE(before.has_value()) << where;
                ASSERT_TRUE(after.has_value()) << where;
                EXPECT_DOUBLE_EQ(*after, *before) << where;
            }
        }
    }
}
