/*
 * Turns the checked rows of a presenter into delimited text, either in a file or as a string for
 * the clipboard. The single-file writers run a body inside writeFile, which makes a LineSink, lets
 * the body append lines to it, commits it, and turns a LedgerliftError into a message.
 * SaveCSVPresetFile handles its own sinks, because its rows may need several files. Plain
 * transactions in the full column set are formatted in blocks by TransactionLineFormatter,
 * possibly on worker threads, while a choice of columns is written row by row. References are
 * changed in the records themselves, so that step comes before the first row is formatted.
 */
#include "export/csv_writer.h"
#include "export/column_choice.h"
#include "export/row_blocks.h"
#include "export/save_failure.h"
#include "platform/text_trim.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <thread>
#include <utility>

#include "platform/atomic_file.h"
#include "platform/error.h"
#include "platform/locale_facts.h"
#include "platform/paths.h"
#include "workspace/column_sets.h"

namespace ledgerlift {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

// Lines are gathered in a buffer and handed to the file in large pieces.
class LineSink {
public:
    // The mark goes through the buffer like any text, so it precedes the first line whichever way
    // that line is written.
    LineSink(const std::string& path, bool byteOrderMark) : m_file(path, WorkspaceMessages().CannotSave)
    {
        if (byteOrderMark)
            m_buffer = kByteOrderMark;
    }

    // This is the whole buffer, not a line of its own: earlier lines may still stand in it, so
    // callers must append and never assign or clear.
    std::string& line() { return m_buffer; }
    // The size is tested only after a complete line, so the buffer can pass kChunk by part of a
    // line and a piece handed over here ends at a line end.
    void endLine()
    {
        m_buffer += kLineEnd;
        if (m_buffer.size() >= kChunk) {
            m_file.Write(m_buffer);
            m_buffer.clear();
        }
    }
    // Hands a block of whole lines to the file after the lines so far.
    void writeBlock(const std::string& block)
    {
        // Without this flush the header line, and the mark before it, would land behind the first
        // block.
        if (!m_buffer.empty()) {
            m_file.Write(m_buffer);
            m_buffer.clear();
        }
        m_file.Write(block);
    }
    // Must be the last call on a sink: the lines still in the buffer have to reach the file before
    // it takes its final name.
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

// Runs a writer body, turning any failure to write into the message.
template <typename Body> bool writeFile(const std::string& path, IMessageSink* messages, bool byteOrderMark, Body body)
{
    // The sink is made inside the try, so a failure to open is reported like a failure to write.
    // Other exception types pass through to the caller.
    try {
        LineSink sink(path, byteOrderMark);
        body(sink);
        sink.commit();
        return true;
    } catch (const LedgerliftError& e) {
        return ReportCannotSave(messages, path, e.Reason());
    }
}

// Gives a reference into the locale facts, which writers and formatters hold for a whole save, so
// those facts must not be replaced meanwhile.
const std::string& separator()
{
    return CurrentLocale().listSeparator;
}

} // namespace

// With a null T the captions go through PrepareFunction too, unlike the header line of
// writePlainTransactions, which is joined without it.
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

// Formats the lines of one row straight into out. A cell is prepared (quoted
// or cleaned) only when it has something that preparing changes; all others
// are already what prepare would write. The dates of the previous row are
// kept, since rows in a row mostly share them.
class TransactionLineFormatter {
public:
    // Keeps a reference to the context and a view of the separator, so both must outlive the
    // formatter.
    TransactionLineFormatter(const CellContext& context, std::string_view separator, TPrepareFunction prepare)
        : m_context(context), m_separator(separator), m_prepare(prepare),
          m_showsTime(context.formats.date().ShowsTimeOfDay())
    {
        // The table must mark each byte that the preparation acts on, or a cell holding it would
        // be written raw. A byte marked needlessly only costs a call that changes nothing.
        m_special.fill(false);
        for (int c = 0; c < 0x20; ++c)
            m_special[static_cast<unsigned char>(c)] = true;
        m_special[0x7F] = true;
        m_special[static_cast<unsigned char>('"')] = true;
        // An empty separator: the preparation looks for CR instead (a control).
        if (!separator.empty())
            m_special[static_cast<unsigned char>(separator.front())] = true;
    }

