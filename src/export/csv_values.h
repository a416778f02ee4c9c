// Escaping and joining of CSV values.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace ledgerlift {

// Turns one cell text into the text written in its place.
using TPrepareFunction = void (*)(std::string& out, std::string_view value);

// Appends the value cleaned (quotes become full stops, line breaks and other
// control characters spaces, the list separator a full stop) or quoted when it
// must be (line breaks or other control characters, quotes, the list
// separator, or twelve digits and more, which spreadsheets would otherwise turn
// into numbers). The writers take the "Clean to avoid quotes" choice from the
// options they are given (PrepareFunctionFor); no choice is kept anywhere else.
std::string PrepareCSVValue(std::string_view value, bool clean = false);
void PrepareQuotedCSVValue(std::string& out, std::string_view value);
void PrepareCleanedCSVValue(std::string& out, std::string_view value);
// The preparation a "Clean to avoid quotes" choice asks for.
TPrepareFunction PrepareFunctionFor(bool clean);

// The texts joined with the separator, each passed through prepare when given.
std::string JoinFields(
    std::string_view separator, const std::vector<std::string>& fields, TPrepareFunction prepare = nullptr);
void AppendJoinedFields(std::string& out, std::string_view separator, const std::vector<std::string>& fields,
    TPrepareFunction prepare = nullptr);

} // namespace ledgerlift
