#include "platform/unicode_case.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/text_file.h"

using namespace ledgerlift;

TEST(UnicodeCase, FullUpperCasing)
{
    // clang-format off
    const std::pair<std::string, std::string> cases[] = {
        {"abc xyz",                 "ABC XYZ"},
        {"caf\u00e9 \u00e0 \u00ff", "CAF\u00c9 \u00c0 \u0178"},
        {"\u0142\u00f3d\u017a",     "\u0141\u00d3D\u0179"},        // Polish
        {"\u043f\u0440\u0438\u0432\u0435\u0442 \u0451\u0457", "\u041f\u0420\u0418\u0412\u0415\u0422 \u0401\u0407"},
        {"stra\u00dfe",             "STRA\u00dfE"},                // no one-to-one upper case
        {"\u03b1\u03c2",            "\u0391\u03a3"},
        {"\u00f7",                  "\u00f7"},
        {"\xff bad",                "\xff BAD"},                   // bytes that are not UTF-8 stay
    };
    // clang-format on
    for (const auto& [in, out] : cases)
        EXPECT_EQ(UpperCaseFull(in), out) << in;
    // The ASCII variant leaves the accented letter alone, where UpperCaseFull changes it.
    EXPECT_EQ(UpperCaseAscii("caf\u00e9"), "CAF\u00e9");
    EXPECT_EQ(LowerCaseFull("\u0141\u00d3D\u0179 \u0401"), "\u0142\u00f3d\u017a \u0451");
}

TEST(UnicodeCase, Utf8Decoding)
{
    const std::string s = "a\u00e9\u20ac\U0001F600\xC3";
    // Each call moves pos past the character it returns, here by 1, 2, 3 and 4 bytes, so the order
    // of the calls matters.
    std::size_t pos = 0;
    EXPECT_EQ(NextUtf8Char(s, pos), U'a');
    EXPECT_EQ(NextUtf8Char(s, pos), U'\u00e9');
    EXPECT_EQ(NextUtf8Char(s, pos), U'\u20ac');
    EXPECT_EQ(NextUtf8Char(s, pos), U'\U0001F600');
    EXPECT_EQ(NextUtf8Char(s, pos), U'\uFFFD'); // truncated sequence
    // The lone lead byte is consumed too, so a loop running until the end terminates.
    EXPECT_EQ(pos, s.size());
    EXPECT_EQ(Utf8Length("a\u00e9\u20ac"), 3u);
}

// The decoder of single characters and the check of whole texts share the rule
// of what is a character; the rows sit at its edges.
TEST(UnicodeCase, SequencesAtTheEdgesOfUtf8)
{
    // clang-format off
    const struct { std::string_view bytes; char32_t first; std::size_t length; } cases[] = {
        {"\x7F",              0x7F,     1},
        {"\xC2\x80",          0x80,     2},
        {"\xDF\xBF",          0x7FF,    2},
        {"\xEF\xBF\xBF",      0xFFFF,   3},
        {"\xED\x9F\xBF",      0xD7FF,   3},
        {"\xF0\x90\x80\x80",  0x10000,  4},
        {"\xF4\x8F\xBF\xBF",  0x10FFFF, 4},
        {"\xC0\x80",          0xFFFD,   0}, // overlong
        {"\xC1\xBF",          0xFFFD,   0}, // overlong
        {"\xE0\x9F\xBF",      0xFFFD,   0}, // overlong
        {"\xF0\x8F\xBF\xBF",  0xFFFD,   0}, // overlong
        {"\xED\xA0\x80",      0xFFFD,   0}, // surrogate
        {"\xED\xBF\xBF",      0xFFFD,   0}, // surrogate
        {"\xF4\x90\x80\x80",  0xFFFD,   0}, // past U+10FFFF
        {"\xF5\x80\x80\x80",  0xFFFD,   0},
        {"\x80",              0xFFFD,   0}, // continuation without a lead
        {"\xE2\x82",          0xFFFD,   0}, // cut off
        {"\xE2\x28\xA1",      0xFFFD,   0}, // not a continuation
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
        std::size_t pos = 0;
        EXPECT_EQ(NextUtf8Char(c.bytes, pos), c.first);
        EXPECT_EQ(pos, c.length == 0 ? 1 : c.length);
        EXPECT_EQ(IsValidUtf8(c.bytes), c.length == c.bytes.size());
        // Behind eight bytes of ASCII, which the check skips at once.
        EXPECT_EQ(IsValidUtf8("abcdefgh" + std::string(c.bytes)), c.length == c.bytes.size());
    }
}
