// What the main window offers beyond its form's commands, on the offscreen
// platform: the title and the status texts after loads and saves, recent
// files, the search in Source, the table's context menu and Space, sorting
// from the View menu, and tooltips.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusTipEvent>
#include <QTabWidget>
#include <QTest>
#include <filesystem>

#include "gui/main_window_features.h"
#include "gui/row_table_view.h"
#include "gui/source_search.h"
#include "gui/source_text_view.h"
#include "gui/table_menu.h"
#include "gui_fixture.h"
#include "online/app_identity.h"
#include "online/shell_open.h"
#include "recording_system.h"
#include "settings/settings_helper.h"
#include "ui_form_main.h"
#include "workspace/parsed_file_presenter.h"

namespace ledgerlift::test {
namespace {

// Drives a whole main window by its commands and reads back what the user would see: title, status
// text, check marks, menus and the match in the source. The tests write statement files, open a
// window on them and compare texts and counts, with answers for file dialogs queued before the
// command that asks. The row list behind ParsedFilePresenter() outlives a window, so a test that
// opens another one clears it in between. In kThree two rows share the payee Alpha, so a payee
// alone does not identify a row.
const std::vector<Txn> kThree{{"20240105", -5, "Alpha"}, {"20240106", 10, "Bravo"}, {"20240107", 100, "Alpha"}};

class Desktop : public GuiTest {
protected:
    // The language goes back before the base class tears down, and only if the test has changed
    // it.
    void TearDown() override
    {
        // The language is the process's: the next test starts in English.
        if (Translator().Language() != m_language)
            Translator().SetLanguage(m_language);
        GuiTest::TearDown();
    }
    // The window starts in language, as stored in its settings.
    std::unique_ptr<TfmMain> OpenWindowIn(const std::string& language, std::vector<std::string> args)
    {
        // The file has to be written before OpenWindow, because the window takes its language from
        // the stored settings when it starts. The notice address is on the loopback interface, so
        // a notice sent to it stays on this machine.
        WriteAll(m_settings + "/Mirelda/Ledgerlift.ini",
            "[main]\r\nInstallNotifyURL=http://127.0.0.1:9/installed\r\nlanguage=" + language + "\r\n");
        return OpenWindow(std::move(args));
    }
    // Selects exactly the given rows and makes the first of them the current one. NoUpdate moves
    // the current index without touching the selection just built; {0, 2} thus leaves both rows
    // selected with row 0 current, which is what the Space key goes by. The list must not be
    // empty, since its first element is read.
    void Select(TfmMain& window, std::initializer_list<int> rows)
    {
        RowTableView* view = window.ListView(ActiveSection::Transactions);
        view->clearSelection();
        for (const int row : rows)
            view->selectionModel()->select(
                view->model()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        view->selectionModel()->setCurrentIndex(view->model()->index(*rows.begin(), 0), QItemSelectionModel::NoUpdate);
    }
    // Reads the check marks from the row list and not from the view, one entry per row in the
    // list's order.
    std::vector<bool> Checks()
    {
        std::vector<bool> out;
        const RowList& list = ParsedFilePresenter().ListView();
        for (std::size_t i = 0; i < list.Count(); ++i)
            out.push_back(list[i].IsChecked());
        return out;
    }
    // Taken when the fixture is constructed, which Google Test does anew for each test, so it
    // holds the language from before the test body runs.
    std::string m_language = Translator().Language();
};

TEST_F(Desktop, TitleAndStatusSayWhatIsLoadedAndWhatWasSaved)
{
    const std::string a = WriteFile("a.ofx", OfxStatement(kThree));
    const std::string b = WriteFile("b.qfx", OfxStatement(kThree));
    const std::string c = WriteFile("c.ofx", OfxStatement({{"20240105", 1, "One"}}));
    auto window = OpenWindow({a});
    const std::string base = "Ledgerlift (" + MyApp().Version + ")";
    ASSERT_FALSE(MyApp().Version.empty());
    EXPECT_EQ(window->windowTitle().toStdString(), base + " \u2013 a.ofx");
    EXPECT_EQ(window->StatusText().toStdString(), "3 transactions from 1 file");
    // A menu's status tip covers the text only while it shows.
    window->show();
    // A tip with an empty text is what ends a status tip: the status bar drops its temporary
    // message and shows its ordinary widgets again. The window is shown first because isVisible()
    // is false for a child of a hidden window.
    QStatusTipEvent tip(QStringLiteral("Check for updates")), tipGone{QString()};
    QApplication::sendEvent(window.get(), &tip);
    QApplication::sendEvent(window.get(), &tipGone);
    const QLabel* shown = window->findChild<QLabel*>(QStringLiteral("laStatusText"));
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->isVisible());
    EXPECT_EQ(shown->text(), "3 transactions from 1 file");

