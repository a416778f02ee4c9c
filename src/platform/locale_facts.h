// The process-wide locale facts: separators, date pattern, month names and the
// user's language. The program fills them once at start-up from the desktop's
// locale; tests pin them with ScopedLocale and never read the machine's locale.
#pragma once

#include <array>
#include <string>

namespace ledgerlift {

struct LocaleFacts {
    // Each separator is one character, stored as UTF-8 (a French thousands
    // separator is a no-break space, two bytes).
    std::string decimalSeparator = ".";
    std::string thousandSeparator = ",";
    std::string listSeparator = ",";
    std::string dateSeparator = "/";
    std::string timeSeparator = ":";
    // Short date pattern in the output pattern language: "/" stands for the date
    // separator, "m" for the month ("m/d/yyyy", "dd/mm/yyyy").
    std::string shortDateFormat = "m/d/yyyy";
    std::array<std::string, 12> shortMonthNames{
        "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::array<std::string, 12> longMonthNames{"January", "February", "March", "April", "May", "June", "July", "August",
        "September", "October", "November", "December"};
    std::string languageCode = "en"; // lower-case ISO 639
    std::string countryCode = "US"; // upper-case ISO 3166

    // The locale name as the desktop writes it: "de_DE".
    std::string name() const { return languageCode + "_" + countryCode; }

    // Ready-made facts for tests and for a process whose locale is unknown.
    static LocaleFacts englishUS();
    static LocaleFacts germanDE();
};

// The facts in force. Before anything sets them they are englishUS().
const LocaleFacts& CurrentLocale();
void SetCurrentLocale(const LocaleFacts& facts);

// Replaces the facts for its lifetime and restores the previous ones after.
class ScopedLocale {
public:
    explicit ScopedLocale(const LocaleFacts& facts);
    ~ScopedLocale();
    ScopedLocale(const ScopedLocale&) = delete;
    ScopedLocale& operator=(const ScopedLocale&) = delete;

private:
    LocaleFacts m_previous;
};

} // namespace ledgerlift
