/*
 * Runs statement texts through the date recogniser and compares the decoded result with the
 * expected day, along with the month names and format lists it relies on. The recogniser keeps its
 * locale, start-up year and preferred format between calls, so a test pins them with a DateFixture
 * before its first call. Tables of cases pass through expectDates, which checks both the success
 * flag and the value written. Two further tests use no table of results: one tries every piece of
 * some awkward texts, the other compares two ways through the recogniser on generated input.
 */
#include "model/date_helper.h"

#include <cmath>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "platform/locale_facts.h"

using namespace ledgerlift;

namespace {

// Pins the locale and the start-up year for one test, and restores a fresh
// start-up afterwards so no other test sees them.
class DateFixture {
public:
    // The locale is a member and so is in place before the body runs; the reset then starts the
    // helper afresh under that locale and with the given year.
    DateFixture(const LocaleFacts& locale, int year) : m_locale(locale) { TDateHelper::ResetForTests(year); }
    ~DateFixture() { TDateHelper::ResetForTests(2017); }

private:
    ScopedLocale m_locale;
};

// A year of 0 can serve as the mark for "not a date" because no text in the tables is expected to
// give that year.
struct DateCase {
    const char* text;
    const char* format;
    int year, month, day; // 0 = not a date
};

// The ASSERT in here leaves only this function: the remaining rows of the table are skipped, but
// the calling test goes on.
void expectDates(std::initializer_list<DateCase> cases)
{
    for (const auto& c : cases) {
        // Starts at a value that is neither 0 nor an expected date, so a failed conversion that
        // leaves its output untouched is noticed.
        DateValue value = -1;
        const bool ok = TDateHelper::ConvertDate(c.text, value, c.format);
        if (c.year == 0) {
            EXPECT_FALSE(ok) << "\"" << c.text << "\" with " << c.format << " gave " << value;
            EXPECT_EQ(value, 0) << "\"" << c.text << "\"";
            continue;
        }
        ASSERT_TRUE(ok) << "\"" << c.text << "\" with " << c.format;
        const CivilDateTime got = DecodeDateTime(value);
        EXPECT_EQ(got.year, c.year) << "\"" << c.text << "\" with " << c.format;
        EXPECT_EQ(got.month, c.month) << "\"" << c.text << "\" with " << c.format;
        EXPECT_EQ(got.day, c.day) << "\"" << c.text << "\" with " << c.format;
        // A recognised date is set to 13:00 whatever time the text names: "01/05/2017 10:30 AM"
        // gives 13:00 on 5 January.
        EXPECT_EQ(got.hour, 13) << "\"" << c.text << "\"";
        EXPECT_EQ(got.minute, 0) << "\"" << c.text << "\"";
    }
}

} // namespace

