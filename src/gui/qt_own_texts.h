// Qt's own texts (the file, print and page setup dialogs, the standard buttons
// of message boxes, the context menus of text fields) in the program's
// language: Qt's translation "qtbase_<code>.qm" from Qt's translations folder,
// switched with the translator's language.
#pragma once

#include <QString>
#include <QTranslator>
#include <memory>
#include <string>

#include "i18n/translator.h"

namespace ledgerlift {

// Qt's name of a language code of ours: "en-ca" -> "en_CA", "pt" -> "pt".
QString QtLanguageName(const std::string& code);

// Registered with Translator() for as long as it lives: every change of the
// language loads Qt's translation for it into the application (none for a
// language Qt has none of, English included), and Qt's widgets translate
// themselves. Made and destroyed on the user-interface thread, after the
// application object.
class QtOwnTexts : public ITranslatable {
public:
    QtOwnTexts();
    ~QtOwnTexts() override;
    QtOwnTexts(const QtOwnTexts&) = delete;
    QtOwnTexts& operator=(const QtOwnTexts&) = delete;

    void Translate(std::uint16_t iKey, const std::string& value) override;
    std::string GetTranslateSectionName() const override;
    void PostTranslate() override;

    // The file in use ("" when Qt's own English texts are shown).
    QString LoadedFile() const { return m_file; }

private:
    std::string m_language; // the language last loaded for
    std::unique_ptr<QTranslator> m_translator;
    QString m_file;
};

} // namespace ledgerlift
