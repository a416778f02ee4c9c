/*
 * Checks how number and date patterns turn values into text, by comparing formatted strings with
 * tables of expected ones and then with independent references. Most number tables go through
 * `expectNumbers`, which pins a locale and runs a case through a compiled pattern and through the
 * one-shot function, so both must agree. Rejected patterns go through `expectInvalid`, which takes
 * the compile call as a parameter and so serves numbers and dates alike. The random tests near the
 * end use fixed seeds, so a failure comes back on the next run. Tests whose result depends on
 * separators or month names hold a `ScopedLocale` while they format.
 */
#include "model/format_patterns.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <iomanip>
#include <limits>
#include <random>
#include <string>

#include "platform/error.h"
#include "platform/locale_facts.h"

using namespace ledgerlift;

namespace {

// One row of a number table. The texts are string literals, so the pointers stay valid for as long
// as the table is used.
struct NumberCase {
    const char* pattern;
    double value;
    const char* expected;
};

// Formats a value in two ways, by compiling the pattern and by `FormatNumber`, and expects the
// same text from both. Neither call is given separators, so the decimal and grouping marks come
// from the pinned locale.
void expectNumbers(const LocaleFacts& locale, std::initializer_list<NumberCase> cases)
{
    // The pin has to live until the loop ends, because the locale is read when a value is
    // formatted.
    ScopedLocale pin(locale);
    for (const auto& c : cases) {
        // Adds the pattern and the value to any failure below. Without it a failing row would show
        // just the two strings, and many rows share the same expected text.
        SCOPED_TRACE(testing::Message() << "pattern \"" << c.pattern << "\" value " << c.value);
        EXPECT_EQ(NumberPattern::Compile(c.pattern).Format(c.value), c.expected);
        EXPECT_EQ(FormatNumber(c.pattern, c.value), c.expected);
    }
}

// Passes when `compile` throws a `LedgerliftError` with the one fixed message. It is a template
// because the number and date tests hand in lambdas of different types. An exception of another
// type is not caught here, so the test framework reports it as a failure.
template <typename Compile> void expectInvalid(Compile compile, std::string_view pattern)
{
    SCOPED_TRACE(testing::Message() << "pattern \"" << pattern << "\"");
    try {
        // Reaching the line after this call means that nothing was thrown, which is the failure
        // this helper looks for.
        compile(pattern);
        ADD_FAILURE() << "accepted";
    } catch (const LedgerliftError& e) {
        // Compares the characters, since `what()` returns a C string and `EXPECT_EQ` would compare
        // pointers.
        EXPECT_STREQ(e.what(), "Format is invalid");
    }
}

// The three values the pattern boxes show as a sample, joined by ";".
std::string sampleLabel(std::string_view pattern)
{
    // One compiled pattern serves the three calls, so the positive, the negative and the zero case
    // come from the same object.
    const auto p = NumberPattern::Compile(pattern);
    return p.Format(1234.5612) + ";" + p.Format(-1234.5612) + ";" + p.Format(0);
}

} // namespace

// The label shows how the sections share the work. With "#;-#" the value 1234.5612 rounds to 1235,
// its negative takes the second section and becomes "-1235", and zero writes nothing because "#"
// leaves out a lone zero, hence the label "1235;-1235;". With ",0.00;,0.00" the negative loses its
// sign, as the second section holds none.
TEST(NumberPattern, BuiltInPatternsSampleLabels)
{
    ScopedLocale pin(LocaleFacts::englishUS());
    struct Case {
        const char* pattern;
        const char* label;
    };
    // clang-format off
    const Case cases[] = {
        // money
        {"0.00;-0.00",       "1234.56;-1234.56;0.00"},
        {"0.00;(0.00)",      "1234.56;(1234.56);0.00"},
        {"#.00;-#.00",       "1234.56;-1234.56;.00"},
        {",0.00;,0.00",      "1,234.56;1,234.56;0.00"},
        {",#.00;,#.00",      "1,234.56;1,234.56;.00"},
        {"0;-0",             "1235;-1235;0"},
        {"#;-#",             "1235;-1235;"},
        // shares
        {"0.0000;-0.0000",   "1234.5612;-1234.5612;0.0000"},
        {"0.0000;(0.0000)",  "1234.5612;(1234.5612);0.0000"},
        {"#.0000;-#.0000",   "1234.5612;-1234.5612;.0000"},
        {",0.0000;,0.0000",  "1,234.5612;1,234.5612;0.0000"},
        {",#.0000;,#.0000",  "1,234.5612;1,234.5612;.0000"},
        // the workspace's initial money and shares patterns
        {",0.00;-,0.00",     "1,234.56;-1,234.56;0.00"},
        {",0.0000;-,0.0000", "1,234.5612;-1,234.5612;0.0000"},
    };
    // clang-format on
    for (const auto& c : cases)
        EXPECT_EQ(sampleLabel(c.pattern), c.label) << "pattern \"" << c.pattern << "\"";
}

