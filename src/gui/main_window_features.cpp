/*
 * Adds the Notes tab, recent files, source search, sort menu, table menus, save links, tooltips
 * and window title to the main window. The constructor builds the widgets without captions;
 * Translate stores texts by key and PostTranslate puts them on the widgets. For loads, FileLoaded
 * is meant to come for each file and LoadsEnded once after them, while LoadUndone follows an undo.
 * These share m_files, the loaded files with the undo history's length at each, and m_rowsSeen,
 * the row count new rows are measured against.
 */
#include "gui/main_window_features.h"

#include <QAbstractItemModel>
#include <QHBoxLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>
#include <filesystem>
#include <system_error>

#include "gui/account_summary_view.h"
#include "gui/form_main.h"
#include "gui/notes_view.h"
#include "gui/row_table_model.h"
#include "gui/row_table_view.h"
#include "gui/source_search.h"
#include "gui/source_text_view.h"
#include "gui/table_menu.h"
#include "gui/window_access.h"
#include "i18n/plural_forms.h"
#include "online/app_identity.h"
#include "online/shell_open.h"
#include "platform/paths.h"
#include "settings/settings_helper.h"
#include "ui_form_main.h"
#include "workspace/captions.h"

namespace ledgerlift {

// Every text of the features, with its translation key; the English texts
// are the built-in ones. Counted texts hold their plural forms (CountText).
struct MainWindowFeatures::Texts {
    std::string titleMore = "and %d more";
    std::string transactions = "%d transaction|%d transactions";
    std::string fromFiles = "from %d file|from %d files";
    // CountText fills in the number first and replaced puts in the path afterwards, so a "%d"
    // inside a path is not taken for the count.
    std::string saved = "Saved %d row to %s|Saved %d rows to %s";
    std::string savedInto = "Wrote %d file into %s|Wrote %d files into %s"; // 10877
    QString openSaved = QStringLiteral("Open");
    QString openFolder = QStringLiteral("Open Folder");
    QString emptyTable = QStringLiteral("Drop statement files here or press Ctrl+O");
    QString recentFiles = QStringLiteral("Recent Files");
    QString clearRecent = QStringLiteral("Clear Recent Files");
    QString missingFile = QStringLiteral("The file is not there any more");
    QString view = QStringLiteral("View");
    QString sortBy = QStringLiteral("Sort By");
    TableMenuTexts table;
    QString find = QStringLiteral("Find in Source...");
    QString findNext = QStringLiteral("Find Next");
    QString findPrevious = QStringLiteral("Find Previous");
    std::string notFound = "\"%s\" is not found in the source";
    std::string foundAt = "Found in line %d";
    QString searchPlaceholder = QStringLiteral("Find in the source");
    QString closeSearch = QStringLiteral("Close the search");
    QString openSavedTip = QStringLiteral("Open the written file with its program");
    QString openFolderTip = QStringLiteral("Open the folder that holds the written file");
    // The controls' tooltips, by key from kFirstTip on.
    static constexpr std::uint16_t kFirstTip = 10580;
    // Indexed by key minus kFirstTip: key 10583 is entry 3, the PDF report's tooltip.
    std::vector<QString> tips;
};

namespace {

QString qs(const std::string& s)
{
    return QString::fromStdString(s);
}

// Only the first occurrence is replaced; a text without it comes back unchanged, so a translation
// that lacks "%s" just loses the value.
std::string replaced(std::string text, std::string_view what, const std::string& with)
{
    const std::size_t at = text.find(what);
    if (at != std::string::npos)
        text.replace(at, what.size(), with);
    return text;
}

// With the error code a path that cannot be read gives false instead of an exception; a folder
// gives false too.
bool fileThere(const std::string& path)
{
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

// The built-in tooltips, in the order of their keys.
const char* const kTips[] = {
    "The statement file to load; Enter loads it and adds its rows to the table",
    "Choose statement files and load them in place of the rows in the table",
    "The rows to convert: checked rows are written. Click a column header to sort; right-click for more",
    "Write a PDF report of the checked transactions",
    "Write CSV in the three-column POSH layout",
    "Write comma-separated values",
    "Write an Excel 97-2003 workbook",
    "Write an Excel workbook",
    "Write CSV in the layout Mint imports",
    "Check or uncheck every row",
    "Print the checked transactions",
    "Copy the checked rows to the clipboard, separated by tabs",
    "Write the checked rows to a file of the chosen kind",
    "The text of the file loaded last; Ctrl+F searches it",
    "The order of day, month and year in QIF dates",
    "Write the column names as the first row",
    "Leave out the characters that would need quotes in CSV",
    "Put an R in front of every reference",
    "How amounts are written: 0 a digit, comma thousands, point decimals, ; then the pattern for negative "
    "amounts",
    "How share quantities and prices are written, in the same way as amounts",
    "How dates are written: YYYY year, MM month, DD day",
    "Open the written file with its program after the conversion",
    "The maker's web site",
    "Contents, Source and Settings; Ctrl+Tab goes to the next",
};
// Also bounds the keys that Translate accepts: 24 tooltips take 10580 to 10603.
constexpr std::size_t kTipCount = sizeof kTips / sizeof kTips[0];

} // namespace

MainWindowFeatures::MainWindowFeatures(TfmMain& window, Ui::TfmMain& ui, TParsedFilePresenter& presenter)
    : m_window(window), m_ui(ui), m_presenter(presenter), m_texts(std::make_unique<Texts>()),
      m_notesTexts(std::make_unique<NotesTexts>())
{
    // The Notes tab, after Source.
    m_notesTab = new QWidget;
    m_notesTab->setObjectName(QStringLiteral("tsNotes"));
    auto* notesLayout = new QVBoxLayout(m_notesTab);
    notesLayout->setContentsMargins(0, 0, 0, 0);
    m_notes = new NotesView(m_notesTab);
    m_notes->setObjectName(QStringLiteral("lvNotes"));
    notesLayout->addWidget(m_notes);
    // Placed by looking up Source, so the order of the other tabs does not matter.
    ui.pcMain->insertTab(ui.pcMain->indexOf(ui.tsFile) + 1, m_notesTab, m_notesTexts->tab);
    m_notes->SetLineChosen([this](const std::string& file, int line) { showNoteLine(file, line); });

    // Filled before the first translation, because Translate writes into existing entries and
    // PostTranslate reads all of them.
    for (const char* tip : kTips)
        m_texts->tips.push_back(QString::fromUtf8(tip));

    // File > Recent Files, after Save.
    m_recentMenu = new QMenu(&window);
    m_recentMenu->setObjectName(QStringLiteral("mnRecentFiles"));
    m_recentMenu->setToolTipsVisible(true);
    const QList<QAction*> fileEntries = ui.mnFile->actions();
    // With Save at index 2, the menu goes before the entry at index 3. When Save is the last entry
    // there is nothing to go before, and the null action appends the menu.
    const qsizetype afterSave = fileEntries.indexOf(ui.mnSave) + 1;
    ui.mnFile->insertMenu(afterSave < fileEntries.size() ? fileEntries[afterSave] : nullptr, m_recentMenu);
    // Built anew each time it opens, so files that were deleted or came back since are shown as
    // they are now.
    connect(m_recentMenu, &QMenu::aboutToShow, this, &MainWindowFeatures::RebuildRecentMenu);
    m_recent.Load(AppStorage());

    // Edit > Find in Source, Find Next, Find Previous.
    ui.mnEdit->addSeparator();
    m_find = ui.mnEdit->addAction(QString());
    m_find->setObjectName(QStringLiteral("mnFind"));
    m_find->setShortcut(QKeySequence::Find);
    m_findNext = ui.mnEdit->addAction(QString());
    m_findNext->setObjectName(QStringLiteral("mnFindNext"));
    m_findNext->setShortcut(QKeySequence(Qt::Key_F3));
    m_findPrevious = ui.mnEdit->addAction(QString());
    m_findPrevious->setObjectName(QStringLiteral("mnFindPrevious"));
    m_findPrevious->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3));
    m_search = new SourceSearchBar(*ui.meFileSource, ui.tsFile);
    ui.layoutFile->insertWidget(0, m_search);
    // The three commands bring Source to the front first, or the search would run on a hidden tab.
    connect(m_find, &QAction::triggered, this, [this] {
        m_ui.pcMain->setCurrentWidget(m_ui.tsFile);
        m_search->Open();
    });
    connect(m_findNext, &QAction::triggered, this, [this] {
        m_ui.pcMain->setCurrentWidget(m_ui.tsFile);
        m_search->FindNext();
    });
    connect(m_findPrevious, &QAction::triggered, this, [this] {
        m_ui.pcMain->setCurrentWidget(m_ui.tsFile);
        m_search->FindPrevious();
    });
    m_search->SetReport([this](bool found, const std::string& text) {
        if (found)
            m_window.SetStatusBar(CountText(
                m_texts->foundAt, Translator().Language(), static_cast<long long>(m_ui.meFileSource->MatchLine() + 1)));
        else
            m_window.SetStatusBar(replaced(m_texts->notFound, "%s", text));
    });

