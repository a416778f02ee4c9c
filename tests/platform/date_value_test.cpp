/*
 * Checks dates stored as a number of days, where 0 is 1899-12-30 and the fraction is the time of
 * day. Encoding and decoding are held against fixed values and against each other, including dates
 * before day 0.
 */
#include "platform/date_value.h"

#include <gtest/gtest.h>

#include "platform/error.h"

using namespace ledgerlift;

// 1900-01-01 is 2 and 1900-03-01 is 61, that is 2 + 31 + 28, so 1900 has no 29 February.
TEST(DateValue, KnownDays)
{
    struct Case {
        int y, m, d;
        double value;
    };
    // clang-format off
    const Case cases[] = {
        {1899, 12, 30,       0},
        {1899, 12, 31,       1},
        {1900,  1,  1,       2},
        {1900,  3,  1,      61},
        {2017,  1, 15,   42750},
        {2010,  1, 25,   40203},
        {   1,  1,  1, -693593},
        {9999, 12, 31, 2958465},
        {2000,  2, 29,   36585},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.y << "-" << c.m << "-" << c.d);
        EXPECT_EQ(EncodeDate(c.y, c.m, c.d), c.value);
        const CivilDate back = DecodeDate(c.value);
        EXPECT_EQ(back.year, c.y);
        EXPECT_EQ(back.month, c.m);
        EXPECT_EQ(back.day, c.d);
    }
}

TEST(DateValue, RoundTripsEveryDayOfSomeCenturies)
{
    // Covers both ends of the year range, the leap centuries 1600 and 2000, and 1900, which is not
    // a leap year.
    for (int y : {1, 1600, 1899, 1900, 2000, 2024, 9999}) {
        for (int m = 1; m <= 12; ++m) {
            for (int d = 1; d <= DaysInMonth(y, m); ++d) {
                const CivilDate c = DecodeDate(EncodeDate(y, m, d));
                ASSERT_TRUE(c.year == y && c.month == m && c.day == d) << y << "-" << m << "-" << d;
            }
        }
    }
}

TEST(DateValue, RejectsInvalidDates)
{
    // A recognisable value, to show below that refused dates leave the output untouched.
    DateValue v = 123;
    EXPECT_FALSE(TryEncodeDate(2017, 2, 29, v));
    EXPECT_FALSE(TryEncodeDate(2017, 13, 1, v));
    EXPECT_FALSE(TryEncodeDate(0, 1, 1, v));
    EXPECT_FALSE(TryEncodeDate(10000, 1, 1, v));
    EXPECT_FALSE(TryEncodeDate(2017, 4, 31, v));
    EXPECT_EQ(v, 123);
    EXPECT_THROW(EncodeDate(1900, 2, 29), LedgerliftError);
    EXPECT_TRUE(TryEncodeDate(1600, 2, 29, v));
}

TEST(DateValue, TimeOfDay)
{
    const DateValue v = EncodeDateTime(2017, 1, 15, 13, 0, 0);
    EXPECT_DOUBLE_EQ(v, 42750 + 13.0 / 24);
    // One millisecond before midnight: rounding up would carry into 1 July.
    const CivilDateTime t = DecodeDateTime(EncodeDateTime(2020, 6, 30, 23, 59, 59, 999));
    EXPECT_EQ(t.year, 2020);
    EXPECT_EQ(t.month, 6);
    EXPECT_EQ(t.day, 30);
    EXPECT_EQ(t.hour, 23);
    EXPECT_EQ(t.minute, 59);
    EXPECT_EQ(t.second, 59);
    EXPECT_EQ(t.millisecond, 999);
    // Before 1899-12-30 the fraction still counts forward from midnight.
    const CivilDateTime before = DecodeDateTime(-1.25);
    // -1.25 splits into day -1, which is 1899-12-29, and 0.25 of a day, which is 06:00.
    EXPECT_EQ(before.day, 29);
    EXPECT_EQ(before.hour, 6);
}

// Days run from 1 for Sunday to 7 for Saturday. 42750 leaves 1 when divided by 7, giving Sunday;
// 1800-01-01 is negative, where a plain remainder would be negative too.
TEST(DateValue, DayOfWeek)
{
    EXPECT_EQ(DayOfWeek(EncodeDate(1899, 12, 30)), 7); // Saturday
    EXPECT_EQ(DayOfWeek(EncodeDate(2017, 1, 15)), 1); // Sunday
    EXPECT_EQ(DayOfWeek(EncodeDate(1800, 1, 1)), 4); // Wednesday
}
