// The Print command: Qt's print preview over the report. Kept apart from the
// renderer because it is the report's only use of QtWidgets.
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTimer>

#include "report/report_renderer.h"
#include "report/report_template.h"
#include "report/transaction_printer.h"

namespace ledgerlift {

bool TTransactionPrinter::Print(const std::string& aResourceName, const std::string& aTitle, TReportDataset* aDataset,
    QWidget* parent, const ReportPaintRunner& run)
{
    if (!aDataset)
        return true;
    const ReportTemplate report = ReportTemplate::FromResource(aResourceName);
    const DateValue today = Now();
    QPrinter printer(QPrinter::HighResolution);
    printer.setFullPage(true);
    printer.setPageLayout(TemplatePageLayout(report));
    printer.setDocName(QString::fromStdString(aTitle));
    QPrintPreviewDialog preview(&printer, parent);
    bool stopped = false;
    // The preview asks again whenever the page set-up changes, and the printer
    // is painted the same way.
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview, [&](QPrinter* target) {
        const auto paint = [&](const ReportProgress& progress) {
            PaintReport(report, *aDataset, *target, today, MissingCharacters::ShowBox, &progress);
        };
        if (!run) {
            paint(ReportProgress{});
            return;
        }
        try {
            run(paint);
        } catch (const ReportCancelled&) {
            stopped = true;
            QTimer::singleShot(0, &preview, &QDialog::reject);
        }
    });
    preview.exec();
    return !stopped;
}

} // namespace ledgerlift
