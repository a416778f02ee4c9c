#include "export/csv_writer.h"
#include "platform/text_trim.h"

#include <cerrno>
#include <cmath>
#include <cstring>

#include "platform/atomic_file.h"
#include "platform/error.h"
#include "platform/locale_facts.h"
#include "workspace/column_sets.h"

namespace ledgerlift {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

// Lines are gathered in a buffer and handed to the file in large pieces.
class LineSink {
public:
    explicit LineSink(const std::string& path) : m_file(path, WorkspaceMessages().CannotSave) { }

    std::string& line() { return m_buffer; }
    void endLine()
    {
        m_buffer += kLineEnd;
        if (m_buffer.size() >= kChunk) {
            m_file.Write(m_buffer);
            m_buffer.clear();
        }
    }
    void commit()
    {
        m_file.Write(m_buffer);
        m_buffer.clear();
        m_file.Commit();
    }

private:
    static constexpr std::size_t kChunk = 1 << 20;
    AtomicFileWriter m_file;
    std::string m_buffer;
};

bool reportFailure(IMessageSink* messages, const std::string& path, const std::string& reason)
{
    if (messages)
        messages->ShowMessage(WorkspaceMessages().CannotSave, WithReason(path, reason), MessageIcon::Information);
    return false;
}

// Runs a writer body, turning any failure to write into the message.
template <typename Body> bool writeFile(const std::string& path, IMessageSink* messages, Body body)
{
    try {
        LineSink sink(path);
        body(sink);
        sink.commit();
        return true;
    } catch (const LedgerliftError& e) {
        return reportFailure(messages, path, e.Reason());
    } catch (const std::bad_alloc&) {
        return reportFailure(messages, path, std::strerror(ENOMEM));
    }
}

const std::string& separator()
{
    return CurrentLocale().listSeparator;
}

} // namespace

std::string PopulateTransactionLine(const TParsedFilePresenter& presenter, std::string_view c,
    const TParsedTransaction* T, TPrepareFunction PrepareFunction)
{
    std::vector<std::string> list;
    presenter.PopulateHeaderOrRow(list, T);
    return JoinFields(c, list, PrepareFunction);
}

std::string PopulateCategoryLine(const TParsedFilePresenter& presenter, std::string_view c,
    const TParsedCategory* Category, TPrepareFunction PrepareFunction)
{
    std::vector<std::string> list;
    presenter.PopulateHeaderOrRowCategory(list, Category);
    return JoinFields(c, list, PrepareFunction);
}

std::string PopulateMemorizedLine(const TParsedFilePresenter& presenter, std::string_view c,
    const TParsedTransaction* M, TPrepareFunction PrepareFunction)
{
    std::vector<std::string> list;
    presenter.PopulateHeaderOrRowMemorized(list, M);
    return JoinFields(c, list, PrepareFunction);
}

namespace {

void writePlainTransactions(LineSink& sink, TParsedFilePresenter& presenter, const TMainOptions& options)
{
    if (options.FixReferences)
        presenter.AddRToReferences();
    const std::string& c = separator();
    std::vector<std::string> cells;
    if (options.FirstRowColumnNames) {
        AppendJoinedFields(sink.line(), c, TransactionHeader());
        sink.endLine();
    }
    RowList& rows = presenter.ListView();
    const CellContext context{*presenter.Formats()};
    const TPrepareFunction prepare = PrepareFunctionFor(options.Clean);
    for (std::size_t i = 0; i < rows.Count(); ++i) {
        Row& row = rows[i];
        if (!row.checked || !row.transaction)
            continue;
        const TParsedTransaction& T = *row.transaction;
        FillTransactionRow(cells, T, context);
        AppendJoinedFields(sink.line(), c, cells, prepare);
        sink.endLine();
    }
}

void writePosh(LineSink& sink, TParsedFilePresenter& presenter)
{
    sink.line() += "tran_date,tran_amount,description";
    sink.endLine();
    const DatePattern date = DatePattern::Compile("dd/mm/yyyy");
    const NumberPattern amount = NumberPattern::Compile("0.00;-0.00");
    const DateSeparators dates = DateSeparators::FromLocale();
    const NumberSeparators numbers = NumberSeparators::FromLocale();
    RowList& rows = presenter.ListView();
    for (std::size_t i = 0; i < rows.Count(); ++i) {
        const Row& row = rows[i];
        if (!row.checked || !row.transaction)
            continue;
        const TParsedTransaction& T = *row.transaction;
        std::string& line = sink.line();
        date.AppendTo(line, T.Date(), dates);
        line.push_back(',');
        amount.AppendTo(line, T.Amount(), numbers);
        line.push_back(',');
        line += T.Notes();
        sink.endLine();
    }
}

template <typename Fill>
void writeSimpleList(LineSink& sink, const RowList& rows, bool header, const std::vector<std::string>& captions,
    TPrepareFunction prepare, Fill fill)
{
    const std::string& c = separator();
    std::vector<std::string> cells;
    if (header) {
        AppendJoinedFields(sink.line(), c, captions);
        sink.endLine();
    }
    for (std::size_t i = 0; i < rows.Count(); ++i) {
        const Row& row = rows[i];
        if (!row.checked || !fill(cells, row))
            continue;
        AppendJoinedFields(sink.line(), c, cells, prepare);
        sink.endLine();
    }
}

} // namespace

