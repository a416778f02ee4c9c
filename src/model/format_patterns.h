// The number and date output patterns: every amount, quantity, price and date
// that reaches the table, a CSV file, the clipboard or a workbook is written by
// one of these two formatters. A pattern is compiled once and then formats any
// number of values without allocating beyond the output text, so a table of a
// million rows pays for parsing its patterns once.
//
//   const auto money = NumberPattern::Compile(",0.00;-,0.00"); // throws on a bad pattern
//   std::string line;
//   money.AppendTo(line, -1234.5, NumberSeparators{".", ","}); // "-1,234.50" whatever the locale
//   money.Format(-1234.5);                                     // separators of CurrentLocale()
//   DatePattern::Compile("dd/mm/yyyy").Format(date);           // "15.01.2017" under a "." locale
//
// Every error is LedgerliftError("Format is invalid") from Compile (or from the
// convenience functions, which compile). Formatting a compiled pattern never throws.
//
// NUMBER PATTERNS
//
// Up to three sections separated by ";": positive, negative, zero. A missing or
// empty negative or zero section is replaced by the first; when the negative
// section is missing or empty a negative value is written with "-" in front of
// what the first section makes, so a negative value never loses its sign by
// accident. In a negative section the absolute value is written and the section
// carries the sign itself ("(0.00)" writes -5 as "(5.00)"; ",0.00;,0.00" writes
// it as "5.00" because that is what its author asked for).
//
// Inside a section:
//   "0"  digit position that is always written (pads with zeros)
//   "#"  digit position written only when the value has a significant digit there
//   "."  the first one is where the decimal separator goes; later ones are ignored.
//        The separator is written only when at least one decimal digit follows it
//        ("#.##" writes 5 as "5", "#.00" writes 0.5 as ".50").
//   ","  anywhere in the section: group the integer part by three with the
//        thousands separator
//   "..." or '...'  text written without the marks (";" "0" "," inside are text)
//   anything else   written unchanged, where it stands
// Integer digits beyond the positions given are all written at the first integer
// position ("00-00" writes 12345 as "123-45"). A section with decimal positions
// but none before the "." writes its integer digits just before the separator
// (".00" writes 12.5 as "12.50"). Decimal positions after the last "0" are "#":
// trailing zeros are dropped there ("0.0#" writes 1.5 as "1.5").
//
// Rounding: the value is rounded to as many decimals as the section has positions
// after its "." (to a whole number without one), half away from zero, on the
// shortest decimal text that reads back as the same double. So 1.005 with "0.00"
// is "1.01" (as a person reading 1.005 expects), 2.5 with "0" is "3", -2.5 is "-3".
// A value that rounds to zero in the section its sign picks is written with the
// zero section (or the first) as 0, never as "-0.00": with "0.00;-0.00",
// -0.001 is "0.00". Note that "#" writes zero as nothing: "#;-#" writes 0 as "".
//
// Very large values are written in full: the digits of the shortest decimal text
// followed by zeros (1e300 with "0" is "1" and 300 zeros; never more than 309
// integer digits). NaN is written "NAN", infinities "INF" and "-INF", whatever
// the pattern.
//
// A number pattern is invalid when
//   - a quotation mark is not closed;
//   - it has more than three sections;
//   - its first section, or a non-empty negative section, has no digit position
//     ("0" or "#"): such a section would drop the value and write only text.
//     (The empty pattern is invalid for this reason.) A zero section may be text
//     alone ("0.00;-0.00;nil");
//   - it uses exponent notation: "E+", "E-", "e+" or "e-" followed by "0" or "#"
//     outside quotation marks. It is not supported, and writing it as text would
//     put a wrong number on the page.
//
// DATE PATTERNS
//
// Letters are recognised without regard to case ("YYYY-MM-DD" = "yyyy-mm-dd").
//   d, dd        day of the month without / with a leading zero
//   m, mm        month number without / with a leading zero; as the first date or
//                time element after an hour element they are minutes ("hh:mm")
//   mmm, mmmm    short / long month name of CurrentLocale() at formatting time
//   yy, yyyy     year in two / four digits (y counts as yy, yyy as yyyy)
//   h, hh        hour without / with a leading zero (1 to 12 with am/pm)
//   n, nn        minute;  s, ss  second
//   am/pm, a/p   "am"/"pm" or "a"/"p" in the letter case of the pattern's first
//                letter; the hour then counts 12, 1, ... 11
//   /            the date separator;  :  the time separator
//   "..." '...'  the text without the marks
//   anything else itself
// A date pattern is invalid when a quotation mark is not closed, when it has no
// day, month, year, hour, minute or second element at all (it would not show the
// date; the empty pattern is invalid), or when a run of one letter is longer than
// any element: "ddd" (day names are not supported), "mmmmm", "yyyyy", "hhh",
// "nnn", "sss".
//
// A value outside years 1 to 9999 (and NaN or an infinity) is written as nothing.
// The value 0 ("no date") is written as 30 December 1899; blanking it is the
// caller's business.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/date_value.h"

