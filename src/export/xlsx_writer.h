// Office Open XML workbooks (.xlsx) through libxlsxwriter, in its constant-memory
// mode: each row goes to a temporary file as soon as the next one starts.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "export/workbook.h"

namespace ledgerlift {

inline constexpr std::size_t kXlsxMaxRows = 1048576;
inline constexpr std::size_t kXlsxMaxColumns = 16384;

// One sheet of text cells; see workbook.h. An empty text leaves its cell empty:
// libxlsxwriter writes no cell for an empty string.
void WriteXlsxWorkbook(const std::string& path, SheetSource& rows);

// The text as the cell is to hold it, in the workbook's escaped form: XML 1.0
// cannot carry most control characters, U+FFFE or U+FFFF, so they are written
// as _xHHHH_, which Excel and LibreOffice read back as the character; a "_"
// that would start such a sequence in the text itself is written _x005F_ so
// that it stays as it is. Not UTF-8 becomes U+FFFD, and the text is cut to
// kMaxCellLength UTF-16 code units and to as many characters in escaped form
// (libxlsxwriter's limit). Tab and line feed stay as they are.
std::string XlsxCellText(std::string_view text);
void AppendXlsxCellText(std::string& out, std::string_view text);

} // namespace ledgerlift
