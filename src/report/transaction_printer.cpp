/*
 * Copies the checked rows of a transaction list into a report table and has the renderer write
 * that table as a PDF. WriteTransactionReportPdf runs the whole path: it gets the table, fills it,
 * then hands it to PDF. The printer owns the table, so a pointer from GetDataset is good only
 * while that printer lives.
 */
#include "report/transaction_printer.h"

#include <limits>

#include "report/report_renderer.h"
#include "report/report_template.h"

namespace ledgerlift {

namespace {

// The one place that knows how a row tells whether it is checked.
bool isChecked(const Row& row)
{
    return row.IsChecked();
}

} // namespace

TTransactionPrinter::TTransactionPrinter() = default;
TTransactionPrinter::~TTransactionPrinter() = default;

TReportDataset* TTransactionPrinter::GetDataset()
{
    // Later calls return the same table with the records it holds; emptying it is left to
    // AddTransactions.
    if (!FDataset) {
        FDataset = std::make_unique<TReportDataset>();
        FDataset->Open();
    }
    return FDataset.get();
}

void TTransactionPrinter::AddTransactions(TReportDataset* aDataSet, const RowList& aListView)
{
    if (!aDataSet)
        return;
    // Reopening drops the earlier records, so a second filling does not report a row twice.
    aDataSet->Close();
    aDataSet->Open();
    for (std::size_t i = 0; i < aListView.Count(); ++i) {
        const Row& row = aListView[i];
        if (isChecked(row) && row.transaction)
            AddTransaction(aDataSet, *row.transaction);
    }
}

void TTransactionPrinter::AddTransaction(TReportDataset* aDataSet, const TParsedTransaction& T)
{
    if (!aDataSet)
        return;
    TReportDataset::Values values;
    values.date = T.Date();
    values.amount = T.Amount();
    values.inflow = T.AmountIn();
    values.outflow = T.AmountOut();
    // A statement without a closing balance gives its rows none.
    values.balance = T.HasBalance() ? T.Balance() : std::numeric_limits<double>::quiet_NaN();
    values.payee = T.Payee();
    values.memo = T.Memo();
    values.category = T.RawCategory();
    values.checknum = T.CheckNum();
    values.fileName = T.FileName();
    aDataSet->Append(values);
}

void TTransactionPrinter::PDF(const std::string& aFileName, const std::string& aResourceName, const std::string& aTitle,
    TReportDataset* aDataset, const ReportProgress* progress)
{
    if (!aDataset)
        return;
    // Read before any writing starts: a missing template throws here, with the old file untouched.
    const ReportTemplate report = ReportTemplate::FromResource(aResourceName);
    WriteReportPdf(report, *aDataset, aFileName, aTitle, Now(), progress);
}

void WriteTransactionReportPdf(
    const TParsedFilePresenter& presenter, const std::string& path, const ReportProgress* progress)
{
    TTransactionPrinter printer;
    TReportDataset* dataset = printer.GetDataset();
    printer.AddTransactions(dataset, presenter.ListView());
    // Asked after the rows are copied and before the template is read, so a stop here throws with
    // no output begun.
    if (progress && progress->onProgress && !progress->onProgress(0))
        throw ReportCancelled();
    printer.PDF(path, kTransactionReport, std::string(), dataset, progress);
}

} // namespace ledgerlift
