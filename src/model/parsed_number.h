// Plain decimal numbers written in the process locale's number format, as a
// statement's closing balance and the fraction of an OFX time are read.
#pragma once

#include <string_view>

namespace ledgerlift {

// Optional sign, digits with at most one locale decimal separator, optional
// exponent; no thousands separators. Blanks around the number are allowed.
// False (value untouched) for anything else, including infinities.
bool TryParseLocaleNumber(std::string_view text, double& value);

} // namespace ledgerlift
