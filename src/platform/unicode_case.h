// UTF-8 helpers and upper-casing. "Upper case" in this program mostly means the
// letters a to z only; where the locale's full upper-casing is wanted, the
// Unicode simple upper-case mapping is used (accented Latin, Greek, Cyrillic).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ledgerlift {

// Letters a to z only.
std::string UpperCaseAscii(std::string_view text);
std::string LowerCaseAscii(std::string_view text);
bool EqualsIgnoreCaseAscii(std::string_view a, std::string_view b);

// Unicode simple upper-case mapping of every character.
std::string UpperCaseFull(std::string_view text);
char32_t UpperCaseChar(char32_t c);
char32_t LowerCaseChar(char32_t c);
std::string LowerCaseFull(std::string_view text);

// Appends the UTF-8 form of c (U+FFFD for surrogates and values past U+10FFFF).
void AppendUtf8(std::string& out, char32_t c);
// Decodes one character at text[pos] and advances pos; an invalid sequence
// gives U+FFFD and advances one byte.
char32_t NextUtf8Char(std::string_view text, std::size_t& pos);
// Number of characters (code points) in valid UTF-8 text.
std::size_t Utf8Length(std::string_view text);

} // namespace ledgerlift