    // The columns before kColAccountID are written one by one, and the rest follows as one ready
    // text that brings its own separators.
    void append(std::string& out, const TParsedTransaction& T)
    {
        for (int column = 0; column < kColAccountID; ++column) {
            if (column > 0)
                out += m_separator;
            // The currency stands among the transaction's own columns, so it is cached apart from
            // the closing columns.
            if (column == kColCurrency)
                out += accountCells(T).currency;
            else
                appendPrepared(out, T, column);
        }
        out += accountCells(T).last;
        out += kLineEnd;
    }

private:
    // The account's cells, the same in every row of the account: its
    // currency, and the columns from the account number on, which end the
    // line (each with the separator before it).
    struct AccountCells {
        const TParsedAccount* account = nullptr;
        // Tells an unused cache from one filled for a transaction without an account, whose null
        // pointer would otherwise match the initial one.
        bool valid = false;
        std::string currency, last;
    };

    // Guards the loops in append and accountCells: a column added behind or among these eight
    // stops the build, until someone decides whether its text is the same for the whole account.
    static_assert(kColFileName == kColAccountID + 7 && kColFileName + 1 == kTransactionColumnCount,
        "the account's columns end the line");

    // Remembers one account, compared by address, so an account must not change while the
    // formatter lives. Rows that alternate between two accounts rebuild the texts each time.
    const AccountCells& accountCells(const TParsedTransaction& T)
    {
        if (m_account.valid && m_account.account == T.Account())
            return m_account;
        m_account.account = T.Account();
        m_account.valid = true;
        m_account.currency.clear();
        appendPrepared(m_account.currency, T, kColCurrency);
        m_account.last.clear();
        for (int column = kColAccountID; column <= kColFileName; ++column) {
            m_account.last += m_separator;
            appendPrepared(m_account.last, T, column);
        }
        return m_account;
    }

    // Writes the raw cell to the end of out and looks at it there, so a cell that needs no
    // preparing is never copied. Otherwise the raw text is cut off again and replaced: with "12,"
    // in out and the cell 5" pipe, start is 3, out shrinks back to "12," and cleaning appends 5.
    // pipe.
    void appendPrepared(std::string& out, const TParsedTransaction& T, int column)
    {
        const std::size_t start = out.size();
        appendCell(out, T, column);
        if (m_prepare && needsPreparing(std::string_view(out).substr(start))) {
            // The copy must come before the resize, and prepare must read from the copy, since it
            // is appending to the very string the cell stood in.
            m_cell.assign(out, start, std::string::npos);
            out.resize(start);
            m_prepare(out, m_cell);
        }
    }

    struct DateText {
        // Holds the result of cacheKey, not always the date itself. Zero marks an unused slot,
        // which works because zero dates return before the lookup and no other date gives the key
        // zero.
        DateValue value = 0;
        std::string text;
    };

    // Every date column shows its value with the same pattern, so the texts
    // of the last few values serve them all.
    void appendCell(std::string& out, const TParsedTransaction& T, int column)
    {
        // Only date columns go on to the cache; the others are formatted directly.
        switch (column) {
        case kColDate:
        case kColTradeDate:
        case kColInitiated:
        case kColSettleDate: break;
        default: AppendTransactionCell(out, T, column, m_context); return;
        }
        // Dereferenced without a test, so the cases above may name only columns for which
        // TransactionCellDate has a date to give.
        const DateValue value = *TransactionCellDate(T, column);
        // A missing date leaves the cell blank.
        if (value == 0)
            return;
        const double key = cacheKey(value);
        for (const DateText& cached : m_dates) {
            if (cached.value == key) {
                out += cached.text;
                return;
            }
        }
        // On a miss the text is formatted into out first and then copied from there into the
        // cache.
        const std::size_t start = out.size();
        AppendTransactionCell(out, T, column, m_context);
        DateText& cached = m_dates[m_nextDate];
        // The slots are replaced in turn, the oldest first, whether or not it was used lately.
        // Four slots hold the dates of a row even when all four date columns differ.
        m_nextDate = (m_nextDate + 1) % m_dates.size();
        cached.value = key;
        cached.text.assign(out, start, std::string::npos);
    }