    // View > Sort By, before Settings.
    m_viewMenu = new QMenu(&window);
    m_viewMenu->setObjectName(QStringLiteral("mnView"));
    m_sortMenu = m_viewMenu->addMenu(QString());
    m_sortMenu->setObjectName(QStringLiteral("mnSortBy"));
    window.menuBar()->insertMenu(ui.mnSettings->menuAction(), m_viewMenu);
    connect(m_sortMenu, &QMenu::aboutToShow, this, &MainWindowFeatures::RebuildSortMenu);
    new AccountSummaryView(m_presenter, *m_viewMenu, &window);

    // The tables: context menus and Space; the empty transaction list says
    // what to do.
    const auto editable = [this] { return !m_presenter.IsLoading(); };
    for (const ActiveSection section :
        {ActiveSection::Transactions, ActiveSection::Categories, ActiveSection::Memorized}) {
        RowTableView* view = window.ListView(section);
        // Relies on all three tables having a RowTableModel; another model or a proxy in between
        // would make this cast invalid.
        auto* model = static_cast<RowTableModel*>(view->model());
        auto* menu = new TableMenu(*view, *model, presenter, this);
        menu->SetEditableCheck(editable);
        m_tableMenus[static_cast<std::size_t>(section)] = menu;
        // Rows removed: the next load's new rows are counted from here, and
        // an emptied workspace (Browse and Load, undo of everything) leaves
        // the title without a file.
        const auto removed = [this] {
            // Without this, 30 rows seen, 10 removed and 5 loaded would give 25, fewer than 30,
            // and FileLoaded would take the file for one that added nothing.
            m_rowsSeen = shownRows();
            if (m_rowsSeen == 0)
                m_files.clear();
        };
        connect(model, &QAbstractItemModel::rowsRemoved, this, removed);
        connect(model, &QAbstractItemModel::modelReset, this, removed);
    }
    // Index 0 is taken as the transaction list's menu, so ActiveSection::Transactions has to keep
    // the value 0.
    m_tableMenus[0]->SetShowInSource(
        [this](std::size_t row) { return canShowInSource(row); }, [this](std::size_t row) { ShowInSource(row); });
    // A copy of an earlier load's transaction leads to it.
    m_tableMenus[0]->SetOriginalFinder([this](std::size_t row) -> std::optional<std::size_t> {
        // Looks for the very same transaction object and returns its present position in the list,
        // which changes with sorting. An original that has left the list gives no position.
        const RowList& rows = m_presenter.ListView();
        if (row >= rows.Count())
            return std::nullopt;
        const TParsedTransaction* original = m_presenter.DuplicateOriginal(rows[row]);
        if (!original)
            return std::nullopt;
        for (std::size_t i = 0; i < rows.Count(); ++i)
            if (rows[i].transaction.get() == original)
                return i;
        return std::nullopt;
    });

