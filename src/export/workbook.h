// Workbooks of one sheet of text cells, written as an Excel 97-2003 (.xls) or an
// Office Open XML (.xlsx) file by the file name's extension. Rows stream in from
// a SheetSource in sheet order, so no writer needs the whole table at once.
//
// Every cell is a text cell holding the row's text, unless the source types
// its cells. What a format cannot hold is
// cut: a cell keeps at most kMaxCellLength UTF-16 code units (a surrogate pair is
// never split), and bytes that are not UTF-8 become U+FFFD. A sheet with more
// rows than the format holds is refused before any file is made. A failed save
// leaves the file that was there untouched (the workbook goes to a temporary file
// that replaces the target only when complete).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "export/output_kinds.h"

namespace ledgerlift {

// What a cell of a typed workbook holds: text, or a number shown with the
// money, shares or plain number format, or a date (days since 1899-12-30, the
// workbooks' own serial numbers) shown with the date format.
enum class CellKind : std::uint8_t { Text, Number, Money, Shares, Date };
struct TypedCell {
    CellKind kind = CellKind::Text;
    double value = 0;
};
// The number formats of a typed workbook, as format codes.
struct CellNumberFormats {
    std::string money, shares, date;
};

class SheetSource {
public:
    virtual ~SheetSource() = default;
    // The number of rows NextRow will deliver; a workbook that cannot hold them
    // is refused before any file is created. Rows beyond what the format holds
    // are refused while writing too, should the hint fall short.
    virtual std::size_t RowCountHint() const = 0;
    // Replaces cells with the texts (UTF-8) of the next row, column 1 first;
    // false once every row has been delivered. The views must stay valid until
    // the next call.
    virtual bool NextRow(std::vector<std::string_view>& cells) = 0;
    // For a typed workbook: the formats, asked once before the rows,
    // and the kinds of the cells of the row NextRow gave last (one per cell;
    // text cells keep their text). Null: every cell is a text cell.
    virtual const CellNumberFormats* NumberFormats() const { return nullptr; }
    virtual const std::vector<TypedCell>* CellKinds() const { return nullptr; }
};

// The format that a file name's extension asks for (".xls" or ".xlsx" in any
// letter case), or nothing.
std::optional<OutputKind> WorkbookFormatOf(std::string_view fileName);

// How an XLSX sheet is compressed, handed to each save. threads counts the
// calling thread (0: one per core; 1: everything on the calling thread);
// chunkBytes is the size of the pieces of sheet XML deflated apart; zip64From
// is the size or offset from which the package needs ZIP64 records
// (0xFFFFFFFF, where the classic fields end; tests make it small).
struct XlsxWriterSettings {
    unsigned threads = 0;
    std::size_t chunkBytes = std::size_t{1} << 20;
    std::uint64_t zip64From = 0xFFFFFFFF;
};

inline constexpr std::size_t kMaxCellLength = 32767;
// A number format code holds at most this many UTF-16 code units (Excel's
// limit); the XLS writer cuts longer ones, whose records would not hold them.
inline constexpr std::size_t kMaxFormatCodeLength = 255;
// How many bytes of text (UTF-8) a cell keeps: the longest beginning that is at
// most limit UTF-16 code units and ends at a character's end, so that a
// surrogate pair is never split. Both writers cut there.
std::size_t CellTextCut(std::string_view text, std::size_t limit = kMaxCellLength);
// The name a new workbook gives its only sheet.
inline constexpr std::string_view kSheetName = "Sheet1";
inline constexpr const char* kCannotSaveMessage = "Cannot save to this file";

// Writes in format (OutputKind::Xls or Xlsx), or when none is given by the
// extension of path.
// LedgerliftError of kind TooManyRows when the rows do not fit, of kind
// CannotSave (kCannotSaveMessage, with the reason) when the file cannot be
// written or no format is given and the extension names none.
void WriteWorkbook(const std::string& path, SheetSource& rows, std::optional<OutputKind> format = {},
    const XlsxWriterSettings& xlsx = {});

// The refusal of a sheet with more rows (or columns) than a format holds.
// count 0 means "more than the limit, how many is unknown".
[[noreturn]] void ThrowTooManyRows(std::string_view formatName, std::size_t limit, std::size_t count);
[[noreturn]] void ThrowTooManyColumns(std::string_view formatName, std::size_t limit, std::size_t count);

} // namespace ledgerlift