    // The value, or when the pattern shows no time of day, its day as the
    // pattern's decoding finds it (to the millisecond, so 23:59:59.9999 is
    // the next day); days at the ends of the range keep their own values.
    double cacheKey(DateValue value) const
    {
        if (m_showsTime || !(value > kMinDateValue + 1 && value < kMaxDateValue - 1))
            return value;
        // Maps all times of one day to its middle: 45000.25 and 45000.75 both give 45000.5, while
        // 45000.9999999999 rounds up to the next day and gives 45001.5. The half also keeps 0.25
        // (key 0.5) apart from -0.25 (key -0.5), and both apart from the zero of an unused slot.
        return std::floor(std::round(std::fabs(value) * 86400000.0) / 86400000.0) * (value < 0 ? -1 : 1) +
            (value < 0 ? -0.5 : 0.5);
    }

    // Must say yes whenever the preparation would change the cell. 100000000000 has twelve digits
    // and qualifies; 12345678901 has eleven and does not, nor does -12345678901, whose twelve
    // characters include a sign.
    bool needsPreparing(std::string_view cell) const
    {
        for (const char c : cell)
            if (m_special[static_cast<unsigned char>(c)])
                return true;
        // Twelve digits and more are quoted (spreadsheets would read a number).
        return cell.size() > 11 && std::all_of(cell.begin(), cell.end(), [](char c) { return c >= '0' && c <= '9'; });
    }

    const CellContext& m_context;
    std::string_view m_separator;
    TPrepareFunction m_prepare;
    std::array<bool, 256> m_special{};
    bool m_showsTime;
    std::array<DateText, 4> m_dates;
    std::size_t m_nextDate = 0;
    // Scratch space for appendPrepared, a member so that its memory is reused from cell to cell.
    std::string m_cell;
    AccountCells m_account;
};

void writePlainTransactions(
    LineSink& sink, TParsedFilePresenter& presenter, const TMainOptions& options, const FormattingThreads& formatting)
{
    // Changes the records, so it has to finish before any row is read, above all before worker
    // threads start reading them.
    ApplyReferenceOption(presenter, options);
    const std::string& c = separator();
    const RowList& rows = presenter.ListView();
    const CellContext context{*presenter.Formats()};
    const TPrepareFunction prepare = PrepareFunctionFor(options.Clean);
    if (!options.Columns.empty()) {
        // Holds the captions first and is then reused for the cells of each row.
        std::vector<std::string> cells = ChosenHeader(options.Columns);
        if (options.FirstRowColumnNames) {
            AppendJoinedFields(sink.line(), c, cells);
            sink.endLine();
        }
        for (std::size_t i = 0; i < rows.Count(); ++i) {
            const Row& row = rows[i];
            if (!row.checked || !row.transaction)
                continue;
            FillChosenRow(cells, *row.transaction, context, options.Columns);
            AppendJoinedFields(sink.line(), c, cells, prepare);
            sink.endLine();
        }
        return;
    }
    if (options.FirstRowColumnNames) {
        AppendJoinedFields(sink.line(), c, TransactionHeader());
        sink.endLine();
    }
    FormatRowsInOrder(
        rows.Count(), formatting, 256,
        [&](std::size_t begin, std::size_t end, std::string& text) {
            // Each block gets its own formatter, because its caches and scratch text change with
            // every row and must not be shared between threads. What the blocks do share (rows,
            // context, separator) is only read.
            TransactionLineFormatter formatter(context, c, prepare);
            for (std::size_t i = begin; i < end; ++i) {
                const Row& row = rows[i];
                if (row.checked && row.transaction)
                    formatter.append(text, *row.transaction);
            }
        },
        [&](const std::string& text) { sink.writeBlock(text); });
}

void writePosh(LineSink& sink, TParsedFilePresenter& presenter)
{
    sink.line() += "tran_date,tran_amount,description";
    sink.endLine();
    // Patterns and separators are the same for the whole file, so they are prepared once, ahead of
    // the loop.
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
        if (T.Date() != 0) // no date: a blank cell, not the first day of the calendar
            date.AppendTo(line, T.Date(), dates);
        line.push_back(',');
        amount.AppendTo(line, T.Amount(), numbers);
        line.push_back(',');
        line += T.Notes();
        sink.endLine();
    }
}