    // The status bar's Open and Open Folder for the file written last.
    m_savedBox = new QWidget(&window);
    auto* savedLayout = new QHBoxLayout(m_savedBox);
    savedLayout->setContentsMargins(0, 0, 0, 0);
    m_openSaved = new QPushButton(m_savedBox);
    m_openSaved->setObjectName(QStringLiteral("btOpenSaved"));
    m_openFolder = new QPushButton(m_savedBox);
    m_openFolder->setObjectName(QStringLiteral("btOpenSavedFolder"));
    for (QPushButton* button : {m_openSaved, m_openFolder}) {
        button->setFlat(true);
        button->setAutoDefault(false);
        savedLayout->addWidget(button);
    }
    // The path is read at the click, so the button opens what was written last.
    connect(m_openSaved, &QPushButton::clicked, this, [this] { ShellOpen(m_savedPath); });
    connect(m_openFolder, &QPushButton::clicked, this, [this] {
        // A saved name without a folder part opens the current folder.
        const std::string folder(FolderPart(m_savedPath));
        ShellOpen(folder.empty() ? std::string(".") : folder);
    });
    ui.StatusBar1->addPermanentWidget(m_savedBox);
    // Hidden until Saved or SavedInto has something to open.
    m_savedBox->hide();

    // Comes last because PostTranslate uses the menus, search bar, buttons and tab made above.
    Translator().Translate(this);
    updateTitle();
}

