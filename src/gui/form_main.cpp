/*
 * Runs the main window: it takes statement files in, shows them in three section tables and
 * writes, copies or prints them. FormCreate builds the pages, binds the models to the presenter
 * and starts the session; FirstIdle then loads the arguments or asks for a file. Loads go through
 * runLoad, which locks the commands while they run. Options live in m_options and in the Settings
 * widgets: showOptions fills the widgets, readOptions reads them back, and typed patterns reach
 * the rows through TakeOverPatterns and ApplyPatterns. Translate and PostTranslate set the visible
 * texts.
 */
#include "gui/form_main.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDateTime>
#include <QDragEnterEvent>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QHeaderView>
#include <QLocale>
#include <QMimeData>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <new>

#include "export/journal_writer.h"
#include "export/output_writer.h"
#include "export/save_failure.h"
#include "gui/form_about.h"
#include "gui/form_import_loading.h"
#include "gui/form_self_translate.h"
#include "gui/form_self_update.h"
#include "gui/load_undo_shortcut.h"
#include "gui/main_window_features.h"
#include "gui/output_choices.h"
#include "gui/qt_views.h"
#include "gui/report_tasks.h"
#include "gui/row_table_model.h"
#include "gui/row_table_view.h"
#include "gui/section_pages.h"
#include "gui/source_text_view.h"
#include "gui/task_texts.h"
#include "gui/window_access.h"
#include "gui/window_geometry.h"
#include "model/format_patterns.h"
#ifdef LEDGERLIFT_HAS_REPORT
#include "report/transaction_printer.h"
#endif
#include "online/app_identity.h"
#include "online/shell_open.h"
#include "platform/file_patterns.h"
#include "platform/paths.h"
#include "session/session_start.h"
#include "settings/settings_helper.h"
#include "ui_form_main.h"
#include "workspace/captions.h"
#include "workspace/import_loading.h"
#include "workspace/parsed_file_presenter.h"
#include "workspace/settings_choices.h"

