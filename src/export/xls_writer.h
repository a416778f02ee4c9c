// Excel 97-2003 workbooks (.xls): a BIFF8 "Workbook" stream inside a compound
// document, holding one sheet whose text cells point into the shared string
// table. It writes only what such a workbook needs: the built-in formats, and
// the number and date formats and number cells of a typed workbook; no
// formulas.
#pragma once

#include <cstddef>
#include <string>

#include "export/workbook.h"

namespace ledgerlift {

inline constexpr std::size_t kXlsMaxRows = 65536;
inline constexpr std::size_t kXlsMaxColumns = 256;

// One sheet of text cells, or typed cells when the source types them; see
// workbook.h. Empty texts are written as empty text cells. Every row is read
// before the file is created, so too many rows or columns leave no file
// behind. The shared strings and four bytes a cell (a typed workbook: five,
// and a number's eight) are held in memory until the file is written.
void WriteXlsWorkbook(const std::string& path, SheetSource& rows);

} // namespace ledgerlift