MainWindowFeatures::~MainWindowFeatures()
{
    // Done while the widgets and texts still exist, so a language change cannot reach them later.
    Translator().RemoveForm(this);
}

TableMenu& MainWindowFeatures::Menu(ActiveSection section) const
{
    return *m_tableMenus[static_cast<std::size_t>(section)];
}

// Any section other than categories and memorized items, including a tab without a table, stands
// for the transactions.
RowList& MainWindowFeatures::listOf(ActiveSection section) const
{
    switch (section) {
    case ActiveSection::Categories: return m_presenter.ListViewCategories();
    case ActiveSection::Memorized: return m_presenter.ListViewMemorized();
    default: return m_presenter.ListView();
    }
}

// All three lists count, so a file that brings only categories is still seen as having added rows.
std::size_t MainWindowFeatures::shownRows() const
{
    return m_presenter.ListView().Count() + m_presenter.ListViewCategories().Count() +
        m_presenter.ListViewMemorized().Count();
}

// Drops the files whose loads were undone. With files at history lengths 1, 2 and 3 and a history
// of 2, the last one goes. Checking from the end is enough, because the lengths never fall from
// one entry to the next.
void MainWindowFeatures::syncLoadedFiles()
{
    const std::size_t history = m_presenter.LoadList().size();
    while (!m_files.empty() && m_files.back().history > history)
        m_files.pop_back();
}

void MainWindowFeatures::FileLoaded(const std::string& path, LoadOutcome outcome)
{
    // A file that could not be opened changes nothing here: not the title, the recent files or the
    // links.
    if (outcome == LoadOutcome::CannotOpen)
        return;
    m_lastLoaded = path;
    // Undone loads have to go first, or the comparison with the last entry below would use a
    // length that no longer holds.
    syncLoadedFiles();
    const std::size_t history = m_presenter.LoadList().size();
    const std::size_t rows = shownRows();
    // A file counts as loaded when the undo history grew or rows were added. After an entry at
    // length 2, a history of 3 is enough even if no row is new.
    const bool recorded = m_files.empty() ? history > 0 : history > m_files.back().history;
    if (recorded || rows > m_rowsSeen)
        m_files.push_back({path, history});
    m_rowsSeen = rows;
    // Noted for LoadsEnded, which shows the summary once for the whole run.
    if (outcome == LoadOutcome::Loaded)
        m_loadedInRun = true;
    m_recent.Add(path);
    // The links belong to a file written earlier and would mislead beside the message of a load.
    showSaveLinks(false);
    updateTitle();
}

void MainWindowFeatures::LoadsEnded()
{
    showNotes();
    // Stored once after the run, not after each file.
    m_recent.Store(AppStorage());
    syncLoadedFiles();
    updateTitle();
    // Reads and clears the flag in one step, so a later run in which nothing loads leaves the
    // status bar alone.
    if (std::exchange(m_loadedInRun, false))
        showLoadSummary();
}

// Also called from PostTranslate, so the notes appear in the new language without a load.
void MainWindowFeatures::showNotes()
{
    m_notes->SetNotes(m_presenter.Notes(), *m_notesTexts, Translator().Language());
}

// Goes from a chosen note to its line in Source. The file may be given as a full path or a bare
// name; a line of 0 or less means there is no place to go to.
void MainWindowFeatures::showNoteLine(const std::string& file, int line)
{
    // Source shows the file loaded last: a note of another file has no line there.
    if (line <= 0 || (file != m_lastLoaded && file != NamePart(m_lastLoaded)))
        return;
    m_ui.pcMain->setCurrentWidget(m_ui.tsFile);
    if (m_ui.meFileSource->ShowLine(static_cast<std::size_t>(line - 1)))
        m_window.SetStatusBar(CountText(m_texts->foundAt, Translator().Language(), static_cast<long long>(line)));
}

// The file list is brought in step before the title and the status are made, since both are worked
// out from m_files.
void MainWindowFeatures::LoadUndone()
{
    showNotes();
    syncLoadedFiles();
    showSaveLinks(false);
    updateTitle();
    // What the status bar said of the load undone no longer holds.
    if (m_files.empty())
        m_window.SetStatusBar({});
    else
        showLoadSummary();
}

