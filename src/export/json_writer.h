// JSON lines for programs that read statements (plain-text accounting
// importers, scripts): one object per checked row of a section, one line each,
// with numbers as numbers, dates as ISO 8601 dates ("2017-01-15"), keys in
// English snake case, and empty cells left out. A row's fields are those of its
// table row, so the JSON, the CSV file and the table always agree: a money or
// share figure is the value its cell shows, rounded as the cell's pattern
// rounds it and written in its shortest exact form ("3089.16", "-5"), with a
// point whatever the locale.
#pragma once

#include <string>
#include <vector>

#include "export/csv_writer.h"

namespace ledgerlift {

// The keys of the three column sets, in column order; a transaction's then
// has "category" (a QIF record's or split part's category), which no column
// of the table or the CSV file shows.
const std::vector<std::string>& TransactionJsonKeys();
const std::vector<std::string>& CategoryJsonKeys();
const std::vector<std::string>& MemorizedJsonKeys();

// The lines of the checked rows of a section, each ending in LF.
std::string JsonLines(
    const TParsedFilePresenter& presenter, ActiveSection section, const FormattingThreads& formatting = {});

// Writes JsonLines as a UTF-8 file through a temporary file; on failure shows
// "Cannot save to this file" with the reason and returns false. "Add R to
// references" applies as in the CSV file.
bool SaveJSONFile(TParsedFilePresenter& presenter, const TMainOptions& options, ActiveSection section,
    const std::string& aFileName, IMessageSink* messages, const FormattingThreads& formatting = {});

} // namespace ledgerlift
