// Reading money amounts as banks write them, and the entities of OFX texts.
#pragma once

#include <string>
#include <string_view>

namespace ledgerlift {

// The amount in a text such as "$1,234.56", "1.234,56", "(12.34)" or "12.34 DR";
// 0 for any text that is not an amount. Never throws.
double StrToAmount(std::string_view text);

// Every "&amp;", in any letter case, becomes "&". No other entity is decoded.
std::string DecodeAmpersands(std::string_view text);

// The entities of XML text: "&amp;" (in any letter case, as DecodeAmpersands),
// "&lt;", "&gt;", "&quot;", "&apos;" and the character references "&#NN;" and
// "&#xNN;" (as UTF-8). Anything else, a reference to no character included,
// stays as written.
std::string DecodeXmlEntities(std::string_view text);

// Largest value StrToAmount accepts; anything larger is no amount.
constexpr double kMaxAmount = 999999999999.99;

} // namespace ledgerlift