// The format is a first preference, not a demand. "12/31/2017" fits m/d/y directly, while in
// "31/12/2017" 31 cannot be a month, so another order is tried. Where the text fits the given
// order, that order decides: "5/1/17" under y/m/d is 17 January 2005.
TEST(ConvertDate, ShapesStatementsUse)
{
    // With 2017 as the start-up year, short years reach 29 years ahead: 17 + 29 = 46, so 46 gives
    // 2046 and 47 is refused, as is everything up to 69, while 70 gives 1970. The same limit plus
    // 100 applies to three digits: 146 is kept and 147 refused.
    DateFixture pin(LocaleFacts::englishUS(), 2017);
    // clang-format off
    expectDates({
        {"12/31/2017",              "m/d/y", 2017, 12, 31},
        {"12/31'17",                "m/d/y", 2017, 12, 31},
        {"12-31-2017",              "m/d/y", 2017, 12, 31},
        {"12.31.17",                "m/d/y", 2017, 12, 31},
        {"Dec 31, 2017",            "m/d/y", 2017, 12, 31},
        {"31-Dec-2017",             "m/d/y", 2017, 12, 31},
        {"31DEC2017",               "m/d/y", 2017, 12, 31},
        {"20171231",                "m/d/y", 2017, 12, 31},
        {"31/12/2017",              "m/d/y", 2017, 12, 31},   // m/d/y fails, d/m/y reads it
        {"12/31",                   "m/d/y", 2017, 12, 31},   // the start-up year is added
        {"1/5",                     "d/m/y", 2017,  5,  1},
        {"1/5",                     "m/d/y", 2017,  1,  5},
        {"5/1/17",                  "y/m/d", 2005,  1, 17},
        {"01/05/2017 10:30 AM",     "m/d/y", 2017,  1,  5},
        {"12/31/2017 9:30",         "m/d/y", 2017, 12, 31},
        {"05/31/2017 (UTC)",        "m/d/y", 2017,  5, 31},
        {"Mon 12/31/2017",          "m/d/y", 2017, 12, 31},
        {"5 f\u00e9vrier 2017",     "m/d/y", 2017,  2,  5},
        {"5 Mai 2017",              "m/d/y", 2017,  5,  5},
        {"Sept 5, 2017",            "m/d/y", 2017,  9,  5},
        {"DEC 05 - DEC 31",         "m/d/y", 2017, 12,  5},
        {"August 1, 2017",          "m/d/y", 2017,  8,  1},
        {"December 13th, 2017",     "m/d/y", 2017, 12, 13},
        {"31 DEC",                  "m/d/y", 2017, 12, 31},
        {"1/5/46",                  "m/d/y", 2046,  1,  5},
        {"1/5/70",                  "m/d/y", 1970,  1,  5},
        {"1/5/XX",                  "m/d/y", 2000,  1,  5},   // a year that is no number counts as 0
        {"2/29/2016",               "m/d/y", 2016,  2, 29},
        {"12312017",                "m/d/y", 2017, 12, 31},
        {"123117",                  "m/d/y", 2017, 12, 31},
        {"#12/31/2017*",            "m/d/y", 2017, 12, 31},
        {"\u00a012/31/2017",        "m/d/y", 2017, 12, 31},
        {"1/5/117",                 "m/d/y",  117,  1,  5},   // years 100 to 146 stay as written
        {"12/31/2017",              "M/D/Y", 2017, 12, 31},   // the order is named in any case
        {"12/31/2017",              "",      2017, 12, 31},   // the preferred format
        {"AUGUST 1ST 2017",         "m/d/y", 0, 0, 0},        // four pieces remain
        {"FRIDAY, JANUARY 6, 2017", "m/d/y", 0, 0, 0},        // a leading "," makes an empty piece
        {"1/5/47",                  "m/d/y", 0, 0, 0},
        {"1/5/69",                  "m/d/y", 0, 0, 0},
        {"1900/01/05",              "m/d/y", 0, 0, 0},
        {"1/5/147",                 "m/d/y", 0, 0, 0},
        {"6/31/2017",               "m/d/y", 0, 0, 0},
        {"0/0/0",                   "m/d/y", 0, 0, 0},
        {"3",                       "m/d/y", 0, 0, 0},
        {"10:30",                   "m/d/y", 0, 0, 0},
        {"2017-12-31T10:00:00",     "m/d/y", 0, 0, 0},
        {"Balance 12/31/2017",      "m/d/y", 0, 0, 0},
        {"",                        "m/d/y", 0, 0, 0},
        {"1/5/99999999999999999999","m/d/y", 0, 0, 0},        // no wrap-around to a small year
        {"1/5/-17",                 "m/d/y", 0, 0, 0},
    });
    // clang-format on
}

// Success does not mean that there is a date: for this one day the call returns true and writes 0,
// so a caller has to look at the value as well.
TEST(ConvertDate, TheTwentyNinthOfFebruaryOfACommonYearIsRecognisedAsTheEmptyDate)
{
    DateFixture pin(LocaleFacts::englishUS(), 2017);
    // No other order is tried for it: y/m/d would read 29/2/17 as
    // 17 February 2029.
    // clang-format off
    const struct { const char* text; const char* format; } cases[] = {
        {"2/29/2017", "m/d/y"}, {"2/29/2100", "m/d/y"}, {"29/2/17", "d/m/y"}, {"2017-02-29", "y/m/d"},
    };
    // clang-format on
    for (const auto& c : cases) {
        // The -1 shows that the 0 checked below was really written by the call.
        DateValue value = -1;
        EXPECT_TRUE(TDateHelper::ConvertDate(c.text, value, c.format)) << c.text;
        EXPECT_EQ(value, 0) << c.text;
    }
    // The leap-year rule decides between a date and the empty one: 2000 is divisible by 400 and
    // has the day, 2100 in the table above is not and lacks it. 30 February exists in no year and
    // is simply not recognised.
    expectDates({
        {"2/29/2016", "m/d/y", 2016, 2, 29},
        {"2/29/2000", "m/d/y", 2000, 2, 29},
        {"2/29/1900", "m/d/y", 0, 0, 0}, // years before 1902 are not read
        {"2/30/2016", "m/d/y", 0, 0, 0},
    });
}

