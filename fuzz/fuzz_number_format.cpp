/*
 * Formats the input's value, in both signs, and a fixed spread of doubles with the input as number
 * pattern. Format and AppendTo must agree on the text, and for plain patterns the text is parsed
 * again and compared with the number. A pattern may be refused with one message; a LedgerliftError
 * with another one aborts.
 */
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "model/format_patterns.h"
#include "platform/error.h"

// The first eight bytes (when there are that many) are a double to format, the
// rest is the pattern.
namespace {

// A pattern of digit positions, points and commas only writes a plain number:
// read it back and check that it is the value rounded to the pattern's decimals.
void checkPlainNumber(std::string_view pattern, double value, const std::string& text)
{
    if (pattern.find_first_not_of("0#.,") != std::string_view::npos || !std::isfinite(value) || std::fabs(value) > 1e15)
        return;
    const std::size_t point = pattern.find('.');
    int decimals = 0;
    if (point != std::string_view::npos)
        for (char c : pattern.substr(point + 1))
            decimals += c == '0' || c == '#';
    if (decimals > 300)
        return;
    std::string plain;
    // Commas can be dropped as grouping marks because the caller passes text made with the english
    // separators.
    for (char c : text)
        if (c != ',')
            plain.push_back(c);
    // An empty text reads as 0, so it passes just for values within the tolerance of 0.
    double read = 0;
    if (!plain.empty()) {
        const auto [ptr, ec] = std::from_chars(plain.data(), plain.data() + plain.size(), read);
        if (ec != std::errc() || ptr != plain.data() + plain.size())
            std::abort();
    }
    // Half a unit of the last decimal, widened a little for floating-point error: with "0.00",
    // 1234.5612 written as 1234.56 is off by 0.0012, within about 0.005.
    const double tolerance = 0.5 * std::pow(10.0, -decimals) * (1 + 1e-9) + std::fabs(value) * 1e-14;
    if (std::fabs(read - value) > tolerance)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace ledgerlift;
    double value = 1234.5612;
    if (size >= sizeof(double)) {
        std::memcpy(&value, data, sizeof(double));
        data += sizeof(double);
        size -= sizeof(double);
    }
    const std::string_view pattern(reinterpret_cast<const char*>(data), size);
    try {
        const NumberPattern compiled = NumberPattern::Compile(pattern);
        const NumberSeparators english{".", ","};
        const NumberSeparators french{",", "\u00a0"};
        for (const double v : {value, -value, 0.0, -0.0, 1234.5612, -1234.5612, 0.5, 1e300, 5e-324,
                 std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()}) {
            const std::string text = compiled.Format(v, english);
            // The leading x shows whether AppendTo keeps what the string already holds.
            std::string appended = "x";
            compiled.AppendTo(appended, v, english);
            if (appended != "x" + text)
                std::abort();
            (void)compiled.Format(v, french);
            checkPlainNumber(pattern, v, text);
        }
    } catch (const LedgerliftError& e) {
        if (std::string_view(e.what()) != "Format is invalid")
            std::abort();
    }
    return 0;
}
