/*
 * Turns number and date patterns into flat token lists and writes values through them. Compiling
 * does the parsing and throws on a malformed pattern; formatting then just walks tokens, so one
 * compiled pattern serves many values. Tokens refer to fixed text by offset into a literal pool,
 * which the three number sections share. A number goes through section choice, then a quick path
 * for ordinary amounts in plain sections, and otherwise through decimal rounding and the general
 * renderer. A date is range-checked, decoded once into its parts and written token by token, with
 * separators and month names supplied at write time.
 */
#include "model/format_patterns.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <span>

#include "platform/error.h"
#include "platform/locale_facts.h"

namespace ledgerlift {

namespace {

[[noreturn]] void invalidPattern()
{
    throw LedgerliftError(ErrorKind::FormatInvalid, "Format is invalid");
}

bool isQuote(char c)
{
    return c == '"' || c == '\'';
}

// Changes A to Z and nothing else, so the result does not depend on the C locale and the bytes of
// multi-byte characters pass through untouched.
char lowerAscii(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// Appends text to the literal pool, merging with the token before when that is
// a literal ending where this one starts and not before `firstMergeable` (the
// start of the current number section).
template <typename Token>
void addLiteral(std::vector<Token>& tokens, std::string& pool, std::string_view text, std::size_t firstMergeable = 0)
{
    // An empty pair of quotation marks leaves no token behind, so 0""0 still has its two digit
    // places side by side.
    if (text.empty())
        return;
    // Without the firstMergeable bound, in "0a;b0" the b would be joined to the a token of the
    // first section, and positive numbers would print it.
    if (tokens.size() > firstMergeable && tokens.back().kind == Token::Kind::Literal &&
        tokens.back().offset + tokens.back().length == pool.size()) {
        tokens.back().length += static_cast<std::uint32_t>(text.size());
    } else {
        Token t{};
        t.kind = Token::Kind::Literal;
        t.offset = static_cast<std::uint32_t>(pool.size());
        t.length = static_cast<std::uint32_t>(text.size());
        tokens.push_back(t);
    }
    // The pool grows last because the offset and the adjacency test above both need its size from
    // before the append.
    pool.append(text);
}

// The end of the quoted text that starts at `open` (the position of the closing
// mark), or npos when the mark is never closed.
std::size_t closingQuote(std::string_view pattern, std::size_t open)
{
    // The closing mark has to be the same character as the opening one, so an apostrophe inside
    // double quotes is ordinary text. There is no escape for the mark itself.
    return pattern.find(pattern[open], open + 1);
}

} // namespace

// ---------------------------------------------------------------------------
// Numbers

// round(|value| * 10^decimals) as digits * 10^zeros; no digits means zero.
struct NumberPattern::Rounded {
    // Room enough for both sources: the shortest text of a double has at most 17 significant
    // digits, and a whole number from scaledWhole at most 14.
    char digits[24];
    int length = 0;
    // Trailing zeros are counted instead of stored, so a value such as 1e300 still fits the small
    // digit array.
    long long zeros = 0;

