// What the main window offers beyond the commands of its form: the title
// with the loaded files, the load and save summaries in the status bar (with
// the written file's Open and Open Folder), the hint in the empty table, the
// recent files of the File menu, View > Sort By, the search in the Source
// tab, the tables' context menus and Space, and a tooltip on every control.
// The window tells it of loads, undos and saves; its texts are translated
// with the window's ("TfmMain").
#pragma once

#include <QObject>
#include <QString>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "export/output_kinds.h"
#include "i18n/translator.h"
#include "workspace/parsed_file_presenter.h"
#include "workspace/recent_files.h"

class QAction;
class QMenu;
class QPushButton;
class QWidget;

namespace Ui {
class TfmMain;
}

namespace ledgerlift {

class NotesView;
struct NotesTexts;
class SourceSearchBar;
class TableMenu;
class TfmMain;

class MainWindowFeatures : public QObject, public ITranslatable {
    Q_OBJECT
public:
    MainWindowFeatures(TfmMain& window, Ui::TfmMain& ui, TParsedFilePresenter& presenter);
    ~MainWindowFeatures() override;

    // ----- what the window tells -----
    // One file's load has ended with outcome.
    void FileLoaded(const std::string& path, LoadOutcome outcome);
    // A run of loads (one command) has ended.
    void LoadsEnded();
    void LoadUndone();
    // The rows of section were written to path.
    void Saved(const std::string& path, ActiveSection section);
    // count files were written into folder (which ends in "/").
    void SavedInto(const std::string& folder, long long count);

    // ----- for the tests -----
    QString TitleText() const;
    QMenu* RecentMenu() const { return m_recentMenu; }
    QMenu* SortMenu() const { return m_sortMenu; }
    SourceSearchBar& Search() const { return *m_search; }
    NotesView& Notes() const { return *m_notes; }
    QWidget* NotesTab() const { return m_notesTab; }
    TableMenu& Menu(ActiveSection section) const;
    QPushButton* OpenSavedButton() const { return m_openSaved; }
    QPushButton* OpenFolderButton() const { return m_openFolder; }
    const RecentFiles& Recent() const { return m_recent; }
    // Rebuilds the recent-files menu (done before it shows).
    void RebuildRecentMenu();
    // Rebuilds View > Sort By for the section on screen (done before it shows).
    void RebuildSortMenu();
    void ShowInSource(std::size_t row);

    // ITranslatable
    void Translate(std::uint16_t iKey, const std::string& value) override;
    std::string GetTranslateSectionName() const override { return "TfmMain"; }
    void PostTranslate() override;

private:
    struct Texts;
    RowList& listOf(ActiveSection section) const;
    void updateTitle();
    void showSaveLinks(bool shown);
    // "106 transactions from 1 file", of every load still in the table.
    void showLoadSummary();
    void syncLoadedFiles();
    bool canShowInSource(std::size_t row) const;

    TfmMain& m_window;
    Ui::TfmMain& m_ui;
    TParsedFilePresenter& m_presenter;
    std::unique_ptr<Texts> m_texts;
    RecentFiles m_recent;
    // The file of every load whose rows the workspace keeps, in load order,
    // with the length of the workspace's load history once it was loaded:
    // undo takes the loads beyond the history's length away. A file of
    // categories or memorized transactions only adds no history entry; its
    // rows go with the load before it.
    struct LoadedFile {
        std::string path;
        std::size_t history = 0;
    };
    std::vector<LoadedFile> m_files;
    std::size_t shownRows() const;
    std::size_t m_rowsSeen = 0; // the rows of the three lists after the last change seen
    std::string m_lastLoaded; // the file the Source tab shows
    bool m_loadedInRun = false;
    std::string m_savedPath;
    QMenu* m_recentMenu = nullptr;
    QMenu* m_viewMenu = nullptr;
    QMenu* m_sortMenu = nullptr;
    QAction* m_find = nullptr;
    QAction* m_findNext = nullptr;
    QAction* m_findPrevious = nullptr;
    SourceSearchBar* m_search = nullptr;
    QWidget* m_notesTab = nullptr;
    NotesView* m_notes = nullptr;
    std::unique_ptr<NotesTexts> m_notesTexts;
    void showNotes();
    void showNoteLine(const std::string& file, int line);
    std::array<TableMenu*, 3> m_tableMenus{};
    QWidget* m_savedBox = nullptr;
    QPushButton* m_openSaved = nullptr;
    QPushButton* m_openFolder = nullptr;
};

} // namespace ledgerlift
