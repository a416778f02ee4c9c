// Shows the account summary of the statements given (none: the empty
// summary), with the pointer over the middle point of the balance chart or
// else over its first month, on the desktop's display and photographs the
// whole screen with ImageMagick's import as FOLDER/NAME-LANGUAGE.png; with
// "dark" the application has a dark palette on the Fusion style first. A
// NAME that starts with "window" photographs the main window without the
// summary.
// For a look under Xvfb:
//   xvfb-run -a -s "-screen 0 1100x650x24" build/tests/gui/summary_screens de /tmp/shots dark two A.ofx B.ofx
#include <QApplication>
#include <QDir>
#include <QMouseEvent>
#include <QPalette>
#include <QStyleFactory>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>

#include "gui/account_summary_view.h"
#include "gui/balance_chart.h"
#include "gui/desktop.h"
#include "gui/form_main.h"
#include "gui/qt_views.h"
#include "gui/row_table_view.h"
#include "screen_shots.h"

using namespace ledgerlift;
using ledgerlift::test::Shoot;
using ledgerlift::test::Shots;

namespace {

QPalette darkPalette()
{
    const QColor window(53, 53, 53), base(35, 35, 35), text(230, 230, 230), muted(130, 130, 130);
    QPalette p;
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::PlaceholderText, QColor(160, 160, 160));
    p.setColor(QPalette::Button, window);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::Highlight, QColor(42, 130, 218));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, QColor(100, 160, 255));
    p.setColor(QPalette::Mid, QColor(80, 80, 80));
    p.setColor(QPalette::Dark, QColor(25, 25, 25));
    p.setColor(QPalette::Light, QColor(75, 75, 75));
    for (const QPalette::ColorRole role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, muted);
    return p;
}

} // namespace

int main(int argc, char** argv)
{
    LedgerliftApplication app(argc, argv);
    if (argc < 5) {
        std::fprintf(stderr, "usage: summary_screens LANGUAGE FOLDER light|dark NAME [STATEMENT...]\n");
        return 2;
    }
    Shots().language = QString::fromLocal8Bit(argv[1]);
    Shots().folder = QString::fromLocal8Bit(argv[2]);
    const bool dark = std::string(argv[3]) == "dark";
    if (dark) {
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QApplication::setPalette(darkPalette());
    }
    const QString name = QString::fromLocal8Bit(argv[4]);
    std::vector<std::string> statements(argv + 5, argv + argc);
    QTemporaryDir settings;
    std::filesystem::create_directories(settings.path().toStdString() + "/Mirelda");
    std::ofstream(settings.path().toStdString() + "/Mirelda/Ledgerlift.ini")
        << "[main]\r\nInstallNotifyURL=http://127.0.0.1:9/installed\r\nlanguage=" << Shots().language.toStdString()
        << "\r\nformleft=10\r\nformtop=10\r\nformwidth=1040\r\nformheight=600\r\n";
    Dialogs().testMode = true;
    Dialogs().nextOpenFileNames.push_back({});
    TfmMain window({}, settings.path().toStdString());
    window.show();
    if (!statements.empty())
        window.LoadFiles(statements);
    // A name that starts with "window" shows the main window's rows alone.
    if (name.startsWith(QStringLiteral("window"))) {
        // The last rows, where a later download's copies of earlier ones are.
        window.ListView(ActiveSection::Transactions)->scrollToBottom();
        ledgerlift::test::Settle(300);
        Shoot(name);
        window.close();
        return 0;
    }
    auto* command = window.findChild<QAction*>(QStringLiteral("mnAccountSummary"));
    command->trigger();
    auto* view = window.findChild<AccountSummaryView*>();
    view->move(40, 20);
    ledgerlift::test::Settle(300);
    // The pointer over the middle point of the line, else over the first month.
    BalanceChart* chart = view->Chart();
    const auto& account = chart->Account();
    QPointF at = chart->MonthPosition(0);
    if (account && !account->balances.empty())
        at = chart->PointPosition(account->balances.size() / 2);
    QMouseEvent move(QEvent::MouseMove, at, chart->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(chart, &move);
    Shoot(name);
    std::printf("chart: %s\n%s\nhover: %s\n", qPrintable(chart->accessibleName()),
        qPrintable(chart->accessibleDescription()), qPrintable(chart->HoverText()));
    window.close();
    return 0;
}
