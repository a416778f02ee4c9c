// The window's PDF report and Print on a worker thread: the rows are copied
// and the pages painted while the window goes on handling its events and
// shows the progress with Cancel (RunInBackground). The workspace's rows are
// only read meanwhile; no input reaches the window until the work has ended.
#pragma once

#include <string>

class QWidget;

namespace ledgerlift {

class TParsedFilePresenter;
class TReportDataset;

// Writes the checked transaction rows as the PDF report at path. False when
// the person cancelled (no file is left, an old one is as it was); throws
// LedgerliftError when the file cannot be written.
bool WriteReportPdfWithProgress(QWidget* parent, const TParsedFilePresenter& presenter, const std::string& path);
// The same for a report table made already.
bool WriteDatasetPdfWithProgress(QWidget* parent, const TReportDataset& dataset, const std::string& path);

// The print preview of the checked transaction rows; its pages (and the
// printer's) are painted on the worker. False when the person cancelled.
bool PrintWithProgress(QWidget* parent, const TParsedFilePresenter& presenter);

} // namespace ledgerlift
