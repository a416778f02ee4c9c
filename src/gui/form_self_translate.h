// The translation editor: make a new translation from a base language or edit
// an existing one, line by line beside the base language's text, save it as a
// language file in the user's folder, and offer to send it to the maker. Also
// the sending itself, which the main window's "Submit selected translation"
// uses without the editor.
#pragma once

#include <QAbstractTableModel>
#include <QDialog>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "i18n/translation_editing.h"
#include "i18n/translator.h"

class QComboBox;

namespace Ui {
class TfmSelfTranslate;
}

namespace ledgerlift {

// The grid's rows: "Original" shows the base language's text, "Translation"
// the editable value; section headers span both columns and cannot be edited.
class TranslationGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TranslationGridModel(QObject* parent = nullptr) : QAbstractTableModel(parent) { }

    void SetRows(std::vector<TranslationRow> rows);
    const std::vector<TranslationRow>& Rows() const { return m_rows; }
    void SetTitles(const QString& original, const QString& translation);
    // Runs when the user changes a value.
    std::function<void()> onEdited;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<TranslationRow> m_rows;
    QString m_titles[2] = {QStringLiteral("Original"), QStringLiteral("Translation")};
};

class TfmSelfTranslate : public QDialog, public ITranslatable {
    Q_OBJECT
public:
    TfmSelfTranslate(const std::string& AppInternalName, const std::string& AppVersion, const std::string& aUrlHome,
        QWidget* parent = nullptr);
    ~TfmSelfTranslate() override;

    // Runs the editor modally; the language that was saved, or aLanguage when
    // nothing was.
    static std::string ShowSelfTranslate(const std::string& aLanguage, const std::string& AppInternalName,
        const std::string& AppVersion, const std::string& aUrlHome, QWidget* parent = nullptr);
    // Posts one language file to aUrlHome + "lib/translate.php" and shows the
    // answer, or the failure message; true when the exchange succeeded.
    static bool SendLanguageFile(const std::string& aLanguage, const std::string& aFileName,
        const std::string& AppInternalName, const std::string& AppVersion, const std::string& aUrlHome,
        QWidget* parent = nullptr);

    static std::string GetSelectedLanguage(const QComboBox* box);
    void ShowBasedOnControls(bool show);
    std::string SelectedTargetLanguage() const;
    std::string SelectedBaseLanguage() const;
    void LoadTranslation(const std::string& base, const std::string& target);
    void FillExistingLanguages();
    void FillAllLanguages();

    // Selects the entry of that code in a list; false when it has none.
    static bool SelectLanguage(QComboBox* box, const std::string& code);
    bool Dirty() const { return FDirty; }
    Ui::TfmSelfTranslate& Form() { return *ui; }
    TranslationGridModel& Grid() { return m_grid; }
    // The file written by the last successful save.
    const std::string& SavedFileName() const { return m_savedFileName; }

    // Tests and screenshots: runs each time an editor has been shown, inside
    // its modal loop.
    static void SetShownHook(std::function<void(TfmSelfTranslate&)> hook);

    // ITranslatable
    void Translate(std::uint16_t iKey, const std::string& value) override;
    std::string GetTranslateSectionName() const override { return "TfmSelfTranslate"; }
    void PostTranslate() override { }

    std::string UrlHome;
    std::string AppName;
    std::string AppVer;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void btLoadClick();
    void btSaveClick();
    void languageChosen();
    // Writes the grid to fileName; false (with the message when writing
    // failed) when the file was not saved.
    bool saveTo(const std::string& fileName);
    void fillLanguages(QComboBox* box, bool existingOnly, const std::string& selected);

    std::unique_ptr<Ui::TfmSelfTranslate> ui;
    TranslationGridModel m_grid;
    bool FDirty = false;
    bool m_filling = false;
    std::string m_savedFileName;
    std::string m_cannotSave = "Could not save the language file. Please select another location"; // 32011
    std::string m_sendQuestion =
        "Would you like to send the language file to us to be included on the official release?"; // 32014
};

} // namespace ledgerlift
