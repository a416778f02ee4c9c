/*
 * Converts between calendar fields and day-count doubles by integer arithmetic on days since
 * 1970-01-01, shifted by kEpochOffset to the 1899-12-30 base. Encoding checks the fields first:
 * the Try functions report a bad one as false, and the throwing functions are built on them.
 * Decoding runs the other way through DecodeDate, which answers all zeros for a value it cannot
 * convert. Before the base day, the encoder and decoder must agree that the fraction grows away
 * from zero.
 */
#include "platform/date_value.h"

#include <cmath>
#include <cstdio>
#include <ctime>

#include "platform/error.h"

namespace ledgerlift {

namespace {

// Days from 1970-01-01 for a proleptic Gregorian date (H. Hinnant's algorithm).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d)
{
    // Years are counted from March, so the leap day falls at the end and the month lengths before
    // it follow one formula.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // For 1899-12-30, era 4 and doe 109511 give 584388 + 109511 - 719468 = -25569, which is
    // kEpochOffset.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

CivilDate civilFromDays(std::int64_t z)
{
    z += 719468;
    // Division truncates toward zero, so negative days are moved down first to keep doe within
    // 0..146096.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // Takes the leap days out before dividing by 365. The last term counts only on day 146096,
    // where it keeps yoe at 399 instead of 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    return CivilDate{static_cast<int>(y + (m <= 2)), static_cast<int>(m), static_cast<int>(d)};
}

// 1899-12-30 counted from 1970-01-01.
constexpr std::int64_t kEpochOffset = -25569;

} // namespace

bool IsLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month)
{
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12)
        return 0;
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

bool IsValidDate(int year, int month, int day)
{
    return year >= 1 && year <= 9999 && month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, month);
}

bool IsValidTime(int hour, int minute, int second, int millisecond)
{
    return hour >= 0 && hour < 24 && minute >= 0 && minute < 60 && second >= 0 && second < 60 && millisecond >= 0 &&
        millisecond < 1000;
}

bool TryEncodeDate(int year, int month, int day, DateValue& out)
{
    if (!IsValidDate(year, month, day))
        return false;
    out = static_cast<DateValue>(
        daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) - kEpochOffset);
    return true;
}

bool TryEncodeTime(int hour, int minute, int second, int millisecond, DateValue& out)
{
    if (!IsValidTime(hour, minute, second, millisecond))
        return false;
    out = (((hour * 60.0 + minute) * 60.0 + second) * 1000.0 + millisecond) / 86400000.0;
    return true;
}

DateValue EncodeDate(int year, int month, int day)
{
    DateValue v = 0;
    if (!TryEncodeDate(year, month, day, v))
        throw LedgerliftError("Invalid argument to date encode");
    return v;
}

DateValue EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int millisecond)
{
    DateValue t = 0;
    if (!TryEncodeTime(hour, minute, second, millisecond, t))
        throw LedgerliftError("Invalid argument to time encode");
    const DateValue d = EncodeDate(year, month, day);
    // Before the base day the time is subtracted: day -1 at 06:00 is -1.25. Adding would give
    // -0.75, which decodes as day 0 at 18:00.
    return d >= 0 ? d + t : d - t;
}

CivilDate DecodeDate(DateValue value)
{
    if (!std::isfinite(value))
        return {};
    const double whole = std::trunc(value);
    // Bounds the value so that the integer cast is defined and the year fits an int.
    if (whole < -1.0e9 || whole > 1.0e9)
        return {};
    return civilFromDays(static_cast<std::int64_t>(whole) + kEpochOffset);
}

std::string IsoDateText(DateValue value)
{
    const CivilDate d = DecodeDate(value);
    char text[40]; // room for any int, as the compiler counts
    // A value DecodeDate refuses, such as NaN, comes out as 0000-00-00.
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", d.year < 0 ? 0 : d.year > 9999 ? 9999 : d.year, d.month, d.day);
    return text;
}

CivilDateTime DecodeDateTime(DateValue value)
{
    CivilDateTime r;
    if (!std::isfinite(value))
        return r;
    // Round to whole milliseconds first so that 0.999999... is the next day.
    double ms = std::round(std::fabs(value) * 86400000.0);
    double days = std::floor(ms / 86400000.0);
    double msOfDay = ms - days * 86400000.0;
    // The split used the magnitude, so the sign returns to the day alone: -1.25 becomes day -1,
    // 06:00.
    if (value < 0)
        days = -days;
    const CivilDate d = DecodeDate(days);
    r.year = d.year;
    r.month = d.month;
    r.day = d.day;
    auto t = static_cast<std::int64_t>(msOfDay);
    r.millisecond = static_cast<int>(t % 1000);
    t /= 1000;
    r.second = static_cast<int>(t % 60);
    t /= 60;
    r.minute = static_cast<int>(t % 60);
    r.hour = static_cast<int>(t / 60);
    return r;
}

int DayOfWeek(DateValue value)
{
    // 1899-12-30 was a Saturday.
    const auto days = static_cast<std::int64_t>(std::trunc(value));
    // The remainder can be negative, hence the 7; the 6 puts day 0 on Saturday. Day -1 gives (-1 +
    // 13) % 7 = 5, Friday.
    const auto r = ((days % 7) + 7 + 6) % 7; // 0 = Sunday
    return static_cast<int>(r) + 1;
}

DateValue Now()
{
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    std::tm local{};
    const std::time_t secs = ts.tv_sec;
    localtime_r(&secs, &local);
    // A leap second reported as 60 is held at 59, since IsValidTime refuses it and EncodeDateTime
    // would throw.
    return EncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min,
        local.tm_sec > 59 ? 59 : local.tm_sec, static_cast<int>(ts.tv_nsec / 1000000));
}

} // namespace ledgerlift
