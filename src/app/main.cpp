// The program entry: an installer hand-over, a quiet conversion, or (later)
// the desktop window.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/qt_locale.h"
#include "app/quiet_conversion.h"
#ifdef LEDGERLIFT_HAS_GUI
#include "gui/desktop.h"
#endif
#include "online/app_identity.h"
#include "online/self_updater.h"
#include "online/shell_open.h"

namespace {

void printUsage(std::FILE* to)
{
    std::fputs("Usage: ledgerlift INPUT... OUTPUT\n"
               "\n"
               "Converts bank, credit-card and brokerage statements (OFX, QFX, QBO, OFC, ASO,\n"
               "QIF, QMTF) into one file. INPUT may hold the wildcards * and ? (quote them to\n"
               "keep the shell from expanding them). OUTPUT must end in .csv, .xls or .xlsx\n"
               "(any letter case), which chooses a CSV file or a workbook; the rows of every\n"
               "input are written in the order they were loaded.\n"
               "\n"
               "The output options and patterns are those saved by the desktop window.\n"
               "\n"
               "  --help      show this text\n"
               "  --version   show the version\n"
               "\n"
               "Exit status: 0 when every input was read and the output written, 1 when\n"
               "something failed (the reason is on standard error), 2 for a usage error.\n",
        to);
}

} // namespace

int main(int argc, char** argv)
{
    using namespace ledgerlift;
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
        printUsage(stdout);
        return kExitOk;
    }
    if (args.size() == 1 && args[0] == "--version") {
        std::printf("%s %s\n", MyApp().Name.c_str(), MyApp().Version.c_str());
        return kExitOk;
    }

    SetCurrentLocale(LocaleFactsFromSystem());

    // Installer hand-over: a freshly downloaded copy puts itself in place of the
    // old program and starts it.
    if (args.size() == 2 && args[0] == "setup") {
        if (TSelfUpdater::CopyMe(ProgramFile(), args[1]) && TSelfUpdater::StartMe(args[1]))
            return kExitOk;
        // Started through pkexec there is no display to fall back to.
        if (std::getenv("PKEXEC_UID")) {
            std::fprintf(stderr, "Cannot replace %s\n", args[1].c_str());
            return kExitFailed;
        }
    }

    if (isCommandLineQuiet(args)) {
        // Everything is written and flushed by now; ending without running the
        // destructors of the workspace and registries spares a large
        // conversion the time of freeing every record.
        const int status = RunQuietConversion(args);
        std::fflush(stdout);
        std::fflush(stderr);
        std::_Exit(status);
    }

#ifdef LEDGERLIFT_HAS_GUI
    return RunDesktop(argc, argv, args);
#else
    printUsage(stderr);
    return kExitUsage;
#endif
}
