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
// The length of the well-formed UTF-8 sequence at the start of the available
// bytes at p (at least one), with its code point in cp; 0 when there is none:
// a byte that cannot lead, a missing continuation byte, an overlong form, a
// surrogate or a value past U+10FFFF. Inline for the validation of whole files.
inline std::size_t Utf8SequenceAt(const unsigned char* p, std::size_t available, char32_t& cp)
{
    const unsigned char c = p[0];
    if (c < 0x80) {
        cp = c;
        return 1;
    }
    std::size_t extra;
    if (c >= 0xC2 && c <= 0xDF) {
        extra = 1;
        cp = static_cast<char32_t>(c & 0x1F);
    } else if (c >= 0xE0 && c <= 0xEF) {
        extra = 2;
        cp = static_cast<char32_t>(c & 0x0F);
    } else if (c >= 0xF0 && c <= 0xF4) {
        extra = 3;
        cp = static_cast<char32_t>(c & 0x07);
    } else {
        return 0;
    }
    if (available <= extra)
        return 0;
    for (std::size_t i = 1; i <= extra; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        cp = (cp << 6) | static_cast<char32_t>(p[i] & 0x3F);
    }
    if ((extra == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
        (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)))
        return 0;
    return extra + 1;
}
// Decodes one character at text[pos] and advances pos; an invalid sequence
// gives U+FFFD and advances one byte.
char32_t NextUtf8Char(std::string_view text, std::size_t& pos);
// Number of characters (code points) in valid UTF-8 text.
std::size_t Utf8Length(std::string_view text);

} // namespace ledgerlift
