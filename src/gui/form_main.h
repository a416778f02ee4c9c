// The main window: the file-name box and "Browse and Load", the Contents,
// Source and Settings tabs, the output kinds and commands, the menus, and the
// status bar, over the one workspace of the process.
#pragma once

#include <QMainWindow>
#include <memory>
#include <string>
#include <vector>

#include "export/csv_writer.h"
#include "gui/qt_own_texts.h"
#include "i18n/translator.h"
#include "workspace/main_options.h"
#include "workspace/main_translation.h"

class QComboBox;
class QLabel;
class QTabWidget;

namespace Ui {
class TfmMain;
}

namespace ledgerlift {

class ColumnChoiceList;
class GuiLoadProgressHost;
class JournalAccountTable;
class LoadUndoShortcut;
class NormalBounds;
class MainWindowFeatures;
class QtBusyCursor;
class QtFileDialogs;
class QtMessages;
class QtStatusBar;
class RowTableModel;
class RowTableView;
class SectionPages;
class SourceTextView;
class TParsedFilePresenter;

// The Convert command's file-name proposal. fileNameBox is the text of the
// file-name box; with a remembered save name only its name part is used.
// Suffixes are appended, then the extension is replaced.
std::string ProposeSaveFileName(const std::string& fileNameBox, bool haveSaveName, const std::string& sectionSuffix,
    const std::string& kindSuffix, const std::string& extension);

// The window's stored place, or an empty rectangle when it would fall off
// every screen (the window then keeps its default place).
QRect PlaceOnScreens(const QRect& stored, const std::vector<QRect>& screens);

class TfmMain : public QMainWindow, public ITranslatable {
    Q_OBJECT
public:
    // args are the command line's input files; settingsFolder (tests) replaces
    // the user's configuration folder.
    explicit TfmMain(
        std::vector<std::string> args = {}, const std::string& settingsFolder = {}, QWidget* parent = nullptr);
    ~TfmMain() override;

    // ----- commands -----
    void BrowseAndLoad();
    // Enter in the file-name box.
    void LoadNamedFile();
    // Loads every command-line file; true when at least one file was loaded.
    bool LoadFromCommandLine();
    // Appends dropped files, one load each.
    void LoadFiles(const std::vector<std::string>& files);
    void UndoLastLoad();
    void SelectAll(bool checked);
    void Convert();
    void CopyToClipboard();
    void Print();
    // Takes over the patterns of the Settings tab (done on every tab change).
    void TakeOverChangedPatterns();
    void ChooseLanguage(const std::string& code);
    void RebuildLanguageMenu();
    void SetStatusBar(const std::string& s);
    void StoreSettings();

    // ----- state, for the tests and the benchmark -----
    bool FirstTime() const { return m_firstTime; }
    ActiveSection Section() const;
    const TMainOptions& Options() const { return m_options; }
    // The options as the window's controls hold them now.
    TMainOptions CurrentOptions() const;
    QString SectionCaption(ActiveSection section) const;
    bool CommandsEnabled() const;
    Ui::TfmMain& Form() { return *ui; }
    RowTableView* ListView(ActiveSection section) const;
    SourceTextView* SourceView() const;
    GuiLoadProgressHost& ProgressHost() { return *m_progressHost; }
    QString StatusText() const;
    MainWindowFeatures& Features() { return *m_features; }

    // ITranslatable
    void Translate(std::uint16_t iKey, const std::string& value) override;
    std::string GetTranslateSectionName() const override { return "TfmMain"; }
    void PostTranslate() override;

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void FormCreate(const std::string& settingsFolder);
    void FirstIdle();
    void showOptions();
    void readOptions(TMainOptions& options) const;
    void showJournalDialect();
    OutputKind ChosenOutputKind() const;
    void refreshSample(QComboBox* box, QLabel* label, bool isDate);
    void rememberPattern(QComboBox* box, bool isDate);
    // A box's text takes effect when valid; otherwise the box gets its
    // current pattern back and the status bar says why.
    void commitPattern(QComboBox* box, bool isDate);
    void refusePattern(QComboBox* box);
    void updateSectionCaptions();
    void chooseActiveSection();
    void setCommandsEnabled(bool enabled);
    void updatePrint();
    // Whether the chosen output fits section; explains in the status bar when not.
    bool journalFits(ActiveSection section);
    // Convert with "One file per" chosen: a file per account or input in a
    // folder the person picks.
    void convertSplit(const TMainOptions& options, OutputKind kind);
    void updateUndo();
    void updateMakerLabel(bool hover);
    void setOpenFilter(const std::string& allFiles);
    // Runs a load (or several) with the commands disabled; an error reaching
    // here is shown and the window goes on.
    template <typename F> void runLoad(F&& load);
    bool loadOne(const std::string& path);
    void readBounds();
    int qifIndex() const;

    std::unique_ptr<Ui::TfmMain> ui;
    TParsedFilePresenter& m_presenter;
    TMainOptions m_options;
    TMainWindowTexts m_texts;
    std::vector<std::string> m_args;
    std::unique_ptr<QtStatusBar> m_status;
    std::unique_ptr<QtMessages> m_messages;
    std::unique_ptr<QtFileDialogs> m_dialogs;
    std::unique_ptr<QtBusyCursor> m_busy;
    std::unique_ptr<GuiLoadProgressHost> m_progressHost;
    LoadUndoShortcut* m_undoKey = nullptr; // a child of the file-name box
    ColumnChoiceList* m_columnChoice = nullptr; // a child of its list
    JournalAccountTable* m_journalAccounts = nullptr; // a child of its table
    NormalBounds* m_normalBounds = nullptr; // a child of the window
    QTabWidget* pcContents = nullptr;
    QWidget* tsTransactions = nullptr;
    QWidget* tsCategories = nullptr;
    QWidget* tsMemorized = nullptr;
    RowTableView* lvCategories = nullptr;
    RowTableView* lvMemorized = nullptr;
    RowTableModel* m_transactions = nullptr;
    RowTableModel* m_categories = nullptr;
    RowTableModel* m_memorized = nullptr;
    std::unique_ptr<SectionPages> m_sections;
    std::vector<FileFilter> m_openFilters;
    std::string m_openTitle = "Select a transaction file(s)";
    std::string m_saveTitle = "Save data to...";
    // Why Convert and Copy to Clipboard do not write a journal of categories
    // or memorized transactions.
    std::string m_journalTransactionsOnly =
        "Journals hold transactions only: show the transactions to write a journal.";
    std::string m_refusal; // the status bar's last word on a refused pattern
    std::string m_oneColumnStays = "At least one column stays checked.";
    std::string m_folderTitle = "Choose the folder for the files"; // 10875
    bool m_firstTime = false;
    bool m_closeAfterLoad = false;
    bool m_loadCancelled = false; // the person cancelled a load of the running batch
    bool m_closing = false;
    int m_lastTab = 0;
    std::unique_ptr<MainWindowFeatures> m_features;
    std::unique_ptr<QtOwnTexts> m_qtTexts; // Qt's dialogs in the window's language
};

} // namespace ledgerlift
