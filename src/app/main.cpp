// The program entry: an installer hand-over, a quiet conversion, or the desktop
// window.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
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
#include "platform/folders.h"
#include "platform/unicode_case.h"

namespace {

using namespace ledgerlift;

constexpr const char* kUsage = "Usage: ledgerlift [--] INPUT... OUTPUT\n"
                               "       ledgerlift [--] [INPUT...]\n"
                               "\n"
                               "Converts bank, credit-card and brokerage statements (OFX, QFX, QBO, OFC, ASO,\n"
                               "QIF, QMTF) into one file. INPUT may hold the wildcards * and ? (quote them to\n"
                               "keep the shell from expanding them); they match without regard to letter case\n"
                               "and the matches are read in name order. OUTPUT must end in .csv, .xls or .xlsx\n"
                               "(any letter case), which chooses a CSV file or a workbook; the rows of every\n"
                               "input are written in the order they were loaded. Without such an OUTPUT the\n"
                               "desktop window opens and loads the INPUTs.\n"
                               "\n"
                               "The output options and patterns are those saved by the desktop window.\n"
                               "\n"
                               "Nothing is written unless every input could be read: the old OUTPUT is then\n"
                               "left as it was. A symbolic link as OUTPUT is written through; a hard-linked\n"
                               "OUTPUT is replaced by a new file, as editors that save safely do. A read-only\n"
                               "OUTPUT is refused.\n"
                               "\n"
                               "  --help      show this text\n"
                               "  --version   show the version\n"
                               "  --          end of options: what follows are file names, even with a dash\n"
                               "\n"
                               "Exit status: 0 when every input was read and the output written, 1 when\n"
                               "something failed (the reason is on standard error), 2 for a usage error.\n";

// Standard output can be closed or full; as with GNU tools, a text that did not
// reach it is a failure.
int finishStandardOutput()
{
    if (std::fflush(stdout) != 0 || std::ferror(stdout) || std::fclose(stdout) != 0) {
        std::fprintf(stderr, "ledgerlift: write error: %s\n", std::strerror(errno));
        return kExitFailed;
    }
    return kExitOk;
}

int usageError(const std::string& problem)
{
    std::fprintf(stderr, "ledgerlift: %s\nTry 'ledgerlift --help'.\n", problem.c_str());
    return kExitUsage;
}

std::string baseName(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The installer hand-over is "setup" and the path of an installed copy of this
// program: an existing, executable regular file with the program's own name.
// Anything else ("setup" being a statement's name) is an ordinary command line.
bool isInstallerHandOver(const std::vector<std::string>& args)
{
    if (args.size() != 2 || args[0] != "setup")
        return false;
    struct stat st { };
    if (::stat(args[1].c_str(), &st) != 0 || !S_ISREG(st.st_mode) || ::access(args[1].c_str(), X_OK) != 0)
        return false;
    return EqualsIgnoreCaseAscii(baseName(args[1]), baseName(ProgramFile()));
}

int run(int argc, char** argv)
{
    std::vector<std::string> args;
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (optionsEnded || arg == "-" || !arg.starts_with('-')) {
            args.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--help" || arg == "-h" || arg == "--version") {
            if (argc != 2)
                return usageError("'" + arg + "' stands alone");
            if (arg == "--version")
                std::printf("%s %s\n", MyApp().Name.c_str(), MyApp().Version.c_str());
            else
                std::fputs(kUsage, stdout);
            return finishStandardOutput();
        } else {
            return usageError("unknown option '" + arg + "'");
        }
    }

    SetCurrentLocale(LocaleFactsFromSystem());

    // Installer hand-over: a freshly downloaded copy puts itself in place of the
    // old program and starts it.
    if (isInstallerHandOver(args)) {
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
    return usageError("no output file (ending in .csv, .xls or .xlsx) was named");
#endif
}

} // namespace

int main(int argc, char** argv)
{
    // What no command handled (memory running out, a fault of a reader) ends the
    // program with its reason instead of an abort.
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "ledgerlift: out of memory\n");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ledgerlift: %s\n", e.what());
    }
    return ledgerlift::kExitFailed;
}
