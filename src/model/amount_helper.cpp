/*
 * Reads amounts written in many styles into a double, and resolves ampersand and XML character
 * references in text. StrToAmount first offers the trimmed text to two strict readers; what both
 * refuse is widened to one element per character and rewritten by numbered steps until readDecimal
 * can take it. The steps build on each other, so their order matters. A text that cannot be read
 * gives 0. The two decoders stand apart from this and pass over their text once.
 */
#include "model/amount_helper.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <utility>

#include "platform/locale_facts.h"
#include "platform/unicode_case.h"

namespace ledgerlift {

namespace {

using U32 = std::u32string;

U32 toU32(std::string_view s)
{
    U32 out;
    out.reserve(s.size());
    std::size_t pos = 0;
    while (pos < s.size())
        out.push_back(NextUtf8Char(s, pos));
    return out;
}

void replaceAll(U32& w, std::u32string_view from, std::u32string_view to)
{
    // An empty from would be found again at the same spot without end.
    if (from.empty() || w.size() < from.size())
        return;
    std::size_t pos = w.find(from);
    if (pos == U32::npos)
        return;
    U32 out;
    out.reserve(w.size());
    std::size_t last = 0;
    // Matches are taken from left to right and the result is not searched again: removing "--"
    // from "---" leaves "-".
    while (pos != U32::npos) {
        out.append(w, last, pos - last);
        out.append(to);
        last = pos + from.size();
        pos = w.find(from, last);
    }
    out.append(w, last, U32::npos);
    w.swap(out);
}

void removeAll(U32& w, std::u32string_view what)
{
    replaceAll(w, what, U"");
}

void removeChar(U32& w, char32_t c)
{
    std::erase(w, c);
}

bool endsWith(const U32& w, std::u32string_view tail)
{
    return w.size() >= tail.size() && std::u32string_view(w).substr(w.size() - tail.size()) == tail;
}

bool isDigit(char32_t c)
{
    return c >= U'0' && c <= U'9';
}

bool isLeadingKept(char32_t c)
{
    return c == U'+' || c == U',' || c == U'-' || c == U'.' || isDigit(c);
}

void trimBlanks(U32& w)
{
    std::size_t b = 0, e = w.size();
    while (b < e && w[b] <= 32)
        ++b;
    while (e > b && w[e - 1] <= 32)
        --e;
    w = w.substr(b, e - b);
}

// Reads [sign] digits [decimal digits] with the given decimal separator; at
// least one digit. Nothing else is allowed.
bool readDecimal(const U32& w, char32_t decimal, double& value)
{
    // from_chars knows only the point, whatever the locale, and accepts no plus. So the number is
    // rebuilt in ASCII: with a comma as separator "+12,5" becomes "12.5".
    std::string ascii;
    ascii.reserve(w.size());
    std::size_t i = 0;
    if (i < w.size() && (w[i] == U'-' || w[i] == U'+')) {
        if (w[i] == U'-')
            ascii.push_back('-');
        ++i;
    }
    bool digits = false, point = false;
    for (; i < w.size(); ++i) {
        const char32_t c = w[i];
        if (isDigit(c)) {
            ascii.push_back(static_cast<char>(c));
            digits = true;
        } else if (c == decimal && !point) {
            ascii.push_back('.');
            point = true;
        } else {
            return false;
        }
    }
    if (!digits)
        return false;
    const char* first = ascii.data();
    const char* last = ascii.data() + ascii.size();
    const auto [ptr, ec] = std::from_chars(first, last, value, std::chars_format::fixed);
    return ec == std::errc() && ptr == last;
}

// Plain "-123.45" needs none of the clean-up and reads the same in every locale.
bool tryPlainNumber(std::string_view t, double& value)
{
    std::size_t i = 0;
    if (i < t.size() && t[i] == '-')
        ++i;
    const std::size_t intStart = i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9')
        ++i;
    // At least one digit must precede the point; a number with more than 15 there is left to the
    // full reading.
    if (i == intStart || i - intStart > 15)
        return false;
    if (i < t.size()) {
        if (t[i] != '.')
            return false;
        ++i;
        const std::size_t fracStart = i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9')
            ++i;
        if (i == fracStart || i != t.size())
            return false;
    }
    const auto [ptr, ec] = std::from_chars(t.data(), t.data() + t.size(), value, std::chars_format::fixed);
    return ec == std::errc() && ptr == t.data() + t.size();
}

// "-1,234,567.89": thousands grouped by commas, with a decimal point. The
// full reading below drops the commas of such a text in every locale.
bool tryGroupedNumber(std::string_view t, double& value)
{
    std::size_t i = t.size() > 0 && t[0] == '-' ? 1 : 0;
    const std::size_t point = t.find('.');
    if (point == std::string_view::npos || point == t.size() - 1)
        return false;
    std::array<char, 40> digits{};
    std::size_t n = 0;
    if (i == 1)
        digits[n++] = '-';
    // Before the point: one to three digits, then groups of a comma and three.
    const std::size_t firstGroup = (point - i) % 4;
    // The length before the point modulo 4 is the size of the first group: "1,234,567" has 9
    // characters, so 1 digit leads. A remainder of 0 cannot come from proper groups. 5 is the
    // length of "1,234", and 19 that of 15 digits with 4 commas, the most tryPlainNumber takes.
    if (point - i < 5 || firstGroup == 0 || point - i > 19)
        return false;
    for (std::size_t k = 0; i < point; ++i, ++k) {
        const char c = t[i];
        const bool comma = k >= firstGroup && (k - firstGroup) % 4 == 0;
        if (comma ? c != ',' : (c < '0' || c > '9'))
            return false;
        if (!comma)
            digits[n++] = c;
    }
    std::string_view fraction = t.substr(point);
    if (fraction.size() > digits.size() - n)
        return false;
    for (std::size_t k = 1; k < fraction.size(); ++k)
        if (fraction[k] < '0' || fraction[k] > '9')
            return false;
    for (const char c : fraction)
        digits[n++] = c;
    return tryPlainNumber(std::string_view(digits.data(), n), value);
}

} // namespace

// An example of the way through the steps: "(1.234,56)" loses its brackets in step 3, becomes
// "1234.56" in step 6 and, as step 2 saw both brackets, gets its minus in step 13. A value already
// negative by then stays as it is.
double StrToAmount(std::string_view text)
{
    // 1. Trim control characters and blanks.
    std::size_t b = 0, e = text.size();
    // The cast matters where char is signed: the bytes of a UTF-8 currency sign would be negative
    // there and be trimmed as blanks.
    while (b < e && static_cast<unsigned char>(text[b]) <= 32)
        ++b;
    while (e > b && static_cast<unsigned char>(text[e - 1]) <= 32)
        --e;
    const std::string_view trimmed = text.substr(b, e - b);

    double value = 0;
    if (tryPlainNumber(trimmed, value) || tryGroupedNumber(trimmed, value))
        return value > kMaxAmount ? 0.0 : value;

    U32 w = toU32(UpperCaseAscii(trimmed));

    // 2.
    const bool parentheses = w.find(U'(') != U32::npos && w.find(U')') != U32::npos;

    // 3. Dashes, signs, brackets and currency marks.
    replaceAll(w, U"\u0096", U"-");
    // Longer marks come before the shorter ones they contain: with "$" first, "US$" would leave
    // "US". Currency codes have to go before step 4, which would take the D of "12 USD" for a
    // debit mark.
    for (std::u32string_view junk : {U"--", U"+", U"(", U")", U"US$", U"USD", U"GBP", U"EUR", U"\u00E2\u201A\u00AC",
             U"$", U"\u20AC", U"\u00A3", U"\u00A5", U"\u00C2", U"\u00A8", U"\u00A4", U"POS"})
        removeAll(w, junk);

    // 4. Debit and credit marks, each tested on what the one before left.
    if (endsWith(w, U" DR"))
        replaceAll(w, U" DR", U"-");
    if (endsWith(w, U"OD"))
        replaceAll(w, U"OD", U"-");
    if (endsWith(w, U" D"))
        replaceAll(w, U" D", U"-");
    // Reached by a D right behind the number: "12.50D" becomes "-12.50". With a blank between
    // them, the test above has already left "12.50-", which step 7 turns round.
    if (!w.empty() && w.back() == U'D') {
        w.pop_back();
        w = U"-" + w;
    }
    if (!w.empty() && w.back() == U'C')
        w.pop_back();
    if (const auto cr = w.find(U" CR"); cr != U32::npos)
        w.replace(cr, 3, U"-");
    removeAll(w, U"KT");

    // 5.
    removeChar(w, U'\u00A0');
    removeChar(w, U'\'');

    // 6. "1.234,56": a comma third from the end is the decimal separator.
    if (w.size() >= 3 && w[w.size() - 3] == U',') {
        // Removing points can shorten the part behind the comma too, hence the second size test:
        // ",.." shrinks to ",".
        removeChar(w, U'.');
        if (w.size() >= 3)
            w[w.size() - 3] = U'.';
    }

    // 7.
    if (!w.empty() && w.back() == U'-') {
        w.pop_back();
        w = U"-" + w;
    }

    // 8.
    std::size_t lead = 0;
    // Drops unknown words in front of the number: "CHF 12.50" leaves "12.50".
    while (lead < w.size() && !isLeadingKept(w[lead]))
        ++lead;
    w.erase(0, lead);
    trimBlanks(w);

    // 9. Separator detection: only the first case that applies.
    const auto posOf = [&w](char32_t c) {
        const auto p = w.find(c);
        return p == U32::npos ? std::size_t{0} : p + 1;
    };
    // Of point and comma, the one further right is the decimal separator. "1.234,56-" is settled
    // here, because its trailing minus hid the comma from step 6.
    const std::size_t d = posOf(U'.'), c = posOf(U','), s = posOf(U' ');
    if (d > 0 && c > 0 && c < d) {
        removeChar(w, U',');
    } else if (d > 0 && c > 0 && d < c) {
        removeChar(w, U'.');
        std::replace(w.begin(), w.end(), U',', U'.');
    } else if (s > 0 && c > 0 && s < c) {
        removeChar(w, U' ');
        std::replace(w.begin(), w.end(), U',', U'.');
    } else if (c > 0 && d == 0 && (w.size() == c + 1 || w.size() == c + 2 || w.size() == c + 4)) {
        // size - c is the number of characters after the first comma. One, two or four make it a
        // decimal comma, as in "12,5". With three, "1,234" keeps it and step 10 decides: 1234
        // where the locale's separator is a point, 1.234 where it is a comma.
        std::replace(w.begin(), w.end(), U',', U'.');
    }

    // 10. Bring the text to the locale's decimal separator.
    const U32 localeSep = toU32(CurrentLocale().decimalSeparator);
    const char32_t decimal = localeSep.empty() ? U'.' : localeSep.front();
    if (decimal != U' ')
        removeChar(w, U' ');
    if (decimal != U',')
        removeChar(w, U',');
    if (decimal != U'.') {
        if (const auto p = w.find(U'.'); p != U32::npos)
            w[p] = decimal;
    }

    // 11.
    while (!w.empty()) {
        const char32_t last = w.back();
        // Cuts unknown words behind the number, so "12.50PLN" becomes "12.50". An E stops the cut,
        // and step 12 gives 0 for a text that holds one.
        if (last == U'-' || isDigit(last) || last == U'E' || last == U'e' || last == decimal)
            break;
        w.pop_back();
    }

    // 12.
    if (w.empty() || (w.size() == 1 && w[0] == decimal) || w.find(U'E') != U32::npos || w.find(U'e') != U32::npos)
        return 0.0;
    if (!readDecimal(w, decimal, value) || value > kMaxAmount)
        return 0.0;

    // 13.
    if (parentheses && value > 0)
        value = -value;
    return value;
}

// Takes off one level of escaping only: "&amp;amp;" gives "&amp;".
std::string DecodeAmpersands(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '&' && i + 5 <= text.size() && EqualsIgnoreCaseAscii(text.substr(i, 5), "&amp;")) {
            out.push_back('&');
            i += 5;
        } else {
            out.push_back(text[i++]);
        }
    }
    return out;
}

