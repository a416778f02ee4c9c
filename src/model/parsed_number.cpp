/*
 * Rewrites a number from the process locale's notation into the plain form std::from_chars reads,
 * then leaves the conversion to that. The scan decides what is accepted, and value is written only
 * after every check has passed.
 */
#include "model/parsed_number.h"
#include "platform/text_trim.h"

#include <charconv>
#include <cmath>
#include <string>

#include "platform/locale_facts.h"

namespace ledgerlift {

namespace {

} // namespace

bool TryParseLocaleNumber(std::string_view text, double& value)
{
    text = TrimBlanks(text);
    const std::string& sep = CurrentLocale().decimalSeparator;
    std::string s;
    s.reserve(text.size());
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    bool digits = false;
    bool seenSeparator = false;
    while (i < text.size()) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            s.push_back(c);
            digits = true;
            ++i;
        } else if (!seenSeparator && !sep.empty() && text.substr(i, sep.size()) == sep) {
            // With a comma locale, "1,5e3" is collected as "1.5e3" and gives 1500. The separator
            // may take several bytes, so i moves by its length; a second one ends the scan and the
            // text is refused.
            s.push_back('.');
            seenSeparator = true;
            i += sep.size();
        } else {
            break;
        }
    }
    if (!digits)
        return false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        s.push_back('e');
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            s.push_back(text[i++]);
        bool expDigits = false;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
            s.push_back(text[i++]);
            expDigits = true;
        }
        if (!expDigits)
            return false;
    }
    if (i != text.size())
        return false;
    double v = 0;
    const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // An exponent out of range, such as 1e999, is refused here.
    if (ec != std::errc() || ptr != s.data() + s.size() || !std::isfinite(v))
        return false;
    value = negative ? -v : v;
    return true;
}

} // namespace ledgerlift
