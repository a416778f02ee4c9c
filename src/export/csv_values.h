// Escaping and joining of CSV values.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ledgerlift {

// True when values are to be cleaned instead of quoted ("Clean to avoid
// quotes"); set by the Convert and clipboard commands and the quiet conversion
// just before they write.
inline bool CleanForQuotes = false;

// Turns one cell text into the text written in its place.
using TPrepareFunction = void (*)(std::string& out, std::string_view value);

// Appends the value cleaned (quotes become full stops, line breaks spaces, the
// list separator a full stop) or quoted when it must be (line breaks, quotes,
// the list separator, or twelve digits and more, which spreadsheets would
// otherwise turn into numbers).
void PrepareCSVValue(std::string& out, std::string_view value);
std::string PrepareCSVValue(std::string_view value);

// The texts joined with the separator, each passed through prepare when given.
std::string JoinFields(
    std::string_view separator, const std::vector<std::string>& fields, TPrepareFunction prepare = nullptr);
void AppendJoinedFields(std::string& out, std::string_view separator, const std::vector<std::string>& fields,
    TPrepareFunction prepare = nullptr);

} // namespace ledgerlift