// Builds one line such as "12 transactions from 2 files" and adds, after semicolons, the
// duplicates and notes if there are some.
void MainWindowFeatures::showLoadSummary()
{
    const std::string& language = Translator().Language();
    // Only transactions are counted; a load of categories alone therefore reports 0 transactions.
    const std::string transactions =
        CountText(m_texts->transactions, language, static_cast<long long>(m_presenter.ListView().Count()));
    const std::string files = CountText(m_texts->fromFiles, language, static_cast<long long>(m_files.size()));
    std::string status = transactions + " " + files;
    if (const std::size_t duplicates = m_presenter.DuplicateCount(); duplicates > 0)
        status += "; " + replaced(WorkspaceMessages().DuplicatesUnchecked, "%s", std::to_string(duplicates));
    if (const std::string notes = NotesCountText(m_presenter.Notes(), *m_notesTexts, language); !notes.empty())
        status += "; " + notes;
    m_window.SetStatusBar(status);
}

void MainWindowFeatures::Saved(const std::string& path, ActiveSection section)
{
    // Counts the checked rows that hold a transaction or a category, as they are now; it has to be
    // called before the checks change after the save.
    const RowList& list = listOf(section);
    long long rows = 0;
    for (std::size_t i = 0; i < list.Count(); ++i)
        if (list[i].IsChecked() && (list[i].transaction || list[i].category))
            ++rows;
    m_savedPath = path;
    // With three checked rows and out.csv this gives "Saved 3 rows to out.csv".
    m_window.SetStatusBar(replaced(CountText(m_texts->saved, Translator().Language(), rows), "%s", path));
    showSaveLinks(true);
}

void MainWindowFeatures::SavedInto(const std::string& folder, long long count)
{
    // Open shows the folder, as Open Folder does.
    m_savedPath = folder;
    m_window.SetStatusBar(replaced(CountText(m_texts->savedInto, Translator().Language(), count), "%s", folder));
    showSaveLinks(true);
}

void MainWindowFeatures::showSaveLinks(bool shown)
{
    m_savedBox->setVisible(shown);
}

QString MainWindowFeatures::TitleText() const
{
    // Names the first file still loaded and counts the others: three files starting with jan.qif
    // end the title in "jan.qif and 2 more". Without files the program name and version stand
    // alone.
    std::string title = "Ledgerlift (" + MyApp().Version + ")";
    if (!m_files.empty()) {
        title += " \u2013 " + std::string(NamePart(m_files.front().path));
        if (m_files.size() > 1)
            title += " " +
                CountText(m_texts->titleMore, Translator().Language(), static_cast<long long>(m_files.size() - 1));
    }
    return qs(title);
}

void MainWindowFeatures::updateTitle()
{
    m_window.setWindowTitle(TitleText());
}

void MainWindowFeatures::RebuildRecentMenu()
{
    // The old entries are deleted together with their connections before the new ones are made.
    m_recentMenu->clear();
    int number = 0;
    for (const std::string& file : m_recent.Files()) {
        ++number;
        // 1 to 9, then 0, as the entries' keys.
        const QString key = number < 10 ? QString::number(number) : QStringLiteral("0");
        QString shown = qs(file);
        // A single "&" would mark a key and vanish from the name; doubled, "R&D.qif" is shown as
        // it is.
        shown.replace(u'&', QStringLiteral("&&"));
        QAction* action = m_recentMenu->addAction(u'&' + key + QStringLiteral("  ") + shown);
        action->setData(qs(file));
        if (!fileThere(file)) {
            // A missing file keeps its place and number but cannot be chosen; the tooltip says
            // why.
            action->setEnabled(false);
            action->setToolTip(m_texts->missingFile);
        }
        // The path is copied into the slot, since the loop's reference must not be used after the
        // recent list changes.
        connect(action, &QAction::triggered, this, [this, file] { m_window.LoadFiles({file}); });
    }
    if (!m_recent.Files().empty())
        m_recentMenu->addSeparator();
    QAction* clear = m_recentMenu->addAction(m_texts->clearRecent);
    clear->setObjectName(QStringLiteral("mnClearRecentFiles"));
    clear->setEnabled(!m_recent.Files().empty());
    connect(clear, &QAction::triggered, this, [this] {
        m_recent.Clear();
        // Stored at once; otherwise the cleared list would come back if the program ended before
        // the next load.
        m_recent.Store(AppStorage());
    });
}

