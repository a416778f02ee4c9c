#include "app/quiet_conversion.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

#include "app/command_line.h"
#include "export/journal_writer.h"
#include "export/output_writer.h"
#include "export/save_failure.h"
#include "i18n/translator.h"
#include "platform/atomic_file.h"
#include "platform/error.h"
#include "platform/file_patterns.h"
#include "platform/paths.h"
#include "platform/text_file.h"
#include "readers/parser_helper.h"
#include "session/session_start.h"
#include "workspace/account_summary.h"
#include "workspace/captions.h"
#include "workspace/import_loading.h"
#include "workspace/main_options.h"
#include "workspace/main_translation.h"
#include "workspace/parallel_load.h"
#include "workspace/parsed_file_presenter.h"

namespace ledgerlift {

namespace {

bool g_streamClosed[3] = {false, false, false};

} // namespace

void GuardStandardStreams()
{
    for (int fd = 0; fd < 3; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened >= 0 && opened != fd) {
            ::dup2(opened, fd);
            ::close(opened);
        }
        g_streamClosed[fd] = true;
    }
}

bool StandardStreamWasClosed(int fd)
{
    return fd >= 0 && fd < 3 && g_streamClosed[fd];
}

namespace {

// Messages go to standard error as "text: detail" (a message's own closing full
// stop is dropped before the colon).
class StderrMessages : public IMessageSink {
public:
    // quiet: warnings and information are not shown; errors still are.
    explicit StderrMessages(bool quiet) : m_quiet(quiet) { }
    void ShowMessage(const std::string& text, const std::string& detail, MessageIcon icon) override
    {
        if (m_quiet && icon != MessageIcon::Error)
            return;
        std::string_view message = text;
        // Standard output is written under a path of its own; people know it
        // by its name.
        if (detail.starts_with(kStandardOutput) && !detail.starts_with(std::string(kStandardOutput) + "."))
            return ShowMessage(text, "standard output" + detail.substr(kStandardOutput.size()), icon);
        if (!detail.empty() && !message.empty() && message.back() == '.')
            message.remove_suffix(1);
        if (detail.empty())
            std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
        else
            std::fprintf(stderr, "%.*s: %s\n", static_cast<int>(message.size()), message.data(), detail.c_str());
    }

private:
    bool m_quiet;
};

// On a terminal, a long load shows how many transactions are read so far on
// one line of standard error. The command line has no Cancel button.
class TerminalProgress : public ILoadProgressHost {
public:
    class Line : public ILoadProgressWindow {
    public:
        ~Line() override { std::fputs("\r\033[K", stderr); }
        void SetLabel(const std::string& text) override
        {
            std::fprintf(stderr, "\r\033[K%s", text.c_str());
            std::fflush(stderr);
        }
        bool StopRequested() const override { return false; }
    };
    std::unique_ptr<ILoadProgressWindow> CreateProgressWindow() override { return std::make_unique<Line>(); }
    void ProcessMessages() override { }
};

// The files the input arguments name, in load order, and whether every one of
// them can be read. Every failure is named on standard error.
struct InputFiles {
    std::vector<std::string> files;
    std::vector<std::string> paths; // where each is read from (see ParallelLoadOptions)
    std::vector<bool> fromStandardInput;
    bool allUsable = true;
    void add(const std::string& file, const std::string& path, bool standardInput = false)
    {
        files.push_back(file);
        paths.push_back(path);
        fromStandardInput.push_back(standardInput);
    }
};

// How standard input takes part in a run: copied into a file that has no name
// (so nothing of it can be left behind), read from there under a name whose
// extension chooses the reader.
struct StandardInput {
    int fd = -1;
    std::string path; // the copy, while fd is open
    std::string name; // "stdin.ofx" or "stdin.qif": what the rows show
    ~StandardInput()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

constexpr const char* kStandardInputName = "standard input";

InputFiles collectInputs(const std::vector<std::string>& arguments, const StandardInput& standardInput,
    IMessageSink& messages, const std::function<void(const std::string&)>& warn)
{
    InputFiles inputs;
    auto cannotOpen = [&](const std::string& detail) {
        messages.ShowMessage(WorkspaceMessages().CannotOpenFile, detail, MessageIcon::Error);
        inputs.allUsable = false;
    };
    for (const std::string& argument : arguments) {
        if (argument == "-") {
            inputs.add(standardInput.name, standardInput.path, true);
            continue;
        }
        if (argument.empty()) {
            cannotOpen("empty file name");
            continue;
        }
        struct stat st { };
        if (::stat(argument.c_str(), &st) != 0) {
            const int error = errno;
            if (HasWildcards(argument)) {
                const ExpandedArgument expanded = ExpandInputArgument(argument);
                if (!expanded.folderError.empty()) {
                    const std::string_view folderPart = FolderPart(argument);
                    const std::string folder = folderPart.empty() ? "." : std::string(folderPart);
                    std::fprintf(
                        stderr, "Cannot open the folder: %s\n", WithReason(folder, expanded.folderError).c_str());
                    inputs.allUsable = false;
                } else if (!expanded.matchedAnything) {
                    warn("No file matches: " + argument);
                }
                for (const std::string& file : expanded.files)
                    inputs.add(file, file);
            } else if (error == ENOENT) {
                std::fprintf(stderr, "The file does not exist: %s\n", argument.c_str());
                inputs.allUsable = false;
            } else {
                cannotOpen(WithReason(argument, std::strerror(error)));
            }
        } else if (S_ISDIR(st.st_mode)) {
            warn("Skipping a folder: " + argument);
        } else if (!S_ISREG(st.st_mode)) {
            // A device or a pipe would never end (/dev/zero) or block forever.
            std::fprintf(stderr, "not a regular file: %s\n", argument.c_str());
            inputs.allUsable = false;
        } else {
            inputs.add(argument, argument);
        }
    }
    return inputs;
}

// The same file under any name: the same device and inode when the output
// exists, else the same resolved path.
bool isSameFile(const std::string& output, const std::string& input)
{
    struct stat out {
    }, in{};
    if (::stat(output.c_str(), &out) == 0)
        return ::stat(input.c_str(), &in) == 0 && out.st_dev == in.st_dev && out.st_ino == in.st_ino;
    const std::string folder = FolderPart(output).empty() ? "." : std::string(FolderPart(output));
    const std::string name(NamePart(output));
    char resolvedFolder[PATH_MAX], resolvedInput[PATH_MAX];
    if (!::realpath(folder.c_str(), resolvedFolder) || !::realpath(input.c_str(), resolvedInput))
        return false;
    return std::string(resolvedFolder) + "/" + name == resolvedInput;
}

// Whether standard input is the output file (a redirection such as
// "< a.ofx -o a.ofx"), which would be replaced by its own conversion.
bool standardInputIsOutput(const std::string& output)
{
    struct stat in {
    }, out{};
    return ::fstat(STDIN_FILENO, &in) == 0 && S_ISREG(in.st_mode) && ::stat(output.c_str(), &out) == 0 &&
        in.st_dev == out.st_dev && in.st_ino == out.st_ino;
}

// Copies standard input into an unlinked temporary file and tells its kind:
// the one asked for, or recognised from the decoded start of the text (so a
// UTF-16 statement is known as well as a UTF-8 one). False, with the reason in
// error, when standard input cannot be read.
bool readStandardInput(InputKind kind, StandardInput& input, std::string& error)
{
    if (StandardStreamWasClosed(STDIN_FILENO)) {
        error = std::strerror(EBADF);
        return false;
    }
    input.fd = CreateUnlinkedTemporary();
    if (input.fd < 0) {
        error = std::string("no temporary file: ") + std::strerror(errno);
        return false;
    }
    constexpr std::size_t kHeadSize = 16 << 10;
    std::string head, chunk(1 << 16, '\0');
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, chunk.data(), chunk.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = std::strerror(errno);
            return false;
        }
        if (n == 0)
            break;
        if (head.size() < kHeadSize)
            head.append(chunk.data(), std::min<std::size_t>(static_cast<std::size_t>(n), kHeadSize - head.size()));
        if (!WriteAllToDescriptor(input.fd, chunk.data(), static_cast<std::size_t>(n))) {
            error = std::string("no room for a copy: ") + std::strerror(errno);
            return false;
        }
    }
    if (kind == InputKind::Recognise) {
        kind = LooksLikeOfxStatement(DecodeText(std::move(head))) ? InputKind::Ofx : InputKind::Qif;
    }
    input.path = "/proc/self/fd/" + std::to_string(input.fd);
    input.name = kind == InputKind::Ofx ? "stdin.ofx" : "stdin.qif";
    return true;
}

