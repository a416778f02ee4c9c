/*
 * Runs the PDF writers and the page painting of the print preview through RunInBackground, which
 * shows progress and lets the person cancel. A cancel travels as a ReportCancelled exception from
 * runReport to the public functions, which turn it into a false result; other exceptions are not
 * caught here. Printing takes two steps: the rows are first copied into the printer's dataset,
 * then Print gets a callback that sends its painting through runReport too.
 */
#include "gui/report_tasks.h"

#ifdef LEDGERLIFT_HAS_REPORT

#include <QApplication>
#include <cmath>

#include "gui/background_task.h"
#include "gui/task_texts.h"
#include "report/report_renderer.h"
#include "report/report_template.h"
#include "report/transaction_printer.h"

namespace ledgerlift {

namespace {

QString qs(const std::string& s)
{
    return QString::fromStdString(s);
}

ReportProgress progressOf(TaskProgress& task)
{
    // The work reports a fraction, so 0.426 becomes 42.6 and is shown as 43 percent; a false
    // return tells it to stop. The lambda refers to task, so the ReportProgress must not outlive
    // the task it was made for.
    return ReportProgress{[&task](double done) {
        task.SetPercent(static_cast<int>(std::lround(done * 100)));
        return !task.Cancelled();
    }};
}

// Runs the work that paints or writes a report; ReportCancelled when the
// person cancelled, whatever the work was doing then.
void runReport(QWidget* parent, const std::string& label, const std::function<void(const ReportProgress&)>& work)
{
    const MainTaskTexts texts = MainTaskTexts::Current();
    const bool finished = RunInBackground(parent, {qs(label), qs(texts.Cancel), false}, [&](TaskProgress& task) {
        const ReportProgress progress = progressOf(task);
        work(progress);
    });
    if (!finished)
        throw ReportCancelled();
}

} // namespace

bool WriteReportPdfWithProgress(QWidget* parent, const TParsedFilePresenter& presenter, const std::string& path)
{
    try {
        runReport(parent, MainTaskTexts::Current().WritingPdf,
            [&](const ReportProgress& progress) { WriteTransactionReportPdf(presenter, path, &progress); });
    } catch (const ReportCancelled&) {
        return false;
    }
    return true;
}

bool WriteDatasetPdfWithProgress(QWidget* parent, const TReportDataset& dataset, const std::string& path)
{
    const ReportTemplate report = ReportTemplate::FromResource(kTransactionReport);
    try {
        runReport(parent, MainTaskTexts::Current().WritingPdf, [&](const ReportProgress& progress) {
            WriteReportPdf(report, dataset, path, std::string(), Now(), &progress);
        });
    } catch (const ReportCancelled&) {
        return false;
    }
    return true;
}

#ifdef LEDGERLIFT_HAS_PRINT_PREVIEW
bool PrintWithProgress(QWidget* parent, const TParsedFilePresenter& presenter)
{
    const std::string preparing = MainTaskTexts::Current().PreparingPages;
    TTransactionPrinter printer;
    TReportDataset* dataset = printer.GetDataset();
    try {
        // AddTransactions is not handed the progress, so this step reports no percentage and
        // cannot ask about a cancel while it copies; runReport still throws afterwards when
        // RunInBackground returns false.
        runReport(
            parent, preparing, [&](const ReportProgress&) { printer.AddTransactions(dataset, presenter.ListView()); });
    } catch (const ReportCancelled&) {
        return false;
    }
    return printer.Print(kTransactionReport, "Ledgerlift", dataset, parent, [parent, preparing](const auto& paint) {
        // The preview's window when it is open, so the progress shows over it.
        QWidget* over = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : parent;
        runReport(over, preparing, paint);
    });
}

#endif

} // namespace ledgerlift

#endif