// Offers the columns of the section in front, with an arrow for the direction and a check mark on
// sorted ones. Built at each opening, because section, columns and direction can all have changed.
void MainWindowFeatures::RebuildSortMenu()
{
    m_sortMenu->clear();
    const ActiveSection section = m_window.Section();
    RowList& list = listOf(section);
    for (std::size_t c = 0; c < list.Columns().size(); ++c) {
        const ColumnInfo& column = list.Columns()[c];
        QString caption = qs(column.caption);
        // Doubled so that an "&" in a caption is shown and not taken as the menu's key.
        caption.replace(u'&', QStringLiteral("&&"));
        if (column.sortDirection == SortDirection::Ascending)
            caption += QStringLiteral("  \u25B2");
        else if (column.sortDirection == SortDirection::Descending)
            caption += QStringLiteral("  \u25BC");
        QAction* action = m_sortMenu->addAction(caption);
        action->setCheckable(true);
        action->setChecked(column.sortDirection != SortDirection::None);
        action->setEnabled(!m_presenter.IsLoading());
        // Chosen again, the column sorts the other way.
        connect(action, &QAction::triggered, this, [this, &list, c] {
            // Asked again when the entry is chosen: a load may have begun, or the columns become
            // fewer, since the menu was built.
            if (!m_presenter.IsLoading() && c < list.Columns().size())
                m_presenter.ColumnClicked(list, static_cast<int>(c));
        });
    }
}

// Source holds only the file loaded last, so a row qualifies only if its file name matches that
// one and there is text to search. The names are compared without folders.
bool MainWindowFeatures::canShowInSource(std::size_t row) const
{
    const RowList& list = m_presenter.ListView();
    if (row >= list.Count() || !list[row].transaction || m_lastLoaded.empty() || m_ui.meFileSource->LineCount() == 0)
        return false;
    return list[row].transaction->FileName() == NamePart(m_lastLoaded);
}

void MainWindowFeatures::ShowInSource(std::size_t row)
{
    // Checked here as well, because the row number may come from outside the menu; everything
    // below relies on the row having a transaction.
    if (!canShowInSource(row))
        return;
    const RowList& list = m_presenter.ListView();
    const TParsedTransaction& t = *list[row].transaction;
    m_ui.pcMain->setCurrentWidget(m_ui.tsFile);
    // An OFX transaction is found by its FITID, which only it has.
    if (!t.Reference().empty() && m_search->FindFromStart("<FITID>" + std::string(t.Reference()), true))
        return;
    // Otherwise by its payee: as many matches are passed over as rows of its
    // file before it have the same payee.
    const std::string payee(t.Payee());
    if (payee.empty())
        return;
    // For a payee in rows 2, 5 and 9 of the file, row 9 has two before it, so the first match is
    // followed by two FindNext calls and the third match is shown.
    int before = 0;
    for (std::size_t i = 0; i < list.Count(); ++i) {
        // Goes by Row(), the place in the file, so the table's sort order does not matter. Split
        // parts are passed over and do not count as matches.
        const TParsedTransaction* other = list[i].transaction.get();
        if (other && !other->SplitPart() && other->Row() < t.Row() && other->FileName() == t.FileName() &&
            other->Payee() == t.Payee())
            ++before;
    }
    bool found = m_search->FindFromStart(payee);
    // Stops as soon as a search finds nothing.
    for (int i = 0; i < before && found; ++i)
        found = m_search->FindNext();
}