namespace ledgerlift {

namespace {

QString qs(const std::string& s)
{
    return QString::fromStdString(s);
}

// The path without its extension (from the last "." of the name part on).
std::string withoutExtension(std::string_view path)
{
    return std::string(path.substr(0, path.size() - ExtensionPart(path).size()));
}

bool fileExists(const std::string& path)
{
    std::error_code ec;
    // The error_code form does not throw for a path that cannot be examined; such a path counts as
    // no file. Folders are refused as well, since they are not regular files.
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

// A language's native name without a regional variant: the name most of its
// locales give ("English", not "American English"; "Deutsch", not
// "Schweizer Hochdeutsch").
QString plainLanguageName(const QLocale& locale)
{
    // The vote below walks all locales of the language, so its result is kept per language for the
    // whole run.
    static QHash<int, QString> cache;
    const int language = static_cast<int>(locale.language());
    const auto found = cache.constFind(language);
    if (found != cache.constEnd())
        return *found;
    QHash<QString, int> votes;
    for (const QLocale& l : QLocale::matchingLocales(locale.language(), QLocale::AnyScript, QLocale::AnyTerritory))
        ++votes[l.nativeLanguageName()];
    QString best = locale.nativeLanguageName();
    int most = 0;
    for (auto it = votes.constBegin(); it != votes.constEnd(); ++it) {
        // A tie goes to the name that sorts first, because QHash iterates in no fixed order: with
        // three votes each for "A" and "B", "A" wins whichever is met first. As most starts at 0,
        // the locale's own name stays only when no locale matched.
        if (it.value() > most || (it.value() == most && it.key() < best)) {
            most = it.value();
            best = it.key();
        }
    }
    cache.insert(language, best);
    return best;
}

bool validPattern(const std::string& pattern, bool isDate)
{
    return isDate ? TMainOptions::IsValidDateFormat(pattern) : TMainOptions::IsValidFloatFormat(pattern);
}

// Day 25 cannot be a month, so the sample shows plainly which of the two a pattern puts first.
constexpr DateValue kSampleDate = 40203.0; // 25 January 2010, 00:00

} // namespace

// With haveSaveName only the name part of the box is used, because the caller puts the last save
// folder in front. Otherwise the folder of the box stays. For the box "/in/bank.qif", the section
// suffix "-Categories" and ".csv", the results are "bank-Categories.csv" and
// "/in/bank-Categories.csv".
std::string ProposeSaveFileName(const std::string& fileNameBox, bool haveSaveName, const std::string& sectionSuffix,
    const std::string& kindSuffix, const std::string& extension)
{
    std::string name = haveSaveName ? withoutExtension(NamePart(fileNameBox)) : withoutExtension(fileNameBox);
    name += sectionSuffix + kindSuffix;
    return withoutExtension(name) + extension;
}

QRect PlaceOnScreens(const QRect& stored, const std::vector<QRect>& screens)
{
    // Enough of the title bar must lie on some screen to grab the window.
    for (const QRect& screen : screens) {
        // Only the top 30 pixels of the window are tested. A visible width of 100 is enough, or
        // half the width for narrow windows: one 160 wide needs 80. A window 800 wide whose left
        // edge is at 1900 on a screen 1920 wide shows 20 pixels and is refused; the empty
        // rectangle returned at the end says so.
        const QRect titleBar(stored.left(), stored.top(), stored.width(), 30);
        const QRect seen = screen.intersected(titleBar);
        if (seen.width() >= 100 || (seen.width() >= stored.width() / 2 && !seen.isEmpty()))
            return stored;
    }
    return {};
}

TfmMain::TfmMain(std::vector<std::string> args, const std::string& settingsFolder, QWidget* parent)
    : QMainWindow(parent), ui(std::make_unique<Ui::TfmMain>()), m_presenter(ParsedFilePresenter()),
      m_args(std::move(args))
{
    FormCreate(settingsFolder);
}

// The translator, the progress host and the presenter are reached from outside the window, so each
// is made to let go of it here. That has to come before the models are deleted and the widgets go.
// The features are dropped first, while the window's parts they were given still exist.
TfmMain::~TfmMain()
{
    m_features.reset();
    m_qtTexts.reset();
    Translator().RemoveForm(this);
    TfmImportLoading::SetHost(nullptr);
    m_presenter.ClearListView(nullptr);
    m_presenter.Init(nullptr, nullptr, nullptr);
    // The window owns the models: they were made without a parent, so no QObject tree deletes
    // them.
    delete m_transactions;
    delete m_categories;
    delete m_memorized;
}

// The order of the steps matters. Views, progress host and models exist before StartSession binds
// the workspace, showOptions follows it because it shows the stored options, and Translate comes
// once the widgets whose texts it sets are there. The features are made last, on a finished
// window.
void TfmMain::FormCreate(const std::string& settingsFolder)
{
    ui->setupUi(this);
    m_firstTime = false;
    setWindowTitle(qs("Ledgerlift (" + MyApp().Version + ")"));
    setWindowIcon(ApplicationIcon());
    SetTranslatorAppName("Ledgerlift");
    SetNativeNameProviders(
        [](const std::string& locale) { return plainLanguageName(QLocale(qs(locale))).toStdString(); },
        [](const std::string& locale) { return QLocale(qs(locale)).nativeTerritoryName().toStdString(); });
    // Must come before the first Translate: PostTranslate reads the caption of
    // m_openFilters.back(), which needs at least one filter.
    setOpenFilter("All Files");

    m_status = std::make_unique<QtStatusBar>(ui->StatusBar1);
    m_messages = std::make_unique<QtMessages>(this);
    m_dialogs = std::make_unique<QtFileDialogs>(this);
    m_busy = std::make_unique<QtBusyCursor>(this);
    m_progressHost = std::make_unique<GuiLoadProgressHost>(this);
    TfmImportLoading::SetHost(m_progressHost.get());

    // The sections above the table: the page on screen is the active section.
    pcContents = new QTabWidget(ui->tsGrid);
    pcContents->setObjectName(QStringLiteral("pcContents"));
    pcContents->setDocumentMode(true);
    tsTransactions = new QWidget;
    tsTransactions->setObjectName(QStringLiteral("tsTransactions"));
    tsCategories = new QWidget;
    tsCategories->setObjectName(QStringLiteral("tsCategories"));
    tsMemorized = new QWidget;
    tsMemorized->setObjectName(QStringLiteral("tsMemorized"));
    pcContents->addTab(tsTransactions, QStringLiteral("Transactions"));
    pcContents->addTab(tsCategories, QStringLiteral("Categories"));
    pcContents->addTab(tsMemorized, QStringLiteral("Memorized"));
    lvCategories = new RowTableView(tsCategories);
    lvCategories->setObjectName(QStringLiteral("lvCategories"));
    lvMemorized = new RowTableView(tsMemorized);
    lvMemorized->setObjectName(QStringLiteral("lvMemorized"));
    // The form places lvImport straight in the grid's layout. It is taken out here, so that the
    // loop below can give it a page of its own like the other two tables.
    ui->layoutGrid->removeWidget(ui->lvImport);
    for (const auto& [page, view] : {std::pair<QWidget*, QWidget*>{tsTransactions, ui->lvImport},
             std::pair<QWidget*, QWidget*>{tsCategories, lvCategories},
             std::pair<QWidget*, QWidget*>{tsMemorized, lvMemorized}}) {
        auto* layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(view);
    }
    ui->layoutGrid->insertWidget(0, pcContents);
    m_sections = std::make_unique<SectionPages>(*pcContents, m_presenter);
    // Connected only now because updatePrint asks m_sections for the shown section, and adding the
    // first tab above already changes the current page.
    connect(pcContents, &QTabWidget::currentChanged, this, [this](int) { updatePrint(); });

    m_transactions = new RowTableModel(m_presenter, m_presenter.ListView());
    m_categories = new RowTableModel(m_presenter, m_presenter.ListViewCategories());
    m_memorized = new RowTableModel(m_presenter, m_presenter.ListViewMemorized());
    // A check instead of a fixed flag, as loads start and end while the models live.
    const auto editable = [this] { return !m_presenter.IsLoading(); };
    struct Binding {
        RowTableView* view;
        RowTableModel* model;
    };
    for (const Binding& b : {Binding{ui->lvImport, m_transactions}, Binding{lvCategories, m_categories},
             Binding{lvMemorized, m_memorized}}) {
        b.model->SetEditableCheck(editable);
        b.view->setRowModel(b.model);
        // The lambda keeps its own copy of the pointer, since b refers into a list that ends with
        // the loop.
        RowTableModel* model = b.model;
        connect(b.view, &RowTableView::columnClicked, this, [this, model](int column) {
            if (!m_presenter.IsLoading())
                m_presenter.ColumnClicked(model->List(), column);
        });
    }
    ui->lvImport->setShaded(true);

    // Commands.
    connect(ui->btReadFile, &QPushButton::clicked, this, &TfmMain::BrowseAndLoad);
    connect(ui->mnLoad, &QAction::triggered, this, &TfmMain::BrowseAndLoad);
    connect(ui->edFileName, &QLineEdit::returnPressed, this, &TfmMain::LoadNamedFile);
    connect(ui->btSave, &QPushButton::clicked, this, &TfmMain::Convert);
    connect(ui->mnSave, &QAction::triggered, this, &TfmMain::Convert);
    connect(ui->btCopyToClipboard, &QPushButton::clicked, this, &TfmMain::CopyToClipboard);
    connect(ui->mnCopyToClipboard, &QAction::triggered, this, &TfmMain::CopyToClipboard);
    connect(ui->btPrint, &QPushButton::clicked, this, &TfmMain::Print);
    connect(ui->mnPrint, &QAction::triggered, this, &TfmMain::Print);
    connect(ui->mnUndoLastLoad, &QAction::triggered, this, &TfmMain::UndoLastLoad);
    m_undoKey = new LoadUndoShortcut(ui->edFileName, ui->mnUndoLastLoad);
    m_normalBounds = new NormalBounds(this);
    connect(ui->mnEdit, &QMenu::aboutToShow, this, &TfmMain::updateUndo);
    connect(ui->mnExit, &QAction::triggered, this, &QWidget::close);
    connect(ui->ckSelectAll, &QCheckBox::clicked, this, &TfmMain::SelectAll);
    // A change of tab is enough to bring edited patterns to the rows, so going from the settings
    // to the table shows the new formats.
    connect(ui->pcMain, &QTabWidget::currentChanged, this, [this](int) { TakeOverChangedPatterns(); });
    // The tabs switch from anywhere in the window, not only from the tab bar.
    const auto stepTab = [this](int step) {
        const int count = ui->pcMain->count();
        // Adding count keeps a step back from the first tab in range: with three tabs, (0 - 1 + 3)
        // % 3 is 2, while -1 % 3 would be -1 in C++.
        ui->pcMain->setCurrentIndex((ui->pcMain->currentIndex() + step + count) % count);
    };
    for (const auto& [keys, step] :
        {std::pair{QKeySequence(Qt::CTRL | Qt::Key_Tab), 1}, std::pair{QKeySequence(Qt::CTRL | Qt::Key_PageDown), 1},
            std::pair{QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), -1},
            std::pair{QKeySequence(Qt::CTRL | Qt::Key_PageUp), -1}}) {
        auto* shortcut = new QShortcut(keys, this);
        connect(shortcut, &QShortcut::activated, this, [stepTab, step = step] { stepTab(step); });
    }
    connect(ui->mnLanguage, &QMenu::aboutToShow, this, &TfmMain::RebuildLanguageMenu);
    connect(ui->mnAddEditTranslation, &QAction::triggered, this, [this] {
        // The saved language is used at once; the stored choice stays.
        const std::string language = TfmSelfTranslate::ShowSelfTranslate(
            Translator().Language(), "Ledgerlift", MyApp().Version, MyApp().ProductURL(), this);
        // An empty result leaves the language as it is.
        if (!language.empty())
            Translator().SetLanguage(language);
    });
    connect(ui->mnSubmitTranslation, &QAction::triggered, this, [this] {
        TfmSelfTranslate::SendLanguageFile(Translator().Language(), Translator().GetFileName(""), "Ledgerlift",
            MyApp().Version, MyApp().ProductURL(), this);
    });
    connect(ui->mnCheckForUpdates, &QAction::triggered, this, [this] { CheckForUpdatesNow(this); });
    connect(ui->mnOnlineHelp, &QAction::triggered, this, [] { BrowseURL(MyApp().HelpURL()); });
    connect(ui->mnAbout, &QAction::triggered, this,
        [this] { TfmAbout::ShowForm("Ledgerlift", MyApp().Version, MyApp().ProductURL(), 2008, this); });

    struct PatternWidgets {
        QComboBox* box;
        QLabel* label;
        bool isDate;
    };
    for (const PatternWidgets& p : {PatternWidgets{ui->cbCurrencyFormat, ui->laCurrencyFormatTest, false},
             PatternWidgets{ui->cbSharesFormat, ui->laSharesFormatTest, false},
             PatternWidgets{ui->cbDateFormat, ui->laDateFormatTest, true}}) {
        // Typing only refreshes the sample. The pattern is committed on Enter, on picking an item
        // or, through eventFilter, when the focus leaves the box.
        connect(p.box, &QComboBox::editTextChanged, this,
            [this, p](const QString&) { refreshSample(p.box, p.label, p.isDate); });
        // A completion would turn "0.000" into the longer item it begins.
        p.box->setCompleter(nullptr);
        connect(p.box->lineEdit(), &QLineEdit::returnPressed, this, [this, p] { commitPattern(p.box, p.isDate); });
        connect(p.box, &QComboBox::activated, this, [this, p](int) { commitPattern(p.box, p.isDate); });
        // The box and its line edit are both watched, so a focus change is seen whichever of the
        // two receives the event.
        p.box->installEventFilter(this);
        if (p.box->lineEdit())
            p.box->lineEdit()->installEventFilter(this);
    }
    ui->laMirelda->installEventFilter(this);

