#include "export/xlsx_writer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <system_error>
#include <unistd.h>
#include <utility>
#include <vector>

#include <xlsxwriter.h>

#include "platform/atomic_file.h"
#include "platform/error.h"
#include "platform/unicode_case.h"

namespace ledgerlift {

namespace {

bool isHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool mustEscape(char32_t c)
{
    return (c < 0x20 && c != '\t' && c != '\n') || c == 0xFFFE || c == 0xFFFF;
}

// "_x0041_" in a cell's XML stands for "A"; the same letters in a text must not,
// nor may "_x0041" followed by a character that is written escaped (whose "_"
// would close the sequence).
bool startsEscapeSequence(std::string_view text, std::size_t pos)
{
    if (pos + 7 > text.size() || text[pos] != '_' || (text[pos + 1] != 'x' && text[pos + 1] != 'X'))
        return false;
    for (std::size_t i = pos + 2; i < pos + 6; ++i)
        if (!isHexDigit(text[i]))
            return false;
    std::size_t next = pos + 6;
    const char32_t after = NextUtf8Char(text, next);
    return after == '_' || mustEscape(after);
}

bool isPlain(std::string_view text)
{
    if (text.size() > kMaxCellLength)
        return false;
    for (const char ch : text) {
        const auto b = static_cast<unsigned char>(ch);
        if (b < 0x20 || b >= 0x80 || b == '_')
            return false;
    }
    return true;
}

// A workbook until workbook_close writes it. One given up is freed unwritten,
// and its sheet's temporary row file is closed: lxw_workbook_free leaves it open.
class PendingWorkbook {
public:
    explicit PendingWorkbook(lxw_workbook* workbook) : m_workbook(workbook) { }
    ~PendingWorkbook()
    {
        if (!m_workbook)
            return;
        if (m_sheet && m_sheet->optimize_tmpfile) {
            std::fclose(m_sheet->optimize_tmpfile);
            m_sheet->optimize_tmpfile = nullptr;
            m_sheet->file = nullptr;
        }
        lxw_workbook_free(m_workbook);
    }
    PendingWorkbook(const PendingWorkbook&) = delete;
    PendingWorkbook& operator=(const PendingWorkbook&) = delete;

    lxw_workbook* get() const { return m_workbook; }
    lxw_worksheet* addSheet() { return m_sheet = workbook_add_worksheet(m_workbook, nullptr); } // named Sheet1
    // Writes the file and frees the workbook, whether or not writing succeeds.
    lxw_error close() { return workbook_close(std::exchange(m_workbook, nullptr)); }

private:
    lxw_workbook* m_workbook;
    lxw_worksheet* m_sheet = nullptr;
};

} // namespace

void AppendXlsxCellText(std::string& out, std::string_view text)
{
    if (isPlain(text)) {
        out.append(text);
        return;
    }
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::size_t units = 0; // UTF-16 code units of the text as read back
    std::size_t chars = 0; // characters as libxlsxwriter counts them, escapes included
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::size_t start = pos;
        const char32_t c = NextUtf8Char(text, pos);
        const std::size_t unitCost = c >= 0x10000 ? 2 : 1;
        if (mustEscape(c) || (c == '_' && startsEscapeSequence(text, start))) {
            if (units + unitCost > kMaxCellLength || chars + 7 > kMaxCellLength)
                break;
            // "_" itself becomes _x005F_.
            const char escape[7] = {
                '_', 'x', kHex[(c >> 12) & 0xF], kHex[(c >> 8) & 0xF], kHex[(c >> 4) & 0xF], kHex[c & 0xF], '_'};
            out.append(escape, sizeof escape);
            chars += 7;
        } else {
            if (units + unitCost > kMaxCellLength || chars + 1 > kMaxCellLength)
                break;
            AppendUtf8(out, c);
            chars += 1;
        }
        units += unitCost;
    }
}

std::string XlsxCellText(std::string_view text)
{
    std::string out;
    AppendXlsxCellText(out, text);
    return out;
}

namespace {

// libxlsxwriter reports no reason of its own that a person could use; the
// system's last one is the best there is.
[[noreturn]] void failSave()
{
    throw LedgerliftError(ErrorKind::CannotSave, kCannotSaveMessage, errno ? std::strerror(errno) : "");
}

// libxlsxwriter prints its own diagnostics ("[ERROR][./src/packager.c:...]")
// on standard error; the caller reports failures in words of its own, so they
// are kept from the user while the library works.
class QuietStandardError {
public:
    QuietStandardError()
    {
        std::fflush(stderr);
        m_saved = ::dup(STDERR_FILENO);
        const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (m_saved >= 0 && null >= 0)
            ::dup2(null, STDERR_FILENO);
        if (null >= 0)
            ::close(null);
    }
    ~QuietStandardError()
    {
        if (m_saved >= 0) {
            std::fflush(stderr);
            ::dup2(m_saved, STDERR_FILENO);
            ::close(m_saved);
        }
    }
    QuietStandardError(const QuietStandardError&) = delete;
    QuietStandardError& operator=(const QuietStandardError&) = delete;

private:
    int m_saved = -1;
};

} // namespace

void WriteXlsxWorkbook(const std::string& path, SheetSource& rows)
{
    if (rows.RowCountHint() > kXlsxMaxRows)
        ThrowTooManyRows("XLSX", kXlsxMaxRows, rows.RowCountHint());

    AtomicFileWriter file(path, kCannotSaveMessage);
    // libxlsxwriter keeps the sheet's rows in a temporary file until it zips them.
    std::error_code ec;
    std::string tmpdir = std::filesystem::temp_directory_path(ec).string();
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = ec ? nullptr : tmpdir.data();
    options.use_zip64 = LXW_FALSE;
    QuietStandardError quiet;
    errno = 0;
    PendingWorkbook workbook(workbook_new_opt(file.TempPath().c_str(), &options));
    if (!workbook.get())
        failSave();
    lxw_worksheet* sheet = workbook.addSheet();
    if (!sheet)
        failSave();

    std::vector<std::string_view> cells;
    std::string text;
    std::size_t row = 0;
    while (rows.NextRow(cells)) {
        if (row == kXlsxMaxRows)
            ThrowTooManyRows("XLSX", kXlsxMaxRows, 0);
        if (cells.size() > kXlsxMaxColumns)
            ThrowTooManyColumns("XLSX", kXlsxMaxColumns, cells.size());
        for (std::size_t col = 0; col < cells.size(); ++col) {
            if (cells[col].empty())
                continue;
            text.clear();
            AppendXlsxCellText(text, cells[col]);
            if (worksheet_write_string(sheet, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(col), text.c_str(),
                    nullptr) != LXW_NO_ERROR)
                failSave();
        }
        ++row;
    }
    // libxlsxwriter does not report failed writes of its row file (a full disk),
    // and would zip what is there.
    if (std::fflush(sheet->optimize_tmpfile) != 0 || std::ferror(sheet->optimize_tmpfile))
        failSave();
    if (workbook.close() != LXW_NO_ERROR)
        failSave();
    file.Commit();
}

} // namespace ledgerlift
