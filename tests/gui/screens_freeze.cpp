// Shows the busy and progress windows of the long tasks, and the messages of
// the update check, on the desktop's display and photographs the whole screen
// with ImageMagick's import after each step. For a look at them under Xvfb:
//   xvfb-run -s "-screen 0 1100x650x24" build/tests/gui/gui_freeze_screens de /tmp/shots
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <fstream>
#include <string>

#include "gui/background_task.h"
#include "gui/desktop.h"
#include "gui/form_main.h"
#include "gui/form_self_update.h"
#include "gui/report_tasks.h"
#include "online/app_identity.h"
#include "online/background_post.h"
#include "report/report_dataset.h"
#include "screen_shots.h"
#include "stalled_server.h"

using namespace ledgerlift;
using ledgerlift::test::Settle;
using ledgerlift::test::Shoot;
using ledgerlift::test::Shots;

namespace {

// Photographs the modal window (a message) up after ms, then closes it.
void shootMessageAfter(const QString& name, int ms)
{
    QTimer::singleShot(ms, [name] {
        Shoot(name, 0);
        if (QWidget* box = QApplication::activeModalWidget())
            box->close();
    });
}

// Photographs the progress window after ms, then presses its Cancel.
void shootProgressThenCancel(const QString& name, int ms)
{
    SetBackgroundTaskHook([name, ms](QProgressDialog& window) {
        QTimer::singleShot(ms, &window, [&window, name] {
            Shoot(name, 0);
            for (QPushButton* button : window.findChildren<QPushButton*>())
                button->click();
        });
    });
}

} // namespace

int main(int argc, char** argv)
{
    LedgerliftApplication app(argc, argv);
    Shots().language = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("en");
    Shots().folder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QDir::currentPath();
    QTemporaryDir dir;
    const std::string settings = dir.filePath(QStringLiteral("settings")).toStdString();
    QDir().mkpath(QString::fromStdString(settings + "/Mirelda"));
    std::ofstream(settings + "/Mirelda/Ledgerlift.ini")
        << "[main]\r\ninstalled=46000\r\nLanguage=" << Shots().language.toStdString() << "\r\n";
    const std::string statement = dir.filePath(QStringLiteral("june.qfx")).toStdString();
    std::ofstream(statement) << "OFXHEADER:100\r\nDATA:OFXSGML\r\nVERSION:102\r\n\r\n<OFX><BANKMSGSRSV1><STMTTRNRS>"
                                "<STMTRS><CURDEF>USD<BANKTRANLIST>"
                                "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20250601<TRNAMT>-12.50<NAME>COFFEE</STMTTRN>"
                                "<STMTTRN><TRNTYPE>CREDIT<DTPOSTED>20250602<TRNAMT>100.00<NAME>REFUND</STMTTRN>"
                                "</BANKTRANLIST></STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>\r\n";
    TfmMain window({statement}, settings);
    Translator().SetLanguage(Shots().language.toStdString());
    window.show();
    Settle(800);

    // The check against a server that never answers: busy, then what came of it.
    test::StalledServer stalled;
    MyApp().VersionURL = stalled.url("/ledgerlift.inf");
    UpdateCheckOptions options;
    options.versionTimeouts = HttpTimeouts{2000, 1000};
    SetBackgroundTaskHook(
        [](QProgressDialog& busy) { QTimer::singleShot(600, &busy, [] { Shoot("update-checking", 0); }); });
    // The stall time is a second; the message comes after it.
    shootMessageAfter(QStringLiteral("update-unreachable"), 1800);
    CheckForUpdatesNow(&window, options);

    // The PDF report of 200,000 rows, photographed while it is written.
    TReportDataset table;
    table.Open();
    for (int i = 0; i < 200000; ++i) {
        TReportDataset::Values v;
        v.date = 45000 + i / 50;
        v.amount = -12.5 - i % 97;
        v.outflow = -v.amount;
        v.payee = "WHOLE FOODS MKT";
        table.Append(v);
    }
    shootProgressThenCancel(QStringLiteral("pdf-progress"), 1800);
    WriteDatasetPdfWithProgress(&window, table, dir.filePath(QStringLiteral("big.pdf")).toStdString());
    Settle(300);
    Shoot(QStringLiteral("pdf-cancelled-window"), 0);
    SetBackgroundTaskHook(nullptr);
    FinishProgramPosts(0);
    return 0;
}
