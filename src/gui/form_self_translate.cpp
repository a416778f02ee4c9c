#include "gui/form_self_translate.h"

#include <QComboBox>
#include <QFont>
#include <QHeaderView>
#include <QLocale>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTimer>
#include <algorithm>
#include <filesystem>

#include "gui/qt_views.h"
#include "online/http_client.h"
#include "platform/atomic_file.h"
#include "platform/paths.h"
#include "platform/text_file.h"
#include "ui_form_self_translate.h"
#include "workspace/settings_choices.h"

namespace ledgerlift {

namespace {

QString qs(const std::string& s)
{
    return QString::fromStdString(s);
}

// Holds the one hook shared by all windows of this class. Being a function-local static, it is
// constructed on first use, whatever the start-up order of other statics.
std::function<void(TfmSelfTranslate&)>& shownHook()
{
    static std::function<void(TfmSelfTranslate&)> hook;
    return hook;
}

// The editor's texts that sending shows, also when the editor is not open.
class SendTexts : public ITranslatable {
public:
    std::string Received = "Received response:"; // 32012
    std::string Failed = "Sending the language file failed. Please send it to us by e-mail at "
                         "support@mirelda.com."; // 32013
    std::string FileIsAt = "The language file is here: %s"; // 32100

    void Translate(std::uint16_t iKey, const std::string& value) override
    {
        if (iKey == 32012)
            Received = value;
        else if (iKey == 32013)
            Failed = value;
        else if (iKey == 32100)
            FileIsAt = value;
    }
    std::string GetTranslateSectionName() const override { return "TfmSelfTranslate"; }
    void PostTranslate() override { }
};

} // namespace

// ----- the grid -----

void TranslationGridModel::SetRows(std::vector<TranslationRow> rows)
{
    // The reset pair must enclose the assignment, because it tells attached views to drop their
    // indexes and row counts from the old rows.
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

void TranslationGridModel::SetTitles(const QString& original, const QString& translation)
{
    m_titles[0] = original;
    m_titles[1] = translation;
    emit headerDataChanged(Qt::Horizontal, 0, 1);
}

int TranslationGridModel::rowCount(const QModelIndex& parent) const
{
    // The table is flat: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int TranslationGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 2;
}

QVariant TranslationGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const TranslationRow& row = m_rows[static_cast<std::size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        // A header row has text in column 0 only. LoadTranslation spans that cell over both
        // columns, so the empty value in column 1 is not seen.
        if (row.header)
            return index.column() == 0 ? qs(row.name) : QVariant();
        return qs(index.column() == 0 ? row.original : row.value);
    // The entry's name has no column of its own, so the tooltip is where the user can see it.
    case Qt::ToolTipRole: return row.header ? QVariant() : qs(row.name);
    case Qt::FontRole:
        if (row.header) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        return {};
    case Qt::BackgroundRole:
        if (row.header)
            return QPalette().brush(QPalette::Button);
        return {};
    default: return {};
    }
}

bool TranslationGridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !index.isValid() || index.column() != 1 || index.row() >= rowCount())
        return false;
    TranslationRow& row = m_rows[static_cast<std::size_t>(index.row())];
    if (row.header)
        return false;
    const std::string text = value.toString().toStdString();
    // Closing an editor without a change counts as success but raises no signal and skips
    // onEdited, so merely opening a cell does not make the window dirty.
    if (text == row.value)
        return true;
    row.value = text;
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    if (onEdited)
        onEdited();
    return true;
}

Qt::ItemFlags TranslationGridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return Qt::NoItemFlags;
    // Section headers are neither selectable nor editable; setData refuses them as well.
    if (m_rows[static_cast<std::size_t>(index.row())].header)
        return Qt::ItemIsEnabled;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == 1)
        flags |= Qt::ItemIsEditable;
    return flags;
}

QVariant TranslationGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < 2)
        return m_titles[section];
    return QAbstractTableModel::headerData(section, orientation, role);
}

// ----- the window -----

TfmSelfTranslate::TfmSelfTranslate(
    const std::string& AppInternalName, const std::string& AppVersion, const std::string& aUrlHome, QWidget* parent)
    : QDialog(parent), UrlHome(aUrlHome), AppName(AppInternalName), AppVer(AppVersion),
      ui(std::make_unique<Ui::TfmSelfTranslate>())
{
    ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    m_grid.onEdited = [this] { FDirty = true; };
    QTableView* grid = ui->listTranslation;
    grid->setModel(&m_grid);
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 8);
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
        QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);

    connect(ui->rbCreateNewTranslation, &QRadioButton::toggled, this, [this](bool on) { ShowBasedOnControls(on); });
    connect(ui->btLoad, &QPushButton::clicked, this, &TfmSelfTranslate::btLoadClick);
    connect(ui->btSave, &QPushButton::clicked, this, &TfmSelfTranslate::btSaveClick);
    connect(ui->cbLanguageLocale, &QComboBox::currentIndexChanged, this, &TfmSelfTranslate::languageChosen);
    connect(ui->cbExistingLanguageLocale, &QComboBox::currentIndexChanged, this, &TfmSelfTranslate::languageChosen);

    FillExistingLanguages();
    FillAllLanguages();
    btLoadClick();
    Translator().Translate(this);
}

