// The load-progress window and its timing, the guard during a load, and the
// views over the workspace's lists.
#include <QHeaderView>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include "gui/form_import_loading.h"
#include "gui/row_table_model.h"
#include "gui/row_table_view.h"
#include "gui/source_text_view.h"
#include "gui_fixture.h"
#include "settings/settings_helper.h"
#include "ui_form_main.h"
#include "workspace/import_loading.h"
#include "workspace/parsed_file_presenter.h"

namespace ledgerlift::test {
namespace {

using Views = GuiTest;

// The data are the same on every call: amounts run from -3.5 to 2.5 and start again at the eighth
// row, and payees repeat every three rows, so three rows are enough to include the long name.
std::vector<Txn> manyTransactions(int n)
{
    static const char* payees[] = {"Alpha", "Bravo", "A much longer payee name than the others"};
    std::vector<Txn> out;
    for (int i = 0; i < n; ++i)
        out.push_back({"20240105", (i % 7) - 3.5, payees[i % 3]});
    return out;
}

// Replaces the tick source of the load progress with a number the test moves by hand, so no test
// has to wait. The source holds a pointer to this object; the destructor therefore removes it
// before the object goes away.
struct FakeClock {
    std::uint32_t now = 1000;
    FakeClock()
    {
        TfmImportLoading::SetTickSource([this] { return now; });
    }
    ~FakeClock() { TfmImportLoading::SetTickSource(nullptr); }
};

// The first argument of Loading is the phase: 0 starts a load, 1 reports progress with a count, 2
// ends it. The result says whether the load may go on.
TEST_F(Views, ProgressWindowAppearsAfterHalfASecondAndRelabelsOnceASecond)
{
    auto window = OpenWindow();
    FakeClock clock;
    GuiLoadProgressHost& host = window->ProgressHost();
    TfmImportLoading::SetHost(&host);

    ASSERT_TRUE(TfmImportLoading::Loading(0, 0));
    // The clock goes from 1000 to 1400, still under half a second since the start, so the report
    // passes without a window.
    clock.now += 400;
    EXPECT_TRUE(TfmImportLoading::Loading(1, 10));
    EXPECT_EQ(host.CurrentWindow(), nullptr) << "a short load shows no window";

    clock.now += 200; // 600 ms after the start
    EXPECT_TRUE(TfmImportLoading::Loading(1, 20));
    TfmImportLoadingWindow* progress = host.CurrentWindow();
    ASSERT_NE(progress, nullptr);
    EXPECT_TRUE(progress->isVisible());
    EXPECT_FALSE(progress->isModal());
    EXPECT_EQ(progress->windowTitle(), "Loading the file...");
    EXPECT_EQ(progress->ProgressText(), "Loaded so far: 20");

    // The label was written at 1600. At 2200 it is 600 ms old and stays; at 2800 it is 1200 ms old
    // and takes the new count, so the 30 is never shown.
    clock.now += 600; // checked again, but the label is not a second old
    EXPECT_TRUE(TfmImportLoading::Loading(1, 30));
    EXPECT_EQ(progress->ProgressText(), "Loaded so far: 20");
    clock.now += 600;
    EXPECT_TRUE(TfmImportLoading::Loading(1, 40));
    EXPECT_EQ(progress->ProgressText(), "Loaded so far: 40");

    // Closing the window asks the load to stop at the next check.
    progress->close();
    // Closing only records the wish to stop. The window stays until the load itself ends, since
    // the loader is still reporting to it.
    EXPECT_TRUE(progress->isVisible());
    clock.now += 600;
    // The next check passes the stop on by returning false; the end phase then returns true and
    // removes the window. The progress pointer must not be used after that.
    EXPECT_FALSE(TfmImportLoading::Loading(1, 50));
    EXPECT_TRUE(TfmImportLoading::Loading(2, 50));
    EXPECT_EQ(host.CurrentWindow(), nullptr);

    // Cancel does the same.
    TfmImportLoading::Loading(0, 0);
    // The new start has cleared the earlier cancel, otherwise no window would come up here.
    clock.now += 600;
    TfmImportLoading::Loading(1, 1);
    ASSERT_NE(host.CurrentWindow(), nullptr);
    host.CurrentWindow()->findChild<QPushButton*>(QStringLiteral("btCancel"))->click();
    clock.now += 600;
    EXPECT_FALSE(TfmImportLoading::Loading(1, 2));
    // Ends the load in the host as well, so that no progress window is left over when the main
    // window is destroyed.
    TfmImportLoading::Loading(2, 2);
}

TEST_F(Views, CommandsAreGuardedDuringALoadAndClosingCancelsIt)
{
    const std::string first = WriteFile("a.ofx", OfxStatement(manyTransactions(3)));
    // Together with the first file a complete load would give 3 + 4000 = 4003 rows, the number the
    // row count is compared with at the end.
    const std::string big = WriteFile("big.ofx", OfxStatement(manyTransactions(4000)));
    auto window = OpenWindow({first});
    window->show();
    QAbstractItemModel* model = window->ListView(ActiveSection::Transactions)->model();
    ASSERT_EQ(model->rowCount(), 3);

    // Every report of the reader is a tick of 60 ms: events run on each.
    FakeClock clock;
    // Takes the place of the source set by FakeClock, whose destructor still removes it. Time now
    // moves with each reading and not with the speed of the machine.
    TfmImportLoading::SetTickSource([&clock] { return clock.now += 60; });
    int ticks = 0;
    bool guarded = true;
    int rowsSeenDuringLoad = 0;
    bool closed = false;
    // Called from within LoadFiles each time the load lets events run, so everything in here
    // happens in the middle of a load.
    window->ProgressHost().onEvents = [&] {
        ++ticks;
        rowsSeenDuringLoad = std::max(rowsSeenDuringLoad, model->rowCount());
        // One tick is enough to try the commands. The outcome is gathered in a flag and checked
        // after the load.
        if (ticks == 5) {
            Ui::TfmMain& ui = window->Form();
            guarded = !ui.btReadFile->isEnabled() && !ui.btSave->isEnabled() && !ui.btPrint->isEnabled() &&
                !ui.btCopyToClipboard->isEnabled() && !ui.ckSelectAll->isEnabled() && !ui.mnUndoLastLoad->isEnabled() &&
                !ui.mnLanguage->menuAction()->isEnabled() && ui.edFileName->isReadOnly();
            // Called directly, past the disabled buttons, because the methods must refuse by
            // themselves. The queued file name is still there afterwards if BrowseAndLoad never
            // opened its dialog.
            window->UndoLastLoad();
            Dialogs().nextOpenFileNames.push_back({first});
            window->BrowseAndLoad();
            guarded = guarded && Dialogs().nextOpenFileNames.size() == 1;
            // Unticking a row must be refused too; that the first transaction is still checked is
            // confirmed once the load is over.
            guarded = guarded && !model->setData(model->index(0, 0), Qt::Unchecked, Qt::CheckStateRole);
            emit window->ListView(ActiveSection::Transactions)->horizontalHeader()->sectionClicked(2);
        }
        // Closed once the table has grown past the first file's rows.
        if (!closed && rowsSeenDuringLoad > 3) {
            closed = true;
            window->close();
        }
    };
    window->LoadFiles({big});
    // The callback refers to locals of this test, so it is removed as soon as the load returns.
    window->ProgressHost().onEvents = nullptr;
    EXPECT_GE(ticks, 5);
    EXPECT_TRUE(guarded);
    EXPECT_GT(rowsSeenDuringLoad, 3) << "the table grows while the file loads";
    EXPECT_LT(model->rowCount(), 4003) << "closing the window cancels the load";
    EXPECT_TRUE(ParsedFilePresenter().ListView()[0].IsChecked());
    // The close was put off while the load ran, so the event loop has to turn once more before the
    // window is gone.
    QCoreApplication::processEvents();
    EXPECT_FALSE(window->isVisible()) << "the window closes once the load has stopped";
    // The stored width shows that the delayed close still saves the window's settings.
    EXPECT_TRUE(AppStorage().ValueStored("formwidth"));
}

TEST_F(Views, ModelFollowsTheListAndTheViewShadesEverySecondRow)
{
    const std::string file = WriteFile("s.ofx", OfxStatement(manyTransactions(6)));
    auto window = OpenWindow({file});
    RowTableView* view = window->ListView(ActiveSection::Transactions);
    QAbstractItemModel* model = view->model();
    ASSERT_EQ(model->rowCount(), 6);
    // Rows 2, 4, 6 are shaded across the whole width, also right of the last column.
    window->resize(900, 500);
    window->show();
    // Only the first three columns stay visible, so that the table ends before the right edge of
    // the viewport and leaves an empty strip to probe.
    view->setColumnHidden(0, false);
    for (int c = 3; c < model->columnCount(); ++c)
        view->setColumnHidden(c, true);
    // A selected or current row is painted in its own colours, which would hide the shading.
    view->clearSelection();
    view->setCurrentIndex({});
    QCoreApplication::processEvents();
    // The viewport is grabbed rather than the whole view, so the row and column positions asked
    // for below are pixel positions in the image.
    const QImage image = view->viewport()->grab().toImage();
    const int past = view->horizontalHeader()->length() + 20;
    // Without empty space to the right of the last column, the probe point would lie outside the
    // image.
    ASSERT_LT(past, image.width());
    for (int row = 0; row < 4; ++row) {
        const int y = view->rowViewportPosition(row) + view->rowHeight(row) / 2;
        // Rows count from 0 here, so the odd indexes 1 and 3 are the second and fourth rows on the
        // screen.
        const QColor expected = row % 2 == 1 ? QColor(224, 255, 255) : view->palette().color(QPalette::Base);
        EXPECT_EQ(image.pixelColor(past, y), expected) << "row " << row;
        EXPECT_EQ(image.pixelColor(view->columnViewportPosition(2) + view->columnWidth(2) - 3, y), expected)
            << "row " << row;
    }
    for (int c = 3; c < model->columnCount(); ++c)
        view->setColumnHidden(c, false);
    QPalette dark;
    dark.setColor(QPalette::Base, QColor(30, 30, 30));
    // On a dark base the shade must stay dark as well, or light text on it could not be read.
    EXPECT_LT(RowTableView::shadeColor(dark).lightness(), 80);
    EXPECT_FALSE(window->ListView(ActiveSection::Categories)->shaded());

    // Right alignment by caption, check boxes in the first column only.
    const int amount = Column(*window, "Amount");
    const int payee = Column(*window, "Payee");
    // The role can hold a vertical flag too, so the horizontal one is tested by itself and not by
    // comparing the whole value.
    EXPECT_TRUE(model->index(0, amount).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight);
    EXPECT_TRUE(model->index(0, payee).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignLeft);
    EXPECT_TRUE(model->index(0, 0).flags() & Qt::ItemIsUserCheckable);
    EXPECT_FALSE(model->index(0, payee).flags() & Qt::ItemIsUserCheckable);

    // Fitted after the load: the longest payee fits, a short column fits its caption.
    const QFontMetrics metrics(view->font());
    EXPECT_GE(view->columnWidth(payee),
        metrics.horizontalAdvance(QStringLiteral("A much longer payee name than the others")));
    const QFontMetrics header(view->horizontalHeader()->font());
    // The caption needs more than its text width; the 30 pixels are the room demanded beside it.
    EXPECT_GE(view->columnWidth(amount), header.horizontalAdvance(QStringLiteral("Amount")) + 30);

    // Undo removes the rows from the view.
    window->UndoLastLoad();
    EXPECT_EQ(model->rowCount(), 0);
}

TEST_F(Views, DroppedFilesAppendOneLoadEach)
{
    const std::string a = WriteFile("a.ofx", OfxStatement(manyTransactions(2)));
    const std::string b = WriteFile("b.ofx", OfxStatement(manyTransactions(3)));
    auto window = OpenWindow({a});
    QMimeData data;
    // The first file is dropped again on purpose: a repeated file is loaded once more, while the
    // web address is passed over.
    data.setUrls({QUrl::fromLocalFile(QString::fromStdString(b)), QUrl::fromLocalFile(QString::fromStdString(a)),
        QUrl(QStringLiteral("https://example.com/x.ofx"))});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &drop);
    // Lets anything the drop has left to the event loop finish before the list is read.
    QCoreApplication::processEvents();
    // Each entry is the running total after one load: 2, then 2 + 3 = 5, then 5 + 2 = 7.
    EXPECT_EQ(ParsedFilePresenter().LoadList(), (std::vector<std::string>{"2", "5", "7"}));
}

TEST_F(Views, AnErrorInAnEventHandlerIsShownAndTheProgramGoesOn)
{
    struct Throwing : QObject {
        // Throws from inside the delivery of an event, so the exception has to be caught by the
        // application's own dispatch; Qt does not support exceptions that pass through its event
        // loop.
        bool event(QEvent*) override { throw std::runtime_error("Something broke"); }
    } object;
    QEvent event(QEvent::User);
    // An event whose handler threw counts as not handled.
    EXPECT_FALSE(QApplication::sendEvent(&object, &event));
    ASSERT_EQ(Dialogs().messages.size(), 1u);
    EXPECT_EQ(Dialogs().messages[0].text, "Something broke");
    EXPECT_EQ(Dialogs().messages[0].icon, MessageIcon::Error);
}

TEST_F(Views, SourceViewSplitsLinesWithoutCopyingThemIntoAWidget)
{
    SourceTextView view;
    // Holds the three kinds of line end: "\r\n" is one break and not two, and a lone "\r" breaks a
    // line as well.
    view.SetSourceText("one\r\ntwo\nthree\rfour");
    ASSERT_EQ(view.LineCount(), 4u);
    EXPECT_EQ(view.Line(0), "one");
    EXPECT_EQ(view.Line(1), "two");
    EXPECT_EQ(view.Line(2), "three");
    EXPECT_EQ(view.Line(3), "four");
    view.SetSourceText("");
    EXPECT_EQ(view.LineCount(), 0u);
    // A line end closes its line and does not open an empty one after it, so this is one line; the
    // empty text before it has none.
    view.SetSourceText("last line ends\n");
    EXPECT_EQ(view.LineCount(), 1u);
}

} // namespace
} // namespace ledgerlift::test
