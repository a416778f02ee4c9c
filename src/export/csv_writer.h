// The CSV writers: plain CSV of the transactions, categories or memorized
// transactions, the three-column POSH layout, the layout of the Mint importer,
// and tab-separated clipboard text. Every line comes from the workspace's
// column sets, so a CSV line carries exactly the texts of its table row.
//
// Files are UTF-8, with a byte-order mark only when options.Bom asks for one,
// every line ending in CR LF. They are
// written to a temporary file beside the target and renamed over it when
// complete, so a failed save leaves the old file as it was.
//
// Threads: a writer is called on the thread that owns the workspace. The plain
// transaction CSV formats its lines on worker threads too; they only read the
// rows, their records and accounts, the patterns and the locale facts, none of
// which may change during the save.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "export/csv_values.h"
#include "export/output_kinds.h"
#include "workspace/captions.h"
#include "workspace/main_options.h"
#include "workspace/parsed_file_presenter.h"

namespace ledgerlift {

// The UTF-8 byte-order mark that options.Bom puts in front of a file or text.
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The threads that format the lines of the plain transaction CSV and of JSON
// lines, handed to each save. The lines are formatted in blocks of rows and
// joined in row order, so the bytes written never depend on it.
struct FormattingThreads {
    unsigned threads = 0; // 0: one per core; 1: the calling thread alone
    std::size_t rowsPerBlock = 8192; // at most, in a block (tests make them small)
};

// One line of a column set (captions when the record is null), each text passed
// through prepare when given, joined with the separator c.
std::string PopulateTransactionLine(const TParsedFilePresenter& presenter, std::string_view c,
    const TParsedTransaction* T, TPrepareFunction PrepareFunction);
std::string PopulateCategoryLine(const TParsedFilePresenter& presenter, std::string_view c,
    const TParsedCategory* Category, TPrepareFunction PrepareFunction);
std::string PopulateMemorizedLine(const TParsedFilePresenter& presenter, std::string_view c,
    const TParsedTransaction* M, TPrepareFunction PrepareFunction);

// The writers. Each returns true when the file was written; on failure it shows
// "Cannot save to this file" through messages (when given) and returns false.
// They clean or quote values as options.Clean says.
bool SaveCSVFile(TParsedFilePresenter& presenter, const TMainOptions& options, const std::string& aFileName,
    IMessageSink* messages, const FormattingThreads& formatting = {});
// The three-column POSH layout, which takes no options but the byte-order mark.
bool SaveCSVPoshFile(
    TParsedFilePresenter& presenter, const std::string& aFileName, IMessageSink* messages, bool byteOrderMark = false);
bool SaveCSVFileCategories(
    TParsedFilePresenter& presenter, const TMainOptions& options, const std::string& aFileName, IMessageSink* messages);
bool SaveCSVFileMemorized(
    TParsedFilePresenter& presenter, const TMainOptions& options, const std::string& aFileName, IMessageSink* messages);
// "Add R to references", as every writer of transaction rows with their
// references applies it: when options ask for it, each checked transaction's
// reference gets its R in front (TParsedFilePresenter::AddRToReferences)
// before the rows are written, and the table shows it too.
void ApplyReferenceOption(TParsedFilePresenter& presenter, const TMainOptions& options);

// On success also writes "CSV Mint file is saved" to the status bar and shows
// the import hint through messages, as information, naming the file shownName
// (aFileName when not given; an empty name names none, for a caller that
// writes to a file of its own and hands the bytes on).
// Of the options only "Clean to avoid quotes" applies.
bool SaveCSVMintFile(TParsedFilePresenter& presenter, const TMainOptions& options, const std::string& aFileName,
    IMessageSink* messages, const std::optional<std::string>& shownName = std::nullopt);

// The CSV layout of an accounting program's import screen (options.Preset),
// with a point and no thousands separator in amounts, the dates as the
// program reads them, commas between fields:
//   qbo3  QuickBooks Online, three columns: Date (MM/DD/YYYY), Description, Amount
//   qbo4  QuickBooks Online, four columns: Date, Description, Credit, Debit
//   xero  Xero: Date (DD/MM/YYYY), Amount, Payee, Description, Reference; at most
//         kXeroRowsPerFile lines a file, the header included: a longer output
//         goes to NAME-1.csv, NAME-2.csv, ... beside the target, and a note
//         through messages says so
//   wave  Wave: Date (YYYY-MM-DD), Description, Amount
// Split parts are left out: their parent carries the amount. Standard output
// cannot be split.
inline constexpr std::size_t kXeroRowsPerFile = 1000;
bool SaveCSVPresetFile(
    TParsedFilePresenter& presenter, const TMainOptions& options, const std::string& aFileName, IMessageSink* messages);
// "target-2.csv" for part 2 of "target.csv".
std::string NumberedPartName(const std::string& target, std::size_t part);

// The clipboard text of a section: tab-separated, unprepared, CR LF after each
// line, behind a byte-order mark when options.Bom asks for one; transactions
// in the chosen columns (options.Columns) when there is a choice.
std::string ClipboardText(const TParsedFilePresenter& presenter, const TMainOptions& options, ActiveSection section);

} // namespace ledgerlift