// Walks through the pattern language. "0" forces a digit and "#" drops one that is not needed, so
// 0.5 under "#.00" gives ".50" and 1.5 under "0.0#" gives "1.5". Whole digits fill the positions
// from the right: 12345 under "00-00" puts 45 behind the dash and the remaining 123 in front of
// it. Forced zeros are grouped too, so 5 under ",000000" gives "000,005". An empty negative or
// zero section falls back to the first one.
TEST(NumberPattern, LanguageUnderEnglishLocale)
{
    // clang-format off
    expectNumbers(LocaleFacts::englishUS(), {
        {"0.00;-0.00",      1234.5,       "1234.50"},
        {"0.00;-0.00",      -1234.5,      "-1234.50"},
        {",0.00;,0.00",     1234.5,       "1,234.50"},
        {",0.00;,0.00",     -1234.5,      "1,234.50"},   // the negative section has no sign
        {"0.00;(0.00)",     -1234.5,      "(1234.50)"},
        {"#.00",            0.5,          ".50"},
        {"0.00;-0.00",      0,            "0.00"},
        {",#.00;,#.00",     1234567.891,  "1,234,567.89"},
        // sections
        {"0.00",            -5,           "-5.00"},      // one section: "-" in front
        {"(0.00)",          -5,           "-(5.00)"},
        {"0.00;",           -5,           "-5.00"},      // empty negative section keeps the sign
        {"0.00;;nil",       -5,           "-5.00"},
        {"0.00;;nil",       0,            "nil"},
        {"0.00;-0.00;nil",  -0.0,         "nil"},
        {"0;-0;",           0,            "0"},
        // digit positions
        {"000",             5,            "005"},
        {"00-00",           12345,        "123-45"},     // extra digits go to the first position
        {"#,##0",           1234567,      "1,234,567"},
        {",000000",         5,            "000,005"},
        {"0.00,",           1234.5,       "1,234.50"},   // the comma counts anywhere
        {".00",             12.5,         "12.50"},
        {"0.0#",            1.5,          "1.5"},
        {"0.0#",            1.25,         "1.25"},
        {"0.0#",            1.257,        "1.26"},
        {"#.##",            5,            "5"},
        {"0.",              5.4,          "5"},
        {"0.00.00",         1.5,          "1.5000"},     // later points are ignored
        // text
        {"$0.00",           5,            "$5.00"},
        {"0.00 'USD'",      5,            "5.00 USD"},
        {"\"#\"0",          5,            "#5"},
        {"0 \";\"",         5,            "5 ;"},        // ";" inside quotes is text
        {"0 ','",           1234,         "1234 ,"},     // so is ","
        {"0 '.' 0",         12,           "1 . 2"},
        {"0%",              5,            "5%"},
        {"0 DUE-",          5,            "5 DUE-"},
        {"''0",             5,            "5"},
    });
    // clang-format on
}

// Rounding works on the shortest decimal text that identifies the double, not on its exact binary
// value. The text "1.005" has a 5 in the third place and goes up to "1.01", although the stored
// number lies just below the half. 0.49999999999999994 must stay "0"; adding 0.5 and cutting off
// would give 1. The section is chosen after rounding: -0.001 under "0.00;-0.00;zero" becomes zero
// first and so takes the third section, while -0.005 rounds to -0.01 and keeps its sign.
TEST(NumberPattern, RoundsHalfAwayFromZeroOnTheShortestText)
{
    // clang-format off
    expectNumbers(LocaleFacts::englishUS(), {
        {"0.00",            1.005,        "1.01"},   // stored as 1.00499999999999989...
        {"0.00",            -1.005,       "-1.01"},
        {"0",               2.5,          "3"},
        {"0;-0",            -2.5,         "-3"},
        {"0",               0.5,          "1"},
        {"0",               0.49999999999999994, "0"},
        {"0.00",            0.125,        "0.13"},
        {"0.00",            1.0049999,    "1.00"},
        {"#;-#",            7.6,          "8"},
        {"#;-#",            -7.6,         "-8"},
        {"0.00",            9.995,        "10.00"},
        {",0.000",          999.9996,     "1,000.000"},
        {"0.00",            0.1 + 0.2,    "0.30"},
        {"0.00000000000000000000", 0.1,   "0.10000000000000000000"},
        {"0",               123456789012345678.0, "123456789012345680"},
        // rounding to zero writes zero, never "-0.00"
        {"0.00;-0.00",      -0.001,       "0.00"},
        {"0.00",            -0.004,       "0.00"},
        {"0.00",            -0.005,       "-0.01"},
        {"0.00;-0.00;zero", -0.001,       "zero"},
        {"0.00;(0.00);zero", 5e-324,      "zero"},
        {"#",               0.4,          ""},
        {"#.00",            -0.001,       ".00"},
        {"0.00",            -0.0,         "0.00"},
    });
    // clang-format on
}

