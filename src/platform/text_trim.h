// Trimming as statement fields, language files and version files need it:
// every character of code 32 or less (blanks, tabs, line ends and other
// controls) counts as blank. Settings files keep control characters and trim
// blanks and tabs only (TrimBlanksAndTabs in settings/ini_document.h).
#pragma once

#include <string_view>

namespace ledgerlift {

inline bool IsBlankOrControl(char c)
{
    return static_cast<unsigned char>(c) <= 32;
}

inline std::string_view TrimBlanks(std::string_view s)
{
    while (!s.empty() && IsBlankOrControl(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlankOrControl(s.back()))
        s.remove_suffix(1);
    return s;
}

} // namespace ledgerlift
