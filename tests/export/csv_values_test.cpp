#include "export/csv_values.h"

#include <gtest/gtest.h>

#include "platform/locale_facts.h"

using namespace ledgerlift;

namespace {
struct PrepareCase {
    const char* value;
    const char* quoted; // not cleaned
    const char* cleaned; // "Clean to avoid quotes"
};

void expectPrepared(const char* listSeparator, std::initializer_list<PrepareCase> cases)
{
    LocaleFacts locale = LocaleFacts::englishUS();
    locale.listSeparator = listSeparator;
    ScopedLocale pin(locale);
    for (const auto& c : cases) {
        EXPECT_EQ(PrepareCSVValue(c.value, false), c.quoted) << c.value << " sep " << listSeparator;
        EXPECT_EQ(PrepareCSVValue(c.value, true), c.cleaned) << c.value << " sep " << listSeparator;
    }
}
} // namespace

TEST(PrepareCSVValue, CommaSeparator)
{
    // clang-format off
    expectPrepared(",", {
        {"",                 "",                        ""},
        {"plain",            "plain",                   "plain"},
        {"Smith, John",      "\"Smith, John\"",         "Smith. John"},
        {"12\" pipe",        "\"12\"\" pipe\"",         "12. pipe"},
        {"two\r\nlines",     "\"two\r\nlines\"",        "two  lines"},
        {"12345678901",      "12345678901",             "12345678901"},
        {"123456789012",     "\"123456789012\"",        "123456789012"},
        {"-123456789012",    "-123456789012",           "-123456789012"},
        {"1,234.50",         "\"1,234.50\"",            "1.234.50"},
        {"tab\there",        "\"tab\there\"",           "tab here"},
        {"bell\x07",         "\"bell\x07\"",            "bell "},
    });
    // clang-format on
}

TEST(PrepareCSVValue, OtherSeparators)
{
    // clang-format off
    expectPrepared(";", {
        {"1,234.50",  "1,234.50",     "1,234.50"},
        {"a;b",       "\"a;b\"",      "a.b"},
    });
    expectPrepared(".", {
        {"a.b",       "\"a.b\"",      "a b"},
    });
    // clang-format on
}

TEST(JoinFields, SeparatorsAndPrepare)
{
    ScopedLocale pin(LocaleFacts::englishUS());
    EXPECT_EQ(JoinFields(",", {}), "");
    EXPECT_EQ(JoinFields(",", {"a"}), "a");
    EXPECT_EQ(JoinFields("\t", {"a", "", "b,c"}), "a\t\tb,c");
    EXPECT_EQ(JoinFields(",", {"a", "b,c"}, &PrepareQuotedCSVValue), "a,\"b,c\"");
    // The writers choose by their options, whatever the process-wide flag says.
    EXPECT_EQ(JoinFields(",", {"a", "b,c"}, PrepareFunctionFor(true)), "a,b.c");
    EXPECT_EQ(JoinFields(",", {"a", "b,c"}, PrepareFunctionFor(false)), "a,\"b,c\"");
}