// A pattern given on the command line must be valid: it is a usage error
// otherwise, which names the option and the pattern.
bool checkPattern(const std::optional<std::string>& pattern, const char* option, bool (*isValid)(const std::string&))
{
    if (!pattern || isValid(*pattern))
        return true;
    std::fprintf(stderr, "ledgerlift: %s '%s' is not a valid pattern (%s)\nTry 'ledgerlift --help'.\n", option,
        pattern->c_str(), "Format is invalid");
    return false;
}

// The account summary into target, through a temporary file as every output.
bool writeSummary(
    const std::vector<AccountSummary>& summaries, bool json, const std::string& target, IMessageSink& messages)
{
    try {
        AtomicFileWriter file(target, WorkspaceMessages().CannotSave);
        file.Write(json ? SummaryJson(summaries) : SummaryTable(summaries));
        file.Commit();
        return true;
    } catch (const LedgerliftError& e) {
        return ReportCannotSave(&messages, target, e.Reason());
    }
}

} // namespace

int RunQuietConversion(const QuietRequest& request, const ReportWriter& writeReport)
{
    InstallTemporaryFileCleanup();
    // A file-size limit makes a write fail with EFBIG, reported as any failed
    // save, instead of killing the process half-way.
    std::signal(SIGXFSZ, SIG_IGN);
    StderrMessages messages(request.quiet);
    TerminalProgress terminal;
    const char* term = std::getenv("TERM");
    const bool onTerminal =
        ::isatty(STDERR_FILENO) == 1 && !request.quiet && term && *term && std::string_view(term) != "dumb";
    auto warn = [&](const std::string& text) {
        if (!request.quiet)
            std::fprintf(stderr, "%s\n", text.c_str());
    };

    if (!checkPattern(request.dateFormat, "--date-format", &TMainOptions::IsValidDateFormat) ||
        !checkPattern(request.currencyFormat, "--currency-format", &TMainOptions::IsValidFloatFormat) ||
        !checkPattern(request.sharesFormat, "--shares-format", &TMainOptions::IsValidFloatFormat))
        return kExitUsage;
    if (request.format == OutputKind::Pdf && !writeReport) {
        std::fprintf(stderr, "ledgerlift: this build cannot write PDF reports\n");
        return kExitUsage;
    }
    if (!request.configFile.empty()) {
        struct stat st { };
        if (::stat(request.configFile.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
            ::access(request.configFile.c_str(), R_OK) != 0) {
            std::fprintf(stderr, "ledgerlift: cannot read the settings file '%s'\nTry 'ledgerlift --help'.\n",
                request.configFile.c_str());
            return kExitUsage;
        }
    }

    TMainOptions options;
    // A conversion from a script never sends the install notice.
    StartSession(options, SessionViews{nullptr, nullptr, &messages}, {}, request.configFile, FirstRunStep::Skip);
    if (!request.language.empty()) {
        if (!Translator().IsTranslationAvailable(request.language)) {
            std::fprintf(stderr, "ledgerlift: no language '%s'\nTry 'ledgerlift --help'.\n", request.language.c_str());
            return kExitUsage;
        }
        Translator().SetLanguage(request.language);
    }
    TMainWindowTexts mainTexts;
    TImportLoadingTexts loadingTexts;
    Translator().Translate(&mainTexts);
    Translator().Translate(&loadingTexts);
    TParsedFilePresenter& presenter = ParsedFilePresenter();
    presenter.SetFailuresAsMessages(false);
    presenter.SetKeepDuplicates(request.keepDuplicates);

    // The overrides of this run; nothing of them is stored.
    if (request.dateFormat)
        options.CurrentDateFormat = *request.dateFormat;
    if (request.currencyFormat)
        options.CurrentCurrencyFormat = *request.currencyFormat;
    if (request.sharesFormat)
        options.CurrentSharesFormat = *request.sharesFormat;
    options.ApplyPatterns(presenter);
    if (request.qifDateOrder)
        options.QIFDateFormatIndex = *request.qifDateOrder;
    if (request.noHeader)
        options.FirstRowColumnNames = false;
    if (request.clean)
        options.Clean = true;
    if (request.fixReferences)
        options.FixReferences = true;
    // The layout choices of the window's Settings tab (preset, columns, the
    // UTF-8 mark, typed cells, one file per account or input, journal account
    // names) are not taken from the settings: the command line has no way to
    // switch one off again, so a choice made in the window would change what
    // a script writes. They come from the options of this run alone.
    options.Split = request.splitBy;
    options.Bom = request.bom;
    options.Columns = request.columns;
    options.Preset = request.preset;
    options.TypedCells = request.typedCells;
    options.JournalAccounts.clear();
    if (!request.accountsFile.empty()) {
        std::string bytes, error;
        if (!ReadFileBytes(request.accountsFile, bytes, &error)) {
            std::fprintf(stderr, "ledgerlift: cannot read the account names '%s': %s\nTry 'ledgerlift --help'.\n",
                request.accountsFile.c_str(), error.c_str());
            return kExitUsage;
        }
        options.JournalAccounts = JournalAccountNames(std::move(bytes));
        if (options.JournalAccounts.empty()) {
            std::fprintf(stderr,
                "ledgerlift: the account names '%s' have no [Accounts] section with a line "
                "\"number = name\"\nTry 'ledgerlift --help'.\n",
                request.accountsFile.c_str());
            return kExitUsage;
        }
    }

    const std::string& output = request.output;
    const bool toStandardOutput = output == "-";
    const bool readsStandardInput =
        std::find(request.inputs.begin(), request.inputs.end(), "-") != request.inputs.end();
    if (readsStandardInput && !toStandardOutput && standardInputIsOutput(output)) {
        std::fprintf(stderr, "The output file is also an input: %s\n", output.c_str());
        return kExitUsage;
    }
    if (toStandardOutput && StandardStreamWasClosed(STDOUT_FILENO)) {
        messages.ShowMessage(
            WorkspaceMessages().CannotSave, WithReason("standard output", std::strerror(EBADF)), MessageIcon::Error);
        return kExitFailed;
    }
    StandardInput standardInput;
    if (readsStandardInput) {
        std::string error;
        if (!readStandardInput(request.inputKind, standardInput, error)) {
            messages.ShowMessage(
                WorkspaceMessages().CannotOpenFile, WithReason(kStandardInputName, error), MessageIcon::Error);
            return kExitFailed;
        }
    }
    const InputFiles inputs = collectInputs(request.inputs, standardInput, messages, warn);
    for (std::size_t i = 0; i < inputs.files.size(); ++i) {
        if (!toStandardOutput && !inputs.fromStandardInput[i] && isSameFile(output, inputs.files[i])) {
            std::fprintf(stderr, "The output file is also an input: %s\n", output.c_str());
            return kExitUsage;
        }
    }
    // A conversion that could not read everything it was asked to writes
    // nothing: the old output stays as it was.
    if (!inputs.allUsable)
        return kExitFailed;
    if (inputs.files.empty()) {
        std::fprintf(stderr, "No input file to convert; %s is left as it was.\n", output.c_str());
        return kExitFailed;
    }

    TfmImportLoading::SetHost(onTerminal ? &terminal : nullptr);
    // The files are read on both cores and appended in the order given.
    bool allRead = true;
    ParallelLoadOptions load;
    load.paths = inputs.paths;
    // Told in batch order: the n-th call is about the n-th file.
    std::size_t told = 0;
    std::size_t notesTold = 0;
    load.onFile = [&](const std::string& file, LoadOutcome outcome) {
        const bool isStandardInput = inputs.fromStandardInput[told++];
        const std::vector<LoadNote>& notes = presenter.Notes().All();
        const bool anyNote = notesTold < notes.size();
        for (; notesTold < notes.size(); ++notesTold) {
            LoadNote note = notes[notesTold];
            if (request.strict && note.kind == NoteKind::Warning)
                note.kind = NoteKind::Failure;
            if (note.kind == NoteKind::Failure)
                allRead = false;
            else if (request.quiet)
                continue;
            if (isStandardInput)
                note.file = kStandardInputName;
            const std::string line = request.notesJson ? NoteJson(note) : NoteLine(note);
            std::fprintf(stderr, "%s\n", line.c_str());
        }
        if (outcome == LoadOutcome::CannotOpen)
            allRead = false;
        else if (outcome == LoadOutcome::NoTransactions && !anyNote)
            warn((isStandardInput ? std::string(kStandardInputName) : file) + ": " +
                WorkspaceMessages().NoTransactionsFound);
    };
    LoadFilesInParallel(presenter, inputs.files, options.QIFDateFormatIndex, load);
    TfmImportLoading::SetHost(nullptr);
    if (!allRead)
        return kExitFailed;

    // Statements of one account that do not follow each other are told as
    // warnings, and with --verbose those that do as information; they need
    // two statements at least.
    std::vector<AccountSummary> summaries;
    if (request.summary || presenter.LoadList().size() > 1)
        summaries = SummarizeAccounts(presenter);
    for (const AccountSummary& s : summaries) {
        for (const SummaryGap& gap : s.gaps)
            warn(GapText(s, gap));
        if (request.verbose)
            if (const std::string note = ContinuityNote(s); !note.empty())
                warn(note);
    }

    if (request.splitBy != SplitBy::None) {
        bool split = true;
        for (const SplitOutput& out : WriteSplitOutputs(presenter, options, request.format, request.section,
                 request.splitBy, request.output, messages, writeReport)) {
            if (out.written)
                std::printf("%s\n", out.path.c_str());
            else
                split = false;
        }
        Translator().RemoveForm(&mainTexts);
        Translator().RemoveForm(&loadingTexts);
        return split ? kExitOk : kExitFailed;
    }
    // Standard output gets the complete file once it is written (a workbook
    // cannot be streamed anyway), from a file that has no name.
    const std::string target = toStandardOutput ? std::string(kStandardOutput) : output;
    const bool written = request.summary
        ? writeSummary(summaries, request.format == OutputKind::Json, target, messages)
        : WriteOutput(presenter, options, request.format, request.section, {target, {}}, &messages, writeReport);
    // The rows stay: the process ends next, and freeing a million records one
    // by one would only delay it (see main()).
    Translator().RemoveForm(&mainTexts);
    Translator().RemoveForm(&loadingTexts);
    if (!written)
        return kExitFailed;
    if (!toStandardOutput)
        std::printf("%s\n", output.c_str());
    return kExitOk;
}

} // namespace ledgerlift