TEST(ConvertDate, TwoDigitYearWindowFollowsTheStartUpYear)
{
    // Eight years later the limit has moved by eight: 25 + 29 = 54, so 54 is read and 55 refused.
    // Values below 50 go to the 2000s and 50 to 54 to the 1900s, hence 2049 beside 1950. With
    // three digits the last year kept is 154.
    DateFixture pin(LocaleFacts::englishUS(), 2025);
    // clang-format off
    expectDates({
        {"1/5/00", "m/d/y", 2000, 1, 5}, {"1/5/49", "m/d/y", 2049, 1, 5},
        {"1/5/50", "m/d/y", 1950, 1, 5}, {"1/5/54", "m/d/y", 1954, 1, 5},
        {"1/5/55", "m/d/y", 0, 0, 0},    {"1/5/69", "m/d/y", 0, 0, 0},
        {"1/5/70", "m/d/y", 1970, 1, 5}, {"1/5/99", "m/d/y", 1999, 1, 5},
        {"1/5/154","m/d/y",  154, 1, 5}, {"1/5/155","m/d/y", 0, 0, 0},
        {"12/31",  "m/d/y", 2025, 12, 31},
    });
    // clang-format on
    DateValue value = 0;
    // The last argument takes the place of the start-up year for a text that names none.
    ASSERT_TRUE(TDateHelper::ConvertDate("12/31", value, "m/d/y", 2003));
    EXPECT_EQ(DecodeDate(value).year, 2003);
    // A negative year is refused, and the date left in the variable by the call before is cleared
    // to 0.
    EXPECT_FALSE(TDateHelper::ConvertDate("12/31", value, "m/d/y", -1));
    EXPECT_EQ(value, 0);
}

TEST(ConvertDate, LocaleSeparatorAndMonthNames)
{
    // The German locale brings "." as its separator and its own month names, so "Okt" and
    // "Oktober" are both read as October.
    DateFixture pin(LocaleFacts::germanDE(), 2017);
    // clang-format off
    expectDates({
        {"31.12.2017",     "d/m/y", 2017, 12, 31},
        {"05.06.2017",     "d/m/y", 2017,  6,  5},
        {"5. Okt 2017",    "d/m/y", 2017, 10,  5},   // the locale's short name
        {"5. Oktober 2017","d/m/y", 2017, 10,  5},
        {"5 M\u00e4rz 2017","d/m/y", 2017, 3,  5},
    });
    // clang-format on
}

// Checks no particular dates, only what must hold for whatever text comes in: a failure writes 0,
// and a success gives either the empty date or a year from 1 to 9999 at 13:00.
TEST(ConvertDate, AnyTextGivesADateOrNothing)
{
    DateFixture pin(LocaleFacts::englishUS(), 2017);
    // The last text is split into several literals because a hex escape takes every hex digit that
    // follows: written in one piece, "\x01" and "12" would become a single escape.
    const std::string texts[] = {
        "Thursday, 5th of December 2017 10:30 (UTC)",
        "31/12/2017\t12:00",
        "DEC05/DEC31' - 2017'1",
        "\xff\xfe\xc3(12/31/2017",
        "29 f\u00e9v 2016 \u00c2\u00a0*#",
        "2017\x01"
        "12\x02"
        "31",
    };
    for (const std::string& full : texts) {
        for (std::size_t from = 0; from <= full.size(); ++from) {
            // Takes every start with every end, the empty piece included: a text of 10 bytes gives
            // 11 * 12 / 2 = 66 pieces. The cuts go by bytes, so they also split the accented
            // letters and leave broken UTF-8.
            for (std::size_t to = from; to <= full.size(); ++to) {
                const std::string text = full.substr(from, to - from);
                // The empty format stands for the preferred one, and "nonsense" names no order at
                // all; neither may break the rules checked below.
                for (const char* format : {"m/d/y", "d/m/y", "y/m/d", "", "nonsense"}) {
                    DateValue value = -1;
                    if (TDateHelper::ConvertDate(text, value, format)) {
                        // 0 is the empty date of a 29 February without a leap year.
                        const CivilDateTime got = DecodeDateTime(value);
                        EXPECT_TRUE(value == 0 || (got.year >= 1 && got.year <= 9999 && got.hour == 13))
                            << "\"" << text << "\"";
                    } else {
                        EXPECT_EQ(value, 0) << "\"" << text << "\"";
                    }
                }
            }
        }
    }
}