TfmSelfTranslate::~TfmSelfTranslate()
{
    // Undoes the Translate(this) of the constructor before the window goes away.
    Translator().RemoveForm(this);
}

void TfmSelfTranslate::SetShownHook(std::function<void(TfmSelfTranslate&)> hook)
{
    shownHook() = std::move(hook);
}

void TfmSelfTranslate::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The zero timer defers the hook until the event loop runs, after the show event has been
    // handled. The hook is tested again there because it may have been cleared in the meantime,
    // and with this as context the call is dropped if the window is destroyed first.
    if (shownHook())
        QTimer::singleShot(0, this, [this] {
            if (shownHook())
                shownHook()(*this);
        });
}

std::string TfmSelfTranslate::ShowSelfTranslate(const std::string& aLanguage, const std::string& AppInternalName,
    const std::string& AppVersion, const std::string& aUrlHome, QWidget* parent)
{
    // The caller's language comes back unchanged unless the dialog is accepted.
    std::string result = aLanguage;
    TfmSelfTranslate window(AppInternalName, AppVersion, aUrlHome, parent);
    if (aLanguage == Translator().GetDefaultLanguage())
        window.ui->rbEditExistingTranslation->setChecked(true);
    if (window.exec() == QDialog::Accepted)
        result = window.SelectedTargetLanguage();
    return result;
}

void TfmSelfTranslate::Translate(std::uint16_t iKey, const std::string& value)
{
    const QString text = qs(value);
    switch (iKey) {
    case 32001: setWindowTitle(text); break;
    case 32002: ui->rbCreateNewTranslation->setText(text); break;
    case 32003: ui->rbEditExistingTranslation->setText(text); break;
    case 32005: ui->laStep3->setText(text); break;
    case 32007: ui->btLoad->setText(text); break;
    case 32008: m_grid.SetTitles(text, m_grid.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString()); break;
    case 32009: m_grid.SetTitles(m_grid.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), text); break;
    case 32010: ui->btSave->setText(text); break;
    case 32011: m_cannotSave = value; break;
    case 32014: m_sendQuestion = value; break;
    default: break;
    }
}

std::string TfmSelfTranslate::GetSelectedLanguage(const QComboBox* box)
{
    if (!box || box->currentIndex() < 0)
        return {};
    return box->currentData().toString().toStdString();
}

bool TfmSelfTranslate::SelectLanguage(QComboBox* box, const std::string& code)
{
    const int index = box->findData(qs(code));
    if (index < 0)
        return false;
    box->setCurrentIndex(index);
    return true;
}

void TfmSelfTranslate::ShowBasedOnControls(bool show)
{
    ui->laBasedOn->setVisible(show);
    ui->cbLanguageLocale->setVisible(show);
}

std::string TfmSelfTranslate::SelectedTargetLanguage() const
{
    // When creating, the target comes from the box of all languages. When editing, it comes from
    // the existing-languages box, which is also the base, so base and target are then the same
    // language.
    return GetSelectedLanguage(
        ui->rbCreateNewTranslation->isChecked() ? ui->cbLanguageLocale : ui->cbExistingLanguageLocale);
}

std::string TfmSelfTranslate::SelectedBaseLanguage() const
{
    return GetSelectedLanguage(ui->cbExistingLanguageLocale);
}

// Fills a box with languages sorted by caption, storing the language code as item data. With
// existingOnly, languages without a translation are left out.
void TfmSelfTranslate::fillLanguages(QComboBox* box, bool existingOnly, const std::string& selected)
{
    const TTesselTranslator& translator = Translator();
    struct Entry {
        QString caption;
        QString code;
    };
    std::vector<Entry> entries;
    QSet<QString> captions;
    const auto add = [&](const std::string& locale, bool withCountry) {
        const TMyLocaleInfo info = translator.GetMyLocaleInfo(locale, withCountry);
        const QString caption = qs(info.Caption);
        // The first locale to yield a caption wins, and later ones with the same caption are
        // dropped. A locale rejected for lacking a translation does not record its caption, so a
        // later locale may still claim it.
        if (captions.contains(caption) || (existingOnly && !translator.IsTranslationAvailable(info.CountryLanguage)))
            return;
        captions.insert(caption);
        entries.push_back({caption, qs(info.CountryLanguage)});
    };
    for (const QLocale& locale :
        QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory)) {
        if (locale.language() == QLocale::C)
            continue;
        const std::string name = locale.name().toStdString();
        // Each locale is offered without and with its country; the caption check removes the
        // repeats that arise when several countries share a language.
        add(name, false);
        add(name, true);
    }
    std::sort(entries.begin(), entries.end(),
        [](const Entry& a, const Entry& b) { return a.caption.compare(b.caption, Qt::CaseInsensitive) < 0; });

    // Clearing, adding the first item and setting the index can all emit currentIndexChanged. The
    // flag keeps languageChosen from loading a half-filled choice.
    m_filling = true;
    box->clear();
    for (const Entry& entry : entries)
        box->addItem(entry.caption, entry.code);
    // If the code is not in the list, findData gives -1, which leaves the box without a selection,
    // and GetSelectedLanguage then returns an empty string.
    box->setCurrentIndex(box->findData(qs(selected)));
    m_filling = false;
}