namespace {

// The character of a reference's digits ("65", "x41"), or 0 when they name
// none that XML allows.
std::uint32_t referencedCharacter(std::string_view digits)
{
    const bool hex = !digits.empty() && (digits.front() == 'x' || digits.front() == 'X');
    if (hex)
        digits.remove_prefix(1);
    // At most eight digits keep value within 32 bits, even in hexadecimal.
    if (digits.empty() || digits.size() > 8)
        return 0;
    std::uint32_t value = 0;
    for (const char c : digits) {
        std::uint32_t d;
        if (c >= '0' && c <= '9')
            d = static_cast<std::uint32_t>(c - '0');
        else if (hex && c >= 'a' && c <= 'f')
            d = static_cast<std::uint32_t>(c - 'a' + 10);
        else if (hex && c >= 'A' && c <= 'F')
            d = static_cast<std::uint32_t>(c - 'A' + 10);
        else
            return 0;
        value = value * (hex ? 16 : 10) + d;
    }
    // Surrogates, 0xFFFE, 0xFFFF and the other control characters below 0x20 are left out. The 0
    // returned for them makes the caller keep the reference as text.
    const bool allowed = value == 0x9 || value == 0xA || value == 0xD || (value >= 0x20 && value < 0xD800) ||
        (value >= 0xE000 && value <= 0xFFFD) || (value >= 0x10000 && value <= 0x10FFFF);
    return allowed ? value : 0;
}

} // namespace

