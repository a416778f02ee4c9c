#include "export/workbook.h"

#include <string>

#include "export/xls_writer.h"
#include "export/xlsx_writer.h"
#include "platform/error.h"
#include "platform/unicode_case.h"

namespace ledgerlift {

std::optional<WorkbookFormat> WorkbookFormatOf(std::string_view fileName)
{
    const std::size_t dot = fileName.rfind('.');
    if (dot == std::string_view::npos)
        return std::nullopt;
    const std::string_view extension = fileName.substr(dot + 1);
    if (extension.find('/') != std::string_view::npos)
        return std::nullopt;
    if (EqualsIgnoreCaseAscii(extension, "xls"))
        return WorkbookFormat::Xls;
    if (EqualsIgnoreCaseAscii(extension, "xlsx"))
        return WorkbookFormat::Xlsx;
    return std::nullopt;
}

void WriteWorkbook(const std::string& path, SheetSource& rows, std::optional<WorkbookFormat> format)
{
    if (!format)
        format = WorkbookFormatOf(path);
    if (!format)
        throw LedgerliftError(ErrorKind::CannotSave, kCannotSaveMessage, "a workbook file name ends in .xls or .xlsx");
    if (*format == WorkbookFormat::Xls)
        WriteXlsWorkbook(path, rows);
    else
        WriteXlsxWorkbook(path, rows);
}

void ThrowTooManyRows(std::string_view formatName, std::size_t limit, std::size_t count)
{
    std::string message = "An " + std::string(formatName) + " workbook holds at most " + std::to_string(limit) +
        " rows, and " + (count ? std::to_string(count) : std::string("more")) + " rows are to be saved.";
    throw LedgerliftError(ErrorKind::TooManyRows, message);
}

void ThrowTooManyColumns(std::string_view formatName, std::size_t limit, std::size_t count)
{
    throw LedgerliftError(ErrorKind::TooManyRows,
        "An " + std::string(formatName) + " workbook holds at most " + std::to_string(limit) +
            " columns, and a row has " + std::to_string(count) + ".");
}

} // namespace ledgerlift
