// Shows the update window (offer and download) and the translation editor on
// the desktop's display and photographs the whole screen with ImageMagick's
// import after each step. For a look at the windows under Xvfb:
//   xvfb-run -s "-screen 0 1024x768x24" build/tests/gui/gui_online_screens de /tmp/shots
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLocale>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QThread>
#include <QTimer>
#include <string>

#include "gui/desktop.h"
#include "gui/form_self_translate.h"
#include "gui/form_self_update.h"
#include "screen_shots.h"
#include "ui_form_self_translate.h"
#include "ui_form_self_update.h"

using namespace ledgerlift;
using ledgerlift::test::Settle;
using ledgerlift::test::Shoot;
using ledgerlift::test::Shots;

namespace {

} // namespace

// Each window is driven by a hook, which has to be set before the call that shows the window.
int main(int argc, char** argv)
{
    LedgerliftApplication app(argc, argv);
    Shots().language = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("en");
    Shots().folder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QDir::currentPath();
    // Supplies languages and territories with their names in their own language from QLocale, so
    // "de" gives "Deutsch".
    SetNativeNameProviders(
        [](const std::string& l) { return QLocale(QString::fromStdString(l)).nativeLanguageName().toStdString(); },
        [](const std::string& l) { return QLocale(QString::fromStdString(l)).nativeTerritoryName().toStdString(); });
    // Replaces the whole search list with a folder under the temporary directory, before the
    // language is set.
    Translator().PathList() = {QDir::tempPath().toStdString() + "/ledgerlift-screens/"};
    Translator().SetLanguage(Shots().language.toStdString());

    TfmSelfUpdate::SetShownHook([](TfmSelfUpdate& w) {
        Shoot(QStringLiteral("update-offer"));
        // Clicked only after the offer is photographed, since the click moves the window on to the
        // download.
        w.Form().btUpdate->click();
    });
    TfmSelfUpdate::ShowUpdate(
        "3.0.0.3", "Faster loading of large QIF files; XLSX output keeps leading zeros in references.",
        [](TUpdateProgressProc progress, TUpdateCancelProc cancel, TUpdateFailureProc failure) {
            // A pretended download: 16 steps from 0 to 45 percent, 30 ms apart, about half a
            // second in all. It stops short of 100 so that the picture shows a bar part of the
            // way.
            for (int p = 0; p <= 45; p += 3) {
                progress(p);
                QThread::msleep(30);
                // Cancel ends the steps early, but the picture is still taken and the failure
                // still reported.
                if (cancel())
                    break;
            }
            Shoot(QStringLiteral("update-download"));
            // The download is reported as failed and false returned, so the run ends without an
            // update to install.
            failure();
            return false;
        },
        "https://www.mirelda.com/ledgerlift/download", "https://www.mirelda.com/ledgerlift/download");

    TfmSelfTranslate::SetShownHook([](TfmSelfTranslate& w) {
        w.Form().rbCreateNewTranslation->setChecked(true);
        TfmSelfTranslate::SelectLanguage(w.Form().cbExistingLanguageLocale, "en");
        TfmSelfTranslate::SelectLanguage(w.Form().cbLanguageLocale, "de-at");
        QTableView* grid = w.Form().listTranslation;
        const auto& rows = w.Grid().Rows();
        for (std::size_t i = 0; i < rows.size(); ++i) {
            // The row is found by its name, not by a fixed position, so added or reordered texts
            // do not matter.
            if (rows[i].name == "31004") {
                w.Grid().setData(
                    w.Grid().index(static_cast<int>(i), 1), QStringLiteral("Jetzt aktualisieren"), Qt::EditRole);
                // Scrolls to three rows above the edited one, to show it with some context: for
                // row 10, row 7 is at the top.
                grid->scrollTo(w.Grid().index(static_cast<int>(i) - 3, 0), QAbstractItemView::PositionAtTop);
                grid->setCurrentIndex(w.Grid().index(static_cast<int>(i), 1));
            }
        }
        Shoot(QStringLiteral("translate-create"));
        // The mode and the language are chosen before Load is clicked, as the click acts on what
        // is selected then.
        w.Form().rbEditExistingTranslation->setChecked(true);
        TfmSelfTranslate::SelectLanguage(w.Form().cbExistingLanguageLocale, "de");
        w.Form().btLoad->click();
        Shoot(QStringLiteral("translate-edit"));
        // Closes the editor by rejecting it, once both pictures are taken.
        w.reject();
    });
    TfmSelfTranslate::ShowSelfTranslate("en", "Ledgerlift", "1.0.0.1", "https://www.mirelda.com/ledgerlift/");
    return 0;
}
