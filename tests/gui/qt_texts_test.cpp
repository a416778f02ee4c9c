// Qt's own dialogs speak the window's language once Qt's translations are
// installed (Debian's qt6-translations-l10n), and switch with it.
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QPushButton>

#include "gui/qt_own_texts.h"
#include "gui_fixture.h"

namespace ledgerlift::test {
namespace {

using QtTexts = GuiTest;

// Button texts without their mnemonic marks; both are empty when the dialog has no button box.
struct DialogButtons {
    QString open, cancel;
};

// The accept and cancel buttons of Qt's own (not the desktop's) open dialog.
DialogButtons FileDialogButtons()
{
    QFileDialog dialog(nullptr, QStringLiteral("t"));
    // The buttons are looked up among the dialog's own child widgets, which a native dialog would
    // not offer.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    const auto* box = dialog.findChild<QDialogButtonBox*>();
    if (!box)
        return {};
    const QPushButton* open = box->button(QDialogButtonBox::Open);
    const QPushButton* cancel = box->button(QDialogButtonBox::Cancel);
    // "&Open" compares as "Open". A missing button gives an empty text, so the test fails on a
    // comparison instead of crashing on a null pointer.
    return {open ? open->text().remove(QLatin1Char('&')) : QString(),
        cancel ? cancel->text().remove(QLatin1Char('&')) : QString()};
}

TEST_F(QtTexts, FileDialogsSpeakTheChosenLanguage)
{
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // One missing file skips the whole test, before a window is opened. English is not in the
    // list, as Qt's source texts are English already.
    for (const char* code : {"de", "fr", "ru"})
        if (!QFileInfo::exists(folder + QStringLiteral("/qtbase_%1.qm").arg(QLatin1String(code))))
            GTEST_SKIP() << "Qt's translations are not installed in " << folder.toStdString()
                         << " (Debian: qt6-translations-l10n)";

    const auto window = OpenWindow();
    const DialogButtons english = FileDialogButtons();
    EXPECT_EQ(english.open, QStringLiteral("Open"));
    EXPECT_EQ(english.cancel, QStringLiteral("Cancel"));

    struct Case {
        const char* code;
        const char* open;
        const char* cancel;
    };
    // The list ends with English to check the way back: after Russian the buttons have to read
    // "Open" and "Cancel" again. Each round builds a new dialog, so its texts come from the
    // translations installed at that moment.
    for (const Case& c : {Case{"de", "Öffnen", "Abbrechen"}, Case{"fr", "Ouvrir", "Annuler"},
             Case{"ru", "Открыть", "Отмена"}, Case{"en", "Open", "Cancel"}}) {
        SCOPED_TRACE(c.code);
        window->ChooseLanguage(c.code);
        const DialogButtons shown = FileDialogButtons();
        EXPECT_EQ(shown.open, QString::fromUtf8(c.open));
        EXPECT_EQ(shown.cancel, QString::fromUtf8(c.cancel));
    }
}

TEST(QtLanguageName, OurCodesAsQtNamesThem)
{
    EXPECT_EQ(QtLanguageName("de"), QStringLiteral("de"));
    // The region goes to upper case after an underscore, while a language code alone goes to lower
    // case, as "PT" shows below.
    EXPECT_EQ(QtLanguageName("en-ca"), QStringLiteral("en_CA"));
    EXPECT_EQ(QtLanguageName("PT"), QStringLiteral("pt"));
}

} // namespace
} // namespace ledgerlift::test
