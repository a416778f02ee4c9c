/*
 * Holds one changeable set of message texts for the whole program and builds the open dialog's
 * filters and the refused-pattern message from what it holds at the time of the call.
 */
#include "workspace/settings_choices.h"

namespace ledgerlift {

SettingsTexts& SettingsMessages()
{
    static SettingsTexts texts;
    return texts;
}

bool TranslateSettingsText(std::uint16_t iKey, const std::string& value)
{
    SettingsTexts& texts = SettingsMessages();
    switch (iKey) {
    case 10450: texts.StatementFiles = value; return true;
    case 10451: texts.PatternRefused = value; return true;
    default: return false;
    }
}

std::vector<FileFilter> OpenFileFilters(const std::string& allFiles)
{
    return {{SettingsMessages().StatementFiles, "*.qbo *.qfx *.ofx *.ofc *.aso *.qif *.qmtf"},
        {"QuickBooks (Web Connect)", "*.qbo"}, {allFiles, "*"}};
}

std::string FillIn(std::string text, const std::vector<std::string>& values)
{
    std::size_t from = 0;
    for (const std::string& value : values) {
        const std::size_t at = text.find("%s", from);
        if (at == std::string::npos)
            break;
        text.replace(at, 2, value);
        // The search goes on behind the inserted value, so a "%s" within a value stays as text:
        // "%s-%s" with the values "%s" and "b" gives "%s-b".
        from = at + value.size();
    }
    return text;
}

std::string RefusedPatternMessage(const std::string& refused, const std::string& reason, const std::string& kept)
{
    return FillIn(SettingsMessages().PatternRefused, {refused, reason, kept});
}

} // namespace ledgerlift