    // The output choices of the Settings tab.
    ui->cbPreset->addItem(QStringLiteral("None (the chosen columns)"), QString());
    // Each item carries the preset's name as its data. showOptions, readOptions and Translate go
    // by that name, so the captions can be translated freely.
    for (const CsvPresetInfo& preset : CsvPresets())
        ui->cbPreset->addItem(QString::fromUtf8(preset.caption.data(), static_cast<qsizetype>(preset.caption.size())),
            QString::fromUtf8(preset.name.data(), static_cast<qsizetype>(preset.name.size())));
    // Items in the order of SplitBy.
    for (const char* item : {"All rows in one file", "Account", "Input file"})
        ui->cbSplitBy->addItem(QString::fromUtf8(item));
    m_columnChoice = new ColumnChoiceList(*ui->lbColumns, *ui->btColumnUp, *ui->btColumnDown, *ui->btColumnsReset);
    // The text is read when the signal comes, so it is in the language in use by then.
    connect(m_columnChoice, &ColumnChoiceList::lastColumnKept, this, [this] { SetStatusBar(m_oneColumnStays); });
    m_journalAccounts =
        new JournalAccountTable(*ui->sgJournalAccounts, *ui->btAccountAdd, *ui->btAccountRemove, *ui->laAccountWord);
    connect(ui->cbJournalDialect, &QComboBox::currentIndexChanged, this, [this](int) { showJournalDialect(); });

    // Settings files, first run, language, stored options; the workspace is
    // bound to the views and emptied.
    StartSession(m_options, SessionViews{ui->meFileSource, m_status.get(), m_messages.get()}, settingsFolder);
    m_qtTexts = std::make_unique<QtOwnTexts>();
    showOptions();
    TabOnlyToCheckedButton({ui->rbCSVOUTPDF, ui->rbCSVOUTPOSH, ui->rbCSVOUTCSV, ui->rbCSVOUTXLS, ui->rbCSVOUTXLSX,
        ui->rbCSVOUTCSVMint, ui->rbCSVOUTJournal});

    // The tab borrows the first section's caption until Translate brings key 10300.
    ui->pcMain->setTabText(ui->pcMain->indexOf(ui->tsGrid), pcContents->tabText(0));

    Translator().Translate(this); // also builds the column headers (PostTranslate)
    MyApp().Language = Translator().Language();

    // Going by way of the file tab makes the tab change signal fire even if the table's tab is
    // already current, so TakeOverChangedPatterns runs at least once before the window is used.
    ui->pcMain->setCurrentWidget(ui->tsFile);
    ui->pcMain->setCurrentWidget(ui->tsGrid);
    m_lastTab = ui->pcMain->currentIndex();
    pcContents->setCurrentIndex(0);
    m_sections->Update();

