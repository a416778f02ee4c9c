/*
 * Picks the plural form for a count and writes the count into it. CountText splits the text at its
 * bars, asks PluralFormIndex for the position and then fills in the number.
 */
#include "i18n/plural_forms.h"

#include <vector>

namespace ledgerlift {

std::size_t PluralFormIndex(std::string_view language, long long count)
{
    const std::string_view code = language.substr(0, language.find('-'));
    const long long n = count < 0 ? -count : count;
    const long long tens = n % 100, ones = n % 10;
    // The teens are left out: 22 and 104 are few, 12 and 112 are not.
    const bool few = ones >= 2 && ones <= 4 && !(tens >= 12 && tens <= 14);
    if (code == "ru" || code == "uk")
        return ones == 1 && tens != 11 ? 0 : few ? 1 : 2;
    // Unlike in the rule above, only 1 itself is singular: 21 gives 2 here but 0 in Russian.
    if (code == "pl")
        return n == 1 ? 0 : few ? 1 : 2;
    if (code == "fr" || code == "pt")
        return n <= 1 ? 0 : 1;
    return n == 1 ? 0 : 1;
}

std::string CountText(std::string_view forms, std::string_view language, long long count)
{
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t bar = forms.find('|', start);
        parts.push_back(forms.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
        if (bar == std::string_view::npos)
            break;
        start = bar + 1;
    }
    const std::size_t index = PluralFormIndex(language, count);
    // Even an empty text yields one part, so size() - 1 is a valid index.
    const std::string_view form = parts[index < parts.size() ? index : parts.size() - 1];
    std::string out;
    const std::string number = std::to_string(count);
    for (std::size_t i = 0; i < form.size(); ++i) {
        if (form[i] == '%' && i + 1 < form.size() && form[i + 1] == 'd') {
            out += number;
            ++i;
        } else {
            out += form[i];
        }
    }
    return out;
}

} // namespace ledgerlift