// The part shared by the category and memorized lists. fill puts the record of a row into cells
// and returns false when the row has no such record, in which case no line is written.
template <typename Fill>
void writeSimpleList(LineSink& sink, const RowList& rows, bool header, const std::vector<std::string>& captions,
    TPrepareFunction prepare, Fill fill)
{
    const std::string& c = separator();
    // One vector serves all rows, so fill must replace its contents rather than add to them.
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

void ApplyReferenceOption(TParsedFilePresenter& presenter, const TMainOptions& options)
{
    if (options.FixReferences)
        presenter.AddRToReferences();
}

// The references are changed inside the body, after the sink is made: if making the sink fails,
// the records stay as they were.
bool SaveCSVFile(TParsedFilePresenter& presenter, const TMainOptions& options, const std::string& aFileName,
    IMessageSink* messages, const FormattingThreads& formatting)
{
    return writeFile(aFileName, messages, options.Bom,
        [&](LineSink& sink) { writePlainTransactions(sink, presenter, options, formatting); });
}

bool SaveCSVPoshFile(
    TParsedFilePresenter& presenter, const std::string& aFileName, IMessageSink* messages, bool byteOrderMark)
{
    return writeFile(aFileName, messages, byteOrderMark, [&](LineSink& sink) { writePosh(sink, presenter); });
}

// Supplies what differs from the memorized list: the rows, the captions, and a fill that turns
// down rows without a category record.
bool SaveCSVFileCategories(
    TParsedFilePresenter& presenter, const TMainOptions& options, const std::string& aFileName, IMessageSink* messages)
{
    const CellContext context{*presenter.Formats()};
    return writeFile(aFileName, messages, options.Bom, [&](LineSink& sink) {
        writeSimpleList(sink, presenter.ListViewCategories(), options.FirstRowColumnNames, CategoryHeader(),
            PrepareFunctionFor(options.Clean), [&](std::vector<std::string>& cells, const Row& row) {
                if (!row.category)
                    return false;
                FillCategoryRow(cells, *row.category, context);
                return true;
            });
    });
}

// Memorized records are reached through row.transaction as ordinary ones are; it is the row list
// and FillMemorizedRow that make the difference.
bool SaveCSVFileMemorized(
    TParsedFilePresenter& presenter, const TMainOptions& options, const std::string& aFileName, IMessageSink* messages)
{
    const CellContext context{*presenter.Formats()};
    return writeFile(aFileName, messages, options.Bom, [&](LineSink& sink) {
        writeSimpleList(sink, presenter.ListViewMemorized(), options.FirstRowColumnNames, MemorizedHeader(),
            PrepareFunctionFor(options.Clean), [&](std::vector<std::string>& cells, const Row& row) {
                if (!row.transaction)
                    return false;
                FillMemorizedRow(cells, *row.transaction, context);
                return true;
            });
    });
}

bool SaveCSVMintFile(TParsedFilePresenter& presenter, const TMainOptions& options, const std::string& aFileName,
    IMessageSink* messages, const std::optional<std::string>& shownName)
{
    const TPrepareFunction prepare = PrepareFunctionFor(options.Clean);
    const bool written = writeFile(aFileName, messages, options.Bom, [&](LineSink& sink) {
        const std::string& c = separator();
        // The Mint importer reads "." and "," whatever the locale.
        const NumberSeparators numbers{".", ","};
        const DateSeparators dates = DateSeparators::FromLocale();
        const DatePattern date = DatePattern::Compile("m/dd/yyyy");
        const NumberPattern amount = NumberPattern::Compile("0.00;-0.00");
        AppendJoinedFields(sink.line(), c,
            {"Date", "Description", "Original Description", "Amount", "Transaction Type", "Category", "Account Name",
                "Labels", "Notes"},
            prepare);
        sink.endLine();
        // One entry for each caption above, in the same order: a column added or moved there needs
        // the same change in the indices below.
        std::vector<std::string> values(9);
        const RowList& rows = presenter.ListView();
        for (std::size_t i = 0; i < rows.Count(); ++i) {
            const Row& row = rows[i];
            if (!row.checked || !row.transaction)
                continue;
            const TParsedTransaction& T = *row.transaction;
            // The first text that is not empty wins: payee, then memo, then raw category. A payee
            // of blanks only counts as empty, so with the memo "Rent" the description is "Rent".
            std::string_view description = TrimBlanks(T.Payee());
            if (description.empty())
                description = TrimBlanks(T.Memo());
            if (description.empty() && !T.RawCategory().empty())
                description = T.RawCategory();
            // The patterns append, so without clearing the amounts would pile up from row to row,
            // and an undated row would show the date of the row before.
            for (auto& v : values)
                v.clear();
            if (T.Date() != 0)
                date.AppendTo(values[0], T.Date(), dates);
            values[1] = description;
            values[2] = description;
            // A split part's own amount, as the plain CSV shows it.
            const double money = ShownAmount(T);
            amount.AppendTo(values[3], std::fabs(money), numbers);
            // The sign is carried here, as the amount column is always positive: -12.5 gives 12.50
            // and debit. Zero counts as debit.
            values[4] = money > 0 ? "credit" : "debit";
            values[5] = T.RawJustCategory();
            values[6] = T.AccountName();
            values[7] = T.RawClass();
            values[8] = T.Memo();
            AppendJoinedFields(sink.line(), c, values, prepare);
            sink.endLine();
        }
    });
    // Reached after the commit, so neither text appears for a failed save. An empty shownName is
    // passed on as it is; only an absent one falls back to aFileName.
    if (written) {
        presenter.SetStatusBar(WorkspaceMessages().MintSaved);
        if (messages)
            messages->ShowMessage(
                WorkspaceMessages().MintHint, shownName.value_or(aFileName), MessageIcon::Information);
    }
    return written;
}

namespace {

// The header fixes the number and order of the fields, which the lines built in SaveCSVPresetFile
// must match.
struct PresetLayout {
    std::vector<std::string> header;
    const char* datePattern;
    // Counts the header line too, so a limit of 1000 leaves room for 999 transactions.
    std::size_t rowsPerFile; // 0: any number
};

// Qbo3, None and any value without a case of its own get the three-column layout at the end.
PresetLayout presetLayout(CsvPreset preset)
{
    switch (preset) {
    case CsvPreset::Qbo4: return {{"Date", "Description", "Credit", "Debit"}, "mm/dd/yyyy", 0};
    case CsvPreset::Xero:
        return {{"Date", "Amount", "Payee", "Description", "Reference"}, "dd/mm/yyyy", kXeroRowsPerFile};
    case CsvPreset::Wave: return {{"Date", "Description", "Amount"}, "yyyy-mm-dd", 0};
    case CsvPreset::Qbo3:
    case CsvPreset::None: break;
    }
    return {{"Date", "Description", "Amount"}, "mm/dd/yyyy", 0};
}

} // namespace

// The extension comes with its point, so the number goes in front of it; a name without one gets
// the number at its end.
std::string NumberedPartName(const std::string& target, std::size_t part)
{
    const std::string_view extension = ExtensionPart(target);
    return target.substr(0, target.size() - extension.size()) + '-' + std::to_string(part) + std::string(extension);
}

// Works in three steps: collect all lines, write every part to its own sink, then commit the
// parts. The lines come first because their count decides how many files there are and what they
// are called.
bool SaveCSVPresetFile(
    TParsedFilePresenter& presenter, const TMainOptions& options, const std::string& aFileName, IMessageSink* messages)
{
    const PresetLayout layout = presetLayout(options.Preset);
    const TPrepareFunction prepare = PrepareFunctionFor(options.Clean);
    const NumberSeparators numbers{".", ","};
    const DateSeparators dates{"/", ":"};
    const DatePattern date = DatePattern::Compile(layout.datePattern);
    const NumberPattern amount = NumberPattern::Compile("0.00;-0.00");
    // Has to precede the loop, which copies the references into the Xero lines.
    ApplyReferenceOption(presenter, options);

    std::vector<std::vector<std::string>> lines;
    const RowList& rows = presenter.ListView();
    for (std::size_t i = 0; i < rows.Count(); ++i) {
        const Row& row = rows[i];
        if (!row.checked || !row.transaction || row.transaction->SplitPart())
            continue;
        const TParsedTransaction& T = *row.transaction;
        std::string day, money;
        if (T.Date() != 0)
            date.AppendTo(day, T.Date(), dates);
        const std::string_view payee = TrimBlanks(T.Payee());
        const std::string description(payee.empty() ? TrimBlanks(T.Memo()) : payee);
        switch (options.Preset) {
        // The amount goes without its sign into one of two columns: 25 is credit 25.00, -25 is
        // debit 25.00, and zero leaves both blank.
        case CsvPreset::Qbo4: {
            std::string credit, debit;
            if (T.Amount() > 0)
                amount.AppendTo(credit, T.Amount(), numbers);
            else if (T.Amount() < 0)
                amount.AppendTo(debit, -T.Amount(), numbers);
            lines.push_back({day, description, credit, debit});
            break;
        }
        // Payee and memo have columns of their own here, so neither stands in for the other. The
        // reference is used only when there is no check number.
        case CsvPreset::Xero:
            amount.AppendTo(money, T.Amount(), numbers);
            lines.push_back({day, money, std::string(T.Payee()), std::string(T.Memo()),
                std::string(T.CheckNum().empty() ? T.Reference() : T.CheckNum())});
            break;
        default: amount.AppendTo(money, T.Amount(), numbers); lines.push_back({day, description, money});
        }
    }

    // One line is taken off the limit for the header. Without a limit all lines fit in one file.
    const std::size_t perFile = layout.rowsPerFile ? layout.rowsPerFile - 1 : lines.size();
    // Rounds up: 2500 lines at 999 a file give (2500 + 998) / 999 = 3 files. The comparison also
    // covers an empty output, where perFile can be 0: it gives one file with the header alone and
    // avoids dividing by zero.
    const std::size_t files = lines.size() <= perFile ? 1 : (lines.size() + perFile - 1) / perFile;
    // Only a layout with a row limit can get here, and Xero is the only one, which is why the
    // texts name it.
    if (files > 1 && aFileName == kStandardOutput)
        return ReportCannotSave(messages, "standard output",
            "Xero takes at most " + std::to_string(layout.rowsPerFile) +
                " rows a file: name an output file to have the rows split into numbered files");
    // Lives outside the try so that the handler can name the part that was being written or
    // committed.
    std::string failedName = aFileName;
    try {
        // Every part is complete before the first takes its name, so a failure
        // leaves none of them.
        std::vector<std::unique_ptr<LineSink>> sinks;
        for (std::size_t f = 0; f < files; ++f) {
            failedName = files == 1 ? aFileName : NumberedPartName(aFileName, f + 1);
            auto& sink = *sinks.emplace_back(std::make_unique<LineSink>(failedName, options.Bom));
            AppendJoinedFields(sink.line(), ",", layout.header, prepare);
            sink.endLine();
            // With 2500 lines the parts take 0 to 998, 999 to 1997 and 1998 to 2499; the minimum
            // ends the last one.
            for (std::size_t i = f * perFile; i < std::min(lines.size(), (f + 1) * perFile); ++i) {
                AppendJoinedFields(sink.line(), ",", lines[i], prepare);
                sink.endLine();
            }
        }
        for (std::size_t f = 0; f < files; ++f) {
            failedName = files == 1 ? aFileName : NumberedPartName(aFileName, f + 1);
            sinks[f]->commit();
        }
    } catch (const LedgerliftError& e) {
        return ReportCannotSave(messages, failedName, e.Reason());
    }
    if (files > 1 && messages)
        messages->ShowMessage("Xero takes at most " + std::to_string(layout.rowsPerFile) + " rows a file: the " +
                std::to_string(lines.size()) + " rows are in " + std::to_string(files) + " files, " +
                std::string(NamePart(NumberedPartName(aFileName, 1))) + " to " +
                std::string(NamePart(NumberedPartName(aFileName, files))),
            aFileName, MessageIcon::Information);
    return true;
}

std::string ClipboardText(const TParsedFilePresenter& presenter, const TMainOptions& options, ActiveSection section)
{
    std::string text(options.Bom ? kByteOrderMark : std::string_view());
    std::vector<std::string> cells;
    const CellContext context{*presenter.Formats()};
    auto addLine = [&](const std::vector<std::string>& fields) {
        AppendJoinedFields(text, "\t", fields);
        text += kLineEnd;
    };
    const TParsedFilePresenter& p = presenter;
    // Each case follows the same course: captions if wanted, then the checked rows that have the
    // right record. A section without a case would give just the mark, or an empty text.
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
        // The chosen columns, as the CSV file has them.
        const bool chosen = !options.Columns.empty();
        // Captions and rows must follow the same choice, or the captions would stand over the
        // wrong columns.
        if (options.FirstRowColumnNames)
            addLine(chosen ? ChosenHeader(options.Columns) : TransactionHeader());
        const RowList& rows = p.ListView();
        for (std::size_t i = 0; i < rows.Count(); ++i)
            if (rows[i].checked && rows[i].transaction) {
                if (chosen)
                    FillChosenRow(cells, *rows[i].transaction, context, options.Columns);
                else
                    FillTransactionRow(cells, *rows[i].transaction, context);
                addLine(cells);
            }
        break;
    }
    }
    return text;
}

} // namespace ledgerlift
