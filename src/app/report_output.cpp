#include "app/report_output.h"

#ifdef LEDGERLIFT_HAS_REPORT
#include <QGuiApplication>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "platform/folders.h"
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
        // Without XDG_RUNTIME_DIR (a server, a cron job) Qt would make
        // "runtime-USER" in the temporary folder and leave it there: a private
        // folder of this run stands in for it and goes with the report.
        struct RuntimeFolder {
            std::string path;
            ~RuntimeFolder()
            {
                if (!path.empty()) {
                    std::error_code ignored;
                    std::filesystem::remove_all(path, ignored);
                }
            }
        } runtimeFolder;
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        if (!QGuiApplication::instance() && !(runtime && *runtime)) {
            std::string folder = TempFolder() + "ledgerlift-runtime-XXXXXX";
            if (::mkdtemp(folder.data())) {
                ::setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
                runtimeFolder.path = folder;
            }
        }
        if (!QGuiApplication::instance())
            application = std::make_unique<QGuiApplication>(applicationArgc, applicationArgv);
        WriteTransactionReportPdf(presenter, path);
    };
#else
    return {};
#endif
}

} // namespace ledgerlift
