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
#include "stalled_server.h"

using namespace ledgerlift;

namespace {

QString g_folder;
QString g_language;

void settle(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

void shoot(const QString& name)
{
    const QString file = g_folder + "/" + name + "-" + g_language + ".png";
    QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), file});
}

// Photographs the modal window (a message) up after ms, then closes it.
void shootMessageAfter(const QString& name, int ms)
{
    QTimer::singleShot(ms, [name] {
        shoot(name);
        if (QWidget* box = QApplication::activeModalWidget())
            box->close();
    });
}

// Photographs the progress window after ms, then presses its Cancel.
void shootProgressThenCancel(const QString& name, int ms)
{
    SetBackgroundTaskHook([name, ms](QProgressDialog& window) {
        QTimer::singleShot(ms, &window, [&window, name] {
            shoot(name);
            for (QPushButton* button : window.findChildren<QPushButton*>())
                button->click();
        });
    });
}

} // namespace

int main(int argc, char** argv)
{
    LedgerliftApplication app(argc, argv);
    g_language = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("en");
    g_folder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QDir::currentPath();
    QTemporaryDir dir;
    const std::string settings = dir.filePath(QStringLiteral("settings")).toStdString();
    QDir().mkpath(QString::fromStdString(settings + "/Mirelda"));
    std::ofstream(settings + "/Mirelda/Ledgerlift.ini")
        << "[main]\r\ninstalled=46000\r\nLanguage=" << g_language.toStdString() << "\r\n";
    const std::string statement = dir.filePath(QStringLiteral("june.qfx")).toStdString();
    std::ofstream(statement) << "OFXHEADER:100\r\nDATA:OFXSGML\r\nVERSION:102\r\n\r\n<OFX><BANKMSGSRSV1><STMTTRNRS>"
                                "<STMTRS><CURDEF>USD<BANKTRANLIST>"
                                "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20250601<TRNAMT>-12.50<NAME>COFFEE</STMTTRN>"
                                "<STMTTRN><TRNTYPE>CREDIT<DTPOSTED>20250602<TRNAMT>100.00<NAME>REFUND</STMTTRN>"
                                "</BANKTRANLIST></STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>\r\n";
    TfmMain window({statement}, settings);
    Translator().SetLanguage(g_language.toStdString());
    window.show();
    settle(800);

    // The check against a server that never answers: busy, then what came of it.
    test::StalledServer stalled;
    MyApp().VersionURL = stalled.url("/ledgerlift.inf");
    UpdateCheckOptions options;
    options.versionTimeouts = HttpTimeouts{2000, 1000};
    SetBackgroundTaskHook(
        [](QProgressDialog& busy) { QTimer::singleShot(600, &busy, [] { shoot("update-checking"); }); });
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
    settle(300);
    shoot(QStringLiteral("pdf-cancelled-window"));
    SetBackgroundTaskHook(nullptr);
    FinishProgramPosts(0);
    return 0;
}