    window->LoadFiles({b, c});
    EXPECT_EQ(window->windowTitle().toStdString(), base + " \u2013 a.ofx and 2 more");
    // b is a copy of a, and c's one transaction is a's first (same FITID).
    // The Notes tab has a note for each of them.
    EXPECT_EQ(window->StatusText().toStdString(),
        "7 transactions from 3 files; Already read from an earlier file, left unchecked: 4; 2 information notes");
    // Undo works file by file, although b and c came in one call: only c goes, which leaves 3 + 3
    // = 6 rows, of which b's 3 are copies.
    window->UndoLastLoad();
    EXPECT_EQ(window->windowTitle().toStdString(), base + " \u2013 a.ofx and 1 more");
    // Of what is left: b's copies of a stay, and c's note goes with c.
    EXPECT_EQ(window->StatusText().toStdString(),
        "6 transactions from 2 files; Already read from an earlier file, left unchecked: 3; 1 information note");

    // Browse and Load replaces the rows: the title names only the new file,
    // even when it has as many rows as the first one had.
    Dialogs().nextOpenFileNames.push_back({b});
    window->BrowseAndLoad();
    EXPECT_EQ(window->windowTitle().toStdString(), base + " \u2013 b.qfx");
    EXPECT_EQ(window->StatusText().toStdString(), "3 transactions from 1 file");

    // A save counts the checked rows and offers the file and its folder.
    RecordingSystem system;
    // While this object lives, programs the window starts are recorded in system instead of being
    // run.
    ScopedSystemServices scoped(system);
    // With opening after a save turned off, system.started stays empty until the buttons are
    // clicked, so the two entries checked below come from the clicks alone.
    window->Form().ckOpenAfterSave->setChecked(false);
    ParsedFilePresenter().ListView().SetChecked(1, false);
    MainWindowFeatures& features = window->Features();
    EXPECT_FALSE(features.OpenSavedButton()->isVisibleTo(window.get()));
    const std::string out = (m_dir->path() / "out.csv").string();
    Dialogs().nextSaveFileNames.push_back(out);
    window->Convert();
    EXPECT_EQ(window->StatusText().toStdString(), "Saved 2 rows to " + out);
    ASSERT_TRUE(features.OpenSavedButton()->isVisibleTo(window.get()));
    EXPECT_TRUE(system.started.empty());
    features.OpenSavedButton()->click();
    features.OpenFolderButton()->click();
    ASSERT_EQ(system.started.size(), 2u);
    EXPECT_EQ(system.started[0], (std::vector<std::string>{"xdg-open", out}));
    // The folder is passed with a slash at its end, unlike the saved file's path above.
    EXPECT_EQ(system.started[1], (std::vector<std::string>{"xdg-open", m_dir->path().string() + "/"}));
    // One checked row brings out the singular, "1 row", where the save before had two of three
    // rows checked.
    ParsedFilePresenter().ListView().SetAllChecked(false);
    ParsedFilePresenter().ListView().SetChecked(0, true);
    Dialogs().nextSaveFileNames.push_back(out);
    window->Convert();
    EXPECT_EQ(window->StatusText().toStdString(), "Saved 1 row to " + out);
    window->LoadFiles({c}); // a new load takes the save's buttons away
    EXPECT_FALSE(features.OpenSavedButton()->isVisibleTo(window.get()));

    // Everything undone: the title names no file, the table says what to do.
    window->UndoLastLoad();
    // Two loads are there to undo: Browse and Load dropped the earlier ones and left b, and c was
    // added after it.
    window->UndoLastLoad();
    EXPECT_EQ(window->windowTitle().toStdString(), base);
    EXPECT_EQ(window->StatusText().toStdString(), "");
    EXPECT_EQ(window->ListView(ActiveSection::Transactions)->model()->rowCount(), 0);
    EXPECT_EQ(window->ListView(ActiveSection::Transactions)->placeholderText().toStdString(),
        "Drop statement files here or press Ctrl+O");