    updateMakerLabel(false);
    readBounds();
    updateUndo();
    m_features = std::make_unique<MainWindowFeatures>(*this, *ui, m_presenter);
    // With arguments the file dialog is held back; FirstIdle sets the flag again if they bring
    // nothing.
    m_firstTime = m_args.empty();
    // Runs once the event loop has started. RunDesktop shows the window before that, so a load or
    // the file dialog finds it on screen.
    QTimer::singleShot(0, this, &TfmMain::FirstIdle);
}

void TfmMain::FirstIdle()
{
    if (!m_args.empty()) {
        if (LoadFromCommandLine())
            return;
        m_firstTime = true; // nothing on the command line could be loaded
    }
    if (!m_firstTime)
        return;
    // Cleared before the dialog opens, so another call would not ask for a file again.
    m_firstTime = false;
    BrowseAndLoad();
}

void TfmMain::showOptions()
{
    const auto fill = [](QComboBox* box, const PatternBox& pattern) {
        // Without the blocker, clearing and refilling the list could change the edit text and draw
        // samples for values that only pass through.
        const QSignalBlocker block(box);
        box->clear();
        for (const std::string& item : pattern.items)
            box->addItem(qs(item));
        box->setEditText(qs(pattern.text));
    };
    fill(ui->cbCurrencyFormat, m_options.CurrencyFormat);
    fill(ui->cbSharesFormat, m_options.SharesFormat);
    fill(ui->cbDateFormat, m_options.DateFormat);
    // The samples follow the text, whose signals were held back above.
    refreshSample(ui->cbCurrencyFormat, ui->laCurrencyFormatTest, false);
    refreshSample(ui->cbSharesFormat, ui->laSharesFormatTest, false);
    refreshSample(ui->cbDateFormat, ui->laDateFormatTest, true);
    // A stored index outside the three items is brought into range: 7 becomes 2 and -1 becomes 0.
    ui->cbQIFDateFormat->setCurrentIndex(std::clamp(m_options.QIFDateFormatIndex, 0, 2));
    ui->ckFirstRowColumnNames->setChecked(m_options.FirstRowColumnNames);
    ui->ckClean->setChecked(m_options.Clean);
    ui->ckFixReferences->setChecked(m_options.FixReferences);
    ui->ckOpenAfterSave->setChecked(m_options.OpenAfterSave);
    ui->cbJournalDialect->setCurrentIndex(static_cast<int>(m_options.Dialect));
    // No option is read for the output kind, so every start begins with CSV whatever was chosen
    // before.
    ui->rbCSVOUTCSV->setChecked(true);
    // findData returns -1 for a preset the box does not hold; max turns that into item 0, no
    // preset.
    ui->cbPreset->setCurrentIndex(
        std::max(0, ui->cbPreset->findData(qs(std::string(CsvPresetName(m_options.Preset))))));
    ui->ckBom->setChecked(m_options.Bom);
    ui->ckTypedCells->setChecked(m_options.TypedCells);
    ui->cbSplitBy->setCurrentIndex(static_cast<int>(m_options.Split));
    m_columnChoice->Show(m_options.Columns);
    m_journalAccounts->Show(m_options.JournalAccounts);
    // Setting the dialect's index above signals only a change. This call tells the account table
    // of the dialect also when the index stayed the same.
    showJournalDialect();
}

void TfmMain::showJournalDialect()
{
    // An index of -1, with nothing chosen, becomes the first dialect. readOptions clamps in the
    // same way, so the table and the options agree.
    m_journalAccounts->SetDialect(static_cast<JournalDialect>(std::clamp(ui->cbJournalDialect->currentIndex(), 0, 2)),
        ui->cbJournalDialect->currentText().toStdString());
}

// Copies the state of the Settings widgets into options and leaves the other members, such as the
// paths and the patterns in use, as they were. The patterns' texts are copied even if invalid;
// putting them in use is left to TakeOverPatterns. Because the target is passed in, the same code
// serves m_options and the copy made by CurrentOptions.
void TfmMain::readOptions(TMainOptions& options) const
{
    const auto read = [](const QComboBox* box, PatternBox& pattern) {
        pattern.items.clear();
        for (int i = 0; i < box->count(); ++i)
            pattern.items.push_back(box->itemText(i).toStdString());
        pattern.text = box->currentText().toStdString();
    };
    read(ui->cbCurrencyFormat, options.CurrencyFormat);
    read(ui->cbSharesFormat, options.SharesFormat);
    read(ui->cbDateFormat, options.DateFormat);
    options.QIFDateFormatIndex = std::max(0, ui->cbQIFDateFormat->currentIndex());
    options.FirstRowColumnNames = ui->ckFirstRowColumnNames->isChecked();
    options.Clean = ui->ckClean->isChecked();
    options.FixReferences = ui->ckFixReferences->isChecked();
    options.OpenAfterSave = ui->ckOpenAfterSave->isChecked();
    // The items are in the order of the dialects.
    options.Dialect = static_cast<JournalDialect>(std::clamp(ui->cbJournalDialect->currentIndex(), 0, 2));
    // The item's data names the preset, not its caption; a name CsvPresetNamed does not know means
    // no preset.
    options.Preset = CsvPresetNamed(ui->cbPreset->currentData().toString().toStdString()).value_or(CsvPreset::None);
    options.Bom = ui->ckBom->isChecked();
    options.TypedCells = ui->ckTypedCells->isChecked();
    options.Split = static_cast<SplitBy>(std::clamp(ui->cbSplitBy->currentIndex(), 0, 2));
    options.Columns = m_columnChoice->Chosen();
    options.JournalAccounts = m_journalAccounts->Names();
}

OutputKind TfmMain::ChosenOutputKind() const
{
    // Tested in the order of the Convert command.
    if (ui->rbCSVOUTPOSH->isChecked())
        return OutputKind::Posh;
    if (ui->rbCSVOUTCSVMint->isChecked())
        return OutputKind::Mint;
    if (ui->rbCSVOUTXLS->isChecked())
        return OutputKind::Xls;
    if (ui->rbCSVOUTXLSX->isChecked())
        return OutputKind::Xlsx;
    if (ui->rbCSVOUTPDF->isChecked())
        return OutputKind::Pdf;
    if (ui->rbCSVOUTJournal->isChecked()) {
        // An index that fits no dialect, such as -1 for an empty choice, matches no case and ends
        // as Hledger too.
        switch (static_cast<JournalDialect>(ui->cbJournalDialect->currentIndex())) {
        case JournalDialect::Ledger: return OutputKind::Ledger;
        case JournalDialect::Beancount: return OutputKind::Beancount;
        case JournalDialect::Hledger: break;
        }
        return OutputKind::Hledger;
    }
    return OutputKind::Csv;
}

// The widgets' state is laid over a copy, so saving and copying follow what the Settings tab shows
// without changing m_options.
TMainOptions TfmMain::CurrentOptions() const
{
    TMainOptions options = m_options;
    readOptions(options);
    return options;
}

// Read straight from the box, so a changed date order holds for the next file even when m_options
// has not been read again since.
int TfmMain::qifIndex() const
{
    return std::max(0, ui->cbQIFDateFormat->currentIndex());
}

// Shows one date, or a positive, a negative and a zero amount, as a pattern may have a section for
// each sign. The amounts have four decimals, so the rounding of a shorter pattern shows.
void TfmMain::refreshSample(QComboBox* box, QLabel* label, bool isDate)
{
    const std::string pattern = box->currentText().toStdString();
    std::string sample;
    // Half-typed patterns are normal here, as this runs on each change of the text. A pattern the
    // formatter throws on puts the short invalid text in the label instead of raising a message.
    try {
        if (isDate)
            sample = FormatDate(pattern, kSampleDate);
        else
            sample = FormatNumber(pattern, 1234.5612) + ";" + FormatNumber(pattern, -1234.5612) + ";" +
                FormatNumber(pattern, 0);
    } catch (const std::exception&) {
        sample = WorkspaceMessages().FormatInvalid;
    }
    label->setText(qs(sample));
}

// Puts a valid pattern that the list lacks at its top. MatchFixedString ignores case, so
// "DD.MM.YYYY" is not added beside "dd.mm.yyyy".
void TfmMain::rememberPattern(QComboBox* box, bool isDate)
{
    const QString text = box->currentText();
    const std::string pattern = text.toStdString();
    if (!validPattern(pattern, isDate) || box->findText(text, Qt::MatchFixedString) >= 0)
        return;
    const QSignalBlocker block(box);
    box->insertItem(0, text);
    // Puts the typed text back in case the insertion changed it. The sample needs no refresh, as
    // the text ends up the same.
    box->setEditText(text);
}

// An invalid text is replaced by the pattern in use at once. A valid one enters the list before
// TakeOverChangedPatterns runs, because readOptions copies the list's items along with the text.
void TfmMain::commitPattern(QComboBox* box, bool isDate)
{
    if (!validPattern(box->currentText().toStdString(), isDate)) {
        refusePattern(box);
        return;
    }
    rememberPattern(box, isDate);
    // Joins the three patterns in use with line breaks, so one comparison before and after tells
    // whether any of them changed.
    const auto inUse = [this] {
        return m_options.CurrentCurrencyFormat + '\n' + m_options.CurrentSharesFormat + '\n' +
            m_options.CurrentDateFormat;
    };
    const std::string before = inUse();
    TakeOverChangedPatterns();
    // A new pattern in use ends what the status bar said of a refused one.
    if (inUse() != before && !m_refusal.empty() && m_status->Text() == m_refusal) {
        // Reached only while the bar still shows the refusal, so a newer message from another
        // command is left alone.
        SetStatusBar({});
        m_refusal.clear();
    }
}

void TfmMain::refusePattern(QComboBox* box)
{
    const std::string& kept = box == ui->cbDateFormat ? m_options.CurrentDateFormat
        : box == ui->cbSharesFormat                   ? m_options.CurrentSharesFormat
                                                      : m_options.CurrentCurrencyFormat;
    const std::string refused = box->currentText().toStdString();
    // When the text already is the pattern in use there is nothing to go back to; without this
    // return the message would name the same pattern as refused and as kept.
    if (refused == kept)
        return;
    m_refusal = RefusedPatternMessage(refused, WorkspaceMessages().FormatInvalid, kept);
    SetStatusBar(m_refusal);
    // Signals are not blocked here, so the sample follows the restored text.
    box->setEditText(qs(kept));
}

void TfmMain::TakeOverChangedPatterns()
{
    // Rows of a running load are not refilled; the next tab change takes over.
    if (m_presenter.IsLoading())
        return;
    // Invalid texts go back to their patterns in use first, so that readOptions below picks up
    // those instead. All three boxes are checked, not only the one just edited.
    for (QComboBox* box : {ui->cbCurrencyFormat, ui->cbSharesFormat, ui->cbDateFormat})
        if (!validPattern(box->currentText().toStdString(), box == ui->cbDateFormat))
            refusePattern(box);
    readOptions(m_options);
    // Refilling the rows is left out when no new pattern came into use, which is the usual case on
    // a plain change of tab.
    if (m_options.TakeOverPatterns()) {
        m_options.ApplyPatterns(m_presenter);
        m_presenter.RepopulateItems();
    }
}

void TfmMain::setOpenFilter(const std::string& allFiles)
{
    m_openFilters = OpenFileFilters(allFiles);
}

// The frame of every load. It does nothing while a load runs or the commands are locked, so the
// events a load lets Qt handle cannot start another one inside it. A std::exception from load is
// shown and goes no further, so the cursor and the commands are restored after a failure as well.
template <typename F> void TfmMain::runLoad(F&& load)
{
    if (m_presenter.IsLoading() || !CommandsEnabled())
        return;
    setCommandsEnabled(false);
    m_busy->SetBusy(true);
    m_sections->LoadStarts();
    m_loadCancelled = false;
    // The Notes tab and the status bar tell of this load's notes only.
    m_presenter.ClearNotes();
    try {
        load();
    } catch (const std::exception& e) {
        // The busy cursor is lifted while the message waits for its answer, then set again so that
        // the SetBusy(false) below has its counterpart.
        m_busy->SetBusy(false);
        m_messages->ShowMessage(e.what(), {}, MessageIcon::Error);
        m_busy->SetBusy(true);
    }
    m_sections->ShowLoaded();
    m_busy->SetBusy(false);
    setCommandsEnabled(true);
    m_features->LoadsEnded();
    // closeEvent turned the request down during the load. It is made again from the event loop,
    // after this call and its callers have returned.
    if (m_closeAfterLoad)
        QTimer::singleShot(0, this, &QWidget::close);
}

// Loads one file with the date order now chosen. It returns false when the file cannot be opened,
// is no statement or was cancelled, and the undo shortcut then keeps the name it had. The timer
// covers ShowFile and FileLoaded; the beep sounds when they took more than 60000 ms, one minute.
bool TfmMain::loadOne(const std::string& path)
{
    QElapsedTimer timer;
    timer.start();
    const LoadOutcome outcome = m_presenter.ShowFile(path, "", qifIndex());
    m_features->FileLoaded(path, outcome);
    if (timer.elapsed() > 60000)
        QApplication::beep();
    // A cancel stops the files still to come as well.
    if (outcome == LoadOutcome::Cancelled)
        m_loadCancelled = true;
    if (outcome == LoadOutcome::CannotOpen || outcome == LoadOutcome::NotAStatement ||
        outcome == LoadOutcome::Cancelled)
        return false;
    m_undoKey->SetLoadedName(qs(path)); // the name the box shows
    return true;
}

void TfmMain::BrowseAndLoad()
{
    if (m_presenter.IsLoading() || !CommandsEnabled())
        return;
    // Patterns changed on the Settings tab are applied before any file is read, so the new rows
    // are made with them.
    readOptions(m_options);
    m_options.TakeOverPatterns();
    m_options.ApplyPatterns(m_presenter);

    const std::string box = ui->edFileName->text().toStdString();
    // The dialog starts at the path in the box, or at the first file of the last choice when the
    // box is empty.
    const std::string start = !box.empty() ? box : m_options.LoadPath;
    const std::vector<std::string> files =
        m_dialogs->GetOpenFileNames(m_openTitle, start, m_openFilters, m_options.LoadFilterIndex);
    if (files.empty())
        return;
    m_options.LoadPath = files.front();

    runLoad([&] {
        // Files chosen in the dialog replace the present rows. The named, dropped and command-line
        // files are loaded without this call.
        m_presenter.ClearListView(nullptr);
        // Told a second time, because the call in runLoad came while the old rows were still
        // there.
        m_sections->LoadStarts();
        for (const std::string& path : files) {
            // A cancel, or a request to close, made during one file ends the whole series and not
            // just that file.
            if (m_closeAfterLoad || m_loadCancelled)
                break;
            ui->edFileName->setText(qs(path));
            if (!fileExists(path))
                continue;
            loadOne(path);
            // Captions and page are renewed after each file, so a long series shows its results as
            // they come; runLoad does the page once more at the end.
            updateSectionCaptions();
            chooseActiveSection();
            QCoreApplication::processEvents();
        }
    });
}

// Enter on a text that names no file opens the dialog instead, and the dialog starts from that
// same text.
void TfmMain::LoadNamedFile()
{
    if (m_presenter.IsLoading() || !CommandsEnabled())
        return;
    const std::string path = ui->edFileName->text().toStdString();
    if (!fileExists(path)) {
        BrowseAndLoad();
        return;
    }
    runLoad([&] { loadOne(path); });
}

void TfmMain::LoadFiles(const std::vector<std::string>& files)
{
    runLoad([&] {
        for (const std::string& path : files) {
            if (m_closeAfterLoad || m_loadCancelled)
                break;
            // A file that is gone by now is skipped without a message, and its name does not enter
            // the box.
            if (!fileExists(path))
                continue;
            ui->edFileName->setText(qs(path));
            loadOne(path);
            QCoreApplication::processEvents();
        }
    });
}

bool TfmMain::LoadFromCommandLine()
{
    bool loaded = false;
    runLoad([&] {
        for (const std::string& argument : m_args) {
            for (const std::string& path : ExpandInputArgument(argument).files) {
                // One argument can stand for several files, hence two loops. The return leaves
                // both at once, where a break would go on with the next argument.
                if (m_closeAfterLoad || m_loadCancelled)
                    return;
                ui->edFileName->setText(qs(path));
                loadOne(path);
                QCoreApplication::processEvents();
                loaded = true;
                m_firstTime = false;
            }
        }
    });
    // Emptied so that the arguments are loaded only once.
    m_args.clear();
    return loaded;
}

void TfmMain::UndoLastLoad()
{
    if (m_presenter.IsLoading() || !CommandsEnabled())
        return;
    m_presenter.ResetToPreviousState();
    // Taking a load back can empty a section and leave no further load to undo, so the sections,
    // the features and the menu entry are renewed after the reset.
    m_sections->Update();
    m_features->LoadUndone();
    updateUndo();
}

void TfmMain::SelectAll(bool checked)
{
    if (m_presenter.IsLoading())
        return;
    // Acts on the transactions whichever section is on screen.
    m_presenter.ListView().SetAllChecked(checked);
}

ActiveSection TfmMain::Section() const
{
    return m_sections->Shown();
}

QString TfmMain::SectionCaption(ActiveSection section) const
{
    // The section's value serves as the tab's index, so the tabs have to stay in the order of
    // ActiveSection in which FormCreate adds them.
    return pcContents->tabText(static_cast<int>(section));
}

RowTableView* TfmMain::ListView(ActiveSection section) const
{
    switch (section) {
    case ActiveSection::Categories: return lvCategories;
    case ActiveSection::Memorized: return lvMemorized;
    default: return ui->lvImport;
    }
}

SourceTextView* TfmMain::SourceView() const
{
    return ui->meFileSource;
}

QString TfmMain::StatusText() const
{
    return qs(m_status->Text());
}

void TfmMain::updateSectionCaptions()
{
    m_sections->Update();
}

void TfmMain::chooseActiveSection()
{
    m_sections->ShowLoaded();
}

void TfmMain::updatePrint()
{
    // The report lays out transactions: it is for the transactions' page.
    ui->btPrint->setEnabled(CommandsEnabled() && Section() == ActiveSection::Transactions);
}

// The read button's state is itself the lock: no separate flag is kept. setCommandsEnabled changes
// it, and the commands, updatePrint and updateUndo read it back. Enabling or disabling that button
// elsewhere would therefore lock or unlock all of them.
bool TfmMain::CommandsEnabled() const
{
    return ui->btReadFile->isEnabled();
}

void TfmMain::setCommandsEnabled(bool enabled)
{
    for (QWidget* w : std::initializer_list<QWidget*>{
             ui->btReadFile, ui->btSave, ui->btPrint, ui->btCopyToClipboard, ui->ckSelectAll})
        w->setEnabled(enabled);
    // Read-only instead of disabled, so the name can still be selected and copied during a load.
    ui->edFileName->setReadOnly(!enabled);
    for (QAction* a : {ui->mnLoad, ui->mnSave, ui->mnPrint, ui->mnCopyToClipboard, ui->mnLanguage->menuAction()})
        a->setEnabled(enabled);
    // Has to follow the loop over the buttons, since both calls ask CommandsEnabled. updatePrint
    // also turns the print button off again when another section than the transactions is shown.
    updatePrint();
    updateUndo();
}

// The entry needs a load to take back, so it is off while the load list is empty. It runs again
// each time the Edit menu opens, which catches changes made since the last call.
void TfmMain::updateUndo()
{
    ui->mnUndoLastLoad->setEnabled(CommandsEnabled() && !m_presenter.IsLoading() && !m_presenter.LoadList().empty());
}

void TfmMain::Convert()
{
    if (m_presenter.IsLoading() || !CommandsEnabled())
        return;
    // Taken once, before any dialog opens, so the output follows the settings as they were when
    // the command was given.
    const TMainOptions options = CurrentOptions();
    const OutputKind kind = ChosenOutputKind();
    const OutputKindInfo& info = OutputKindInfoOf(kind);
    const ActiveSection section = Section();
    if (!journalFits(section))
        return;
    const WorkspaceTexts& texts = WorkspaceMessages();
    const std::string sectionSuffix = section == ActiveSection::Categories ? "-" + texts.Categories
        : section == ActiveSection::Memorized                              ? "-" + texts.Memorized
                                                                           : std::string();
    // Splitting holds for transactions only. For categories and memorized transactions the choice
    // is passed over and one file is written.
    if (options.Split != SplitBy::None && section == ActiveSection::Transactions) {
        convertSplit(options, kind);
        return;
    }
    const std::string extension(info.extension);
    const std::vector<FileFilter> filters{{std::string(info.caption), "*" + extension}};
    const bool haveSaveName = !m_options.SavePath.empty();
    const std::string proposal = ProposeSaveFileName(
        ui->edFileName->text().toStdString(), haveSaveName, sectionSuffix, std::string(info.nameSuffix), extension);
    // With the last save at "/out/a.csv" and "/in/bank.qif" in the box, the dialog proposes
    // "/out/bank.csv" if there are no suffixes; before the first save it proposes "/in/bank.csv".
    // The two parts are joined as they are, so FolderPart has to keep its closing slash.
    const std::string folder(haveSaveName ? FolderPart(m_options.SavePath) : FolderPart(proposal));
    const std::string proposed = haveSaveName ? folder + proposal : proposal;
    int filterIndex = 0;
    const std::string path = m_dialogs->GetSaveFileName(m_saveTitle, folder, proposed, filters, filterIndex);
    if (path.empty())
        return;
    // Kept in m_options, not in the local copy, so that the next save starts here. It is
    // remembered even if the writing below fails.
    m_options.SavePath = path;

    ReportWriter writeReport;
    bool cancelled = false;
#ifdef LEDGERLIFT_HAS_REPORT
    // A cancel is passed out through the captured variable. The reference holds because the writer
    // is used only during the WriteOutput call below, while cancelled is still in scope.
    writeReport = [this, &cancelled](const TParsedFilePresenter& presenter, const std::string& file) {
        cancelled = !WriteReportPdfWithProgress(this, presenter, file);
    };
#endif
    bool written = false;
    try {
        written = WriteOutput(m_presenter, options, kind, section, {path, {}}, m_messages.get(), writeReport);
    } catch (const std::bad_alloc&) {
        // The window goes on: the save failed for want of memory, the old file
        // is as it was.
        ReportCannotSave(m_messages.get(), path, std::strerror(ENOMEM));
    }
    // A cancelled report is not a save: the status bar says so, and neither the note of a saved
    // file nor the opening follows.
    if (cancelled) {
        SetStatusBar(MainTaskTexts::Current().PdfCancelled);
        return;
    }
    if (written)
        m_features->Saved(path, section);
    if (written && options.OpenAfterSave)
        ShellOpen(path);
}

// Asks for a folder instead of a file name and leaves the names of the files to WriteSplitOutputs.
// Convert has already made sure that the transactions are shown and that the commands are free.
void TfmMain::convertSplit(const TMainOptions& options, OutputKind kind)
{
    const std::string start(
        FolderPart(m_options.SavePath.empty() ? ui->edFileName->text().toStdString() : m_options.SavePath));
    std::string folder = m_dialogs->GetFolderName(m_folderTitle, start);
    if (folder.empty())
        return;
    // back() needs a text that is not empty, which the return above ensures. The slash lets file
    // names be appended directly.
    if (folder.back() != '/')
        folder += '/';

    ReportWriter writeReport;
    bool cancelled = false;
#ifdef LEDGERLIFT_HAS_REPORT
    writeReport = [this, &cancelled](const TParsedFilePresenter& presenter, const std::string& file) {
        // Once one report is cancelled, the || skips the printing for the files that follow and
        // keeps the flag set.
        cancelled = cancelled || !WriteReportPdfWithProgress(this, presenter, file);
    };
#endif
    std::vector<SplitOutput> outputs;
    try {
        outputs = WriteSplitOutputs(
            m_presenter, options, kind, ActiveSection::Transactions, options.Split, folder, *m_messages, writeReport);
    } catch (const std::bad_alloc&) {
        ReportCannotSave(m_messages.get(), folder, std::strerror(ENOMEM));
        return;
    }
    if (cancelled) {
        SetStatusBar(MainTaskTexts::Current().PdfCancelled);
        return;
    }
    const auto written = std::count_if(outputs.begin(), outputs.end(), [](const SplitOutput& o) { return o.written; });
    if (written == 0)
        return;
    // front() is valid here, as a count above zero means outputs is not empty. Its path makes the
    // next save start in this folder.
    m_options.SavePath = outputs.front().path;
    m_features->SavedInto(folder, static_cast<long long>(written));
    // The folder is opened only when every file was written: with 4 of 5 written, the files are
    // noted as saved but the folder stays closed.
    if (options.OpenAfterSave && written == static_cast<long long>(outputs.size()))
        ShellOpen(folder);
}

void TfmMain::CopyToClipboard()
{
    if (m_presenter.IsLoading() || !CommandsEnabled())
        return;
    const TMainOptions options = CurrentOptions();
    const ActiveSection section = Section();
    if (!journalFits(section))
        return;
    // Only the journal button changes what is copied. With any other output kind, PDF included,
    // ClipboardText makes the text of the shown section.
    const std::string text = ui->rbCSVOUTJournal->isChecked() ? JournalText(m_presenter, options, options.Dialect)
                                                              : ClipboardText(m_presenter, options, section);
    // QString::fromUtf8 drops a byte-order mark at the start, so the mark the
    // options ask for is put back as its character.
    const bool marked = std::string_view(text).starts_with(kByteOrderMark);
    const std::string_view rest = std::string_view(text).substr(marked ? kByteOrderMark.size() : 0);
    QApplication::clipboard()->setText((marked ? QString(QChar(0xFEFF)) : QString()) +
        QString::fromUtf8(rest.data(), static_cast<qsizetype>(rest.size())));
    SetStatusBar(WorkspaceMessages().CopiedToClipboard);
}

// Both Convert and CopyToClipboard ask this before they produce anything. On a refusal the reason
// is already in the status bar, so they just return.
bool TfmMain::journalFits(ActiveSection section)
{
    // A journal holds transactions: categories and memorized transactions
    // have no place in one.
    if (!ui->rbCSVOUTJournal->isChecked() || section == ActiveSection::Transactions)
        return true;
    SetStatusBar(m_journalTransactionsOnly);
    return false;
}

void TfmMain::Print()
{
    // The section is tested here as well, since updatePrint switches only the button and the menu
    // entry stays on for the other sections.
    if (m_presenter.IsLoading() || !CommandsEnabled() || Section() != ActiveSection::Transactions)
        return;
#ifdef LEDGERLIFT_HAS_PRINT_PREVIEW
    if (!PrintWithProgress(this, m_presenter))
        SetStatusBar(MainTaskTexts::Current().PrintCancelled);
#else
    SetStatusBar("Printing is not available yet");
#endif
}

void TfmMain::SetStatusBar(const std::string& s)
{
    m_status->SetStatusText(s);
}

// Made anew each time the menu opens, so translations added while the program runs appear. One
// entry is made for each caption that has a translation, and the one in use is checked.
void TfmMain::RebuildLanguageMenu()
{
    QMenu* menu = ui->mnLanguage;
    // The fixed entries stay; the languages are made afresh.
    const QList<QAction*> actions = menu->actions();
    for (QAction* action : actions) {
        // The languageCode property marks the entries made below, which is how they are told from
        // the fixed ones. The loop runs over a copy of the action list, so removing from the menu
        // does not disturb it.
        if (action->property("languageCode").isValid()) {
            menu->removeAction(action);
            delete action;
        }
    }
    TTesselTranslator& translator = Translator();
    struct Entry {
        QString caption;
        std::string code;
    };
    std::vector<Entry> entries;
    QSet<QString> captions;
    for (const QLocale& locale :
        QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory)) {
        if (locale.language() == QLocale::C)
            continue;
        const std::string name = locale.name().toStdString();
        // Two forms of the locale are tried, and the second only when the first has no
        // translation. A locale with neither is left out.
        TMyLocaleInfo info = translator.GetMyLocaleInfo(name, true);
        if (!translator.IsTranslationAvailable(info.CountryLanguage)) {
            info = translator.GetMyLocaleInfo(name, false);
            if (!translator.IsTranslationAvailable(info.CountryLanguage))
                continue;
        }
        const QString caption = qs(info.Caption);
        // Several locales can come down to the same caption. The first one met keeps it and the
        // later ones are dropped, so no name stands twice in the menu.
        if (captions.contains(caption))
            continue;
        captions.insert(caption);
        entries.push_back({caption, info.CountryLanguage});
    }
    std::sort(entries.begin(), entries.end(),
        [](const Entry& a, const Entry& b) { return a.caption.compare(b.caption, Qt::CaseInsensitive) < 0; });
    const QString current = qs(translator.Language());
    for (const Entry& entry : entries) {
        QAction* action = menu->addAction(entry.caption);
        action->setProperty("languageCode", qs(entry.code));
        action->setStatusTip(qs(entry.code));
        action->setCheckable(true);
        action->setChecked(qs(entry.code).compare(current, Qt::CaseInsensitive) == 0);
        // The lambda needs a copy of its own, as entries is gone by the time the action is
        // triggered.
        const std::string code = entry.code;
        connect(action, &QAction::triggered, this, [this, code] { ChooseLanguage(code); });
    }
    // Submitting is offered only while the language in use comes from a translation file.
    ui->mnSubmitTranslation->setEnabled(translator.GetTranslationType() == tlftFile);
}

