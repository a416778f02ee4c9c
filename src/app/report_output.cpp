#include "app/report_output.h"

#ifdef LEDGERLIFT_HAS_REPORT
#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "report/transaction_printer.h"
#endif

namespace ledgerlift {

ReportWriter CommandLineReportWriter()
{
#ifdef LEDGERLIFT_HAS_REPORT
    return [](const TParsedFilePresenter& presenter, const std::string& path) {
        // Fonts and painting need a GUI application, which on the offscreen
        // platform needs no display: the report is written on a server too. It
        // sees none of the user's arguments, which could look like Qt's options.
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static int applicationArgc = 1;
        static char applicationName[] = "ledgerlift";
        static char* applicationArgv[] = {applicationName, nullptr};
        static std::unique_ptr<QGuiApplication> application;
        // Qt's notes for developers ("XDG_RUNTIME_DIR not set") are no news to
        // the user; failures are reported in the program's own words.
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
            if (type == QtCriticalMsg || type == QtFatalMsg)
                std::fprintf(stderr, "ledgerlift: %s\n", qPrintable(message));
        });
        if (!QGuiApplication::instance())
            application = std::make_unique<QGuiApplication>(applicationArgc, applicationArgv);
        WriteTransactionReportPdf(presenter, path);
    };
#else
    return {};
#endif
}

} // namespace ledgerlift