    // A file of categories only adds no load to undo, but it is shown.
    window->LoadFiles({WriteFile("cats.qif", "!Type:Cat\nNFood\nE\n^\n")});
    // The file brings no transactions, yet it counts in the title: once a.ofx is loaded too, the
    // title names cats.qif first and a.ofx as the 1 more.
    EXPECT_EQ(window->windowTitle().toStdString(), base + " \u2013 cats.qif");
    window->LoadFiles({a});
    EXPECT_EQ(window->windowTitle().toStdString(), base + " \u2013 cats.qif and 1 more");
}

TEST_F(Desktop, CountedTextsTakeEachLanguagesForms)
{
    struct Case {
        const char* language;
        const char* oneFile;
        const char* twoFiles;
        const char* title;
        const char* saved;
    };
    const std::string a = WriteFile("a.ofx", OfxStatement(kThree));
    // The other account number keeps these two rows from counting as copies of a's, although their
    // FITIDs may be equal. So the total is 3 + 2 = 5, and all five are checked and saved.
    const std::string b = WriteFile("b.ofx", OfxStatement({{"20240105", 1, "One"}, {"20240106", 2, "Two"}}, "654321"));
    for (const Case& c :
        {
            // The counts 1, 2, 3 and 5 are chosen by plural form. German has one form for 1 and
            // another for the rest; Russian and Polish also tell 3 from 5, as in "3 transakcje"
            // and "5 transakcji".
            Case{"de", "3 Buchungen aus 1 Datei", "5 Buchungen aus 2 Dateien", "a.ofx und 1 weitere", "5 Zeilen in "},
            Case{"ru", "3 операции из 1 файла", "5 операций из 2 файлов", "a.ofx и ещё 1", "Сохранено 5 строк в "},
            Case{"pl", "3 transakcje z 1 pliku", "5 transakcji z 2 plików", "a.ofx i 1 inny", "Zapisano 5 wierszy do "},
        }) {
        SCOPED_TRACE(c.language);
        auto window = OpenWindowIn(c.language, {a});
        EXPECT_EQ(window->StatusText().toStdString(), c.oneFile);
        window->LoadFiles({b});
        EXPECT_EQ(window->StatusText().toStdString(), c.twoFiles);
        const std::string title = window->windowTitle().toStdString();
        // Compares only the end of the title, as its start holds the version. Both lengths are in
        // UTF-8 bytes, so Cyrillic letters fit: "a.ofx и ещё 1" has 13 characters but takes the
        // last 17 bytes. The title must be at least as long as the expected text, or substr
        // throws.
        EXPECT_EQ(title.substr(title.size() - std::string(c.title).size()), c.title);
        window->Form().ckOpenAfterSave->setChecked(false);
        Dialogs().nextSaveFileNames.push_back((m_dir->path() / "out.csv").string());
        window->Convert();
        EXPECT_NE(window->StatusText().toStdString().find(c.saved), std::string::npos)
            << window->StatusText().toStdString();
        // left(4) counts UTF-16 units and not bytes, so four letters are compared in Cyrillic as
        // well, enough to tell the three languages apart.
        EXPECT_EQ(window->ListView(ActiveSection::Transactions)->placeholderText().left(4),
            c.language == std::string("de")       ? "Kont"
                : c.language == std::string("ru") ? "Пере"
                                                  : "Upuś");
        // The window goes first, then the rows it showed. The next language loads the same files
        // and expects to count from 3 transactions in 1 file again.
        window.reset();
        ParsedFilePresenter().ClearListView(nullptr);
    }
}

TEST_F(Desktop, RecentFilesAreTheLastTenLoadedNewestFirstAndMissingOnesGreyed)
{
    const std::string a = WriteFile("a.ofx", OfxStatement(kThree));
    const std::string b = WriteFile("b.ofx", OfxStatement(kThree));
    const std::string gone = WriteFile("gone.ofx", OfxStatement(kThree));
    {
        // The inner block ends the first window's life, so the list checked further down can only
        // come from what was stored. The files are loaded in the order a, gone, b, and the newest
        // goes to the front: b, gone, a.
        auto window = OpenWindow({a});
        window->LoadFiles({gone, b});
    }
    std::filesystem::remove(gone);
    ParsedFilePresenter().ClearListView(nullptr);

    // A new start reads them from the settings.
    auto window = OpenWindow();
    MainWindowFeatures& features = window->Features();
    EXPECT_EQ(features.Recent().Files(), (std::vector<std::string>{b, gone, a}));
    features.RebuildRecentMenu();
    std::vector<QAction*> entries;
    // Entries that stand for a file carry data; the others in this menu, such as the one that
    // clears the list, do not and are skipped.
    for (QAction* action : features.RecentMenu()->actions())
        if (action->data().isValid())
            entries.push_back(action);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_TRUE(entries[0]->text().endsWith(QString::fromStdString(b)));
    EXPECT_TRUE(entries[0]->isEnabled());
    EXPECT_FALSE(entries[1]->isEnabled()) << "a file that is gone is greyed";
    EXPECT_EQ(entries[1]->toolTip(), "The file is not there any more");
    EXPECT_TRUE(entries[0]->text().startsWith("&1"));

    // The rows were cleared before this window opened, so the count of 3 is a.ofx alone. Loading
    // it again moves it from the last place to the front.
    entries[2]->trigger(); // loads a.ofx
    EXPECT_EQ(ParsedFilePresenter().ListView().Count(), 3u);
    EXPECT_EQ(features.Recent().Files().front(), a);
    // The menu is built again after the load, so the clear entry is looked up in the new menu and
    // the pointers in entries are not used from here on.
    features.RebuildRecentMenu();
    QAction* clear = nullptr;
    for (QAction* action : features.RecentMenu()->actions())
        if (action->objectName() == "mnClearRecentFiles")
            clear = action;
    ASSERT_NE(clear, nullptr);
    clear->trigger();
    std::vector<std::string> stored;
    // Reads the storage directly to see that clearing reaches the settings and not just the menu.
    AppStorage().ReadStringList("RecentFiles", stored);
    EXPECT_TRUE(stored.empty());
}

TEST_F(Desktop, SearchInSourceFindsEveryMatchInTurnAndSaysWhenThereIsNone)
{
    auto window = OpenWindow({WriteFile("a.ofx", OfxStatement(kThree))});
    Ui::TfmMain& ui = window->Form();
    SourceTextView* source = window->SourceView();
    QAction* find = window->findChild<QAction*>("mnFind");
    QAction* next = window->findChild<QAction*>("mnFindNext");
    QAction* previous = window->findChild<QAction*>("mnFindPrevious");
    ASSERT_TRUE(find && next && previous);
    EXPECT_EQ(find->shortcut(), QKeySequence(QKeySequence::Find));
    EXPECT_EQ(next->shortcut(), QKeySequence(Qt::Key_F3));
    window->show();
    find->trigger();
    EXPECT_EQ(ui.pcMain->currentWidget(), ui.tsFile);
    SourceSearchBar& bar = window->Features().Search();
    EXPECT_TRUE(bar.isVisible());
    QTest::keyClicks(bar.Box(), "<name>"); // ASCII letters in any case
    QTest::keyClick(bar.Box(), Qt::Key_Return);
    // The expected lines are collected from the source itself, so the test does not depend on how
    // many header lines the statement has. Each of the three transactions gives one.
    std::vector<std::size_t> names;
    for (std::size_t i = 0; i < source->LineCount(); ++i)
        if (source->Line(i).rfind("<NAME>", 0) == 0)
            names.push_back(i);
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(source->MatchLine(), names[0]);
    // Line indexes count from 0, while the status text counts from 1.
    EXPECT_EQ(window->StatusText().toStdString(), "Found in line " + std::to_string(names[0] + 1));
    // Starting from names[0], three steps forward go to names[1], names[2] and round to names[0];
    // one step back from there wraps to names[2].
    next->trigger();
    EXPECT_EQ(source->MatchLine(), names[1]);
    next->trigger();
    next->trigger(); // round to the first again
    EXPECT_EQ(source->MatchLine(), names[0]);
    previous->trigger(); // and back to the last
    EXPECT_EQ(source->MatchLine(), names[2]);
    // The length is that of the text searched for: "<name>" has 6 characters.
    EXPECT_EQ(source->MatchLength(), 6u);

    bar.Box()->setText("Zulu");
    QTest::keyClick(bar.Box(), Qt::Key_Return);
    // A failed search also takes away the earlier match, so the line found for the last text does
    // not stay marked.
    EXPECT_EQ(source->MatchLine(), SourceTextView::kNoMatch);
    EXPECT_EQ(window->StatusText().toStdString(), "\"Zulu\" is not found in the source");
    QTest::keyClick(bar.Box(), Qt::Key_Escape);
    EXPECT_FALSE(bar.isVisible());
}

TEST_F(Desktop, ContextMenuChecksCopiesAndShowsTheRowInSource)
{
    auto window = OpenWindow({WriteFile("a.ofx", OfxStatement(kThree))});
    TableMenu& menu = window->Features().Menu(ActiveSection::Transactions);
    // Builds the menu anew on each call, because its entries depend on the selection at that
    // moment. The names are copied out before the menu is destroyed with built.
    const auto names = [&] {
        std::vector<std::string> out;
        const std::unique_ptr<QMenu> built = menu.BuildMenu();
        for (QAction* action : built->actions())
            if (!action->isSeparator())
                out.push_back(action->objectName().toStdString());
        return out;
    };
    Select(*window, {0, 2});
    // No "Show the original" without duplicates to show; Show in Source for one row.
    EXPECT_EQ(names(), (std::vector<std::string>{"mnCheckRows", "mnUncheckRows", "mnCheckOnlyRows", "mnCopyRows"}));
    // Triggers the action while built still owns the menu, since the action goes with it on
    // return. A name that is not offered is reported as a failure, and the test runs on.
    const auto trigger = [&](const char* name) {
        const std::unique_ptr<QMenu> built = menu.BuildMenu();
        for (QAction* action : built->actions())
            if (action->objectName() == name)
                return action->trigger();
        ADD_FAILURE() << name << " is not offered";
    };
    // Rows 0 and 2 stay selected through these four commands. The first two change just the
    // selected rows, so row 1 keeps its check; mnCheckOnlyRows also unchecks row 1, which gives
    // {true, false, true}.
    trigger("mnUncheckRows");
    EXPECT_EQ(Checks(), (std::vector<bool>{false, true, false}));
    trigger("mnCheckRows");
    EXPECT_EQ(Checks(), (std::vector<bool>{true, true, true}));
    trigger("mnCheckOnlyRows");
    EXPECT_EQ(Checks(), (std::vector<bool>{true, false, true}));
    trigger("mnCopyRows");
    // The copy has a line of captions and one line per selected row, 1 + 2 = 3, with tabs between
    // cells and CR LF between lines. The row numbers are the table's, 1 and 3, and not a new
    // count.
    const QStringList lines = QApplication::clipboard()->text().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].startsWith("Row #\tDate\tPayee\tAmount"));
    EXPECT_TRUE(lines[1].startsWith("1\t2024-01-05\tAlpha\t-5.00"));
    EXPECT_TRUE(lines[2].startsWith("3\t2024-01-07\tAlpha\t100.00"));