// Unlike the language set after editing a translation, the choice made here is also written to the
// settings. During a load nothing changes.
void TfmMain::ChooseLanguage(const std::string& code)
{
    if (m_presenter.IsLoading() || code == Translator().Language())
        return;
    Translator().SetLanguage(code);
    MyApp().Language = code;
    AppStorage().WriteString("language", code);
}

void TfmMain::Translate(std::uint16_t iKey, const std::string& value)
{
    // m_texts gets each key first, so a key without a case below can still have its effect there.
    m_texts.Translate(iKey, value);
    const QString text = qs(value);
    switch (iKey) {
    case 10003: ui->btReadFile->setText(text); break;
    case 10007: ui->laQIFDates->setText(text); break;
    case 10008: ui->btSave->setText(text); break;
    case 10010: ui->ckFirstRowColumnNames->setText(text); break;
    case 10011: ui->ckSelectAll->setText(text); break;
    case 10012:
    case 10013:
    case 10065: {
        // The keys of the three date orders do not follow one another: 10012, 10013 and 10065 are
        // items 0, 1 and 2.
        const int item = iKey == 10012 ? 0 : iKey == 10013 ? 1 : 2;
        ui->cbQIFDateFormat->setItemText(item, text);
        break;
    }
    case 10014: ui->btCopyToClipboard->setText(text); break;
    case 10016: ui->pcMain->setTabText(ui->pcMain->indexOf(ui->tsFile), text); break;
    case 10029: ui->mnFile->setTitle(WithAccelerator(text)); break;
    case 10030: ui->mnLoad->setText(WithAccelerator(text)); break;
    case 10031: ui->mnSave->setText(WithAccelerator(text)); break;
    case 10032: ui->mnExit->setText(WithAccelerator(text)); break;
    case 10033: ui->mnEdit->setTitle(WithAccelerator(text)); break;
    case 10034: ui->mnCopyToClipboard->setText(WithAccelerator(text)); break;
    case 10035: ui->mnSettings->setTitle(WithAccelerator(text)); break;
    case 10036: ui->mnLanguage->setTitle(WithAccelerator(text)); break;
    case 10037: ui->mnAddEditTranslation->setText(WithAccelerator(text)); break;
    case 10038: ui->mnHelp->setTitle(WithAccelerator(text)); break;
    case 10039: ui->mnAbout->setText(WithAccelerator(text)); break;
    case 10040: ui->mnOnlineHelp->setText(WithAccelerator(text)); break;
    // Dialog titles have no widget to hold them, so they are kept until a dialog opens.
    case 10043: m_openTitle = value; break;
    case 10044: m_saveTitle = value; break;
    case 10046: ui->mnCheckForUpdates->setText(WithAccelerator(text)); break;
    case 10048: ui->mnSubmitTranslation->setText(WithAccelerator(text)); break;
    case 10054: ui->pcMain->setTabText(ui->pcMain->indexOf(ui->tsSettings), text); break;
    case 10055: ui->grBoxInputSettings->setTitle(text); break;
    case 10056: ui->grBoxOutputSettings->setTitle(text); break;
    case 10057: ui->laCurrencyFormat->setText(text); break;
    case 10058: ui->laDateFormat->setText(text); break;
    case 10059: ui->mnUndoLastLoad->setText(WithAccelerator(text)); break;
    case 10066: setOpenFilter(value); break;
    case 10084: ui->ckOpenAfterSave->setText(text); break;
    case 10300: ui->pcMain->setTabText(ui->pcMain->indexOf(ui->tsGrid), text); break;
    case 10310: ui->laSharesFormat->setText(text); break;
    case 10650: ui->btPrint->setText(text); break;
    case 10651: ui->mnPrint->setText(WithAccelerator(text)); break;
    case 10652: ui->ckClean->setText(text); break;
    case 10653: ui->ckFixReferences->setText(text); break;
    case 10654: ui->grBoxOther->setTitle(text); break;
    case 10669: ui->edFileName->setAccessibleName(text); break;
    case 10670: ui->paCSVOUT->setAccessibleName(text); break;
    case 10800: ui->rbCSVOUTJournal->setText(text); break;
    case 10801: ui->laJournalDialect->setText(text); break;
    case 10802: ui->rbCSVOUTJournal->setToolTip(text); break;
    case 10803: ui->cbJournalDialect->setToolTip(text); break;
    case 10804: m_journalTransactionsOnly = value; break;
    case 10830: ui->laPreset->setText(text); break;
    case 10831: ui->cbPreset->setToolTip(text); break;
    case 10832:
    case 10833:
    case 10834: {
        // None, then the two QuickBooks Online layouts; Xero and Wave are names.
        const int item = iKey == 10832 ? 0 : ui->cbPreset->findData(qs(iKey == 10833 ? "qbo3" : "qbo4"));
        // findData returns -1 when the presets lack this layout; the text is then dropped.
        if (item >= 0)
            ui->cbPreset->setItemText(item, text);
        break;
    }
    case 10835: ui->ckBom->setText(text); break;
    case 10836: ui->ckBom->setToolTip(text); break;
    case 10837: ui->ckTypedCells->setText(text); break;
    case 10838: ui->ckTypedCells->setToolTip(text); break;
    case 10839: ui->grBoxColumns->setTitle(text); break;
    case 10840: ui->lbColumns->setToolTip(text); break;
    case 10841: ui->lbColumns->setAccessibleName(text); break;
    case 10842: ui->btColumnUp->setText(text); break;
    case 10843: ui->btColumnUp->setToolTip(text); break;
    case 10844: ui->btColumnUp->setAccessibleName(text); break;
    case 10845: ui->btColumnDown->setText(text); break;
    case 10846: ui->btColumnDown->setToolTip(text); break;
    case 10847: ui->btColumnDown->setAccessibleName(text); break;
    case 10848: ui->btColumnsReset->setText(text); break;
    case 10849: ui->btColumnsReset->setToolTip(text); break;
    case 10850: m_oneColumnStays = value; break;
    case 10851: ui->grBoxJournalAccounts->setTitle(text); break;
    case 10852:
    case 10853: {
        QTableWidget* table = ui->sgJournalAccounts;
        // The table takes over the new item and deletes the one it replaces, so repeated changes
        // of language leave nothing behind.
        table->setHorizontalHeaderItem(iKey == 10852 ? 0 : 1, new QTableWidgetItem(text));
        // The id column is as wide as its caption in every language.
        if (iKey == 10852)
            table->setColumnWidth(0, std::max(150, table->horizontalHeader()->sectionSizeHint(0)));
        break;
    }
    case 10854: ui->sgJournalAccounts->setToolTip(text); break;
    case 10855: ui->sgJournalAccounts->setAccessibleName(text); break;
    case 10856: ui->btAccountAdd->setText(text); break;
    case 10857: ui->btAccountAdd->setToolTip(text); break;
    case 10858: ui->btAccountAdd->setAccessibleName(text); break;
    case 10859: ui->btAccountRemove->setText(text); break;
    case 10860: ui->btAccountRemove->setToolTip(text); break;
    case 10861: ui->btAccountRemove->setAccessibleName(text); break;
    // These words are only stored here. PostTranslate calls Check afterwards, which brings them
    // into the remark on the account names.
    case 10862: m_journalAccounts->Words().rewritten = value; break;
    case 10863: m_journalAccounts->Words().incomplete = value; break;
    case 10864: m_journalAccounts->Words().twice = value; break;
    case 10865: ui->cbPreset->setAccessibleName(text); break;
    case 10870: ui->laSplitBy->setText(text); break;
    case 10871: ui->cbSplitBy->setToolTip(text); break;
    // These keys follow one another, so the difference is the item's index: 10873 - 10872 is 1,
    // the split by account.
    case 10872:
    case 10873:
    case 10874: ui->cbSplitBy->setItemText(iKey - 10872, text); break;
    case 10875: m_folderTitle = value; break;
    case 10876: ui->cbSplitBy->setAccessibleName(text); break;
    default: break;
    }
}

