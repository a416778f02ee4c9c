// Shows the main window on the desktop's display with a statement loaded and
// photographs the whole screen with ImageMagick's import: the empty window,
// the loaded table with its title and status, the table's context menu, View
// > Sort By, the search in Source, the Notes tab and a note's line in Source,
// the Settings tab and the output kinds with Journal chosen.
// For a look at the window under Xvfb:
//   xvfb-run -a -s "-screen 0 1100x650x24" build/tests/gui/desktop_screens de STATEMENT /tmp/shots
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <filesystem>
#include <fstream>

#include "gui/desktop.h"
#include "gui/form_main.h"
#include "gui/main_window_features.h"
#include "gui/notes_view.h"
#include "gui/qt_views.h"
#include "gui/row_table_view.h"
#include "gui/source_search.h"
#include "gui/table_menu.h"
#include "screen_shots.h"
#include "ui_form_main.h"

using namespace ledgerlift;
using ledgerlift::test::Settle;
using ledgerlift::test::Shoot;
using ledgerlift::test::Shots;

int main(int argc, char** argv)
{
    LedgerliftApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: desktop_screens LANGUAGE STATEMENT [FOLDER]\n");
        return 2;
    }
    Shots().language = QString::fromLocal8Bit(argv[1]);
    const std::string statement = argv[2];
    Shots().folder = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QDir::currentPath();
    // Settings of its own, removed at the end: the language, no first-run notice.
    QTemporaryDir settings;
    std::filesystem::create_directories(settings.path().toStdString() + "/Mirelda");
    std::ofstream(settings.path().toStdString() + "/Mirelda/Ledgerlift.ini")
        << "[main]\r\nInstallNotifyURL=http://127.0.0.1:9/installed\r\nlanguage=" << Shots().language.toStdString()
        << "\r\nformleft=20\r\nformtop=20\r\nformwidth=1040\r\nformheight=580\r\n";
    Dialogs().testMode = true; // no file dialog at the first start
    Dialogs().nextOpenFileNames.push_back({});
    TfmMain window({}, settings.path().toStdString());
    window.show();
    Shoot(QStringLiteral("empty"));

    window.LoadFiles({statement});
    Shoot(QStringLiteral("loaded"));
    // No window manager draws the title under a bare Xvfb: it is printed.
    std::printf("title: %s\nstatus: %s\n", qPrintable(window.windowTitle()), qPrintable(window.StatusText()));

    RowTableView* view = window.ListView(ActiveSection::Transactions);
    view->setFocus();
    view->selectionModel()->select(view->model()->index(1, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    view->selectionModel()->setCurrentIndex(view->model()->index(1, 0), QItemSelectionModel::NoUpdate);
    const std::unique_ptr<QMenu> menu = window.Features().Menu(ActiveSection::Transactions).BuildMenu();
    const QRect row = view->visualRect(view->model()->index(1, 2));
    menu->popup(view->viewport()->mapToGlobal(row.center()));
    Shoot(QStringLiteral("context-menu"));
    menu->hide();

    QMenu* viewMenu = window.findChild<QMenu*>(QStringLiteral("mnView"));
    window.menuBar()->setActiveAction(viewMenu->menuAction());
    Settle(200);
    window.Features().RebuildSortMenu();
    viewMenu->setActiveAction(window.Features().SortMenu()->menuAction());
    window.Features().SortMenu()->popup(viewMenu->geometry().topRight());
    Shoot(QStringLiteral("sort-by"));
    window.Features().SortMenu()->hide();
    viewMenu->hide();

    window.Features().ShowInSource(1);
    Shoot(QStringLiteral("show-in-source"));

    window.Form().pcMain->setCurrentWidget(window.Form().tsGrid);
    window.Form().ckOpenAfterSave->setChecked(false);
    QTemporaryDir out;
    Dialogs().nextSaveFileNames.push_back(out.path().toStdString() + "/statement.csv");
    window.Convert();
    Shoot(QStringLiteral("saved"));

    // A second file, loaded and then deleted: File > Recent Files greys it.
    const std::string gone = settings.path().toStdString() + "/gone.ofx";
    std::filesystem::copy_file(statement, gone);
    window.LoadFiles({gone});
    std::printf("title: %s\nstatus: %s\n", qPrintable(window.windowTitle()), qPrintable(window.StatusText()));
    std::filesystem::remove(gone);
    window.menuBar()->setActiveAction(window.Form().mnFile->menuAction());
    Settle(200);
    window.Form().mnFile->setActiveAction(window.Features().RecentMenu()->menuAction());
    window.Features().RecentMenu()->popup(window.Form().mnFile->geometry().topRight());
    Shoot(QStringLiteral("recent-files"));
    window.Features().RecentMenu()->hide();
    window.Form().mnFile->hide();

    // A QIF file with day-first dates and a date that is none: the Notes tab,
    // then the line of a note in Source.
    const std::string warned = settings.path().toStdString() + "/warned.qif";
    std::ofstream(warned) << "!Type:Bank\nD03/07/2024\nT-12.50\nPGrocer\n^\nD15/07/2024\nT-3.00\nPBakery\n^\n"
                             "Dsoon\nT40.00\nPSalary\n^\n";
    window.LoadFiles({warned});
    std::printf("status: %s\n", qPrintable(window.StatusText()));
    window.Form().pcMain->setCurrentWidget(window.Features().NotesTab());
    Shoot(QStringLiteral("notes"));
    emit window.Features().Notes().cellClicked(1, 3);
    Shoot(QStringLiteral("note-in-source"));
    // The Settings tab, and the output kinds with Journal chosen.
    window.Form().pcMain->setCurrentWidget(window.Form().tsSettings);
    Shoot(QStringLiteral("settings"));
    window.Form().rbCSVOUTJournal->setChecked(true);
    window.Form().pcMain->setCurrentWidget(window.Form().tsGrid);
    Shoot(QStringLiteral("journal-kind"));
    window.close();
    return 0;
}