    // Show in Source goes to the row's own transaction, not the first with its payee.
    Select(*window, {2});
    EXPECT_EQ(names().back(), "mnShowInSource");
    trigger("mnShowInSource");
    Ui::TfmMain& ui = window->Form();
    EXPECT_EQ(ui.pcMain->currentWidget(), ui.tsFile);
    SourceTextView* source = window->SourceView();
    ASSERT_NE(source->MatchLine(), SourceTextView::kNoMatch);
    EXPECT_EQ(source->Line(source->MatchLine()), "<FITID>3");

    // A hook for the rows that repeat another: offered only where it finds one.
    menu.SetOriginalFinder([](std::size_t row) { return row == 2 ? std::optional<std::size_t>(0) : std::nullopt; });
    Select(*window, {1});
    EXPECT_EQ(names().back(), "mnShowInSource");
    Select(*window, {2});
    EXPECT_EQ(names().back(), "mnShowOriginal");
    trigger("mnShowOriginal");
    EXPECT_EQ(window->ListView(ActiveSection::Transactions)->currentIndex().row(), 0);
}

TEST_F(Desktop, SpaceGivesEverySelectedRowTheOppositeOfTheCurrentOne)
{
    auto window = OpenWindow({WriteFile("a.ofx", OfxStatement(kThree))});
    RowTableView* view = window->ListView(ActiveSection::Transactions);
    window->show();
    view->setFocus();
    // The checks start as {true, true, false}, so the selected rows 0 and 2 differ. If Space
    // flipped each row by itself, the first press would give {false, true, true}; as both follow
    // row 0, it gives {false, true, false}, and the second press checks both.
    ParsedFilePresenter().ListView().SetChecked(2, false);
    Select(*window, {0, 2}); // current row 0 is checked: both get unchecked
    QTest::keyClick(view, Qt::Key_Space);
    EXPECT_EQ(Checks(), (std::vector<bool>{false, true, false}));
    QTest::keyClick(view, Qt::Key_Space);
    EXPECT_EQ(Checks(), (std::vector<bool>{true, true, true}));
    Select(*window, {1});
    QTest::keyClick(view, Qt::Key_Space);
    EXPECT_EQ(Checks(), (std::vector<bool>{true, false, true}));
}