// Does what needs the new texts in place already: it takes captions from the shared texts and from
// the tabs instead of from single keys.
void TfmMain::PostTranslate()
{
    setOpenFilter(m_openFilters.back().caption); // the statement files' caption may have changed
    // Headers and section captions follow the language at once.
    m_presenter.PopulateColumnHeader();
    const WorkspaceTexts& texts = WorkspaceMessages();
    ui->lvImport->setAccessibleName(qs(texts.Transactions));
    lvCategories->setAccessibleName(qs(texts.Categories));
    lvMemorized->setAccessibleName(qs(texts.Memorized));
    // The tab's text can hold an "&" that marks its mnemonic; it is taken out, as it is no part of
    // the name.
    ui->meFileSource->setAccessibleName(ui->pcMain->tabText(ui->pcMain->indexOf(ui->tsFile)).remove(u'&'));
    // Comes after the captions are set, since a new text replaces the old one together with its
    // mnemonic.
    SpreadWindowMnemonics(this, ui->pcMain);
    NameEditsAfterTheirLabels(this);
    if (m_sections)
        m_sections->Update();
    // The columns' captions and the words on account names follow the language.
    m_columnChoice->Retranslate();
    m_journalAccounts->Check();
}

// Can throw, and both callers, closeEvent here and RunDesktop at the end, catch that. The Settings
// widgets are read first, so choices made since the last take-over are stored as well.
void TfmMain::StoreSettings()
{
    readOptions(m_options);
    TStorage& storage = AppStorage();
    m_options.Store(storage);
    // These are the bounds of the window when not maximized. With them, a window closed maximized
    // can go back to its former size in the next run.
    const QRect normal = m_normalBounds->Bounds();
    storage.WriteInteger("formtop", normal.top());
    storage.WriteInteger("formleft", normal.left());
    storage.WriteInteger("formwidth", normal.width());
    storage.WriteInteger("formheight", normal.height());
    storage.WriteBoolean("Maximized", isMaximized());
    // Must not be left to a destructor: RunDesktop ends the process with _Exit, which runs none.
    storage.Flush();
}