bool SaveCSVFile(
    TParsedFilePresenter& presenter, const TMainOptions& options, const std::string& aFileName, IMessageSink* messages)
{
    return writeFile(aFileName, messages, [&](LineSink& sink) {
        if (options.Output == OutputChoice::POSH)
            writePosh(sink, presenter);
        else
            writePlainTransactions(sink, presenter, options);
    });
}

bool SaveCSVFileCategories(
    TParsedFilePresenter& presenter, const TMainOptions& options, const std::string& aFileName, IMessageSink* messages)
{
    const CellContext context{*presenter.Formats()};
    return writeFile(aFileName, messages, [&](LineSink& sink) {
        writeSimpleList(sink, presenter.ListViewCategories(), options.FirstRowColumnNames, CategoryHeader(),
            PrepareFunctionFor(options.Clean), [&](std::vector<std::string>& cells, const Row& row) {
                if (!row.category)
                    return false;
                FillCategoryRow(cells, *row.category, context);
                return true;
            });
    });
}

bool SaveCSVFileMemorized(
    TParsedFilePresenter& presenter, const TMainOptions& options, const std::string& aFileName, IMessageSink* messages)
{
    const CellContext context{*presenter.Formats()};
    return writeFile(aFileName, messages, [&](LineSink& sink) {
        writeSimpleList(sink, presenter.ListViewMemorized(), options.FirstRowColumnNames, MemorizedHeader(),
            PrepareFunctionFor(options.Clean), [&](std::vector<std::string>& cells, const Row& row) {
                if (!row.transaction)
                    return false;
                FillMemorizedRow(cells, *row.transaction, context);
                return true;
            });
    });
}

bool SaveCSVMintFile(TParsedFilePresenter& presenter, const std::string& aFileName, IMessageSink* messages)
{
    const bool written = writeFile(aFileName, messages, [&](LineSink& sink) {
        const std::string& c = separator();
        // The Mint importer reads "." and "," whatever the locale.
        const NumberSeparators numbers{".", ","};
        const DateSeparators dates = DateSeparators::FromLocale();
        const DatePattern date = DatePattern::Compile("m/dd/yyyy");
        const NumberPattern amount = NumberPattern::Compile("0.00;-0.00");
        AppendJoinedFields(sink.line(), c,
            {"Date", "Description", "Original Description", "Amount", "Transaction Type", "Category", "Account Name",
                "Labels", "Notes"},
            &PrepareCSVValue);
        sink.endLine();
        std::vector<std::string> values(9);
        const RowList& rows = presenter.ListView();
        for (std::size_t i = 0; i < rows.Count(); ++i) {
            const Row& row = rows[i];
            if (!row.checked || !row.transaction)
                continue;
            const TParsedTransaction& T = *row.transaction;
            std::string_view description = TrimBlanks(T.Payee());
            if (description.empty())
                description = TrimBlanks(T.Memo());
            if (description.empty() && !T.RawCategory().empty())
                description = T.RawCategory();
            for (auto& v : values)
                v.clear();
            date.AppendTo(values[0], T.Date(), dates);
            values[1] = description;
            values[2] = description;
            amount.AppendTo(values[3], std::fabs(T.Amount()), numbers);
            values[4] = T.Amount() > 0 ? "credit" : "debit";
            values[5] = T.RawJustCategory();
            values[6] = T.AccountName();
            values[7] = T.RawClass();
            values[8] = T.Memo();
            AppendJoinedFields(sink.line(), c, values, &PrepareCSVValue);
            sink.endLine();
        }
    });
    if (written) {
        presenter.SetStatusBar(WorkspaceMessages().MintSaved);
        if (messages)
            messages->ShowMessage(WorkspaceMessages().MintHint, aFileName, MessageIcon::Information);
    }
    return written;
}

std::string ClipboardText(const TParsedFilePresenter& presenter, const TMainOptions& options, ActiveSection section)
{
    std::string text;
    std::vector<std::string> cells;
    const CellContext context{*presenter.Formats()};
    auto addLine = [&](const std::vector<std::string>& fields) {
        AppendJoinedFields(text, "\t", fields);
        text += kLineEnd;
    };
    const TParsedFilePresenter& p = presenter;
    switch (section) {
    case ActiveSection::Categories: {
        if (options.FirstRowColumnNames)
            addLine(CategoryHeader());
        const RowList& rows = p.ListViewCategories();
        for (std::size_t i = 0; i < rows.Count(); ++i)
            if (rows[i].checked && rows[i].category) {
                FillCategoryRow(cells, *rows[i].category, context);
                addLine(cells);
            }
        break;
    }
    case ActiveSection::Memorized: {
        if (options.FirstRowColumnNames)
            addLine(MemorizedHeader());
        const RowList& rows = p.ListViewMemorized();
        for (std::size_t i = 0; i < rows.Count(); ++i)
            if (rows[i].checked && rows[i].transaction) {
                FillMemorizedRow(cells, *rows[i].transaction, context);
                addLine(cells);
            }
        break;
    }
    case ActiveSection::Transactions: {
        if (options.FirstRowColumnNames)
            addLine(TransactionHeader());
        const RowList& rows = p.ListView();
        for (std::size_t i = 0; i < rows.Count(); ++i)
            if (rows[i].checked && rows[i].transaction) {
                FillTransactionRow(cells, *rows[i].transaction, context);
                addLine(cells);
            }
        break;
    }
    }
    return text;
}

} // namespace ledgerlift
