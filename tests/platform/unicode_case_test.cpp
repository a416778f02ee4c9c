/*
 * Checks case mapping and character decoding on UTF-8 strings. Casing maps one character to one
 * character, and whatever has no such counterpart, or is not valid UTF-8, passes through
 * unchanged.
 */
#include "platform/unicode_case.h"

#include <gtest/gtest.h>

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
