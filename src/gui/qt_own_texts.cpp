/*
 * Keeps at most one QTranslator with Qt's own texts installed in the application. The work is done
 * in PostTranslate, which compares the language with the one last loaded and swaps the translator;
 * Translate has nothing to take.
 */
#include "gui/qt_own_texts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>

namespace ledgerlift {

QString QtLanguageName(const std::string& code)
{
    QString name = QString::fromStdString(code);
    const qsizetype dash = name.indexOf(QLatin1Char('-'));
    if (dash < 0)
        return name.toLower();
    return name.left(dash).toLower() + QLatin1Char('_') + name.mid(dash + 1).toUpper();
}

QtOwnTexts::QtOwnTexts()
{
    Translator().Translate(this);
}

// Unregisters first, so no language change can reach an object that is half destroyed.
QtOwnTexts::~QtOwnTexts()
{
    Translator().RemoveForm(this);
    if (m_translator)
        QCoreApplication::removeTranslator(m_translator.get());
}

void QtOwnTexts::Translate(std::uint16_t, const std::string&) { }

std::string QtOwnTexts::GetTranslateSectionName() const
{
    return "QtOwnTexts";
}

void QtOwnTexts::PostTranslate()
{
    const std::string language = Translator().Language();
    // A language whose file failed to load has no translator and is tried again at the next call.
    if (language == m_language && (m_translator || language.empty()))
        return;
    m_language = language;
    if (m_translator) {
        QCoreApplication::removeTranslator(m_translator.get());
        m_translator.reset();
        m_file.clear();
    }
    if (language.empty())
        return;
    // The locale's languages are tried from the most particular ("pt_BR",
    // "en_CA") to the plain language; a language Qt has no file for keeps
    // Qt's English.
    auto translator = std::make_unique<QTranslator>();
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // On failure m_translator stays null and m_file empty, so LoadedFile reports Qt's English.
    if (!translator->load(QLocale(QtLanguageName(language)), QStringLiteral("qtbase"), QStringLiteral("_"), folder))
        return;
    m_file = translator->filePath();
    QCoreApplication::installTranslator(translator.get());
    m_translator = std::move(translator);
}

} // namespace ledgerlift
