// Writing the checked rows of one section as one kind of output: the one way
// the command line and the window write, whatever the kind.
#pragma once

#include <functional>
#include <optional>
#include <string>

#include "export/csv_writer.h"
#include "export/output_kinds.h"
#include "export/workbook.h"
#include "workspace/main_options.h"
#include "workspace/parsed_file_presenter.h"

namespace ledgerlift {

// Writes the transaction report as a PDF file; throws LedgerliftError when it
// cannot. Given by a program that has the report (which needs Qt).
using ReportWriter = std::function<void(const TParsedFilePresenter& presenter, const std::string& path)>;

// How the writers may use the cores; the defaults take one thread per core.
struct WriterThreads {
    FormattingThreads formatting; // CSV and JSON lines
    XlsxWriterSettings xlsx;
};

struct OutputTarget {
    std::string path;
    // How notes about the file name it (the path when not given).
    std::optional<std::string> shownName;
};

// Writes the rows of section as kind, with options. Categories and memorized
// transactions are written in their plain CSV layout unless the kind has a
// layout of its own for them (JSON). Every failure is reported through
// messages as "Cannot save to this file" with the file and the reason (a
// workbook that cannot hold the rows says why instead), and the file that was
// there stays as it was. True when the file was written. Memory running out is
// thrown on (std::bad_alloc), with no file left behind, for the program to
// end or report as it does everywhere else.
bool WriteOutput(TParsedFilePresenter& presenter, const TMainOptions& options, OutputKind kind, ActiveSection section,
    const OutputTarget& target, IMessageSink* messages, const ReportWriter& writeReport = {},
    const WriterThreads& threads = {});

// One file of a split output, and whether it was written.
struct SplitOutput {
    std::string path;
    bool written = false;
};
// Writes one output per account (named after its institution, number and
// type) or per input (after its name without the extension) into folder
// (which ends in "/" and is made when missing), each holding the checked rows
// of its group; a second group of the same name gets "-2". The check marks
// are as they were afterwards. The files in the order their groups first
// come; a folder that cannot be made is reported and gives none.
std::vector<SplitOutput> WriteSplitOutputs(TParsedFilePresenter& presenter, const TMainOptions& options,
    OutputKind kind, ActiveSection section, SplitBy splitBy, const std::string& folder, IMessageSink& messages,
    const ReportWriter& writeReport = {});

} // namespace ledgerlift
