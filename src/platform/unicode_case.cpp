/*
 * Changes letter case and compares, encodes, decodes and counts UTF-8 text, with one set of
 * functions that touches only ASCII letters and another that maps whole code points. The full
 * conversions walk the bytes with a position that NextUtf8Char moves on, map each code point
 * through range tests, a switch and the shared kPairBlocks table, and write it back with
 * AppendUtf8. Nothing here keeps state between calls or depends on a locale. Case mapping is one
 * code point to one code point.
 */
#include "platform/unicode_case.h"

namespace ledgerlift {

// Bytes of 0x80 and above fall outside the tested range, so multi-byte UTF-8 sequences pass
// through intact and the length in bytes stays the same.
std::string UpperCaseAscii(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 32);
    return out;
}

std::string LowerCaseAscii(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + 32);
    return out;
}

// Folds both sides to upper case byte by byte without allocating. Bytes outside ASCII must match
// exactly, so two accented letters that differ only in case compare as different.
bool EqualsIgnoreCaseAscii(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z')
            x = static_cast<char>(x - 32);
        if (y >= 'a' && y <= 'z')
            y = static_cast<char>(y - 32);
        if (x != y)
            return false;
    }
    return true;
}

void AppendUtf8(std::string& out, char32_t c)
{
    // Surrogates and values past 0x10FFFF have no valid UTF-8 form, so they are replaced before
    // the length is chosen.
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF)
        c = 0xFFFD;
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        // For example 0x20AC gives 0xE0 | 2, 0x80 | 2 and 0x80 | 0x2C, the bytes E2 82 AC.
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

// pos must not be past the end of s, or the unsigned subtraction for the remaining length wraps
// round.
char32_t NextUtf8Char(std::string_view s, std::size_t& pos)
{
    char32_t cp;
    const std::size_t length =
        Utf8SequenceAt(reinterpret_cast<const unsigned char*>(s.data()) + pos, s.size() - pos, cp);
    if (length == 0) {
        // Moving on by a single byte keeps a caller's loop advancing on bad input. It also lets
        // callers tell this result from a real U+FFFD in the text, which takes three bytes.
        ++pos;
        return 0xFFFD;
    }
    pos += length;
    return cp;
}

std::size_t Utf8Length(std::string_view text)
{
    std::size_t n = 0;
    // Counts the bytes that are not continuation bytes (10xxxxxx), so the three bytes E2 82 AC
    // count once. Nothing is validated: a stray continuation byte adds nothing.
    for (const char c : text)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80)
            ++n;
    return n;
}

namespace {

// Blocks where upper and lower case alternate: even code point upper, odd lower
// (or the reverse where oddUpper is set).
struct PairBlock {
    char32_t first, last;
    bool oddUpper;
};

// Each block starts on an upper-case letter and ends on a lower-case one, so a letter's partner is
// always in the same block; keep this when adding one. 0x0178 sits between two blocks because its
// partner is 0xFF, handled in the switches.
constexpr PairBlock kPairBlocks[] = {
    {0x0100, 0x012F, false},
    {0x0132, 0x0137, false},
    {0x0139, 0x0148, true},
    {0x014A, 0x0177, false},
    {0x0179, 0x017E, true},
    {0x0182, 0x0185, false},
    {0x01A0, 0x01A5, false},
    {0x01CD, 0x01DC, true},
    {0x01DE, 0x01EF, false},
    {0x01F8, 0x021F, false},
    {0x0222, 0x0233, false},
    {0x03D8, 0x03EF, false},
    {0x0460, 0x0481, false},
    {0x048A, 0x04BF, false},
    {0x04C1, 0x04CE, true},
    {0x04D0, 0x052F, false},
    {0x1E00, 0x1E95, false},
    {0x1EA0, 0x1EFF, false},
};

} // namespace

