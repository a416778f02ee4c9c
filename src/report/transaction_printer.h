// Printing the checked transaction rows, and writing them as a PDF report, in
// the program's one report layout "REP_PARSED_TRANSACTIONS".
//
// The printer copies the rows into its report table (raw values, not the
// table's cell texts) and hands table and template to the renderer. Both
// commands always report the transaction list, whatever list is on show.
//
// Both need a QGuiApplication (QApplication for Print). The renderer is QtGui
// only; Print, which shows Qt's print preview, is defined in
// print_preview.cpp and needs the library ll_report_preview (QtWidgets).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "report/report_dataset.h"
#include "workspace/parsed_file_presenter.h"

class QWidget;

namespace ledgerlift {

struct ReportProgress;

// Runs paint, which draws the whole report and tells its progress, and returns
// when it is done; it may run paint on another thread meanwhile and show the
// progress. Throws what paint throws (ReportCancelled when it was stopped).
using ReportPaintRunner = std::function<void(const std::function<void(const ReportProgress&)>& paint)>;

inline constexpr const char* kTransactionReport = "REP_PARSED_TRANSACTIONS";

class TTransactionPrinter {
public:
    TTransactionPrinter();
    ~TTransactionPrinter();
    TTransactionPrinter(const TTransactionPrinter&) = delete;
    TTransactionPrinter& operator=(const TTransactionPrinter&) = delete;

    // The report table, created at the first call.
    TReportDataset* GetDataset();

    // Empties the table, then appends one record per checked row of aListView
    // that holds a transaction, in the rows' order.
    void AddTransactions(TReportDataset* aDataSet, const RowList& aListView);
    // Appends one record filled from T.
    void AddTransaction(TReportDataset* aDataSet, const TParsedTransaction& T);

    // Shows the report in Qt's print preview (print, page set-up, zoom); returns
    // when the window closes. Nothing happens without a table. Throws
    // LedgerliftError when the template is missing or unreadable. Every
    // painting of the pages (the preview's and the printer's) goes through
    // run when one is given; when run stops one, the preview closes and
    // Print returns false.
    bool Print(const std::string& aResourceName, const std::string& aTitle, TReportDataset* aDataset,
        QWidget* parent = nullptr, const ReportPaintRunner& run = {});
    // Writes the report as a PDF file. Nothing happens without a table. Throws
    // LedgerliftError of kind CannotSave ("Cannot save to this file") when the file cannot be
    // written, leaving the file that was there as it was, and LedgerliftError
    // for a missing or unreadable template.
    void PDF(const std::string& aFileName, const std::string& aResourceName, const std::string& aTitle,
        TReportDataset* aDataset, const ReportProgress* progress = nullptr);

private:
    std::unique_ptr<TReportDataset> FDataset;
};

// The PDF kind of the Convert command and of the quiet conversion: the checked
// transaction rows of the workspace as the report. Makes no QGuiApplication:
// the caller makes one first (on the "offscreen" platform when there is no
// display). Throws LedgerliftError of kind CannotSave ("Cannot save to this file") on failure,
// leaving an old file intact. progress (optional) is told of the rows copied
// and the pages painted and may stop the report (ReportCancelled, no file).
// Reads the presenter's rows only: it may run on a worker thread while nobody
// changes them.
void WriteTransactionReportPdf(
    const TParsedFilePresenter& presenter, const std::string& path, const ReportProgress* progress = nullptr);

} // namespace ledgerlift