// A double can need far more digits than an integer type holds, so these values must be written
// digit by digit. NaN and the infinities bypass the pattern.
TEST(NumberPattern, HugeAndNonFiniteValues)
{
    ScopedLocale pin(LocaleFacts::englishUS());
    const auto p = NumberPattern::Compile(",0.00;(,0.00)");
    // 1e300 is a 1 followed by 300 zeros, which makes 100 groups of three behind the leading 1.
    // The zeros show that the shortest text is padded; the exact binary value has other digits in
    // those places.
    std::string grouped = "1";
    for (int i = 0; i < 100; ++i)
        grouped += ",000";
    EXPECT_EQ(p.Format(1e300), grouped + ".00");
    EXPECT_EQ(p.Format(-1e300), "(" + grouped + ".00)");
    EXPECT_EQ(NumberPattern::Compile("0").Format(1e300), "1" + std::string(300, '0'));
    // The largest double has 309 digits before the point. With one section the minus goes in
    // front, which makes 310 characters.
    EXPECT_EQ(NumberPattern::Compile("0").Format(-std::numeric_limits<double>::max()).size(), 310u);
    EXPECT_EQ(p.Format(1e20), "100,000,000,000,000,000,000.00");
    // The pattern would put a negative value in parentheses, yet negative infinity comes out as
    // "-INF": the sections have no say for values that are not finite.
    EXPECT_EQ(p.Format(std::numeric_limits<double>::quiet_NaN()), "NAN");
    EXPECT_EQ(p.Format(std::numeric_limits<double>::infinity()), "INF");
    EXPECT_EQ(p.Format(-std::numeric_limits<double>::infinity()), "-INF");
}

// Inside a pattern "." and "," keep their fixed roles as decimal point and grouping request, and
// the German locale changes just the marks written. In "0.00 'a.b,c'" the quoted marks are text,
// so they come out unchanged next to the comma in "1,00".
TEST(NumberPattern, CommaLocale)
{
    // clang-format off
    expectNumbers(LocaleFacts::germanDE(), {
        {"0.00;-0.00",      1234.5,       "1234,50"},
        {"0.00;-0.00",      -1234.5,      "-1234,50"},
        {",0.00;-,0.00",    -1234567.891, "-1.234.567,89"},
        {",#.00;,#.00",     1234567.891,  "1.234.567,89"},
        {"#.00",            0.5,          ",50"},
        {"0.00 'a.b,c'",    1,            "1,00 a.b,c"},
        {"0;-0",            2.5,          "3"},
    });
    // clang-format on
}

// Separators handed in by the caller win over the pinned German ones, so text meant for another
// program does not depend on the user's locale.
TEST(NumberPattern, ExplicitSeparatorsIgnoreTheLocale)
{
    ScopedLocale pin(LocaleFacts::germanDE());
    const auto p = NumberPattern::Compile(",0.00;-,0.00");
    // AppendTo appends: a writer builds a whole line in one string.
    std::string line = "x;";
    // The pattern is the same in both calls, and so is the object; the separators belong to the
    // call and are not kept for the next one.
    p.AppendTo(line, -1234.5, NumberSeparators{".", ","});
    line += ";";
    // A separator is a string, not a single character. The no-break space takes two bytes in UTF-8
    // and must be written whole between the groups.
    p.AppendTo(line, 1234567.5, NumberSeparators{",", "\u00a0"});
    EXPECT_EQ(line, "x;-1,234.50;1\u00a0234\u00a0567,50");
    EXPECT_EQ(p.Format(1234.5, NumberSeparators::FromLocale()), "1.234,50");
    // An empty grouping separator turns grouping off, even though the pattern asks for it with its
    // comma.
    EXPECT_EQ(p.Format(1234.5, NumberSeparators{".", ""}), "1234.50");
    // A compiled pattern follows the locale in force at each call.
    ScopedLocale english(LocaleFacts::englishUS());
    // The English pin is the inner one and is in force here, so the pattern compiled under German
    // now writes English marks.
    EXPECT_EQ(p.Format(1234.5), "1,234.50");
}

