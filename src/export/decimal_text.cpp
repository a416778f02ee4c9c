/*
 * Writes doubles as plain decimal text, rounded to a number of places and without trailing zeros,
 * and finds out how many places a number pattern shows. Rounding works on the digits of the
 * shortest decimal text, not on the binary value.
 */
#include "export/decimal_text.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

namespace ledgerlift {

// Formats 0.4, 0.04, 0.004 and so on until the text equals that of zero. The digit 4 is rounded
// away at the first place not shown, where 5 could round up: "0.00" stops at 0.004, so the count
// is 2.
PatternDecimals::PatternDecimals(const NumberPattern& pattern)
{
    const NumberSeparators separators{".", ","};
    const std::string zero = pattern.Format(0, separators);
    constexpr int kMost = 20; // beyond what a double's shortest text holds
    auto count = [&](double sign) {
        int k = 0;
        while (k < kMost && pattern.Format(sign * 4 * std::pow(10.0, -(k + 1)), separators) != zero)
            ++k;
        return k;
    };
    positive = count(1);
    negative = count(-1);
}

// Halves round away from zero as written: 1.005 to two places gives 1.01, though the double lies
// slightly below.
void AppendRounded(std::string& out, double value, int decimals)
{
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    char buffer[64];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific);
    const std::string_view text(buffer, static_cast<std::size_t>(written.ptr - buffer));
    const std::size_t e = text.find('e');
    // At most 17 significant digits, and one more for a carry.
    struct Digits {
        char data[24];
        std::size_t length = 0;
        std::size_t size() const { return length; }
        bool empty() const { return length == 0; }
        char& operator[](std::size_t i) { return data[i]; }
        char& back() { return data[length - 1]; }
        void push_back(char c) { data[length++] = c; }
        void pop_back() { --length; }
        void resize(std::size_t n) { length = n; }
        void prepend(char c)
        {
            std::memmove(data + 1, data, length++);
            data[0] = c;
        }
        std::string_view view() const { return {data, length}; }
    } digits;
    for (const char c : text.substr(0, e))
        if (c != '.')
            digits.push_back(c);
    int exponent = 0;
    // from_chars accepts no plus sign, so it is skipped.
    std::from_chars(text.data() + e + 1 + (text[e + 1] == '+'), text.data() + text.size(), exponent);
    // digits[i] stands for 10^(exponent - i); keep those at or above 10^-decimals.
    const long long keep = static_cast<long long>(exponent) + 1 + decimals;
    // Below a tenth of the last place nothing can round up. At keep 0 it still can: 0.06 to one
    // place becomes 0.1.
    if (keep < 0 || value == 0) {
        out += '0';
        return;
    }
    if (keep < static_cast<long long>(digits.size())) {
        const bool up = digits[static_cast<std::size_t>(keep)] >= '5';
        digits.resize(static_cast<std::size_t>(keep));
        // Nines turn to zeros as the carry moves left: 9.996 to two places becomes 1000 with
        // exponent 1, later trimmed to 10.
        if (up) {
            std::size_t i = digits.size();
            while (i > 0 && digits[i - 1] == '9')
                digits[--i] = '0';
            if (i == 0) {
                digits.prepend('1');
                ++exponent;
            } else {
                ++digits[i - 1];
            }
        }
    }
    // Stops at the point, so the zeros of 100 stay.
    while (!digits.empty() && digits.back() == '0' && static_cast<long long>(digits.size()) > exponent + 1)
        digits.pop_back();
    if (digits.empty()) {
        out += '0';
        return;
    }
    // Comes after the zero checks, so -0.004 to two places gives 0, not -0.
    if (value < 0)
        out += '-';
    const long long whole = static_cast<long long>(exponent) + 1; // digits before the point
    if (whole <= 0) {
        out += "0.";
        out.append(static_cast<std::size_t>(-whole), '0');
        out += digits.view();
    } else if (whole >= static_cast<long long>(digits.size())) {
        out += digits.view();
        out.append(static_cast<std::size_t>(whole - static_cast<long long>(digits.size())), '0');
    } else {
        out += digits.view().substr(0, static_cast<std::size_t>(whole));
        out += '.';
        out += digits.view().substr(static_cast<std::size_t>(whole));
    }
}

} // namespace ledgerlift
