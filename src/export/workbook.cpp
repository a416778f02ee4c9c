/*
 * Settles which workbook writer handles a save and keeps the cell cut and size refusals in one
 * place. The format is resolved before a writer is called, so a name that gives none fails before
 * any row is read. The size refusals throw, which ends the save in progress.
 */
#include "export/workbook.h"

#include <string>

#include "export/xls_writer.h"
#include "export/xlsx_writer.h"
#include "platform/error.h"
#include "platform/unicode_case.h"

namespace ledgerlift {

std::optional<OutputKind> WorkbookFormatOf(std::string_view fileName)
{
    const std::optional<OutputKind> kind = OutputKindOfExtension(fileName);
    if (kind == OutputKind::Xls || kind == OutputKind::Xlsx)
        return kind;
    return std::nullopt;
}

std::size_t CellTextCut(std::string_view text, std::size_t limit)
{
    // No character takes more UTF-16 code units than UTF-8 bytes (an invalid
    // byte is one U+FFFD), so a text this short fits whole.
    if (text.size() <= limit)
        return text.size();
    std::size_t units = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        // NextUtf8Char moves next, while pos advances only once the character fits: with limit 3,
        // "ab" plus a four-byte character costs 1 + 1 + 2 = 4, so the cut is 2 bytes.
        std::size_t next = pos;
        const std::size_t cost = NextUtf8Char(text, next) >= 0x10000 ? 2 : 1;
        if (units + cost > limit)
            break;
        units += cost;
        pos = next;
    }
    return pos;
}

void WriteWorkbook(
    const std::string& path, SheetSource& rows, std::optional<OutputKind> format, const XlsxWriterSettings& xlsx)
{
    // An absent format passes this test too, and a given one that is no workbook kind also yields
    // to the extension.
    if (format != OutputKind::Xls && format != OutputKind::Xlsx)
        format = WorkbookFormatOf(path);
    if (!format)
        throw LedgerliftError(ErrorKind::CannotSave, kCannotSaveMessage, "a workbook file name ends in .xls or .xlsx");
    if (*format == OutputKind::Xls)
        WriteXlsWorkbook(path, rows);
    else
        WriteXlsxWorkbook(path, rows, xlsx);
}

void ThrowTooManyRows(std::string_view formatName, std::size_t limit, std::size_t count)
{
    std::string message = "An " + std::string(formatName) + " workbook holds at most " + std::to_string(limit) +
        " rows, and " + (count ? std::to_string(count) : std::string("more")) + " rows are to be saved.";
    throw LedgerliftError(ErrorKind::TooManyRows, message);
}

void ThrowTooManyColumns(std::string_view formatName, std::size_t limit, std::size_t count)
{
    // Shares the kind TooManyRows so that SaveXLSFile shows this text instead of the general
    // "Cannot save" message.
    throw LedgerliftError(ErrorKind::TooManyRows,
        "An " + std::string(formatName) + " workbook holds at most " + std::to_string(limit) +
            " columns, and a row has " + std::to_string(count) + ".");
}

} // namespace ledgerlift
