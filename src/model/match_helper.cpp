/*
 * Tests whether a text contains, starts with or equals one of a list of keywords, regardless of
 * letter case and spaces. TKeywordList prepares the keywords through SplitCommaText, and Match
 * puts the text through NormalizeText before comparing. The two forms differ: the text also loses
 * certain punctuation and currency marks, while keywords lose just their spaces, so keywords have
 * to be written without those marks.
 */
#include "model/match_helper.h"

#include <algorithm>

#include "platform/unicode_case.h"

namespace ledgerlift {

namespace {

// Copies the stretches between the hits into a new string in one pass, instead of shifting the
// tail at each hit. The text to remove must not be empty, or the search would stay at the same
// place for ever.
void removeAll(std::string& s, std::string_view what)
{
    std::size_t pos = s.find(what);
    if (pos == std::string::npos)
        return;
    std::string out;
    out.reserve(s.size());
    std::size_t last = 0;
    while (pos != std::string::npos) {
        out.append(s, last, pos - last);
        last = pos + what.size();
        pos = s.find(what, last);
    }
    out.append(s, last, std::string::npos);
    s.swap(out);
}

// Replaces every "payment s", in any letter case, by "payment_s".
void markPaymentS(std::string& s)
{
    static constexpr std::string_view needle = "PAYMENT S";
    if (s.size() < needle.size())
        return;
    for (std::size_t i = 0; i + needle.size() <= s.size(); ++i) {
        if (EqualsIgnoreCaseAscii(std::string_view(s).substr(i, needle.size()), needle)) {
            s.replace(i, needle.size(), "payment_s");
            i += needle.size() - 1;
        }
    }
}

} // namespace

std::string TMatchHelper::NormalizeText(std::string_view text)
{
    // Text of ASCII alone (most payees and memos) in one pass: its marks to
    // drop are single bytes, so which goes first does not matter.
    if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        std::string s;
        s.reserve(text.size());
        // These are the ASCII marks of the longer list below; a change to one belongs in the
        // other, or a text would normalise differently once it holds a non-ASCII character.
        for (const char c : text)
            if (std::string_view("():/$*&\\|.").find(c) == std::string_view::npos)
                s.push_back(c);
        markPaymentS(s);
        std::erase(s, ' ');
        for (char& c : s)
            if (c >= 'a' && c <= 'z')
                c = static_cast<char>(c - 'a' + 'A');
        return s;
    }
    std::string s(text);
    for (std::string_view junk :
        {"(", ")", ":", "/", "$", "\u20AC", "\u00A3", "\u00A5", "\u00C2", "\u2122", "\u00AE", "*", "&", "\\", "|", "."})
        removeAll(s, junk);
    // Has to come after the marks are removed, so that "payment (s" is caught, and before the
    // spaces are erased, as it looks for one.
    markPaymentS(s);
    std::erase(s, ' ');
    return UpperCaseFull(s);
}

// Text of blanks alone gives no items, but an empty place between commas gives an empty one:
// "a,,b" makes three. A quoted item without its closing quote runs to the end of the text.
std::vector<std::string> SplitCommaText(std::string_view text)
{
    std::vector<std::string> items;
    std::size_t i = 0;
    const std::size_t n = text.size();
    auto skipBlanks = [&] {
        while (i < n && static_cast<unsigned char>(text[i]) <= 32)
            ++i;
    };
    skipBlanks();
    if (i >= n)
        return items;
    for (;;) {
        std::string item;
        if (i < n && text[i] == '"') {
            ++i;
            while (i < n) {
                if (text[i] == '"') {
                    if (i + 1 < n && text[i + 1] == '"') {
                        item.push_back('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item.push_back(text[i++]);
            }
            while (i < n && text[i] != ',')
                ++i; // text after the closing quote is dropped
        } else {
            const std::size_t start = i;
            while (i < n && text[i] != ',')
                ++i;
            std::size_t end = i;
            while (end > start && static_cast<unsigned char>(text[end - 1]) <= 32)
                --end;
            item.assign(text.substr(start, end - start));
        }
        items.push_back(std::move(item));
        if (i >= n)
            break;
        ++i; // the comma
        skipBlanks();
        if (i >= n) {
            items.emplace_back(); // a trailing comma leaves one empty item
            break;
        }
    }
    return items;
}

TKeywordList::TKeywordList(std::string_view MatchesAsString)
{
    // Spaces go before the split, so those inside quotes are lost as well: "Debit Card, ATM" gives
    // "DEBITCARD" and "ATM".
    std::string list = UpperCaseFull(MatchesAsString);
    std::erase(list, ' ');
    m_keywords = SplitCommaText(list);
}

bool TMatchHelper::Match(std::string_view s, std::string_view MatchesAsString, bool HasToBeExact, bool HastoStartWith,
    std::string_view ExtraValue)
{
    // Parses the list anew on each call; the overload below takes one that is already parsed.
    return Match(s, TKeywordList(MatchesAsString), HasToBeExact, HastoStartWith, ExtraValue);
}

bool TMatchHelper::Match(std::string_view s, const TKeywordList& Matches, bool HasToBeExact, bool HastoStartWith,
    std::string_view ExtraValue)
{
    const std::string text = NormalizeText(s);
    const std::vector<std::string>& cachedKeywords = Matches.Keywords();
    // Points at the caller's list, which is copied just when an extra keyword has to be added.
    const std::vector<std::string>* keywords = &cachedKeywords;
    std::vector<std::string> withExtra;
    if (!ExtraValue.empty()) {
        std::string extra = UpperCaseFull(ExtraValue);
        const bool present = std::any_of(cachedKeywords.begin(), cachedKeywords.end(),
            [&](const std::string& k) { return UpperCaseFull(k) == extra; });
        if (!present) {
            withExtra = cachedKeywords;
            withExtra.push_back(std::move(extra));
            keywords = &withExtra;
        }
    }

    for (const std::string& keyword : *keywords) {
        if (HasToBeExact) {
            if (keyword == text)
                return true;
        } else if (!keyword.empty()) {
            const std::size_t pos = text.find(keyword);
            if (pos != std::string::npos && (!HastoStartWith || pos == 0))
                return true;
        }
    }
    return false;
}

} // namespace ledgerlift