// Digit-only dates take a short way through the recogniser. A "#" at the end
// is removed before anything else looks at the text, so the same date with
// one goes the long way: both ways must agree on every such text.
TEST(ConvertDate, ShortWayForDigitsAgreesWithTheLongWay)
{
    for (const LocaleFacts& locale : {LocaleFacts::englishUS(), LocaleFacts::germanDE()}) {
        DateFixture pin(locale, 2017);
        // A fixed seed and a generator of its own give the same texts on every run and platform,
        // so a failure can be repeated.
        std::uint32_t state = 12345;
        auto next = [&state] {
            state = state * 1103515245u + 12345u;
            // Only the upper 16 bits are used, since the low bits of such a generator repeat after
            // a short cycle.
            return state >> 16;
        };
        // 16 of the 20 characters are digits and 4 are separators, so about four in five are
        // digits, with 0 to 5 twice as likely as 6 to 9. That yields many digit-only texts and a
        // fair number that look like dates.
        constexpr std::string_view kAlphabet = "0123456789012345/-.'";
        for (int n = 0; n < 20000; ++n) {
            std::string text;
            // Lengths run from 1 to 10, and 10 is just enough for a full date such as
            // "12/31/2017".
            const std::size_t length = 1 + next() % 10;
            for (std::size_t i = 0; i < length; ++i)
                text.push_back(kAlphabet[next() % kAlphabet.size()]);
            for (const char* format : {"m/d/y", "d/m/y", "y/m/d"}) {
                DateValue shortWay = -1, longWay = -1;
                const bool a = TDateHelper::ConvertDate(text, shortWay, format);
                const bool b = TDateHelper::ConvertDate(text + "#", longWay, format);
                // The flag and the value must both agree, as a true result can also come with the
                // empty date.
                ASSERT_EQ(a, b) << "\"" << text << "\" " << format;
                ASSERT_EQ(shortWay, longWay) << "\"" << text << "\" " << format;
            }
        }
    }
}

// Matching ignores case, but the English name is put in with its own capitals, and the text around
// it stays as it was: "JUIL 2017" becomes "Jul 2017". One row replaces one occurrence, which is
// why the second "abril" has to wait for a later row.
TEST(MonthToEnglish, RowsApplyInOrder)
{
    DateFixture pin(LocaleFacts::englishUS(), 2017);
    // clang-format off
    const struct { const char* in; const char* out; } cases[] = {
        {"5 juin 2017",          "5 June 2017"},    // the French row, not the abbreviation
        {"JUIL 2017",            "Jul 2017"},
        {"F\u00c9VRIER",         "February"},       // accented capitals match
        {"f\u00e9v.",            "Feb."},
        {"Januar 2017",          "January 2017"},
        {"January 2017",         "January 2017"},   // not "Januaryy"
        {"Februarie",            "February"},
        {"12 de diciembre",      "12 de December"},
        {"abril abril",          "April April"},    // Portuguese row, then the Spanish one
        {"maio",                 "May"},
        {"M\u00e4rz",            "March"},
        {"ao\u00fbt",            "August"},
        {"12/31/2017",           "12/31/2017"},
        {"",                     ""},
    };
    // clang-format on
    for (const auto& c : cases)
        EXPECT_EQ(TDateHelper::MonthToEnglish(c.in), c.out) << "\"" << c.in << "\"";
}