// A pattern is refused when it is compiled, before any value is seen. Each section that has text
// needs a digit position, otherwise values falling into it would vanish from the output. Quotes
// are honoured first, which is why "'0.00'" counts as having no digit position.
TEST(NumberPattern, InvalidPatterns)
{
    // The lambda drops the compiled pattern, as only the exception matters to `expectInvalid`.
    const auto compile = [](std::string_view p) { NumberPattern::Compile(p); };
    // clang-format off
    for (const char* pattern : {
             "",                  // no digit position
             "abc", ".", ",", "'0.00'",
             ";0.00",             // empty first section
             "0.00;abc",          // negative section would drop the value
             "'0.00", "0.00\"", "0.00;-0.00;'x",   // unterminated quotes
             "0;-0;0;0", "0;-0;0;", ";;;",         // more than three sections
             "0.00E+00", "0e-0", "#.##E+#",        // exponent notation
         })
        expectInvalid(compile, pattern);
    // clang-format on
    try {
        // The one-shot function has to report a bad pattern in the same way as `Compile`. Its
        // second argument keeps it from going through `expectInvalid`.
        FormatNumber("0;0;0;0", 1);
        ADD_FAILURE() << "FormatNumber accepted four sections";
    } catch (const LedgerliftError& e) {
        EXPECT_STREQ(e.what(), "Format is invalid");
    }
}

// ---------------------------------------------------------------------------

TEST(DatePattern, Elements)
{
    // The single-digit month, hour, minute and second show whether an element pads: "hh:nn:ss"
    // gives "09:05:07" and "h:n:s" gives "9:5:7".
    const DateValue jan15 = EncodeDateTime(2017, 1, 15, 9, 5, 7);
    const DateValue afternoon = EncodeDateTime(2017, 3, 5, 13, 5, 0);
    // Half past midnight checks the twelve-hour clock, where hour 0 is written as 12 and counts as
    // AM.
    const DateValue midnight = EncodeDateTime(2010, 1, 25, 0, 30, 0);
    // A date value counts days from 1899-12-30, with the time of day as its fraction. For negative
    // values the fraction still runs forward within the day: -1.25 is one day back, 1899-12-29,
    // and a quarter of a day on, 06:00.
    struct Case {
        const char* pattern;
        DateValue value;
        const char* expected;
    };
    // clang-format off
    const Case cases[] = {
        {"YYYY-MM-DD",          jan15,      "2017-01-15"},
        {"#YYYY-MM-DD#",        jan15,      "#2017-01-15#"},
        {"m/dd/yyyy",           jan15,      "1/15/2017"},
        {"d/m/yy",              jan15,      "15/1/17"},
        {"YYYY-MM-DD",          EncodeDate(2010, 1, 25), "2010-01-25"},
        {"hh:nn:ss",            jan15,      "09:05:07"},
        {"h:n:s",               jan15,      "9:5:7"},
        {"hh:mm",               jan15,      "09:05"},            // m after an hour is minutes
        {"mm/dd hh:mm",         jan15,      "01/15 09:05"},
        {"'Date:' dd",          jan15,      "Date: 15"},         // quoted letters are text
        {"\"yyyy\" yyyy",       jan15,      "yyyy 2017"},
        {"dd-mmm-yyyy",         jan15,      "15-Jan-2017"},
        {"mmmm d, yyyy",        afternoon,  "March 5, 2017"},
        {"h:nn am/pm",          afternoon,  "1:05 pm"},
        {"hh AM/PM",            midnight,   "12 AM"},
        {"h a/p",               afternoon,  "1 p"},
        {"yyyy",                EncodeDate(5, 6, 7), "0005"},
        {"yy",                  EncodeDate(2005, 6, 7), "05"},
        {"yyyy-mm-dd",          0.0,        "1899-12-30"},
        {"yyyy-mm-dd hh:nn",    -1.25,      "1899-12-29 06:00"},
        {"yyyy-mm-dd",          kMaxDateValue - 0.5, "9999-12-31"},
        {"yyyy-mm-dd",          kMinDateValue, "0001-01-01"},
    };
    // clang-format on
    ScopedLocale pin(LocaleFacts::englishUS());
    // The compiled pattern and the one-shot `FormatDate` must give the same text, as for numbers.
    for (const auto& c : cases) {
        EXPECT_EQ(DatePattern::Compile(c.pattern).Format(c.value), c.expected) << "pattern \"" << c.pattern << "\"";
        EXPECT_EQ(FormatDate(c.pattern, c.value), c.expected) << "pattern \"" << c.pattern << "\"";
    }
}

