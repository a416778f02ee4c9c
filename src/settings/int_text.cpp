/*
 * Turns text into a 32-bit integer, trying the two hexadecimal prefixes first and decimal last.
 * Both paths add up digits in a 64-bit number and store the result once the whole text has been
 * accepted.
 */
#include "settings/int_text.h"

namespace ledgerlift {

namespace {

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool parseHex(std::string_view digits, std::int32_t& value)
{
    if (digits.empty())
        return false;
    std::uint64_t n = 0;
    for (const char c : digits) {
        const int d = hexDigit(c);
        if (d < 0)
            return false;
        n = n * 16 + static_cast<std::uint64_t>(d);
        // Tested after each digit, so n stays far below the 64-bit limit however long the text is.
        // Leading zeros do no harm.
        if (n > 0xFFFFFFFFu)
            return false;
    }
    value = static_cast<std::int32_t>(static_cast<std::uint32_t>(n));
    return true;
}

} // namespace

bool TryStrToInt(std::string_view text, std::int32_t& value)
{
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        return parseHex(text.substr(2), value);
    if (!text.empty() && text[0] == '$')
        return parseHex(text.substr(1), value);
    bool negative = false;
    if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    if (text.empty())
        return false;
    std::int64_t n = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
        n = n * 10 + (c - '0');
        // Lets 2147483648 through because "-2147483648" is valid; without a minus sign that number
        // is refused after the loop.
        if (n > 2147483648LL)
            return false;
    }
    if (negative)
        n = -n;
    if (n > 2147483647LL)
        return false;
    value = static_cast<std::int32_t>(n);
    return true;
}

} // namespace ledgerlift
