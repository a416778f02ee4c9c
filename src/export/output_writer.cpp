#include "export/output_writer.h"

#include "export/csv_writer.h"
#include "export/journal_writer.h"
#include "export/json_writer.h"
#include "export/save_failure.h"
#include "export/workbook_export.h"
#include "platform/error.h"

namespace ledgerlift {

namespace {

bool writeReportFile(const TParsedFilePresenter& presenter, const std::string& path, IMessageSink* messages,
    const ReportWriter& writeReport)
{
    if (!writeReport)
        return ReportCannotSave(messages, path, "this build cannot write PDF reports");
    try {
        writeReport(presenter, path);
        return true;
    } catch (const LedgerliftError& e) {
        return ReportCannotSave(messages, path, e.Reason().empty() ? e.what() : e.Reason());
    }
}

} // namespace

bool WriteOutput(TParsedFilePresenter& presenter, const TMainOptions& options, OutputKind kind, ActiveSection section,
    const OutputTarget& target, IMessageSink* messages, const ReportWriter& writeReport, const WriterThreads& threads)
{
    const std::string& path = target.path;
    if (!OutputKindInfoOf(kind).sectionsOfItsOwn) {
        if (section == ActiveSection::Categories)
            return SaveCSVFileCategories(presenter, options, path, messages);
        if (section == ActiveSection::Memorized)
            return SaveCSVFileMemorized(presenter, options, path, messages);
    }
    switch (kind) {
    case OutputKind::Csv:
        if (options.Preset != CsvPreset::None)
            return SaveCSVPresetFile(presenter, options, path, messages);
        return SaveCSVFile(presenter, options, path, messages, threads.formatting);
    case OutputKind::Posh: return SaveCSVPoshFile(presenter, path, messages, options.Bom);
    case OutputKind::Mint: return SaveCSVMintFile(presenter, options, path, messages, target.shownName);
    case OutputKind::Xls:
    case OutputKind::Xlsx: return SaveXLSFile(presenter, options, path, messages, kind, threads.xlsx);
    case OutputKind::Pdf: return writeReportFile(presenter, path, messages, writeReport);
    case OutputKind::Json: return SaveJSONFile(presenter, options, section, path, messages, threads.formatting);
    case OutputKind::Ledger: return SaveJournalFile(presenter, options, JournalDialect::Ledger, path, messages);
    case OutputKind::Hledger: return SaveJournalFile(presenter, options, JournalDialect::Hledger, path, messages);
    case OutputKind::Beancount: return SaveJournalFile(presenter, options, JournalDialect::Beancount, path, messages);
    }
    return false;
}

} // namespace ledgerlift
