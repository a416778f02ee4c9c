#include "export/csv_values.h"

#include <algorithm>

#include "platform/locale_facts.h"

namespace ledgerlift {

namespace {

// Eleven digits stay bare and twelve count as long; a sign, space or decimal point anywhere makes
// the answer false.
bool isLongDigitRun(std::string_view v)
{
    if (v.size() <= 11)
        return false;
    for (const char c : v)
        if (c < '0' || c > '9')
            return false;
    return true;
}

} // namespace

namespace {

bool isControl(char c)
{
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The cell without the thousands separators of the number it shows, or empty
// when it shows none. A number is a run from the first digit to the last of
// digits grouped by three with the thousands separator, perhaps followed by the
// decimal separator and its digits; what stands before and after holds no
// digit (a sign, brackets, a currency). Dropping the separators keeps the
// value, where turning them into full stops would make 9,999.99 read 9.999.
std::string withoutGrouping(std::string_view value, std::string_view thousands, std::string_view decimal)
{
    if (thousands.empty() || thousands == decimal)
        return {};
    std::size_t first = 0;
    while (first < value.size() && !isDigit(value[first]))
        ++first;
    std::size_t last = value.size();
    while (last > first && !isDigit(value[last - 1]))
        --last;
    if (first == last)
        return {};
    const std::string_view body = value.substr(first, last - first);
    const auto digitsAt = [&body](std::size_t at) {
        std::size_t end = at;
        while (end < body.size() && isDigit(body[end]))
            ++end;
        return end - at;
    };
    std::string out(value.substr(0, first));
    std::size_t at = digitsAt(0);
    if (at > 3)
        return {};
    out.append(body, 0, at);
    bool grouped = false;
    while (body.compare(at, thousands.size(), thousands) == 0) {
        const std::size_t group = at + thousands.size();
        if (digitsAt(group) != 3)
            return {};
        out.append(body, group, 3);
        at = group + 3;
        grouped = true;
    }
    if (!grouped)
        return {};
    if (at < body.size()) {
        if (decimal.empty() || body.compare(at, decimal.size(), decimal) != 0)
            return {};
        const std::size_t fraction = at + decimal.size();
        if (fraction + digitsAt(fraction) != body.size())
            return {};
        out.append(body, at);
    }
    out.append(value, last);
    return out;
}

void prepareValue(std::string& out, std::string_view value, bool clean)
{
    const std::string& separator = CurrentLocale().listSeparator;
    const char sepFirst = separator.empty() ? '\r' : separator.front();
    // One pass finds whether anything needs attention; most cells need none.
    bool special = false;
    for (const char c : value) {
        if (c == '"' || isControl(c) || c == sepFirst) {
            special = true;
            break;
        }
    }
    const bool hasSeparator = special && !separator.empty() && value.find(separator) != std::string_view::npos;

    if (clean) {
        if (!special) {
            out += value;
            return;
        }
        // A number keeps its value: its thousands separators go when they are
        // the list separator.
        std::string ungrouped;
        const LocaleFacts& facts = CurrentLocale();
        if (hasSeparator && facts.thousandSeparator == separator)
            ungrouped = withoutGrouping(value, facts.thousandSeparator, facts.decimalSeparator);
        if (!ungrouped.empty())
            value = ungrouped;
        const std::string_view replacement = separator == "." ? " " : ".";
        std::size_t i = 0;
        while (i < value.size()) {
            if (hasSeparator && value.compare(i, separator.size(), separator) == 0) {
                out += replacement;
                i += separator.size();
                continue;
            }
            const char c = value[i++];
            if (c == '"')
                out.push_back('.');
            else if (isControl(c))
                out.push_back(' ');
            else
                out.push_back(c);
        }
        return;
    }

    const bool enclose = (special &&
                             (hasSeparator || value.find('"') != std::string_view::npos ||
                                 std::any_of(value.begin(), value.end(), isControl))) ||
        isLongDigitRun(value);
    if (!enclose) {
        out += value;
        return;
    }
    // Each quotation mark is doubled: the runs between them go whole.
    out.push_back('"');
    for (std::size_t from = 0;;) {
        const std::size_t quote = value.find('"', from);
        if (quote == std::string_view::npos) {
            out.append(value, from);
            break;
        }
        out.append(value, from, quote + 1 - from);
        out.push_back('"');
        from = quote + 1;
    }
    out.push_back('"');
}

} // namespace

void PrepareQuotedCSVValue(std::string& out, std::string_view value)
{
    prepareValue(out, value, false);
}

void PrepareCleanedCSVValue(std::string& out, std::string_view value)
{
    prepareValue(out, value, true);
}

TPrepareFunction PrepareFunctionFor(bool clean)
{
    return clean ? &PrepareCleanedCSVValue : &PrepareQuotedCSVValue;
}

std::string PrepareCSVValue(std::string_view value, bool clean)
{
    std::string out;
    out.reserve(value.size() + 2);
    prepareValue(out, value, clean);
    return out;
}

void AppendJoinedFields(
    std::string& out, std::string_view separator, const std::vector<std::string>& fields, TPrepareFunction prepare)
{
    // An empty field still gets its separator, which keeps later columns in place.
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            out += separator;
        if (prepare)
            prepare(out, fields[i]);
        else
            out += fields[i];
    }
}

std::string JoinFields(std::string_view separator, const std::vector<std::string>& fields, TPrepareFunction prepare)
{
    std::string out;
    AppendJoinedFields(out, separator, fields, prepare);
    return out;
}

} // namespace ledgerlift
