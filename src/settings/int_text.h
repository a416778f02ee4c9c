// Integers as settings and language files write them: decimal with an optional
// sign, or hexadecimal after "$" or "0x"/"0X" (up to eight digits, read as the
// 32-bit pattern, so "$FFFFFFFF" is -1).
#pragma once

#include <cstdint>
#include <string_view>

namespace ledgerlift {

// False (value untouched) for anything else: blanks, an empty text, a number
// out of range, trailing characters.
bool TryStrToInt(std::string_view text, std::int32_t& value);

} // namespace ledgerlift
