// Keyword matching for month abbreviations and generic payee phrases. Both the
// text and the keywords are normalised first (punctuation and spaces removed,
// upper-cased), so "DEBIT CARD PURCHASE" also matches "DEBITCARD PURCHASE".
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ledgerlift {

// A keyword list in the form Match compares: each keyword upper-cased with
// its blanks removed. Lists matched for every record are parsed once into one.
class TKeywordList {
public:
    explicit TKeywordList(std::string_view MatchesAsString);
    const std::vector<std::string>& Keywords() const { return m_keywords; }

private:
    std::vector<std::string> m_keywords;
};

class TMatchHelper {
public:
    // MatchesAsString is a comma text of keywords (a keyword in double quotes
    // may hold commas). ExtraValue, when not empty, is one more keyword.
    static bool Match(std::string_view s, std::string_view MatchesAsString, bool HasToBeExact, bool HastoStartWith,
        std::string_view ExtraValue = {});
    static bool Match(std::string_view s, const TKeywordList& Matches, bool HasToBeExact, bool HastoStartWith,
        std::string_view ExtraValue = {});

    // The normalised form of a text to test.
    static std::string NormalizeText(std::string_view s);
};

// Splits comma text: commas separate items, an item in double quotes is taken
// without them ("" inside quotes is one quote), blanks around items are dropped.
std::vector<std::string> SplitCommaText(std::string_view text);

} // namespace ledgerlift
