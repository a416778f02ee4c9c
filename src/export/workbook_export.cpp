#include "export/workbook_export.h"

#include <cerrno>
#include <charconv>
#include <cstring>
#include <optional>

#include "export/column_choice.h"
#include "export/csv_writer.h"
#include "export/decimal_text.h"
#include "export/save_failure.h"
#include "export/workbook.h"
#include "platform/error.h"
#include "platform/unicode_case.h"
#include "workspace/captions.h"
#include "workspace/column_sets.h"

namespace ledgerlift {

namespace {

// The first day whose serial number means it in a workbook: the 1900 date
// system counts a 29 February 1900 that never was, so earlier days are one
// off, and days before 1900 have no serial at all. They stay text.
constexpr double kFirstTrueSerial = 61; // 1900-03-01

// Header and checked rows in the order shown, one at a time.
class CheckedRows : public SheetSource {
public:
    CheckedRows(const TParsedFilePresenter& presenter, bool header, const std::vector<int>& columns, bool typed)
        : m_rows(presenter.ListView()), m_context{*presenter.Formats()}, m_header(header), m_columns(columns)
    {
        if (typed) {
            const CellFormats& formats = *presenter.Formats();
            m_formats = CellNumberFormats{holdable(numberFormatCode(formats.CurrencyFormat()), "0.00"),
                holdable(numberFormatCode(formats.SharesFormat()), "0.0000"),
                holdable(dateFormatCode(formats.DateFormat()), "yyyy-mm-dd")};
            m_figures.emplace(formats);
        }
        for (std::size_t i = 0; i < m_rows.Count(); ++i)
            if (m_rows[i].checked && m_rows[i].transaction)
                ++m_count;
        if (header)
            ++m_count;
    }

    std::size_t RowCountHint() const override { return m_count; }

    const CellNumberFormats* NumberFormats() const override { return m_formats ? &*m_formats : nullptr; }
    const std::vector<TypedCell>* CellKinds() const override { return m_formats ? &m_kinds : nullptr; }

    bool NextRow(std::vector<std::string_view>& cells) override
    {
        m_kinds.clear();
        if (m_header) {
            m_header = false;
            m_texts = m_columns.empty() ? TransactionHeader() : ChosenHeader(m_columns);
        } else {
            while (m_next < m_rows.Count() && !(m_rows[m_next].checked && m_rows[m_next].transaction))
                ++m_next;
            if (m_next >= m_rows.Count())
                return false;
            const TParsedTransaction& T = *m_rows[m_next++].transaction;
            if (m_columns.empty())
                FillTransactionRow(m_texts, T, m_context);
            else
                FillChosenRow(m_texts, T, m_context, m_columns);
            if (m_formats)
                typeCells(T);
        }
        cells.assign(m_texts.begin(), m_texts.end());
        return true;
    }

private:
    // Numbers and dates whose cells show something hold their values.
    void typeCells(const TParsedTransaction& T)
    {
        m_kinds.resize(m_texts.size());
        for (std::size_t i = 0; i < m_texts.size(); ++i) {
            const int column = m_columns.empty() ? static_cast<int>(i) : m_columns[i];
            if (m_texts[i].empty() || column >= kTransactionColumnCount)
                continue;
            if (const auto number = TransactionCellNumber(T, column)) {
                const bool shares = column == kColPrice || column == kColQuantity || column == kColCommission;
                const CellKind kind = column == kColRow ? CellKind::Number
                    : shares                            ? CellKind::Shares
                                                        : CellKind::Money;
                m_kinds[i] = {kind, column == kColRow ? *number : rounded(*number, shares)};
            } else if (const auto date = TransactionCellDate(T, column); date && *date >= kFirstTrueSerial) {
                m_kinds[i] = {CellKind::Date, *date};
            }
        }
    }

    // The value as its pattern rounds it, so that a running balance holds
    // 1957.9 and not what the sums of binary fractions left (1957.8999999999996).
    double rounded(double value, bool shares) const
    {
        m_scratch.clear();
        if (shares)
            m_figures->appendShares(m_scratch, value);
        else
            m_figures->appendMoney(m_scratch, value);
        double result = value;
        std::from_chars(m_scratch.data(), m_scratch.data() + m_scratch.size(), result);
        return result;
    }

    // A format code as a workbook can hold it: text of at most
    // kMaxFormatCodeLength characters (Excel's limit), without control
    // characters (which an XLSX file's XML cannot carry); any other code,
    // and an empty one, gives way to plain.
    static std::string holdable(std::string code, const char* plain)
    {
        std::size_t units = 0;
        for (std::size_t pos = 0; pos < code.size();) {
            const char32_t c = NextUtf8Char(code, pos);
            units += c >= 0x10000 ? 2 : 1;
            if (c < 0x20 || c == 0x7F || c == 0xFFFD || units > kMaxFormatCodeLength)
                return plain;
        }
        return code.empty() ? plain : code;
    }

    // A number pattern as a workbook's format code: a "," in a section asks
    // for thousands separators, which the code writes as "#,##" before the
    // section's digits.
    static std::string numberFormatCode(const std::string& pattern)
    {
        std::string code, section;
        auto flush = [&] {
            if (section.find(',') != std::string::npos) {
                std::erase(section, ',');
                const std::size_t digits = section.find_first_of("0#");
                section.insert(digits == std::string::npos ? section.size() : digits, "#,##");
            }
            code += section;
            section.clear();
        };
        for (const char c : pattern) {
            if (c == ';') {
                flush();
                code += ';';
            } else {
                section += c;
            }
        }
        flush();
        return code;
    }

    // A date pattern as a format code: minutes are "nn" in a pattern, "mm"
    // after hours in a code; "ampm" is "AM/PM".
    static std::string dateFormatCode(const std::string& pattern)
    {
        std::string code;
        for (std::size_t i = 0; i < pattern.size(); ++i) {
            if (pattern.compare(i, 4, "ampm") == 0) {
                code += "AM/PM";
                i += 3;
            } else {
                const char c = pattern[i];
                code += c == 'n' || c == 'N' ? 'm' : c;
            }
        }
        return code;
    }

    std::optional<CellNumberFormats> m_formats;
    std::optional<Figures> m_figures;
    mutable std::string m_scratch;
    std::vector<TypedCell> m_kinds;
    const RowList& m_rows;
    CellContext m_context;
    bool m_header;
    const std::vector<int>& m_columns;
    std::size_t m_count = 0;
    std::size_t m_next = 0;
    std::vector<std::string> m_texts;
};

} // namespace

bool SaveXLSFile(TParsedFilePresenter& presenter, const TMainOptions& options, const std::string& aFileName,
    IMessageSink* messages, std::optional<OutputKind> format, const XlsxWriterSettings& xlsx)
{
    try {
        ApplyReferenceOption(presenter, options);
        CheckedRows rows(presenter, options.FirstRowColumnNames, options.Columns, options.TypedCells);
        WriteWorkbook(aFileName, rows, format, xlsx);
        return true;
    } catch (const LedgerliftError& e) {
        // A refusal for size says why in its own words; every other failure is
        // the translated "Cannot save to this file" with the system's reason.
        if (e.Kind() != ErrorKind::TooManyRows)
            return ReportCannotSave(messages, aFileName, e.Reason());
        if (messages)
            messages->ShowMessage(e.what(), aFileName, MessageIcon::Error);
        return false;
    }
}

} // namespace ledgerlift