void TfmMain::readBounds()
{
    const TStorage& storage = AppStorage();
    // Without a stored width and left edge there is nothing to restore, and the window keeps the
    // size and place it has.
    if (!storage.ValueStored("formwidth") && !storage.ValueStored("formleft"))
        return;
    // A single missing value falls back to the present geometry. The size has a lower limit of 320
    // by 240, so a stored width of 50 becomes 320.
    const QRect stored(storage.ReadInteger("formleft", x()), storage.ReadInteger("formtop", y()),
        std::max(320, storage.ReadInteger("formwidth", width())),
        std::max(240, storage.ReadInteger("formheight", height())));
    std::vector<QRect> screens;
    for (const QScreen* screen : QGuiApplication::screens())
        screens.push_back(screen->availableGeometry());
    // If no screen shows enough of the stored title bar, only the size is taken over and the
    // window is fitted where it is.
    const bool placed = !PlaceOnScreens(stored, screens).isEmpty();
    const QScreen* screen = placed ? QGuiApplication::screenAt(stored.topLeft()) : nullptr;
    // A window can count as placed while its top left corner lies outside every screen, for
    // example a little beyond the left edge. screenAt then finds nothing and the primary screen is
    // used for the fitting.
    if (!screen)
        screen = placed ? QGuiApplication::primaryScreen() : this->screen();
    const QRect bounds(placed ? stored.topLeft() : pos(), stored.size());
    const QRect fitted = screen ? FitToScreen(bounds, screen->availableGeometry()) : bounds;
    resize(fitted.size());
    // Without a stored place, and if the fitting shifted nothing, move is not called and the
    // placing is left to the window system.
    if (placed || fitted.topLeft() != bounds.topLeft())
        move(fitted.topLeft());
    // Recorded before the window is maximized, so that StoreSettings has normal bounds to write
    // even if the window is never restored.
    m_normalBounds->Restore(QRect(pos(), size()));
    if (storage.ReadBoolean("Maximized", false))
        setWindowState(windowState() | Qt::WindowMaximized);
}