// Compares three spellings of one pattern with a text built from the decoded fields. The formatter
// and `DecodeDateTime` must therefore agree on every sampled value, including the second they
// settle on.
TEST(DatePattern, LetterCaseDoesNotMatterOverAllYears)
{
    ScopedLocale pin(LocaleFacts::englishUS());
    const auto upper = DatePattern::Compile("YYYY-MM-DD HH:NN:SS");
    const auto lower = DatePattern::Compile("yyyy-mm-dd hh:nn:ss");
    const auto mixed = DatePattern::Compile("yYyY-Mm-dD hH:nN:Ss");
    // The step is about 2.7 years, which gives some 3,660 values over the whole range. Its
    // fraction moves the time of day along as well, so hours, minutes and seconds vary from one
    // value to the next.
    for (DateValue v = kMinDateValue; v < kMaxDateValue; v += 997.3141) {
        const CivilDateTime t = DecodeDateTime(v);
        char expected[32];
        std::snprintf(expected, sizeof expected, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour,
            t.minute, t.second);
        ASSERT_EQ(upper.Format(v), expected) << "value " << v;
        ASSERT_EQ(lower.Format(v), expected) << "value " << v;
        ASSERT_EQ(mixed.Format(v), expected) << "value " << v;
    }
}

// "/" and ":" in a date pattern stand for the date and time separators, so "/" comes out as "."
// under the German locale. Other marks, like the "." in "d. mmm yyyy", are plain text and stay as
// they are.
TEST(DatePattern, Separators)
{
    const DateValue jan15 = EncodeDateTime(2017, 1, 15, 9, 5, 7);
    ScopedLocale pin(LocaleFacts::germanDE());
    EXPECT_EQ(FormatDate("dd/mm/yyyy", jan15), "15.01.2017");
    EXPECT_EQ(FormatDate("dd/mm/yyyy hh:nn", jan15), "15.01.2017 09:05");
    EXPECT_EQ(FormatDate("d. mmm yyyy", EncodeDate(2017, 3, 1)), "1. M\u00e4r 2017"); // the locale's month names
    // Compiling under the German locale does not fix the separator: the same object writes "/" or
    // "." depending on what the call passes.
    const auto mint = DatePattern::Compile("m/dd/yyyy");
    EXPECT_EQ(mint.Format(jan15, DateSeparators{"/", ":"}), "1/15/2017");
    EXPECT_EQ(mint.Format(jan15, DateSeparators::FromLocale()), "1.15.2017");
    std::string line = "a,";
    // The "h" given as time separator is output, not an hour element, so the line ends in "09h05".
    DatePattern::Compile("hh:nn").AppendTo(line, jan15, DateSeparators{"-", "h"});
    EXPECT_EQ(line, "a,09h05");
}

// A value that is not finite or lies outside the supported years gives an empty text and no
// exception, so one bad date does not stop a caller in the middle of a line.
TEST(DatePattern, ValuesWithoutADateWriteNothing)
{
    const auto p = DatePattern::Compile("yyyy-mm-dd");
    for (const DateValue v : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
             -std::numeric_limits<double>::infinity(), 1e10, -1e10, kMaxDateValue + 1, kMinDateValue - 1})
        EXPECT_EQ(p.Format(v), "") << "value " << v;
}