char32_t UpperCaseChar(char32_t c)
{
    if (c < 0x80)
        return (c >= 'a' && c <= 'z') ? c - 32 : c;
    // 0xF7 is the division sign, not a letter. 0xDF lies outside the range and stays as it is,
    // since its upper case is two letters.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7)
        return c - 0x20;
    switch (c) {
    case 0xB5: return 0x039C;
    case 0xFF: return 0x0178;
    case 0x0131: return 'I';
    case 0x017F: return 'S';
    case 0x01C6:
    case 0x01C5: return 0x01C4;
    case 0x01C9:
    case 0x01C8: return 0x01C7;
    case 0x01CC:
    case 0x01CB: return 0x01CA;
    case 0x01F3:
    case 0x01F2: return 0x01F1;
    // Final sigma shares its capital with 0x03C3, so lowering the result gives 0x03C3, not 0x03C2:
    // upper and then lower case need not restore the text.
    case 0x03C2: return 0x03A3;
    case 0x03AC: return 0x0386;
    case 0x03CC: return 0x038C;
    case 0x03CD: return 0x038E;
    case 0x03CE: return 0x038F;
    case 0x04CF: return 0x04C0;
    default: break;
    }
    if (c >= 0x03AD && c <= 0x03AF)
        return c - 0x25;
    if ((c >= 0x03B1 && c <= 0x03C1) || (c >= 0x03C3 && c <= 0x03CB))
        return c - 0x20;
    if (c >= 0x0430 && c <= 0x044F)
        return c - 0x20;
    if (c >= 0x0450 && c <= 0x045F)
        return c - 0x50;
    if (c >= 0x0561 && c <= 0x0586) // Armenian
        return c - 0x30;
    if (c >= 0xFF41 && c <= 0xFF5A) // full-width Latin
        return c - 0x20;
    for (const auto& b : kPairBlocks) {
        if (c >= b.first && c <= b.last) {
            const bool isOdd = (c & 1) != 0;
            // In the block from 0x0139, 0x013A is even and so lower case, giving 0x0139; in the
            // block from 0x0100, 0x0101 is odd and gives 0x0100.
            const bool isLower = b.oddUpper ? !isOdd : isOdd;
            // The first element of an oddUpper block is upper-case.
            return isLower && c > b.first ? c - 1 : c;
        }
    }
    return c;
}

char32_t LowerCaseChar(char32_t c)
{
    if (c < 0x80)
        return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
        return c + 0x20;
    switch (c) {
    case 0x0178: return 0xFF;
    case 0x0386: return 0x03AC;
    case 0x038C: return 0x03CC;
    case 0x038E: return 0x03CD;
    case 0x038F: return 0x03CE;
    case 0x04C0: return 0x04CF;
    default: break;
    }
    if (c >= 0x0388 && c <= 0x038A)
        return c + 0x25;
    if ((c >= 0x0391 && c <= 0x03A1) || (c >= 0x03A3 && c <= 0x03AB))
        return c + 0x20;
    if (c >= 0x0410 && c <= 0x042F)
        return c + 0x20;
    if (c >= 0x0400 && c <= 0x040F)
        return c + 0x50;
    if (c >= 0x0531 && c <= 0x0556)
        return c + 0x30;
    if (c >= 0xFF21 && c <= 0xFF3A)
        return c + 0x20;
    for (const auto& b : kPairBlocks) {
        if (c >= b.first && c <= b.last) {
            const bool isOdd = (c & 1) != 0;
            const bool isUpper = b.oddUpper ? isOdd : !isOdd;
            return isUpper && c < b.last ? c + 1 : c;
        }
    }
    return c;
}

std::string UpperCaseFull(std::string_view text)
{
    std::string out;
    // A starting size only: 0x0131 takes two bytes and becomes the one byte 'I', so offsets into
    // the input need not fit the result.
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const auto b = static_cast<unsigned char>(text[pos]);
        if (b < 0x80) {
            out.push_back(b >= 'a' && b <= 'z' ? static_cast<char>(b - 32) : static_cast<char>(b));
            ++pos;
            continue;
        }
        const std::size_t start = pos;
        const char32_t c = NextUtf8Char(text, pos);
        if (c == 0xFFFD && pos == start + 1)
            out.push_back(text[start]); // keep bytes that are not UTF-8 as they are
        else
            AppendUtf8(out, UpperCaseChar(c));
    }
    return out;
}

std::string LowerCaseFull(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t start = pos;
        const char32_t c = NextUtf8Char(text, pos);
        // The 0xFFFD with a one-byte step marks an undecodable byte, which is copied unchanged
        // rather than replaced, so text in another encoding keeps its bytes.
        if (c == 0xFFFD && pos == start + 1 && static_cast<unsigned char>(text[start]) >= 0x80)
            out.push_back(text[start]);
        else
            AppendUtf8(out, LowerCaseChar(c));
    }
    return out;
}

} // namespace ledgerlift
