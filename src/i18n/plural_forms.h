// Texts with a count in them. A translated text holds its plural forms
// separated by "|", in the order of its language's rule: one|other for
// English, German, Spanish, Italian, French and Portuguese (French and
// Portuguese take the singular for 0 too), one|few|many for Polish, Russian
// and Ukrainian. "%d" in the chosen form becomes the count.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ledgerlift {

// The index of the form that count takes in language ("de", "en-ca", "ru").
std::size_t PluralFormIndex(std::string_view language, long long count);

// The form of forms for count, with "%d" replaced by the count. A text with
// fewer forms than the rule asks for uses its last one.
std::string CountText(std::string_view forms, std::string_view language, long long count);

} // namespace ledgerlift
