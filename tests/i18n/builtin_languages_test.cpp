// The language data built into the program: complete in every language, with
// the placeholders and accelerators of the English texts.
#include "i18n/builtin_languages.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>

#include "i18n/translator.h"
#include "test_support.h"

using namespace ledgerlift;

namespace {

using Texts = std::map<std::string, std::map<std::uint16_t, std::string>>; // section -> key -> text

// Files the data with the same two parsers the program offers, then keys each text by section name
// and number. A key that occurs twice in a section keeps its last text, because the assignment
// overwrites. Section names are compared letter for letter here. The maps own their strings, so
// the view passed in need not outlive the call.
Texts textsOf(std::string_view data)
{
    Texts texts;
    for (const auto& section : ParseLanguageData(data))
        for (const auto& line : section.lines) {
            const TranslationLine parsed = ParseTranslationLine(line);
            texts[section.name][parsed.key] = parsed.value;
        }
    return texts;
}

// An unknown code gives an empty string instead of a failure here. The tests then notice it
// themselves: a missing "en" fails the section count, another missing language is reported as
// lacking its first section.
std::string builtIn(const std::string& code)
{
    for (const auto& language : BuiltInLanguages())
        if (language.code == code)
            return std::string(language.data);
    return {};
}

// The placeholders and accelerator marks of a text, in order: "%s", "%d", "&".
// A counted text holds one form per plural form of its language ("1 file|%d
// files"); its marks are those of its forms when they all have the same.
std::string marks(const std::string& text)
{
    static const std::regex mark("%[sd]|&");
    std::string all;
    std::string previous;
    std::size_t start = 0;
    for (bool first = true;; first = false) {
        const std::size_t bar = text.find('|', start);
        const std::string form = text.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
        std::string found;
        for (auto it = std::sregex_iterator(form.begin(), form.end(), mark); it != std::sregex_iterator(); ++it)
            found += it->str();
        if (!first && found != previous)
            return text; // forms that differ match nothing but the same text
        previous = found;
        if (bar == std::string::npos)
            return found;
        start = bar + 1;
    }
}

// Must stay sorted, with "en" before "en-ca": the last test compares this list with the sorted
// codes of the built-in data, so a new language has to be entered here at its place.
const char* const kCodes[] = {"de", "en", "en-ca", "es", "fr", "it", "pl", "pt", "ru", "uk"};

} // namespace

TEST(BuiltInLanguages, EveryLanguageHasEveryEnglishKeyWithTheSamePlaceholders)
{
    const Texts english = textsOf(builtIn("en"));
    // Together with the five names checked next, this count rules out an additional section in the
    // English data.
    ASSERT_EQ(english.size(), 5u);
    for (const char* section : {"credits", "TfmMain", "TfmSelfUpdate", "TfmSelfTranslate", "TfmImportLoading"})
        EXPECT_TRUE(english.count(section)) << section;
    for (const char* code : kCodes) {
        const Texts texts = textsOf(builtIn(code));
        for (const auto& [section, keys] : english) {
            for (const auto& [key, text] : keys) {
                const auto s = texts.find(section);
                // ASSERT and not EXPECT, because the next line dereferences the iterator. The
                // first missing section or key therefore ends the test, while a wrong text is
                // reported and the loop goes on.
                ASSERT_TRUE(s != texts.end()) << code << " lacks " << section;
                const auto k = s->second.find(key);
                ASSERT_TRUE(k != s->second.end()) << code << " lacks " << section << "/" << key;
                EXPECT_FALSE(k->second.empty()) << code << " " << key;
                EXPECT_EQ(marks(k->second), marks(text)) << code << " " << key << ": " << k->second;
            }
        }
    }
}

TEST(BuiltInLanguages, EnglishTexts)
{
    const Texts en = textsOf(builtIn("en"));
    const Texts ca = textsOf(builtIn("en-ca"));
    // clang-format off
    const std::pair<std::uint16_t, const char*> mainTexts[] = {
        {10003, "Browse"}, {10010, "&First Row Column Names"}, {10011, "Select &All"},
        {10028, "The file is loaded and %d bank and credit card transactions are found."},
        {10031, "Convert..."}, {10059, "Undo last load"}, {10062, "Check #"}, {10084, "Open after conversion"},
        {10300, "Contents"}, {10310, "Shares Format:"},
    };
    // clang-format on
    for (const auto& [key, text] : mainTexts)
        EXPECT_EQ(en.at("TfmMain").at(key), text) << key;

    // The update window reads 31001 to 31005.
    const auto& update = en.at("TfmSelfUpdate");
    EXPECT_EQ(update.at(31001), "Auto Update");
    EXPECT_EQ(update.at(31002), "New version %s is available!");
    EXPECT_EQ(update.at(31003), "Additional details:");
    EXPECT_EQ(update.at(31004), "Update Now");
    EXPECT_EQ(update.at(31005), "Later");
    EXPECT_EQ(en.at("TfmImportLoading").at(14003), "Loaded so far:");

    // Canadian English differs in two texts only.
    Texts expected = en;
    // Changing two entries in a copy of the English map and comparing whole maps also finds a
    // Canadian text that is missing, added or altered anywhere else.
    expected["TfmMain"][10062] = "Cheque #";
    expected["TfmMain"][10084] = "Open after convert";
    EXPECT_EQ(ca, expected);
}

TEST(BuiltInLanguages, EmbeddedDataAreTheResourceFiles)
{
    std::vector<std::string> codes;
    for (const auto& language : BuiltInLanguages()) {
        codes.emplace_back(language.code);
        const auto file =
            std::filesystem::path(LEDGERLIFT_SOURCE_DIR) / "resources" / "lng" / (std::string(language.code) + ".lng");
        // Compared byte for byte with the file in the source folder, so editing a language file
        // without renewing the embedded copy fails here.
        EXPECT_EQ(language.data, test::ReadAll(file)) << language.code;
        EXPECT_EQ(FindBuiltInLanguage(language.resourceName), language.data);
        // German data carry no byte-order mark; all others do.
        EXPECT_EQ(language.data.substr(0, 3) == "\xEF\xBB\xBF", language.code != "de") << language.code;
    }
    std::sort(codes.begin(), codes.end());
    EXPECT_EQ(codes, std::vector<std::string>(std::begin(kCodes), std::end(kCodes)));
    // Resource names are found in any letter case.
    EXPECT_TRUE(FindBuiltInLanguage("lng_en_ca"));
    EXPECT_FALSE(FindBuiltInLanguage("LNG_XX"));
}