// The text must be the beginning of a month name, with surrounding spaces ignored. "Ma" is too
// short to tell March from May and gives 0; "DECEMBERS" and "JANUARY2017" run on past the name and
// give 0 too.
TEST(LocateMonth, BeginningsOfNames)
{
    {
        // The inner block ends this fixture before the German one is built, so the two never
        // overlap.
        DateFixture pin(LocaleFacts::englishUS(), 2017);
        // clang-format off
        const struct { const char* in; int month; } cases[] = {
            {"Ma", 0}, {"mar", 3}, {"Juin", 6}, {"Januar", 1}, {"SEPT", 9}, {"AUGU", 8},
            {"JANUARY2017", 0}, {" dec ", 12}, {"DECEMBERS", 0}, {"", 0}, {"xyz", 0},
        };
        // clang-format on
        for (const auto& c : cases)
            EXPECT_EQ(TDateHelper::LocateMonth(c.in), c.month) << "\"" << c.in << "\"";
    }
    DateFixture pin(LocaleFacts::germanDE(), 2017);
    // "Okt" and "DEZ" begin no English month name; the pinned German names supply them.
    EXPECT_EQ(TDateHelper::LocateMonth("Okt"), 10);
    EXPECT_EQ(TDateHelper::LocateMonth("DEZ"), 12);
}

TEST(DateFormats, ListsAndIndexes)
{
    {
        DateFixture pin(LocaleFacts::englishUS(), 2017);
        EXPECT_EQ(TDateHelper::GetDefaultDateFormats(), (std::vector<std::string>{"m/d/y", "d/m/y", "y/m/d"}));
        // The separator of the locale comes first and the others keep their order, as the German
        // list further down shows with "." moved to the front.
        EXPECT_EQ(TDateHelper::GetDateSeparators(), (std::vector<std::string>{"/", "-", ".", "'"}));
        // An index below the list falls back to the first format, while one past its end gives an
        // empty text.
        EXPECT_EQ(TDateHelper::GetDateFormatByIndex(-3), "m/d/y");
        EXPECT_EQ(TDateHelper::GetDateFormatByIndex(2), "y/m/d");
        EXPECT_EQ(TDateHelper::GetDateFormatByIndex(3), "");
        const std::vector<std::string> own{"a", "b"};
        // A list passed in replaces the default formats for this call.
        EXPECT_EQ(TDateHelper::GetDateFormatByIndex(1, &own), "b");
        // clang-format off
        const struct { const char* in; int index; } cases[] = {
            {"M/D/Y", 0}, {"MM/dd/yyyy", 0}, {"dd.MM.yyyy", 1}, {"d/M/yyyy", 1},
            {"yyyy-MM-dd", 2}, {"Q", -1}, {"", 0},  // empty: the locale's m/d/yyyy
        };
        // clang-format on
        for (const auto& c : cases)
            EXPECT_EQ(TDateHelper::GetDateFormatIndex(c.in), c.index) << "\"" << c.in << "\"";
    }
    {
        DateFixture pin(LocaleFacts::germanDE(), 2017);
        EXPECT_EQ(TDateHelper::GetDateSeparators(), (std::vector<std::string>{".", "/", "-", "'"}));
        // Without an argument the format in force is looked up, here the day-first one of the
        // locale.
        EXPECT_EQ(TDateHelper::GetDateFormatIndex(), 1);
        // Leading spaces, repeated letters and the separator do not matter: this counts as y/m/d.
        // From here on the preference overrides the German order, until the fixture resets the
        // helper.
        TDateHelper::SetPreferredDateFormat("  yyyy/mm/dd");
        EXPECT_EQ(TDateHelper::GetDateFormatIndex(), 2);
    }
    LocaleFacts yearFirst = LocaleFacts::englishUS();
    // Only the short date format is changed; everything else stays as in the US locale.
    yearFirst.shortDateFormat = "yyyy-mm-dd";
    DateFixture pin(yearFirst, 2017);
    // Compare "yyyy-MM-dd" in the table above: passed as an argument it gives index 2, but as the
    // locale's own format it does not become the preference.
    EXPECT_EQ(TDateHelper::GetDateFormatIndex(), 0); // a year-first locale prefers "M/D/Y"
}
