// The program entry: an installer hand-over, a quiet conversion, or the desktop
// window.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

#include "app/command_line.h"
#include "app/qt_locale.h"
#include "app/quiet_conversion.h"
#include "app/report_output.h"
#include "export/column_choice.h"
#ifdef LEDGERLIFT_HAS_GUI
#include "gui/desktop.h"
#endif
#include "online/app_identity.h"
#include "online/background_post.h"
#include "online/self_updater.h"
#include "online/shell_open.h"
#include "platform/folders.h"
#include "platform/paths.h"
#include "platform/unicode_case.h"

namespace {

using namespace ledgerlift;

// One string joined from adjacent literals, so each line must carry its own \n. The help action
// prints it with fputs, not as a printf format, so a percent sign in it would need no doubling. It
// promises the exit statuses 0, 1 and 2, which the code returns as kExitOk, kExitFailed and
// kExitUsage; text and constants have to change together.
constexpr const char* kUsage =
    "Usage: ledgerlift [OPTION]... INPUT... OUTPUT\n"
    "       ledgerlift [OPTION]... -o OUTPUT INPUT...\n"
    "       ledgerlift [INPUT...]\n"
    "\n"
    "Converts bank, credit-card and brokerage statements (OFX, QFX, QBO, OFC, ASO,\n"
    "QIF, QMTF) into one file. INPUT may hold the wildcards * and ? (quote them to\n"
    "keep the shell from expanding them); they match without regard to letter case\n"
    "and the matches are read in name order; an INPUT that names an existing file\n"
    "is that file. \"-\" as INPUT reads a statement from standard input. A last\n"
    "argument ending in .csv, .xls, .xlsx, .pdf, .json, .jsonl, .ledger, .journal,\n"
    ".hledger or .beancount (any letter case) is the output; without an output and\n"
    "without options the desktop window opens and loads the INPUTs.\n"
    "\n"
    "The options and patterns saved by the desktop window apply; the options below\n"
    "override them for this run only and are never saved. The window's CSV preset,\n"
    "columns, UTF-8 mark, typed cells and journal account names do not apply: they\n"
    "come from --preset, --columns, --bom, --typed-cells and --accounts alone.\n"
    "\n"
    "  -o, --output FILE          write to FILE (\"-\" for standard output)\n"
    "  -f, --format FORMAT        csv, posh, mint, xls, xlsx, pdf, json (JSON lines),\n"
    "                             ledger, hledger or beancount (journals);\n"
    "                             default: by the output's extension, csv for \"-\";\n"
    "                             an extension of another format is refused\n"
    "      --section SECTION      transactions (default), categories or memorized\n"
    "      --date-format PATTERN  the date pattern, e.g. yyyy-mm-dd or dd.mm.yyyy\n"
    "      --currency-format PATTERN  the amount pattern, e.g. 0.00;-0.00\n"
    "      --shares-format PATTERN    the share quantity pattern, e.g. 0.0000\n"
    "      --qif-dates ORDER      how QIF dates read: mdy, dmy or ymd\n"
    "      --no-header            no line of column names\n"
    "      --clean                clean values instead of quoting them\n"
    "      --fix-references       put R in front of references\n"
    "      --columns LIST         the transaction columns of CSV files, workbooks\n"
    "                             and JSON lines, by name and in order\n"
    "                             (date,payee,amount,memo); --columns help lists them\n"
    "      --preset NAME          a CSV file in the layout an accounting program\n"
    "                             imports: qbo3, qbo4 (QuickBooks Online), xero, wave\n"
    "      --split-by WHAT        one output per account or per input file (WHAT:\n"
    "                             account or file) in the folder -o FOLDER/\n"
    "      --typed-cells          workbook cells of numbers and dates hold numbers and\n"
    "                             dates (shown as the patterns show them)\n"
    "      --bom                  begin CSV files with a UTF-8 byte-order mark, so\n"
    "                             that Excel reads their accents and euro signs right\n"
    "      --language CODE        messages and column names in language CODE (de, fr, ...);\n"
    "                             the PDF report's captions stay English\n"
    "      --config FILE          read the settings from FILE (never written) instead\n"
    "                             of the user's\n"
    "      --input-kind KIND      ofx or qif, for standard input (default: recognised)\n"
    "      --accounts FILE        the journals' account names: an INI file whose\n"
    "                             [Accounts] section maps account numbers to names\n"
    "  -q, --quiet                no progress line, no warnings and no information;\n"
    "                             failures are still shown\n"
    "      --verbose              information too: the accounts whose statements\n"
    "                             follow each other, with the range they cover\n"
    "      --strict               a reader's warning fails its input (nothing is written)\n"
    "      --notes-json           the readers' notes as JSON lines on standard error:\n"
    "                             file, line, kind, text, count\n"
    "      --keep-duplicates      keep the transactions an earlier INPUT already held\n"
    "                             (left out by default, with a note per INPUT)\n"
    "      --summary              write a summary per account instead of the rows:\n"
    "                             counts, totals, balances, gaps and duplicates, as a\n"
    "                             text table (as JSON lines with -f json)\n"
    "  -h, --help                 show this text\n"
    "      --version              show the version\n"
    "      --                     end of options: what follows are file names\n"
    "\n"
    "Nothing is written unless every input could be read: the old OUTPUT is then\n"
    "left as it was. A symbolic link as OUTPUT is written through; a hard-linked\n"
    "OUTPUT is replaced by a new file, as editors that save safely do. A read-only\n"
    "OUTPUT is refused. Progress and messages go to standard error.\n"
    "\n"
    "What a reader repaired, guessed or could not read goes to standard error as\n"
    "FILE:LINE: text (FILE: text without a line), once per fault and file with a\n"
    "count. A failure (a bank's error response, a file that is no statement)\n"
    "fails its input.\n"
    "\n"
    "Exit status: 0 when every input was read and the output written, 1 when\n"
    "something failed (the reason is on standard error; nothing is written), 2 for\n"
    "a usage error.\n"
    "Privacy: a conversion from the command line makes no network request. The\n"
    "window's first start posts an install notice (program, version, \"linux\") to\n"
    "https://www.mirelda.com/lib/installed.php unless SendInstallNotice=0 is in the\n"
    "settings or the build is a distribution's; updates are checked and translations\n"
    "sent only from the window's menu. See PRIVACY in ledgerlift(1).\n"
    "See ledgerlift(1) for the JSON fields and examples.\n";

// Standard output can be closed or full; as with GNU tools, a text that did not
// reach it is a failure.
int finishStandardOutput()
{
    // GuardStandardStreams() has put /dev/null on a descriptor that was closed at the start, so
    // writing to it succeeds and the flush below would notice nothing. Only the record kept at
    // that time tells that the text was lost. No call has failed here, so the message names EBADF
    // itself instead of reading errno.
    if (StandardStreamWasClosed(STDOUT_FILENO)) {
        std::fprintf(stderr, "ledgerlift: write error: %s\n", std::strerror(EBADF));
        return kExitFailed;
    }
    // The order matters: fflush pushes out what is still buffered, ferror finds a write that
    // failed earlier, when the buffer filled in the middle of the text, and fclose reports what
    // the system tells only on closing. Standard output is closed afterwards, so this must be the
    // last step of an action that prints.
    if (std::fflush(stdout) != 0 || std::ferror(stdout) || std::fclose(stdout) != 0) {
        std::fprintf(stderr, "ledgerlift: write error: %s\n", std::strerror(errno));
        return kExitFailed;
    }
    return kExitOk;
}

// Returns the status as well as printing, so that a caller can end with a single return statement.
// Both a parse error and, in a build without the window, a command line that names no output end
// here.
int usageError(const std::string& problem)
{
    // The problem is passed as an argument of %s because it may quote what the user typed; a
    // percent sign in a file name is then printed as it stands.
    std::fprintf(stderr, "ledgerlift: %s\nTry 'ledgerlift --help'.\n", problem.c_str());
    return kExitUsage;
}

// The installer hand-over is "setup" and the path of an installed copy of this
// program: an existing, executable regular file with the program's own name.
// Anything else ("setup" being a statement's name) is an ordinary command line.
bool isInstallerHandOver(const std::vector<std::string>& args)
{
    // The count is tested first, so args[0] is read only when it exists. "setup a.ofx b.ofx" has
    // three arguments and is therefore a list of files.
    if (args.size() != 2 || args[0] != "setup")
        return false;
    struct stat st { };
    // st is filled only if stat succeeds, so that test comes first. stat follows symbolic links,
    // so a link to a regular file passes. The test for a regular file is needed beside X_OK,
    // because a folder that may be searched passes X_OK too.
    if (::stat(args[1].c_str(), &st) != 0 || !S_ISREG(st.st_mode) || ::access(args[1].c_str(), X_OK) != 0)
        return false;
    // Only the last parts of the two paths are compared, and the name is that of the running file,
    // not a fixed one. Running /tmp/ledgerlift matches /usr/bin/LedgerLift, while a copy running
    // as /tmp/ledgerlift-new does not.
    return EqualsIgnoreCaseAscii(NamePart(args[1]), NamePart(ProgramFile()));
}

// Parses the arguments once and follows the action found. Help, version, column names and usage
// errors end inside the switch; the other two actions go on to the locale and then to the
// hand-over, the conversion or the window. Exceptions are left to main().
int run(int argc, char** argv)
{
    // Leaves out the program's name: with argc 3 the vector holds argv[1] and argv[2].
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const CommandLine line = ParseCommandLine(arguments);
    switch (line.action) {
    case CommandLine::Action::UsageError: return usageError(line.error);
    case CommandLine::Action::Help: std::fputs(kUsage, stdout); return finishStandardOutput();
    case CommandLine::Action::Version:
        std::printf("%s %s\n", MyApp().Name.c_str(), MyApp().Version.c_str());
        return finishStandardOutput();
    case CommandLine::Action::ColumnNames:
        for (const std::string& name : ChoosableColumnNames())
            std::printf("%s\n", name.c_str());
        return finishStandardOutput();
    // These two actions need the locale set below, so they leave the switch instead of returning.
    case CommandLine::Action::Quiet:
    case CommandLine::Action::Window: break;
    }

    // Set before either the conversion or the window starts, as both run under these facts. A
    // system locale of C gives the English (US) facts.
    SetCurrentLocale(LocaleFactsFromSystem());

    // Installer hand-over: a freshly downloaded copy puts itself in place of the
    // old program and starts it.
    if (line.action == CommandLine::Action::Window && isInstallerHandOver(line.files)) {
        // The new copy is started only if the copying succeeded. When either step fails and pkexec
        // is not involved, control falls through: the action is still Window, so "setup" and the
        // path are handed to the window as files to load.
        if (TSelfUpdater::CopyMe(ProgramFile(), line.files[1]) && TSelfUpdater::StartMe(line.files[1]))
            return kExitOk;
        // Started through pkexec there is no display to fall back to.
        if (std::getenv("PKEXEC_UID")) {
            std::fprintf(stderr, "Cannot replace %s\n", line.files[1].c_str());
            return kExitFailed;
        }
    }

    // This branch never returns to main() normally. An exception thrown by the conversion passes
    // over the steps below and becomes a message there.
    if (line.action == CommandLine::Action::Quiet) {
        // Everything is written and flushed by now; ending without running the
        // destructors of the workspace and registries spares a large
        // conversion the time of freeing every record.
        const int status = RunQuietConversion(line.request, CommandLineReportWriter());
        FinishProgramPosts(kPostsAtExitMs);
        // _Exit does not flush the C streams. The conversion prints the output's path with printf,
        // and into a pipe or a file that line may still be in the buffer; without this flush it
        // would be lost.
        std::fflush(stdout);
        std::fflush(stderr);
        std::_Exit(status);
    }

#ifdef LEDGERLIFT_HAS_GUI
    // The window gets the original argc and argv beside the files already parsed. The text is what
    // to tell the user when no display can be opened.
    return RunDesktop(argc, argv, line.files,
        "ledgerlift: there is no display to open the window on.\n"
        "To convert without a window, name the output last or with -o:\n"
        "  ledgerlift FILES... OUTPUT.csv\n"
        "  ledgerlift -o OUTPUT FILES...\n"
        "See 'ledgerlift --help'.\n");
#else
    // Without the window, the action that would open it has nothing to do, so "ledgerlift a.ofx"
    // is a usage error in such a build.
    return usageError("no output file (ending in .csv, .xls, .xlsx or .pdf) was named");
#endif
}

} // namespace

// The streams are guarded before anything else opens a file. The system gives out the lowest free
// descriptor, so with standard output closed the next file opened would become descriptor 1 and
// receive whatever is printed.
int main(int argc, char** argv)
{
    // What no command handled (memory running out, a fault of a reader) ends the
    // program with its reason instead of an abort.
    ledgerlift::GuardStandardStreams();
    // Both bad_alloc and system_error derive from std::exception, so their handlers must stand
    // before the general one, which would otherwise take them and lose the special messages.
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc&) {
        // A fixed text, so no string has to be built while memory is short.
        std::fprintf(stderr, "ledgerlift: out of memory\n");
    } catch (const std::system_error& e) {
        // A thread that cannot be started for want of memory is that too.
        const bool memory =
            e.code() == std::errc::resource_unavailable_try_again || e.code() == std::errc::not_enough_memory;
        // A failed thread start with EAGAIN compares equal to resource_unavailable_try_again and
        // is told as "out of memory"; other codes show their own text.
        std::fprintf(stderr, "ledgerlift: %s\n", memory ? "out of memory" : e.what());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ledgerlift: %s\n", e.what());
    }
    // Reached only after a handler has printed its reason, since a run without an exception
    // returns its own status above.
    return ledgerlift::kExitFailed;
}
