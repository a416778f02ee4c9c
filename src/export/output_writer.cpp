/*
 * Routes a section's rows to the writer for the chosen kind, and splits them into one file per
 * account or input. Splitting works through the rows' check marks: they are saved, narrowed to one
 * group before each call of WriteOutput, and put back after the last. The presenter's row list is
 * therefore shared state that changes while a split runs.
 */
#include "export/output_writer.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

#include "export/csv_writer.h"
#include "export/journal_writer.h"
#include "export/json_writer.h"
#include "export/save_failure.h"
#include "export/workbook_export.h"
#include "platform/error.h"
#include "platform/paths.h"
#include "workspace/captions.h"

namespace ledgerlift {

namespace {

bool writeReportFile(const TParsedFilePresenter& presenter, const std::string& path, IMessageSink* messages,
    const ReportWriter& writeReport)
{
    // Calling an empty std::function would throw std::bad_function_call, which the handler below
    // does not catch.
    if (!writeReport)
        return ReportCannotSave(messages, path, "this build cannot write PDF reports");
    try {
        writeReport(presenter, path);
        return true;
    } catch (const LedgerliftError& e) {
        // Only LedgerliftError becomes a message; std::bad_alloc passes through to the caller. The
        // general text of the exception stands in when it carries no reason.
        return ReportCannotSave(messages, path, e.Reason().empty() ? e.what() : e.Reason());
    }
}

// A file name made of what names a group of rows: letters, digits and
// "-_." kept (and every character outside ASCII), anything else "_".
std::string fileNamePart(std::string_view text)
{
    std::string out;
    for (const char c : text) {
        // Plain char may be signed, so the byte is converted before the comparison with 0x80.
        // Bytes from there up are kept, which leaves UTF-8 sequences whole.
        const auto u = static_cast<unsigned char>(c);
        const bool kept = u >= 0x80 || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '_' || c == '.';
        out += kept ? c : '_';
    }
    // Leading dots go, so a name can be neither hidden nor "..": "..my bank" becomes "my_bank".
    // The result may be empty.
    while (!out.empty() && out.front() == '.')
        out.erase(0, 1);
    return out;
}

// The name of a group: the account's institution, number and type, or the
// input's name without its extension.
std::string groupName(const TParsedTransaction& T, SplitBy splitBy)
{
    std::string name;
    if (splitBy == SplitBy::File) {
        const std::string_view file = NamePart(T.FileName());
        // The extension is cut before cleaning: "Jan 2017.qif" gives "Jan_2017".
        name = fileNamePart(file.substr(0, file.size() - ExtensionPart(file).size()));
    } else if (const TParsedAccount* account = T.Account()) {
        // Empty parts are skipped along with their hyphen: "Bank One", "" and "CHECKING" give
        // "Bank_One-CHECKING".
        for (const std::string& part :
            {account->FinancialOrganization, account->GetAccountID(), account->AccountRawType})
            if (!part.empty())
                name += (name.empty() ? "" : "-") + fileNamePart(part);
    }
    // The fallback means a group name is never empty, so WriteSplitOutputs can leave an empty
    // string for rows that belong to no group.
    return name.empty() ? (splitBy == SplitBy::File ? "statement" : "account") : name;
}

} // namespace

bool WriteOutput(TParsedFilePresenter& presenter, const TMainOptions& options, OutputKind kind, ActiveSection section,
    const OutputTarget& target, IMessageSink* messages, const ReportWriter& writeReport, const WriterThreads& threads)
{
    const std::string& path = target.path;
    // These returns come before the switch, so for such sections the kind no longer matters, and
    // the path keeps whatever extension the caller gave it.
    if (!OutputKindInfoOf(kind).sectionsOfItsOwn) {
        if (section == ActiveSection::Categories)
            return SaveCSVFileCategories(presenter, options, path, messages);
        if (section == ActiveSection::Memorized)
            return SaveCSVFileMemorized(presenter, options, path, messages);
    }
    switch (kind) {
    case OutputKind::Csv:
        // A preset takes precedence over the ordinary CSV layout.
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

std::vector<SplitOutput> WriteSplitOutputs(TParsedFilePresenter& presenter, const TMainOptions& options,
    OutputKind kind, ActiveSection section, SplitBy splitBy, const std::string& folder, IMessageSink& messages,
    const ReportWriter& writeReport)
{
    std::vector<SplitOutput> outputs;
    // Only the last folder of the path is made; a missing parent is reported as a failure. A path
    // that already exists is accepted.
    if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) {
        messages.ShowMessage(
            WorkspaceMessages().CannotSave, WithReason(folder, std::strerror(errno)), MessageIcon::Error);
        return outputs;
    }
    RowList& rows = presenter.ListView();
    // The marks are copied first because the loop over the groups overwrites them.
    std::vector<bool> checked(rows.Count());
    std::vector<std::string> groupOf(rows.Count());
    std::vector<std::string> names; // in the order the groups first come
    for (std::size_t i = 0; i < rows.Count(); ++i) {
        checked[i] = rows[i].IsChecked();
        // A row without a transaction keeps an empty group name, which equals no entry of names,
        // so it is unchecked for every file.
        if (!rows[i].transaction)
            continue;
        groupOf[i] = groupName(*rows[i].transaction, splitBy);
        // Only checked rows introduce a group, so a group with none checked gets no file.
        if (checked[i] && std::find(names.begin(), names.end(), groupOf[i]) == names.end())
            names.push_back(groupOf[i]);
    }
    const OutputKindInfo& info = OutputKindInfoOf(kind);
    std::vector<std::string> taken;
    for (const std::string& name : names) {
        std::string file = name + std::string(info.nameSuffix);
        for (int n = 2; std::find(taken.begin(), taken.end(), file) != taken.end(); ++n)
            file = name + '-' + std::to_string(n) + std::string(info.nameSuffix);
        taken.push_back(file);
        const std::string path = folder + file + std::string(info.extension);
        // A row is on only if it was checked at the start and belongs to this group. The saved
        // marks must be used, since the current ones were narrowed for the previous group.
        for (std::size_t i = 0; i < rows.Count(); ++i)
            rows.SetChecked(i, checked[i] && groupOf[i] == name);
        // A failed file is recorded as not written and the loop goes on to the next group.
        outputs.push_back({path, WriteOutput(presenter, options, kind, section, {path, {}}, &messages, writeReport)});
    }
    // The last pass leaves at most one group checked, so the saved marks are put back here.
    for (std::size_t i = 0; i < rows.Count(); ++i)
        rows.SetChecked(i, checked[i]);
    return outputs;
}

} // namespace ledgerlift
