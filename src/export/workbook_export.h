// The checked transaction rows as a workbook: one sheet of text cells holding
// exactly the texts of the table and the CSV file, ".xls" or ".xlsx" by the
// file name's extension.
#pragma once

#include <string>

#include "export/workbook.h"
#include "workspace/main_options.h"
#include "workspace/parsed_file_presenter.h"

namespace ledgerlift {

// True when the workbook was saved. A workbook that cannot be written shows
// "Cannot save to this file"; one that cannot hold the rows shows why. Either
// way the file that was there stays as it was. format, when given, decides
// instead of the extension.
// "Add R to references" applies as in the CSV file.
bool SaveXLSFile(TParsedFilePresenter& presenter, const TMainOptions& options, const std::string& aFileName,
    IMessageSink* messages, std::optional<OutputKind> format = {}, const XlsxWriterSettings& xlsx = {});

} // namespace ledgerlift
