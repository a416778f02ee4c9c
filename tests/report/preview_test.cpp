/*
 * Drives the printer's modal preview with nobody at the screen: a table of 80 rows is filled, a
 * timer is armed, and Print is then expected to hold the test until the timer's callback has
 * counted the pages and rejected the dialog.
 */
#include <QApplication>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QTimer>
#include <gtest/gtest.h>

#include "report/transaction_printer.h"

using namespace ledgerlift;

// The Print command shows Qt's preview with the report's pages in it.
TEST(TTransactionPrinter, PrintShowsThePreview)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int argc = 1;
    char name[] = "report_preview_tests";
    char* argv[] = {name, nullptr};
    QApplication app(argc, argv);

    TTransactionPrinter printer;
    TReportDataset* table = printer.GetDataset();
    for (int i = 0; i < 80; ++i) {
        TParsedTransaction T;
        T.SetPayee("Payee " + std::to_string(i));
        T.SetAmount(i);
        printer.AddTransaction(table, T);
    }

    int pages = -1;
    bool sawPreview = false;
    // Armed before Print because the dialog's own event loop has to fire it. If no preview widget
    // is found, pages stays -1 and the check below fails.
    QTimer::singleShot(300, [&] {
        auto* dialog = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
        if (dialog) {
            sawPreview = true;
            if (auto* view = dialog->findChild<QPrintPreviewWidget*>())
                pages = view->pageCount();
            dialog->reject();
        }
    });
    printer.Print(kTransactionReport, "", table);
    EXPECT_TRUE(sawPreview);
    EXPECT_GE(pages, 2);

    printer.Print(kTransactionReport, "", nullptr); // without a table nothing is shown
}
