// What the Settings tab and the open dialog offer beyond the stored options:
// the open dialog's filters, the message for a pattern that is refused, and
// their translatable texts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "workspace/view_interfaces.h"

namespace ledgerlift {

struct SettingsTexts {
    std::string StatementFiles = "Statement files"; // 10450
    // The refused text, why, and the pattern that stays in use.
    std::string PatternRefused = "The pattern \"%s\" is refused (%s); \"%s\" stays in use."; // 10451
};
SettingsTexts& SettingsMessages();

// Takes a text of the main window's section that belongs here; false when the
// key is not one of these.
bool TranslateSettingsText(std::uint16_t iKey, const std::string& value);

// The open dialog's filters: every statement kind the readers take, the Web
// Connect files, then everything. The dialog matches them in any letter case.
std::vector<FileFilter> OpenFileFilters(const std::string& allFiles);

// The text with each "%s" replaced by the next of values, in order.
std::string FillIn(std::string text, const std::vector<std::string>& values);

// Why the pattern box text was not taken and which pattern stays in use.
std::string RefusedPatternMessage(const std::string& refused, const std::string& reason, const std::string& kept);

} // namespace ledgerlift
