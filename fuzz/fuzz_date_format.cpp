/*
 * Compiles the input as a date pattern and formats the input's value, zero and NaN with it, so
 * that a crash or an unexpected error message ends the run. When the pattern holds nothing but the
 * accepted letters and separators, it is compiled again in upper case, which must give the same
 * verdict and the same text.
 */
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "model/format_patterns.h"
#include "platform/error.h"

// The first eight bytes (when there are that many) are a date value to format,
// the rest is the pattern.
namespace {

bool compiles(std::string_view pattern, ledgerlift::DatePattern* out)
{
    try {
        *out = ledgerlift::DatePattern::Compile(pattern);
        return true;
    } catch (const ledgerlift::LedgerliftError& e) {
        // Just this message counts as a rejected pattern; a LedgerliftError with another one
        // aborts. On rejection *out keeps its earlier pattern, as Compile throws before the
        // assignment.
        if (std::string_view(e.what()) != "Format is invalid")
            std::abort();
        return false;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace ledgerlift;
    double value = 40203.5;
    if (size >= sizeof(double)) {
        std::memcpy(&value, data, sizeof(double));
        data += sizeof(double);
        size -= sizeof(double);
    }
    const std::string_view pattern(reinterpret_cast<const char*>(data), size);
    DatePattern compiled = DatePattern::Compile("yyyy");
    const bool valid = compiles(pattern, &compiled);
    const DateSeparators separators{".", ":"};
    std::string texts[3];
    int i = 0;
    for (const double v : {value, 0.0, std::numeric_limits<double>::quiet_NaN()}) {
        if (valid)
            texts[i] = compiled.Format(v, separators);
        ++i;
    }

    // Letter case never matters for a pattern of elements and separators alone.
    if (pattern.find_first_not_of("dmyhnsDMYHNS/:-. ,") != std::string_view::npos)
        return 0;
    std::string upper(pattern);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    DatePattern upperCompiled = DatePattern::Compile("yyyy");
    if (compiles(upper, &upperCompiled) != valid)
        std::abort();
    // texts[0] belongs to the input's value because that comes first in the loop above.
    if (valid && upperCompiled.Format(value, separators) != texts[0])
        std::abort();
    return 0;
}
