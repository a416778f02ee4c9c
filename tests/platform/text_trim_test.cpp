// The trim of statement fields, linked with the settings library as every
// program is: a second function of the same name and signature there would
// take over these calls wherever the compiler does not inline them.
#include "platform/text_trim.h"

#include <gtest/gtest.h>

#include <string>

#include "settings/ini_document.h"

using namespace ledgerlift;
using namespace std::string_literals;

TEST(TrimBlanks, RemovesEveryControlCharacterAtBothEnds)
{
    struct Case {
        std::string text;
        std::string trimmed;
    };
    // clang-format off
    const Case cases[] = {
        {"",                      ""},
        {" \t ",                  ""},
        {"abc",                   "abc"},
        {"abc\x11",               "abc"},
        {"\x01\x1F" "abc",        "abc"},
        {"\fabc\f",               "abc"},
        {"\vabc\r\n",             "abc"},
        {"\0abc\0"s,              "abc"},
        {" a\x01 b ",             "a\x01 b"},           // inside a field they stay
        {"\x7F" "abc\x7F",        "\x7F" "abc\x7F"},    // DEL is no control here
        {"\xC2\xA0" "abc",        "\xC2\xA0" "abc"},    // nor a UTF-8 no-break space
    };
    // clang-format on
    for (const Case& c : cases)
        EXPECT_EQ(TrimBlanks(c.text), c.trimmed) << testing::PrintToString(c.text);

    // The settings file's own rule lives beside it in the same program and
    // keeps such characters: each caller gets the rule it asked for.
    EXPECT_EQ(IniDocument::FromBytes("[main]\nk=\fabc\x11\n").ReadValue("main", "k"), "\fabc\x11");
}
