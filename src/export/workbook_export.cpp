#include "export/workbook_export.h"

#include <cerrno>
#include <cstring>

#include "export/column_choice.h"
#include "export/csv_writer.h"
#include "export/save_failure.h"
#include "export/workbook.h"
#include "platform/error.h"
#include "workspace/captions.h"
#include "workspace/column_sets.h"

namespace ledgerlift {

namespace {

// Header and checked rows in the order shown, one at a time.
class CheckedRows : public SheetSource {
public:
    CheckedRows(const TParsedFilePresenter& presenter, bool header, const std::vector<int>& columns)
        : m_rows(presenter.ListView()), m_context{*presenter.Formats()}, m_header(header), m_columns(columns)
    {
        for (std::size_t i = 0; i < m_rows.Count(); ++i)
            if (m_rows[i].checked && m_rows[i].transaction)
                ++m_count;
        if (header)
            ++m_count;
    }

    std::size_t RowCountHint() const override { return m_count; }

    bool NextRow(std::vector<std::string_view>& cells) override
    {
        if (m_header) {
            m_header = false;
            m_texts = m_columns.empty() ? TransactionHeader() : ChosenHeader(m_columns);
        } else {
            while (m_next < m_rows.Count() && !(m_rows[m_next].checked && m_rows[m_next].transaction))
                ++m_next;
            if (m_next >= m_rows.Count())
                return false;
            if (m_columns.empty())
                FillTransactionRow(m_texts, *m_rows[m_next++].transaction, m_context);
            else
                FillChosenRow(m_texts, *m_rows[m_next++].transaction, m_context, m_columns);
        }
        cells.assign(m_texts.begin(), m_texts.end());
        return true;
    }

private:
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
        CheckedRows rows(presenter, options.FirstRowColumnNames, options.Columns);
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
