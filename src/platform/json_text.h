// Texts as JSON strings, for every writer of JSON (the JSON lines, the
// notes, the account summary): one escaping, as nlohmann-json dumps a
// string. Inline, since the JSON lines call it for every cell.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ledgerlift {

// The length of the well-formed UTF-8 sequence at text[i], or 0 when it is
// not one (overlong forms, surrogates and values past U+10FFFF included).
inline std::size_t Utf8SequenceLength(std::string_view text, std::size_t i)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char b = byte(i);
    const std::size_t left = text.size() - i;
    const auto follows = [&](std::size_t k, unsigned char low = 0x80, unsigned char high = 0xBF) {
        return k < left && byte(i + k) >= low && byte(i + k) <= high;
    };
    if (b >= 0xC2 && b <= 0xDF)
        return follows(1) ? 2 : 0;
    if (b >= 0xE0 && b <= 0xEF) {
        const unsigned char low = b == 0xE0 ? 0xA0 : 0x80;
        const unsigned char high = b == 0xED ? 0x9F : 0xBF;
        return follows(1, low, high) && follows(2) ? 3 : 0;
    }
    if (b >= 0xF0 && b <= 0xF4) {
        const unsigned char low = b == 0xF0 ? 0x90 : 0x80;
        const unsigned char high = b == 0xF4 ? 0x8F : 0xBF;
        return follows(1, low, high) && follows(2) && follows(3) ? 4 : 0;
    }
    return 0;
}

// Appends the JSON string of a text that is not well-formed UTF-8, starting
// over at start: nlohmann-json's own replacement of the invalid bytes by U+FFFD.
void AppendJsonStringReplaced(std::string& out, std::size_t start, std::string_view text);

// Appends text as a JSON string as nlohmann-json dumps it (UTF-8 kept,
// invalid bytes replaced by U+FFFD): the short escapes, \u00XX for the other
// controls.
inline void AppendJsonString(std::string& out, std::string_view text)
{
    const std::size_t start = out.size();
    out += '"';
    std::size_t plain = 0; // the start of the bytes not yet copied
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            const std::size_t n = Utf8SequenceLength(text, i);
            if (n == 0) {
                AppendJsonStringReplaced(out, start, text);
                return;
            }
            i += n;
            continue;
        }
        if (c >= 0x20 && c != '"' && c != '\\') {
            ++i;
            continue;
        }
        out.append(text, plain, i - plain);
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\f': out += "\\f"; break;
        case '\r': out += "\\r"; break;
        default: {
            static constexpr char kHex[] = "0123456789abcdef";
            const char escape[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
            out.append(escape, sizeof escape);
        }
        }
        plain = ++i;
    }
    out.append(text, plain, text.size() - plain);
    out += '"';
}

} // namespace ledgerlift