namespace ledgerlift {

struct NumberSeparators {
    std::string decimal = ".";
    std::string thousands = ",";

    // The decimal and thousands separators of CurrentLocale().
    static NumberSeparators FromLocale();
};

class NumberPattern {
public:
    // Throws LedgerliftError("Format is invalid") for an invalid pattern.
    static NumberPattern Compile(std::string_view pattern);

    void AppendTo(std::string& out, double value, const NumberSeparators& separators) const;
    std::string Format(double value, const NumberSeparators& separators) const;
    // With the separators of CurrentLocale() as they are at the call.
    std::string Format(double value) const;

    const std::string& pattern() const { return m_pattern; }

private:
    struct Token {
        enum class Kind : std::uint8_t { Literal, IntDigit, Point, FracDigit };
        Kind kind;
        std::uint32_t offset; // Literal: start in m_literals; IntDigit/FracDigit: position from the left
        std::uint32_t length; // Literal: byte count
    };
    struct Section {
        std::uint32_t firstToken = 0;
        std::uint32_t tokenCount = 0;
        int intSlots = 0; // digit positions before the decimal point
        int minInt = 0; // integer digits always written
        int fracSlots = 0; // digit positions after it: the decimals rounded to
        int minFrac = 0; // decimals always written
        bool grouping = false;
        // Texts only before the first digit and after the last: the usual
        // shape, which renderWhole writes in runs.
        bool plain = false;
        std::size_t literalBytes = 0; // of the texts
    };
    struct Rounded;

    NumberPattern() = default;
    void appendImpl(std::string& out, double value, std::string_view decimal, std::string_view thousands) const;
    void render(std::string& out, const Section& section, const Rounded& value, std::string_view decimal,
        std::string_view thousands) const;
    bool renderWhole(std::string& out, const Section& section, long long whole, std::string_view decimal,
        std::string_view thousands) const;

    std::string m_pattern;
    std::string m_literals;
    std::vector<Token> m_tokens;
    std::array<Section, 3> m_sections{};
    bool m_hasNegative = false;
    bool m_hasZero = false;
};

struct DateSeparators {
    std::string date = "/";
    std::string time = ":";

    // The date and time separators of CurrentLocale().
    static DateSeparators FromLocale();
};

class DatePattern {
public:
    // Throws LedgerliftError("Format is invalid") for an invalid pattern.
    static DatePattern Compile(std::string_view pattern);

    void AppendTo(std::string& out, DateValue value, const DateSeparators& separators) const;
    std::string Format(DateValue value, const DateSeparators& separators) const;
    // With the separators of CurrentLocale() as they are at the call.
    std::string Format(DateValue value) const;

    const std::string& pattern() const { return m_pattern; }
    // Whether the pattern shows any part of the time of day (hours, minutes,
    // seconds, am/pm); without, two values of the same day read the same.
    bool ShowsTimeOfDay() const;

private:
    struct Token {
        enum class Kind : std::uint8_t {
            Literal,
            DateSeparator,
            TimeSeparator,
            Day,
            Month,
            MonthShortName,
            MonthLongName,
            Year2,
            Year4,
            Hour,
            Minute,
            Second,
            AmPm,
            AP,
        };
        Kind kind;
        std::uint8_t width; // 1 or 2 for numbers; for AmPm/AP 1 means upper case
        std::uint32_t offset = 0; // Literal: start in m_literals
        std::uint32_t length = 0;
    };

    DatePattern() = default;
    void appendImpl(std::string& out, DateValue value, std::string_view dateSep, std::string_view timeSep) const;

    std::string m_pattern;
    std::string m_literals;
    std::vector<Token> m_tokens;
    bool m_twelveHour = false;
};

// One-off formatting with the separators of CurrentLocale(). They compile the
// pattern on every call: use the classes above for many values.
std::string FormatNumber(std::string_view pattern, double value);
std::string FormatDate(std::string_view pattern, DateValue value);

} // namespace ledgerlift