void TfmMain::closeEvent(QCloseEvent* event)
{
    if (m_presenter.IsLoading()) {
        // The load stops at its next check; the window closes after it.
        m_closeAfterLoad = true;
        m_progressHost->SetCancelAll(true);
        event->ignore();
        return;
    }
    try {
        StoreSettings();
    } catch (const std::exception& e) {
        // A failure to store is shown but does not keep the window open: the event is accepted
        // below either way.
        m_messages->ShowMessage(e.what(), {}, MessageIcon::Error);
    }
    event->accept();
}

void TfmMain::updateMakerLabel(bool hover)
{
    QLabel* label = ui->laMirelda;
    label->setText(qs(GetCopyright(2008)));
    QFont font = label->font();
    font.setUnderline(hover);
    label->setFont(font);
    // Starts from the application's palette for labels, not from the label's own. The blue of an
    // earlier hover is thus gone when the pointer leaves, and a new colour scheme is picked up.
    QPalette p = QApplication::palette(label);
    if (hover) {
        const bool dark = p.color(QPalette::Window).lightness() < 128;
        p.setColor(QPalette::WindowText, dark ? QColor(120, 170, 255) : QColor(Qt::blue));
    }
    label->setPalette(p);
}

// Serves two kinds of watched objects: the maker's label, which acts as a link for mouse and
// keyboard, and the pattern boxes, whose text is committed when the focus leaves them.
bool TfmMain::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui->laMirelda) {
        switch (event->type()) {
        case QEvent::Enter:
        case QEvent::FocusIn: updateMakerLabel(true); break;
        case QEvent::Leave:
        case QEvent::FocusOut: updateMakerLabel(false); break;
        case QEvent::MouseButtonRelease: BrowseURL(MyApp().WebSiteURL()); return true;
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
                BrowseURL(MyApp().WebSiteURL());
                return true;
            }
            break;
        }
        default: break;
        }
        return QMainWindow::eventFilter(watched, event);
    }
    // Leaving the window or opening the list is not leaving the box.
    const auto leftBox = [event] {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
    };
    // The type is tested first, because leftBox casts the event to a QFocusEvent, which is valid
    // only for a focus event.
    if (event->type() == QEvent::FocusOut && leftBox()) {
        for (QComboBox* box : {ui->cbCurrencyFormat, ui->cbSharesFormat, ui->cbDateFormat}) {
            if (watched == box || watched == box->lineEdit()) {
                commitPattern(box, box == ui->cbDateFormat);
                break;
            }
        }
    }
    // The event is passed on after a commit too, so the box loses the focus in the normal way.
    return QMainWindow::eventFilter(watched, event);
}

// One local file among the addresses is enough to accept the drag; dropEvent then picks out the
// local ones. During a load the event is not accepted.
void TfmMain::dragEnterEvent(QDragEnterEvent* event)
{
    if (!m_presenter.IsLoading() && CommandsEnabled() && event->mimeData()->hasUrls()) {
        for (const QUrl& url : event->mimeData()->urls()) {
            if (url.isLocalFile()) {
                event->acceptProposedAction();
                return;
            }
        }
    }
}

// Only the paths are gathered here. LoadFiles runs later through runLoad, which checks again that
// no other load has begun in between.
void TfmMain::dropEvent(QDropEvent* event)
{
    std::vector<std::string> files;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            files.push_back(url.toLocalFile().toStdString());
    event->acceptProposedAction();
    // Loaded after the drop has ended, so the dragging program is not held up.
    QTimer::singleShot(0, this, [this, files] { LoadFiles(files); });
}

void TfmMain::changeEvent(QEvent* event)
{
    QMainWindow::changeEvent(event);
    // updateMakerLabel sets a palette on the label itself, so it has to be built again from the
    // new colours.
    if (event->type() == QEvent::ApplicationPaletteChange)
        updateMakerLabel(false);
}

} // namespace ledgerlift
