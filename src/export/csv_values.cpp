#include "export/csv_values.h"

#include <algorithm>

#include "platform/locale_facts.h"

namespace ledgerlift {

namespace {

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
