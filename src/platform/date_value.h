// Date values: days since 1899-12-30 as a double, the time of day as the
// fraction; 0 means "no date". Conversions to and from civil dates are exact for
// years 1 to 9999.
#pragma once

#include <cstdint>
#include <string>

namespace ledgerlift {

using DateValue = double;

struct CivilDate {
    int year = 0;
    int month = 0; // 1..12
    int day = 0; // 1..31
};

struct CivilDateTime {
    int year = 0, month = 0, day = 0;
    int hour = 0, minute = 0, second = 0, millisecond = 0;
};

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);
bool IsValidDate(int year, int month, int day); // years 1..9999
bool IsValidTime(int hour, int minute, int second, int millisecond);

// Whole days since 1899-12-30 for a valid civil date; false (and out untouched)
// for an invalid one.
bool TryEncodeDate(int year, int month, int day, DateValue& out);
// Fraction of a day for a valid time of day (hour 0..23 etc.).
bool TryEncodeTime(int hour, int minute, int second, int millisecond, DateValue& out);
// Throws LedgerliftError for an invalid date or time.
DateValue EncodeDate(int year, int month, int day);
DateValue EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int millisecond = 0);

// The civil date of a value's whole-day part. Values before 1899-12-30 keep the
// classic convention: the integral part is the day, the fraction (taken as
// positive) the time of day.
CivilDate DecodeDate(DateValue value);
// Date and time, the time rounded to the nearest millisecond.
CivilDateTime DecodeDateTime(DateValue value);
// The day of a value as yyyy-mm-dd, the form of journals, summaries and ISO
// 8601 (years past 0 to 9999 held at those ends).
std::string IsoDateText(DateValue value);

// 1 = Sunday ... 7 = Saturday.
int DayOfWeek(DateValue value);

// The current local date and time as a date value.
DateValue Now();

// Smallest and largest values that decode to years 1 and 9999.
constexpr DateValue kMinDateValue = -693593.0; // 0001-01-01
constexpr DateValue kMaxDateValue = 2958465.99999999; // 9999-12-31 23:59:59.999

} // namespace ledgerlift