void TfmSelfTranslate::FillExistingLanguages()
{
    fillLanguages(ui->cbExistingLanguageLocale, true, Translator().Language());
}

void TfmSelfTranslate::FillAllLanguages()
{
    fillLanguages(ui->cbLanguageLocale, false, Translator().GetDefaultLanguage());
}

void TfmSelfTranslate::LoadTranslation(const std::string& base, const std::string& target)
{
    const bool dirty = FDirty;
    const TTesselTranslator& translator = Translator();
    std::vector<std::string> baseLines;
    const bool haveBase = translator.IsTranslationAvailable(base);
    if (haveBase)
        translator.GetLanguageFile(base, baseLines);
    std::vector<std::string> lines;
    bool replaced = false;
    if (translator.IsTranslationAvailable(target)) {
        translator.GetLanguageFile(target, lines);
        replaced = true;
    }
    if (lines.empty() && haveBase) {
        lines = baseLines;
        replaced = true;
    }
    // Without data for either language the grid keeps its lines.
    if (!replaced)
        for (const TranslationRow& row : m_grid.Rows())
            lines.push_back(row.Line());
    QTableView* grid = ui->listTranslation;
    grid->clearSpans();
    m_grid.SetRows(MakeTranslationRows(lines, baseLines));
    const auto& shown = m_grid.Rows();
    for (std::size_t i = 0; i < shown.size(); ++i)
        if (shown[i].header)
            grid->setSpan(static_cast<int>(i), 0, 1, 2);
    FDirty = dirty;
}

void TfmSelfTranslate::btLoadClick()
{
    LoadTranslation(SelectedBaseLanguage(), SelectedTargetLanguage());
}

void TfmSelfTranslate::languageChosen()
{
    // Once the user has edited a cell, only Load replaces the grid.
    if (!m_filling && !FDirty)
        btLoadClick();
}

bool TfmSelfTranslate::saveTo(const std::string& fileName)
{
    const auto& rows = m_grid.Rows();
    if (rows.empty())
        return false;
    std::vector<std::string> lines;
    lines.reserve(rows.size());
    for (const TranslationRow& row : rows)
        lines.push_back(row.Line());
    try {
        WriteFileAtomically(fileName, ComposeLanguageFile(lines), m_cannotSave);
    } catch (const std::exception&) {
        QtMessages(this).ShowMessage(m_cannotSave, {}, MessageIcon::Error);
        return false;
    }
    return true;
}

void TfmSelfTranslate::btSaveClick()
{
    const std::string target = SelectedTargetLanguage();
    std::string fileName = Translator().GetPathToWrite() + target + ".lng";
    QtFileDialogs dialogs(this);
    while (!saveTo(fileName)) {
        int filterIndex = 0;
        const std::string chosen = dialogs.GetSaveFileName("Save the language file", std::string(FolderPart(fileName)),
            std::string(NamePart(fileName)), {{"Language files", "*.lng"}, {"All files", "*"}}, filterIndex);
        if (chosen.empty())
            return;
        fileName = chosen;
    }
    m_savedFileName = fileName;
    std::error_code ec;
    if (std::filesystem::exists(fileName, ec) && QtMessages(this).AskYesNo(m_sendQuestion))
        SendLanguageFile(target, fileName, AppName, AppVer, UrlHome, this);
    accept();
}

bool TfmSelfTranslate::SendLanguageFile(const std::string& aLanguage, const std::string& aFileName,
    const std::string& AppInternalName, const std::string& AppVersion, const std::string& aUrlHome, QWidget* parent)
{
    SendTexts texts;
    Translator().Translate(&texts);
    Translator().RemoveForm(&texts);
    QtMessages messages(parent);

    std::string content;
    std::string response;
    bool sent = false;
    if (ReadFileBytes(aFileName, content)) {
        const std::vector<MultipartPart> parts{
            {"type", AppInternalName, {}, {}},
            {"version", AppVersion, {}, {}},
            {"language", aLanguage, {}, {}},
            {"file", content, std::string(NamePart(aFileName)), ContentTypeForFile(aFileName)},
        };
        QtBusyCursor busy(parent);
        busy.SetBusy(true);
        sent = PostMultipart(aUrlHome + "lib/translate.php", parts, response);
    }
    if (!sent) {
        // The person can send the file only when they know where it is.
        messages.ShowMessage(texts.Failed, FillIn(texts.FileIsAt, {aFileName}), MessageIcon::Information);
        return false;
    }
    messages.ShowMessage(texts.Received + "\r\n" + DecodeText(response), {}, MessageIcon::Information);
    return true;
}

} // namespace ledgerlift