// Only stores texts; nothing is shown until PostTranslate. The notes get the first look at each
// key, and a key nobody knows is ignored.
void MainWindowFeatures::Translate(std::uint16_t iKey, const std::string& value)
{
    if (m_notesTexts->Translate(iKey, value))
        return;
    Texts& t = *m_texts;
    const QString text = qs(value);
    // The upper end is outside the range: 10603 is the last tooltip, and 10604 goes on to the
    // switch.
    if (iKey >= Texts::kFirstTip && iKey < Texts::kFirstTip + kTipCount) {
        t.tips[iKey - Texts::kFirstTip] = text;
        return;
    }
    // Texts still to be filled with a count or name stay std::string for CountText and replaced;
    // finished captions are kept as QString.
    switch (iKey) {
    case 10550: t.titleMore = value; break;
    case 10551: t.transactions = value; break;
    case 10552: t.fromFiles = value; break;
    case 10553: t.saved = value; break;
    case 10877: t.savedInto = value; break;
    case 10554: t.openSaved = text; break;
    case 10555: t.openFolder = text; break;
    case 10556: t.emptyTable = text; break;
    case 10557: t.recentFiles = text; break;
    case 10558: t.clearRecent = text; break;
    case 10559: t.missingFile = text; break;
    case 10560: t.view = text; break;
    case 10561: t.sortBy = text; break;
    case 10562: t.table.check = text; break;
    case 10563: t.table.uncheck = text; break;
    case 10564: t.table.checkOnly = text; break;
    case 10565: t.table.copyRows = text; break;
    case 10566: t.table.showInSource = text; break;
    case 10567: t.table.showOriginal = text; break;
    case 10568: t.find = text; break;
    case 10569: t.findNext = text; break;
    case 10570: t.findPrevious = text; break;
    case 10571: t.notFound = value; break;
    case 10572: t.foundAt = value; break;
    case 10573: t.searchPlaceholder = text; break;
    case 10574: t.closeSearch = text; break;
    case 10575: t.openSavedTip = text; break;
    case 10576: t.openFolderTip = text; break;
    default: break;
    }
}

// Puts the stored texts on the widgets and can run again at each change of language, so it must
// not alter m_texts.
void MainWindowFeatures::PostTranslate()
{
    const Texts& t = *m_texts;
    m_recentMenu->setTitle(WithAccelerator(t.recentFiles));
    m_viewMenu->setTitle(WithAccelerator(t.view));
    m_sortMenu->setTitle(WithAccelerator(t.sortBy));
    m_find->setText(WithAccelerator(t.find));
    m_findNext->setText(WithAccelerator(t.findNext));
    m_findPrevious->setText(WithAccelerator(t.findPrevious));
    // The accelerators go into a copy. Put into m_texts, they would be there already at the next
    // run and be worked on a second time.
    TableMenuTexts table = t.table;
    for (QString* text :
        {&table.check, &table.uncheck, &table.checkOnly, &table.copyRows, &table.showInSource, &table.showOriginal})
        *text = WithAccelerator(*text);
    for (TableMenu* menu : m_tableMenus)
        menu->SetTexts(table);
    m_search->SetTexts(t.searchPlaceholder, t.findNext, t.findPrevious, t.closeSearch);
    m_openSaved->setText(t.openSaved);
    m_openSaved->setToolTip(t.openSavedTip);
    m_openFolder->setText(t.openFolder);
    m_openFolder->setToolTip(t.openFolderTip);
    m_ui.lvImport->setPlaceholderText(t.emptyTable);
    // The tab is found by its page, since its index depends on the tabs before it.
    m_ui.pcMain->setTabText(m_ui.pcMain->indexOf(m_notesTab), m_notesTexts->tab);
    // The "&" marks a key in the tab's caption and has no place in a name read aloud.
    m_notes->setAccessibleName(QString(m_notesTexts->tab).remove(u'&'));
    showNotes();

    // The order has to be that of kTips, entry by entry. The assertion below catches a missing or
    // extra control, but not two that changed places.
    QWidget* const tipped[] = {m_ui.edFileName, m_ui.btReadFile, m_ui.lvImport, m_ui.rbCSVOUTPDF, m_ui.rbCSVOUTPOSH,
        m_ui.rbCSVOUTCSV, m_ui.rbCSVOUTXLS, m_ui.rbCSVOUTXLSX, m_ui.rbCSVOUTCSVMint, m_ui.ckSelectAll, m_ui.btPrint,
        m_ui.btCopyToClipboard, m_ui.btSave, m_ui.meFileSource, m_ui.cbQIFDateFormat, m_ui.ckFirstRowColumnNames,
        m_ui.ckClean, m_ui.ckFixReferences, m_ui.cbCurrencyFormat, m_ui.cbSharesFormat, m_ui.cbDateFormat,
        m_ui.ckOpenAfterSave, m_ui.laMirelda, m_ui.pcMain};
    static_assert(sizeof tipped / sizeof tipped[0] == kTipCount, "one tooltip per control");
    for (std::size_t i = 0; i < kTipCount; ++i)
        tipped[i]->setToolTip(t.tips[i]);
    // The title holds the translated "and %d more", so it is made again too.
    updateTitle();
    // The entries above bring mnemonics of their own: spread them again.
    SpreadWindowMnemonics(&m_window, m_ui.pcMain);
}

} // namespace ledgerlift
