// The Print command: Qt's print preview over the report. Kept apart from the
// renderer because it is the report's only use of QtWidgets.
#include <QPrintPreviewDialog>
#include <QPrinter>

#include "report/report_renderer.h"
#include "report/report_template.h"
#include "report/transaction_printer.h"

namespace ledgerlift {

void TTransactionPrinter::Print(
    const std::string& aResourceName, const std::string& aTitle, TReportDataset* aDataset, QWidget* parent)
{
    if (!aDataset)
        return;
    const ReportTemplate report = ReportTemplate::FromResource(aResourceName);
    const DateValue today = Now();
    QPrinter printer(QPrinter::HighResolution);
    printer.setFullPage(true);
    printer.setPageLayout(TemplatePageLayout(report));
    printer.setDocName(QString::fromStdString(aTitle));
    QPrintPreviewDialog preview(&printer, parent);
    // The preview asks again whenever the page set-up changes.
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested,
        [&](QPrinter* target) { PaintReport(report, *aDataset, *target, today); });
    preview.exec();
}

} // namespace ledgerlift