    bool isZero() const { return length == 0; }
    long long size() const { return length == 0 ? 0 : length + zeros; }
    // Digit at `place`, counted from the least significant (0 = the last decimal).
    char at(long long place) const
    {
        // Places outside the stored digits read as '0' on both sides. With digits "12" and zeros 1
        // (the number 120), places 0 to 3 give 0, 2, 1, 0; a default object reads as zeros
        // everywhere.
        if (place < zeros)
            return '0';
        const long long i = place - zeros;
        return i < length ? digits[length - 1 - i] : '0';
    }
};

namespace {

// The usual money and quantity values: when a positive value scaled to the
// kept decimals lies within a hundredth of a whole number, every decimal text
// close enough to read back as this double rounds to that number too, so the
// shortest text need not be made. Below 1e13 the scaling itself is exact to
// far better than that hundredth. False when the value is not such a one.
bool scaledWhole(double value, int decimals, long long& whole)
{
    static constexpr double kPowersOfTen[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
    // The table of powers ends at 1e9; patterns with more decimals take the slower route.
    if (decimals < 0 || decimals > 9)
        return false;
    const double scaled = value * kPowersOfTen[decimals];
    // Written as a negated comparison so that NaN is refused too. The bound also keeps the cast
    // below within the range of long long.
    if (!(scaled < 1e13))
        return false;
    // Adding a half and truncating finds the nearest whole number, which is correct because
    // callers pass no negative value.
    whole = static_cast<long long>(scaled + 0.5);
    const double off = scaled - static_cast<double>(whole);
    // 1234.5 with 2 decimals scales to 123450 and is accepted. 1.005 scales to about 100.5, half a
    // unit from any whole number, so it is refused and rounded from its decimal text instead.
    return off < 0.01 && off > -0.01;
}

// Rounds a positive finite value half away from zero to `decimals` places, on
// the shortest decimal text that reads back as the same double: 1.005 is stored
// as 1.00499999999999989..., but its shortest text is "1.005", which is what the
// user's file said and what rounds to 1.01.
template <typename Rounded> Rounded roundShortest(double value, int decimals)
{
    Rounded r;
    // With more than 9 decimals a zero would get past scaledWhole and come out as one stored digit
    // "0", which isZero would not recognise.
    if (value == 0)
        return r;
    if (long long whole = 0; scaledWhole(value, decimals, whole)) {
        // A value that rounds to nothing must leave the digits empty; a stored "0" would count as
        // non-zero and appendImpl would keep a minus sign in front of it.
        if (whole == 0)
            return r;
        char buf[24];
        const auto end = std::to_chars(buf, buf + sizeof buf, whole).ptr;
        r.length = static_cast<int>(end - buf);
        std::copy(buf, end, r.digits);
        return r;
    }
    char buf[64];
    // to_chars without a precision gives the shortest text that reads back as the same double. For
    // 1.005 that is "1.005e+00", from which the loop below collects the mantissa 1005.
    const auto written = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    char mantissa[24];
    int count = 0;
    const char* p = buf;
    for (; p < written.ptr && *p != 'e'; ++p)
        if (*p != '.')
            mantissa[count++] = *p;
    int exponent = 0;
    if (p < written.ptr) {
        ++p; // 'e'
        const bool negative = *p == '-';
        // from_chars does not accept a leading plus sign, so the sign is stepped over by hand and
        // applied afterwards.
        if (*p == '+' || *p == '-')
            ++p;
        std::from_chars(p, written.ptr, exponent);
        if (negative)
            exponent = -exponent;
    }
    // How many mantissa digits lie at or above the last decimal kept.
    const long long keep = static_cast<long long>(exponent) + 1 + decimals;
    // The value is below a tenth of the last kept place: 0.0004 with 2 decimals has exponent -4,
    // so keep is -1 and the result is zero.
    if (keep < 0)
        return r;
    // The first mantissa digit is already the first one dropped, so it alone decides between zero
    // and one unit of the last place. 0.005 with 2 decimals gives keep 0 and a leading 5, hence
    // 0.01.
    if (keep == 0) {
        if (mantissa[0] >= '5') {
            r.digits[0] = '1';
            r.length = 1;
        }
        return r;
    }
    // Nothing is dropped, so no rounding is needed. 1e15 with 2 decimals has one mantissa digit
    // and keep 18, stored as "1" with 17 zeros.
    if (keep >= count) {
        std::copy(mantissa, mantissa + count, r.digits);
        r.length = count;
        r.zeros = keep - count;
        return r;
    }
    const int kept = static_cast<int>(keep);
    std::copy(mantissa, mantissa + kept, r.digits);
    r.length = kept;
    // The first dropped digit is enough to round half away from zero. For 1.005 with 2 decimals,
    // "100" is kept, the next digit is 5, and the result is "101", that is 1.01.
    if (mantissa[kept] >= '5') {
        int i = kept - 1;
        // Nines that carry over turn into counted zeros. 1.2996 with 3 decimals keeps "1299",
        // carries past both nines and ends as "13" with 2 zeros, that is 1.300.
        while (i >= 0 && r.digits[i] == '9')
            --i;
        if (i < 0) { // 999.5 -> 1000
            r.digits[0] = '1';
            r.length = 1;
            r.zeros = kept;
        } else {
            ++r.digits[i];
            r.length = i + 1;
            r.zeros = kept - (i + 1);
        }
    }
    return r;
}

// Texts, then the integer digits in order, then the point with the decimals
// in order (or neither), then texts: nothing between the digits.
template <typename Token> bool isPlain(std::span<const Token> tokens, int intSlots, int fracSlots)
{
    // One index moves through the whole section; the section is plain only if the expected
    // sequence uses up every token. Text between digits, as in "0-0", ends a run early and leaves
    // the section to render.
    std::size_t i = 0;
    const auto run = [&](typename Token::Kind kind, int count) {
        for (int k = 0; k < count; ++k, ++i)
            if (i == tokens.size() || tokens[i].kind != kind || tokens[i].offset != static_cast<std::uint32_t>(k))
                return false;
        return true;
    };
    while (i < tokens.size() && tokens[i].kind == Token::Kind::Literal)
        ++i;
    if (!run(Token::Kind::IntDigit, intSlots))
        return false;
    if (i < tokens.size() && tokens[i].kind == Token::Kind::Point) {
        ++i;
        if (!run(Token::Kind::FracDigit, fracSlots))
            return false;
    } else if (fracSlots > 0) {
        // There are decimals, but the point does not directly follow the integer digits, as in "0
        // .0".
        return false;
    }
    while (i < tokens.size() && tokens[i].kind == Token::Kind::Literal)
        ++i;
    return i == tokens.size();
}

} // namespace

// Takes the locale's pair at the time of the call. A compiled pattern holds no separators, so the
// same one can be written with different pairs.
NumberSeparators NumberSeparators::FromLocale()
{
    const LocaleFacts& facts = CurrentLocale();
    return NumberSeparators{facts.decimalSeparator, facts.thousandSeparator};
}

// Works in two passes: the pattern is cut into up to three sections (positive, negative, zero),
// then each present section becomes a run of tokens in the shared list. Anything malformed throws
// here, before a value is ever formatted.
NumberPattern NumberPattern::Compile(std::string_view pattern)
{
    NumberPattern result;
    result.m_pattern.assign(pattern);

    // Split into sections at ";" outside quotation marks.
    std::string_view sections[3];
    int sectionCount = 0;
    std::size_t start = 0;
    // The index runs one past the last character so that the end of the pattern closes the final
    // section through the same branch as a ";".
    for (std::size_t i = 0;; ++i) {
        if (i == pattern.size() || pattern[i] == ';') {
            if (sectionCount == 3)
                invalidPattern();
            sections[sectionCount++] = pattern.substr(start, i - start);
            if (i == pattern.size())
                break;
            start = i + 1;
        } else if (isQuote(pattern[i])) {
            // Jumping to the closing mark hides any ";" inside quotes. Unclosed marks are refused
            // here, which is why the second pass uses its closingQuote result unchecked.
            i = closingQuote(pattern, i);
            if (i == std::string_view::npos)
                invalidPattern();
        }
    }
    // An empty section counts as absent: in "0;;zero" negatives fall back to the first section
    // with a minus sign, while zero still has its own text.
    result.m_hasNegative = sectionCount >= 2 && !sections[1].empty();
    result.m_hasZero = sectionCount >= 3 && !sections[2].empty();

    for (int index = 0; index < 3; ++index) {
        const std::string_view text = sections[index];
        Section& section = result.m_sections[index];
        section.firstToken = static_cast<std::uint32_t>(result.m_tokens.size());
        // The first section is never skipped, even when empty, so an empty pattern reaches the
        // digit check below and throws.
        if ((index == 1 && !result.m_hasNegative) || (index == 2 && !result.m_hasZero)) {
            continue;
        }
        auto& tokens = result.m_tokens;
        bool seenPoint = false;
        std::size_t pointToken = 0;
        int firstIntZero = -1, lastFracZero = -1;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const char c = text[i];
            if (isQuote(c)) {
                const std::size_t close = closingQuote(text, i);
                addLiteral(tokens, result.m_literals, text.substr(i + 1, close - i - 1), section.firstToken);
                i = close;
            } else if (c == '0' || c == '#') {
                Token t{};
                if (!seenPoint) {
                    // The leftmost '0' before the point fixes how many integer digits are always
                    // written, since every place to its right is then filled as well.
                    if (c == '0' && firstIntZero < 0)
                        firstIntZero = section.intSlots;
                    t = Token{Token::Kind::IntDigit, static_cast<std::uint32_t>(section.intSlots++), 0};
                } else {
                    // After the point it is the rightmost '0' that matters: decimals up to it are
                    // kept even when they are zeros.
                    if (c == '0')
                        lastFracZero = section.fracSlots;
                    t = Token{Token::Kind::FracDigit, static_cast<std::uint32_t>(section.fracSlots++), 0};
                }
                tokens.push_back(t);
            } else if (c == '.') {
                // The first point alone gets a token; further ones in the same section are dropped
                // without an error.
                if (!seenPoint) {
                    seenPoint = true;
                    pointToken = tokens.size();
                    tokens.push_back(Token{Token::Kind::Point, 0, 0});
                }
            } else if (c == ',') {
                // A comma acts as a switch for the whole section. Its position is not recorded,
                // and groups are always of three digits.
                section.grouping = true;
            } else {
                // Scientific notation such as "0E+00" is refused. An E without a sign and a digit
                // place after it is ordinary text.
                if ((c == 'E' || c == 'e') && i + 2 < text.size() && (text[i + 1] == '+' || text[i + 1] == '-') &&
                    (text[i + 2] == '0' || text[i + 2] == '#'))
                    invalidPattern();
                addLiteral(tokens, result.m_literals, text.substr(i, 1), section.firstToken);
            }
        }
        // The zero section may consist of text alone, for instance a dash; the other two need at
        // least one digit place.
        if (section.intSlots + section.fracSlots == 0 && index != 2)
            invalidPattern();
        // Without this extra slot 12.5 through ".00" would lose its 12. Since minInt stays 0, 0.5
        // is still written as ".50".
        if (section.intSlots == 0 && section.fracSlots > 0) {
            // No position before the point: the integer digits go just before it.
            tokens.insert(tokens.begin() + static_cast<std::ptrdiff_t>(pointToken), Token{Token::Kind::IntDigit, 0, 0});
            section.intSlots = 1;
        }
        // "#,##0" has 4 slots with its first zero in slot 3, so minInt is 1; "0##" gives 3.
        // Likewise ".0#" gives minFrac 1 and ".#0" gives 2.
        section.minInt = firstIntZero < 0 ? 0 : section.intSlots - firstIntZero;
        section.minFrac = lastFracZero + 1;
        section.tokenCount = static_cast<std::uint32_t>(tokens.size()) - section.firstToken;
        const auto own = std::span<const Token>(tokens).subspan(section.firstToken, section.tokenCount);
        section.plain = isPlain(own, section.intSlots, section.fracSlots);
        for (const Token& t : own)
            if (t.kind == Token::Kind::Literal)
                section.literalBytes += t.length;
    }
    return result;
}

// Handles every section layout, including text between digits. The value counts units of the last
// decimal, so place `decimals` is the units digit; missing places come out as '0'.
void NumberPattern::render(std::string& out, const Section& section, const Rounded& value, std::string_view decimal,
    std::string_view thousands) const
{
    const long long decimals = section.fracSlots;
    const long long intLength = value.size() > decimals ? value.size() - decimals : 0;
    const long long written = intLength > section.minInt ? intLength : section.minInt;
    int fracWritten = section.fracSlots;
    // Drops zeros from the right down to minFrac. 1.5 through "0.0##" arrives as 1500 and loses
    // its last two zeros, giving "1.5".
    while (fracWritten > section.minFrac && value.at(decimals - fracWritten) == '0')
        --fracWritten;

    // Integer digit r counts from the decimal point leftwards (r = 0 is the units).
    const auto integerDigit = [&](long long r) {
        out.push_back(r < intLength ? value.at(decimals + r) : '0');
        // The separator follows digit r when r is a multiple of three, so 1234 writes the 1 at r =
        // 3, then the separator, then 234.
        if (section.grouping && r > 0 && r % 3 == 0)
            out.append(thousands);
    };

    const Token* token = m_tokens.data() + section.firstToken;
    const Token* end = token + section.tokenCount;
    for (; token != end; ++token) {
        switch (token->kind) {
        case Token::Kind::Literal: out.append(m_literals, token->offset, token->length); break;
        case Token::Kind::IntDigit: {
            const long long r = section.intSlots - 1 - static_cast<long long>(token->offset);
            // The leftmost slot also writes all digits that have no slot of their own, so large
            // values are not cut. For 1234567 through "#,##0" it writes digits 6 down to 3, and
            // the other three slots write one digit each.
            if (token->offset == 0) {
                for (long long i = written - 1; i >= r; --i)
                    integerDigit(i);
            } else if (r < written) {
                integerDigit(r);
            }
            break;
        }
        case Token::Kind::Point:
            // When all decimals were trimmed the point goes too: 5 through "0.##" is "5".
            if (fracWritten > 0)
                out.append(decimal);
            break;
        case Token::Kind::FracDigit:
            if (static_cast<int>(token->offset) < fracWritten)
                out.push_back(value.at(decimals - 1 - token->offset));
            break;
        }
    }
}

// A plain section's text of whole * 10^-fracSlots, as render writes it: the
// texts before, the integer digits (padded to minInt, in groups of three when
// the section groups), the point and the decimals (down to minFrac where they
// end in zeros), the texts after. It is put together on the stack and
// appended at once; false, with nothing written, when it might not fit.
bool NumberPattern::renderWhole(std::string& out, const Section& section, long long whole, std::string_view decimal,
    std::string_view thousands) const
{
    // Expects whole to be above zero, as appendImpl ensures; a 0 would be converted to a real
    // digit and show up even where the pattern asks for none.
    char digits[24];
    const int count = static_cast<int>(std::to_chars(digits, digits + sizeof digits, whole).ptr - digits);
    const int decimals = section.fracSlots;
    const int intLength = count > decimals ? count - decimals : 0;
    const int written = std::max(intLength, section.minInt);
    char text[160];
    // An upper bound that allows a separator for every integer digit. The copying below does no
    // checks of its own and relies on this one.
    if (section.literalBytes + static_cast<std::size_t>(written) * (1 + thousands.size()) + decimal.size() +
            static_cast<std::size_t>(decimals) >
        sizeof text)
        return false;
    // Decimal k is digit count - decimals + k, or a zero in front of them all.
    const auto decimalDigit = [&](int k) { return count - decimals + k >= 0 ? digits[count - decimals + k] : '0'; };
    // With whole 5 and 2 decimals there is one digit, so decimal 0 falls in front of it and reads
    // '0' while decimal 1 reads '5', giving .05.
    int fracWritten = decimals;
    while (fracWritten > section.minFrac && decimalDigit(fracWritten - 1) == '0')
        --fracWritten;

    char* p = text;
    const auto put = [&p](const char* from, std::size_t bytes) {
        std::memcpy(p, from, bytes);
        p += bytes;
    };
    const Token* token = m_tokens.data() + section.firstToken;
    const Token* const end = token + section.tokenCount;
    for (; token != end && token->kind == Token::Kind::Literal; ++token)
        put(m_literals.data() + token->offset, token->length);

    // The integer digits, most significant first: zeros up to minInt, then
    // the digits before the decimals, a separator before each group of three.
    const int zeros = written - intLength;
    for (int i = 0; i < written; ++i) {
        // Here the separator precedes a digit: with 4 digits to write, i = 1 leaves 3 to go and
        // gets one, which matches the grouping in render.
        if (section.grouping && i > 0 && (written - i) % 3 == 0)
            put(thousands.data(), thousands.size());
        *p++ = i < zeros ? '0' : digits[i - zeros];
    }
    // The digits were written from the counts, so their tokens are just passed over to reach the
    // point or the closing texts.
    while (token != end && token->kind == Token::Kind::IntDigit)
        ++token;

    if (token != end && token->kind == Token::Kind::Point) {
        if (fracWritten > 0) {
            put(decimal.data(), decimal.size());
            for (int k = 0; k < fracWritten; ++k)
                *p++ = decimalDigit(k);
        }
        for (++token; token != end && token->kind == Token::Kind::FracDigit; ++token) { }
    }
    for (; token != end; ++token)
        put(m_literals.data() + token->offset, token->length);
    // The first time out is touched, so a refusal above leaves no partial text in it.
    out.append(text, static_cast<std::size_t>(p - text));
    return true;
}

void NumberPattern::appendImpl(
    std::string& out, double value, std::string_view decimal, std::string_view thousands) const
{
    // NaN and the infinities get fixed words and bypass the pattern, since they have no digits to
    // round.
    if (std::isnan(value)) {
        out.append("NAN");
        return;
    }
    if (std::isinf(value)) {
        out.append(value > 0 ? "INF" : "-INF");
        return;
    }
    const bool negative = value < 0;
    if (value != 0) {
        // A negative section replaces the sign: -5 gives "(5)" through "0;(0)" but "-5" through
        // "0". The section is chosen before rounding because each has its own number of decimals.
        const Section& section = negative && m_hasNegative ? m_sections[1] : m_sections[0];
        if (long long whole = 0;
            section.plain && scaledWhole(std::fabs(value), section.fracSlots, whole) && whole != 0) {
            // The minus goes in before renderWhole is tried, so the old length is kept to take it
            // out again if the text does not fit.
            const std::size_t before = out.size();
            if (negative && !m_hasNegative)
                out.push_back('-');
            if (renderWhole(out, section, whole, decimal, thousands))
                return;
            out.resize(before);
        }
        const Rounded rounded = roundShortest<Rounded>(std::fabs(value), section.fracSlots);
        // A value that rounds to nothing is treated as zero and loses its sign: -0.001 through
        // "0.00" ends up below and prints "0.00".
        if (!rounded.isZero()) {
            if (negative && !m_hasNegative)
                out.push_back('-');
            render(out, section, rounded, decimal, thousands);
            return;
        }
    }
    // Without a zero section the first one is used, so its minimum digits decide the text: "0.00"
    // stays as it is, while "#.##" gives an empty text.
    render(out, m_hasZero ? m_sections[2] : m_sections[0], Rounded{}, decimal, thousands);
}

// Adds to what out already holds and never clears it, so a caller can build a line in one buffer.
void NumberPattern::AppendTo(std::string& out, double value, const NumberSeparators& separators) const
{
    appendImpl(out, value, separators.decimal, separators.thousands);
}

std::string NumberPattern::Format(double value, const NumberSeparators& separators) const
{
    std::string out;
    appendImpl(out, value, separators.decimal, separators.thousands);
    return out;
}

std::string NumberPattern::Format(double value) const
{
    const LocaleFacts& facts = CurrentLocale();
    std::string out;
    appendImpl(out, value, facts.decimalSeparator, facts.thousandSeparator);
    return out;
}

// Parses the pattern on every call and throws if it is malformed; for many values, compile once
// and keep the NumberPattern.
std::string FormatNumber(std::string_view pattern, double value)
{
    return NumberPattern::Compile(pattern).Format(value);
}

// ---------------------------------------------------------------------------
// Dates

DateSeparators DateSeparators::FromLocale()
{
    const LocaleFacts& facts = CurrentLocale();
    return DateSeparators{facts.dateSeparator, facts.timeSeparator};
}

// Reads the pattern from left to right, ignoring letter case, and turns each run of one element
// letter into a token. The meaning of "m" depends on the element before it, so the order of the
// pattern matters.
DatePattern DatePattern::Compile(std::string_view pattern)
{
    DatePattern result;
    result.m_pattern.assign(pattern);
    auto& tokens = result.m_tokens;
    bool anyElement = false;
    bool afterHour = false; // "m" right after an hour element means minutes
    const auto add = [&](Token::Kind kind, int width) {
        Token t{};
        t.kind = kind;
        t.width = static_cast<std::uint8_t>(width);
        tokens.push_back(t);
    };
    const auto startsWithNoCase = [&](std::size_t at, std::string_view what) {
        // The text in `what` must be lower case, since only the pattern's side is lowered.
        if (pattern.size() - at < what.size())
            return false;
        for (std::size_t k = 0; k < what.size(); ++k)
            if (lowerAscii(pattern[at + k]) != what[k])
                return false;
        return true;
    };

    for (std::size_t i = 0; i < pattern.size();) {
        const char raw = pattern[i];
        const char c = lowerAscii(raw);
        if (isQuote(raw)) {
            const std::size_t close = closingQuote(pattern, i);
            if (close == std::string_view::npos)
                invalidPattern();
            addLiteral(tokens, result.m_literals, pattern.substr(i + 1, close - i - 1));
            i = close + 1;
            continue;
        }
        // Tested before the single letters, or the "m" of "am/pm" would become a month and its
        // slash a date separator. An "a" that starts neither marker is ordinary text.
        if (c == 'a' && (startsWithNoCase(i, "am/pm") || startsWithNoCase(i, "a/p"))) {
            const bool full = startsWithNoCase(i, "am/pm");
            add(full ? Token::Kind::AmPm : Token::Kind::AP, raw == 'A' ? 1 : 0);
            // Set for the whole pattern because the hour usually stands before the marker and its
            // token has already been added.
            result.m_twelveHour = true;
            i += full ? 5 : 3;
            continue;
        }
        if (c == 'd' || c == 'm' || c == 'y' || c == 'h' || c == 'n' || c == 's') {
            std::size_t run = 1;
            while (i + run < pattern.size() && lowerAscii(pattern[i + run]) == c)
                ++run;
            const int width = static_cast<int>(run);
            switch (c) {
            case 'd':
                if (run > 2)
                    invalidPattern();
                add(Token::Kind::Day, width);
                break;
            case 'm':
                if (run > 4)
                    invalidPattern();
                // One or two letters can mean month or minute, whereas three or four always name
                // the month, even after an hour.
                if (run <= 2)
                    add(afterHour ? Token::Kind::Minute : Token::Kind::Month, width);
                else
                    add(run == 3 ? Token::Kind::MonthShortName : Token::Kind::MonthLongName, 0);
                break;
            case 'y':
                if (run > 4)
                    invalidPattern();
                add(run <= 2 ? Token::Kind::Year2 : Token::Kind::Year4, 0);
                break;
            case 'h':
                if (run > 2)
                    invalidPattern();
                add(Token::Kind::Hour, width);
                break;
            case 'n':
                if (run > 2)
                    invalidPattern();
                add(Token::Kind::Minute, width);
                break;
            default:
                if (run > 2)
                    invalidPattern();
                add(Token::Kind::Second, width);
                break;
            }
            // Separators, texts and the am/pm marker leave this flag alone, so "h:mm" reads
            // minutes across the colon. Any other element clears it: in "h:n m" the m is a month.
            afterHour = c == 'h';
            anyElement = true;
            i += run;
            continue;
        }
        if (raw == '/')
            add(Token::Kind::DateSeparator, 0);
        else if (raw == ':')
            add(Token::Kind::TimeSeparator, 0);
        else
            addLiteral(tokens, result.m_literals, pattern.substr(i, 1));
        ++i;
    }
    // Texts, separators and am/pm markers do not count as elements, so a pattern made only of
    // those is refused.
    if (!anyElement)
        invalidPattern();
    return result;
}

namespace {
// The width is a minimum: 5 with width 2 becomes "05", but 12 with width 1 is still written in
// full.
void appendNumber(std::string& out, int value, int width)
{
    char buf[16];
    const auto end = std::to_chars(buf, buf + sizeof buf, value).ptr;
    for (auto n = end - buf; n < width; ++n)
        out.push_back('0');
    out.append(buf, end);
}
} // namespace

// Decides from the compiled tokens, so an "m" read as minutes counts while an "h" inside quotes
// does not. A bare ":" is enough for true.
bool DatePattern::ShowsTimeOfDay() const
{
    for (const Token& token : m_tokens) {
        switch (token.kind) {
        case Token::Kind::Hour:
        case Token::Kind::Minute:
        case Token::Kind::Second:
        case Token::Kind::AmPm:
        case Token::Kind::AP:
        case Token::Kind::TimeSeparator: return true;
        default: break;
        }
    }
    return false;
}

void DatePattern::appendImpl(
    std::string& out, DateValue value, std::string_view dateSep, std::string_view timeSep) const
{
    // Values outside the supported range add nothing to out. NaN passes both comparisons, hence
    // the separate finite test, and all of it comes before decoding.
    if (!std::isfinite(value) || value < kMinDateValue || value > kMaxDateValue)
        return;
    const CivilDateTime t = DecodeDateTime(value);
    // Protects the month name lookups below, which index with month - 1.
    if (t.month < 1 || t.month > 12)
        return;
    for (const Token& token : m_tokens) {
        switch (token.kind) {
        case Token::Kind::Literal: out.append(m_literals, token.offset, token.length); break;
        case Token::Kind::DateSeparator: out.append(dateSep); break;
        case Token::Kind::TimeSeparator: out.append(timeSep); break;
        case Token::Kind::Day: appendNumber(out, t.day, token.width); break;
        case Token::Kind::Month: appendNumber(out, t.month, token.width); break;
        // Month names come from the current locale even when the caller passed its own separators.
        case Token::Kind::MonthShortName: out.append(CurrentLocale().shortMonthNames[t.month - 1]); break;
        case Token::Kind::MonthLongName: out.append(CurrentLocale().longMonthNames[t.month - 1]); break;
        case Token::Kind::Year2: appendNumber(out, t.year % 100, 2); break;
        case Token::Kind::Year4: appendNumber(out, t.year, 4); break;
        case Token::Kind::Hour: {
            int hour = t.hour;
            if (m_twelveHour) {
                // On the twelve-hour clock 0 and 12 both show as 12, and 13 shows as 1. The
                // markers below test the undivided t.hour, so they still tell morning from
                // afternoon.
                hour %= 12;
                if (hour == 0)
                    hour = 12;
            }
            appendNumber(out, hour, token.width);
            break;
        }
        case Token::Kind::Minute: appendNumber(out, t.minute, token.width); break;
        case Token::Kind::Second: appendNumber(out, t.second, token.width); break;
        case Token::Kind::AmPm:
            if (token.width)
                out.append(t.hour < 12 ? "AM" : "PM");
            else
                out.append(t.hour < 12 ? "am" : "pm");
            break;
        case Token::Kind::AP:
            if (token.width)
                out.push_back(t.hour < 12 ? 'A' : 'P');
            else
                out.push_back(t.hour < 12 ? 'a' : 'p');
            break;
        }
    }
}

void DatePattern::AppendTo(std::string& out, DateValue value, const DateSeparators& separators) const
{
    appendImpl(out, value, separators.date, separators.time);
}

std::string DatePattern::Format(DateValue value, const DateSeparators& separators) const
{
    std::string out;
    appendImpl(out, value, separators.date, separators.time);
    return out;
}

std::string DatePattern::Format(DateValue value) const
{
    const LocaleFacts& facts = CurrentLocale();
    std::string out;
    appendImpl(out, value, facts.dateSeparator, facts.timeSeparator);
    return out;
}

// Compiles the pattern on each call, so a malformed one throws even when the date itself would
// have produced no text.
std::string FormatDate(std::string_view pattern, DateValue value)
{
    return DatePattern::Compile(pattern).Format(value);
}

} // namespace ledgerlift