// An element has a fixed set of lengths: days go up to two letters, months up to four, years have
// two or four. Longer runs are refused rather than read as a shorter element plus text. "am/pm"
// alone is not enough, as it has no date or time to go with.
TEST(DatePattern, InvalidPatterns)
{
    const auto compile = [](std::string_view p) { DatePattern::Compile(p); };
    // clang-format off
    for (const char* pattern : {
             "", "-", "abc", "#", "am/pm", "'yyyy'",   // no date or time element
             "'yyyy", "yyyy\"",                        // unterminated quotes
             "ddd", "dddd", "mmmmm", "yyyyy", "hhh", "nnn", "sss", "DDD",
         })
        expectInvalid(compile, pattern);
    // clang-format on
}

// Values far from a half-way point must round exactly as the fixed notation of
// the C++ library rounds them, whichever path the formatter takes.
TEST(NumberPattern, AgreesWithFixedNotationAwayFromHalfWay)
{
    ledgerlift::ScopedLocale pin(ledgerlift::LocaleFacts::englishUS());
    // The fixed seed makes the sequence the same on each run.
    std::mt19937_64 random(42);
    // The exponent is drawn evenly, so small and large values appear equally often, from 0.001 up
    // to 100,000,000,000,000.
    std::uniform_real_distribution<double> magnitude(-3, 14);
    int compared = 0;
    for (int i = 0; i < 200000; ++i) {
        const int decimals = static_cast<int>(random() % 5);
        double value = std::pow(10.0, magnitude(random));
        if (i % 2)
            value = std::round(value * 100) / 100; // money-like values take the fast path
        const double scaled = value * std::pow(10.0, decimals);
        // The two sides may differ near a half: `to_chars` rounds the exact binary value and the
        // formatter its shortest text. For 1.005 with two decimals the scaled value is about
        // 100.5, and it is skipped here. The same goes for scaled values above 1e15, where a
        // double has hardly any digits left to tell how far the half is.
        if (std::fabs(scaled - std::floor(scaled) - 0.5) < 0.1 || scaled > 1e15)
            continue;
        char expected[64];
        // `to_chars` writes no terminating zero, so the expected string is built from the returned
        // end pointer.
        const auto end = std::to_chars(expected, expected + sizeof expected, value, std::chars_format::fixed, decimals);
        const std::string pattern = decimals == 0 ? "0" : "0." + std::string(static_cast<std::size_t>(decimals), '0');
        ASSERT_EQ(ledgerlift::NumberPattern::Compile(pattern).Format(value), std::string(expected, end.ptr))
            << std::setprecision(17) << value << " with " << pattern;
        ++compared;
    }
    // Makes sure that the skipping above has left enough values for the comparison to mean
    // something.
    EXPECT_GT(compared, 100000);
}

// Patterns of the usual shape (texts around the digits and the point) are
// written in one piece; a text between two digits takes the general way. With
// that text taken out again, both must give the same characters.
TEST(NumberPattern, UsualShapesAgreeWithTheGeneralWay)
{
    const char* patterns[] = {"0.00;-0.00", "#,##0.00;(#,##0.00)", "#.00", "0", "#,##0", "00000.000", "#.##",
        "$#,##0.00 'EUR';-$#,##0.00 'EUR'", ",0.0000", "0.000000000"};
    // The third set has a decimal mark of two characters and no grouping mark, so the short way
    // must not count on marks of one character.
    const NumberSeparators separators[] = {{".", ","}, {",", "\u00A0"}, {"::", ""}};
    std::mt19937_64 random(3);
    std::uniform_real_distribution<double> magnitude(-4, 13);
    for (const char* plain : patterns) {
        // "|" after the first digit sign: no longer of the usual shape.
        std::string general = plain;
        // For example, "0.00;-0.00" becomes "0'|'.00;-0.00". The quotes make the bar text, so it
        // adds no digit position and changes no rounding.
        general.insert(general.find_first_of("0#") + 1, "'|'");
        const NumberPattern usual = NumberPattern::Compile(plain);
        const NumberPattern other = NumberPattern::Compile(general);
        for (int i = 0; i < 3000; ++i) {
            double value = std::pow(10.0, magnitude(random));
            // Even steps keep the full random digits and odd ones are cut to cents. As every third
            // value is negated, both kinds occur with both signs.
            if (i % 2)
                value = std::round(value * 100) / 100;
            if (i % 3 == 0)
                value = -value;
            for (const NumberSeparators& s : separators) {
                std::string expected = other.Format(value, s);
                // The bar appears in no separator and in none of the plain patterns, so erasing it
                // removes the inserted text and nothing else.
                std::erase(expected, '|');
                ASSERT_EQ(usual.Format(value, s), expected) << plain << " " << std::setprecision(17) << value;
            }
        }
    }
}