TEST_F(Desktop, ViewSortByOrdersTheSectionOnScreenAndEveryControlHasATooltip)
{
    auto window = OpenWindow({WriteFile("a.ofx", OfxStatement(kThree))});
    MainWindowFeatures& features = window->Features();
    features.RebuildSortMenu();
    // Looks an entry up by the start of its text, because the column sorted by has an arrow
    // appended to its caption. It searches the menu as it is now, so call it again after
    // RebuildSortMenu().
    const auto entry = [&](const char* caption) -> QAction* {
        for (QAction* action : features.SortMenu()->actions())
            if (action->text().startsWith(caption))
                return action;
        return nullptr;
    };
    QAction* amount = entry("Amount");
    ASSERT_NE(amount, nullptr);
    amount->trigger();
    // Ascending by value the amounts are -5, 10, 100, so -5.00 comes first; in the other direction
    // 100.00 does.
    EXPECT_EQ(Cell(*window, 0, "Amount"), "-5.00");
    features.RebuildSortMenu();
    EXPECT_TRUE(entry("Amount")->isChecked());
    EXPECT_TRUE(entry("Amount")->text().endsWith(u'\u25B2'));
    entry("Amount")->trigger(); // the same column again: the other way
    EXPECT_EQ(Cell(*window, 0, "Amount"), "100.00");
    // Reached from the keyboard: View is in the menu bar with an accelerator.
    bool viewInMenuBar = false;
    // An action in the bar may have no menu, so that is tested before the menu's name is read.
    for (QAction* action : window->menuBar()->actions())
        viewInMenuBar |= action->menu() && action->menu()->objectName() == "mnView" && action->text().contains(u'&');
    EXPECT_TRUE(viewInMenuBar);

    Ui::TfmMain& ui = window->Form();
    for (QWidget* w : std::initializer_list<QWidget*>{ui.edFileName, ui.btReadFile, ui.lvImport, ui.rbCSVOUTPDF,
             ui.rbCSVOUTPOSH, ui.rbCSVOUTCSV, ui.rbCSVOUTXLS, ui.rbCSVOUTXLSX, ui.rbCSVOUTCSVMint, ui.ckSelectAll,
             ui.btPrint, ui.btCopyToClipboard, ui.btSave, ui.meFileSource, ui.cbQIFDateFormat, ui.ckFirstRowColumnNames,
             ui.ckClean, ui.ckFixReferences, ui.cbCurrencyFormat, ui.cbSharesFormat, ui.cbDateFormat, ui.ckBom,
             ui.ckTypedCells, ui.cbPreset, ui.cbJournalDialect, ui.cbSplitBy, ui.lbColumns, ui.sgJournalAccounts,
             ui.ckOpenAfterSave, ui.laMirelda, ui.pcMain})
        EXPECT_FALSE(w->toolTip().isEmpty()) << w->objectName().toStdString();
    // Translated with the window.
    const QString english = ui.btSave->toolTip();
    // The window stays open while the language changes, so this checks that tooltips already set
    // are replaced. TearDown puts the language back.
    Translator().SetLanguage("de");
    EXPECT_NE(ui.btSave->toolTip(), english);
    EXPECT_EQ(ui.btSave->toolTip(), "Die angehakten Zeilen in eine Datei der gewählten Art schreiben");
}

} // namespace
} // namespace ledgerlift::test