// Decoded characters are not looked at again: "&amp;lt;" gives "&lt;", not "<".
std::string DecodeXmlEntities(std::string_view text)
{
    static constexpr std::pair<std::string_view, char> kNamed[] = {
        {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '&') {
            const std::size_t next = std::min(text.find('&', i), text.size());
            out.append(text, i, next - i);
            i = next;
            continue;
        }
        const std::string_view rest = text.substr(i);
        if (rest.size() >= 5 && EqualsIgnoreCaseAscii(rest.substr(0, 5), "&amp;")) {
            out.push_back('&');
            i += 5;
            continue;
        }
        bool done = false;
        for (const auto& [entity, c] : kNamed)
            if (rest.starts_with(entity)) {
                out.push_back(c);
                i += entity.size();
                done = true;
                break;
            }
        if (!done && rest.size() > 3 && rest[1] == '#') {
            const std::size_t semicolon = rest.find(';');
            // 11 is the place of the semicolon after "&#", an x and eight digits, the longest
            // reference that referencedCharacter takes.
            if (semicolon != std::string_view::npos && semicolon <= 11) {
                if (const std::uint32_t c = referencedCharacter(rest.substr(2, semicolon - 2))) {
                    AppendUtf8(out, static_cast<char32_t>(c));
                    i += semicolon + 1;
                    done = true;
                }
            }
        }
        // An unknown reference such as "&foo;" keeps its ampersand, and the rest follows as plain
        // text.
        if (!done)
            out.push_back(text[i++]);
    }
    return out;
}

} // namespace ledgerlift
