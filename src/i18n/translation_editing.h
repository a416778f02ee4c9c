// What the translation editor works on, without its window: the rows made from
// a language's lines beside a base language, and the language file they are
// saved as.
#pragma once

#include <string>
#include <vector>

namespace ledgerlift {

struct TranslationRow {
    // A line without "=" (a section header, an empty line): shown read-only and
    // saved as it was, so a saved file keeps the shape of its data.
    bool header = false;
    std::string name; // up to the first "=", blanks included; the whole line for a header
    std::string original; // the base language's text of the same name, else the row's own value
    std::string value; // after the first "="

    // The row as a line of a language file.
    std::string Line() const { return header ? name : name + "=" + value; }
};

// One row per line, in order. A row's original is the value of the first base
// line with the same name (without regard to case), or its own value when the
// base has none.
std::vector<TranslationRow> MakeTranslationRows(
    const std::vector<std::string>& lines, const std::vector<std::string>& baseLines);

// A language file's bytes: a UTF-8 byte-order mark, then every line followed
// by CR LF.
std::string ComposeLanguageFile(const std::vector<std::string>& lines);

} // namespace ledgerlift
