/*
 * Pairs a language's lines with a base language's texts for editing, and turns lines back into
 * file bytes. Rows keep the order and number of the lines, so writing out each row's Line() gives
 * back the same sequence.
 */
#include "i18n/translation_editing.h"

#include <unordered_map>

#include "platform/unicode_case.h"

namespace ledgerlift {

std::vector<TranslationRow> MakeTranslationRows(
    const std::vector<std::string>& lines, const std::vector<std::string>& baseLines)
{
    std::unordered_map<std::string, std::string> base;
    base.reserve(baseLines.size());
    for (const std::string& line : baseLines) {
        const std::size_t eq = line.find('=');
        // try_emplace leaves an existing entry alone, which is what makes the first of several
        // equal names win.
        if (eq != std::string::npos)
            base.try_emplace(LowerCaseFull(line.substr(0, eq)), line.substr(eq + 1));
    }
    std::vector<TranslationRow> rows;
    rows.reserve(lines.size());
    for (const std::string& line : lines) {
        TranslationRow row;
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos) {
            row.header = true;
            row.name = line;
        } else {
            row.name = line.substr(0, eq);
            row.value = line.substr(eq + 1);
            const auto found = base.find(LowerCaseFull(row.name));
            // "1=Datei" beside the base line "1=File" gets the original "File"; without that base
            // line it gets "Datei".
            row.original = found != base.end() ? found->second : row.value;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

std::string ComposeLanguageFile(const std::vector<std::string>& lines)
{
    std::string bytes = "\xEF\xBB\xBF";
    for (const std::string& line : lines) {
        bytes += line;
        bytes += "\r\n";
    }
    return bytes;
}

} // namespace ledgerlift
