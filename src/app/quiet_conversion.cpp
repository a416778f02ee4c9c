#include "app/quiet_conversion.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

#include "app/command_line.h"
#include "export/csv_writer.h"
#include "export/json_writer.h"
#include "export/workbook_export.h"
#include "i18n/translator.h"
#include "platform/atomic_file.h"
#include "platform/error.h"
#include "platform/text_file.h"
#include "session/session_start.h"
#include "workspace/captions.h"
#include "workspace/import_loading.h"
#include "workspace/main_options.h"
#include "workspace/main_translation.h"
#include "workspace/parallel_load.h"
#include "workspace/parsed_file_presenter.h"

namespace ledgerlift {

namespace {

// Messages go to standard error as "text: detail" (a message's own closing full
// stop is dropped before the colon).
class StderrMessages : public IMessageSink {
public:
    // quiet: warnings are not shown; errors still are.
    explicit StderrMessages(bool quiet) : m_quiet(quiet) { }
    void ShowMessage(const std::string& text, const std::string& detail, MessageIcon icon) override
    {
        if (m_quiet && icon == MessageIcon::Warning)
            return;
        std::string_view message = text;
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
    bool allUsable = true;
};

InputFiles collectInputs(const std::vector<std::string>& arguments, IMessageSink& messages,
    const std::function<void(const std::string&)>& warn)
{
    InputFiles inputs;
    auto cannotOpen = [&](const std::string& detail) {
        messages.ShowMessage(WorkspaceMessages().CannotOpenFile, detail, MessageIcon::Error);
        inputs.allUsable = false;
    };
    for (const std::string& argument : arguments) {
        if (argument.empty()) {
            cannotOpen("empty file name");
            continue;
        }
        if (HasWildcards(argument)) {
            const ExpandedArgument expanded = ExpandInputArgument(argument);
            if (!expanded.matchedAnything)
                warn("No file matches: " + argument);
            inputs.files.insert(inputs.files.end(), expanded.files.begin(), expanded.files.end());
            continue;
        }
        struct stat st { };
        if (::stat(argument.c_str(), &st) != 0) {
            cannotOpen(WithReason(argument, std::strerror(errno)));
        } else if (S_ISDIR(st.st_mode)) {
            warn("Skipping a folder: " + argument);
        } else if (!S_ISREG(st.st_mode)) {
            // A device or a pipe would never end (/dev/zero) or block forever.
            std::fprintf(stderr, "not a regular file: %s\n", argument.c_str());
            inputs.allUsable = false;
        } else {
            inputs.files.push_back(argument);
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
    const std::size_t slash = output.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : output.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? output : output.substr(slash + 1);
    char resolvedFolder[PATH_MAX], resolvedInput[PATH_MAX];
    if (!::realpath(folder.c_str(), resolvedFolder) || !::realpath(input.c_str(), resolvedInput))
        return false;
    return std::string(resolvedFolder) + "/" + name == resolvedInput;
}

bool writeOutput(const QuietRequest& request, TParsedFilePresenter& presenter, const TMainOptions& options,
    const std::string& path, IMessageSink& messages, const ReportWriter& writeReport)
{
    // The categories and memorized transactions have one layout each, whatever
    // the kind (as the window's Convert writes them); JSON has its own.
    if (request.format == OutputFormat::Json)
        return SaveJSONFile(presenter, options, static_cast<ActiveSection>(request.section), path, &messages);
    if (request.section == OutputSection::Categories)
        return SaveCSVFileCategories(presenter, options, path, &messages);
    if (request.section == OutputSection::Memorized)
        return SaveCSVFileMemorized(presenter, options, path, &messages);
    switch (request.format) {
    case OutputFormat::Csv:
    case OutputFormat::Posh: return SaveCSVFile(presenter, options, path, &messages);
    case OutputFormat::Mint: return SaveCSVMintFile(presenter, path, &messages);
    case OutputFormat::Xls:
    case OutputFormat::Xlsx: return SaveXLSFile(presenter, options, path, &messages);
    case OutputFormat::Pdf:
        try {
            writeReport(presenter, path);
            return true;
        } catch (const LedgerliftError& e) {
            messages.ShowMessage(WorkspaceMessages().CannotSave, WithReason(path, e.Reason()), MessageIcon::Error);
            return false;
        }
    case OutputFormat::Json: break;
    }
    return false;
}

// Standard input becomes a file of its own, named so that the readers' choice
// by extension takes the kind asked for or recognised from its first bytes.
std::string saveStandardInput(InputKind kind, const std::string& folder)
{
    std::string bytes, chunk(1 << 16, '\0');
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, chunk.data(), chunk.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        bytes.append(chunk.data(), static_cast<std::size_t>(n));
    }
    if (kind == InputKind::Recognise) {
        const std::string_view head = std::string_view(bytes).substr(0, 4096);
        const bool ofx = head.find("OFXHEADER") != std::string_view::npos ||
            head.find("<OFX>") != std::string_view::npos || head.find("<?xml") != std::string_view::npos;
        kind = ofx ? InputKind::Ofx : InputKind::Qif;
    }
    const std::string path = folder + (kind == InputKind::Ofx ? "/stdin.ofx" : "/stdin.qif");
    WriteFileAtomically(path, bytes, "Cannot save to this file");
    return path;
}

// A private folder in the temporary folder, removed with everything in it.
class ScratchFolder {
public:
    ScratchFolder()
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/ledgerlift-XXXXXX";
        if (::mkdtemp(pattern.data()))
            m_path = pattern;
    }
    ~ScratchFolder()
    {
        if (!m_path.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(m_path, ec);
        }
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
};

bool copyFileToStandardOutput(const std::string& path)
{
    std::string bytes;
    if (!ReadFileBytes(path, bytes))
        return false;
    if (!WriteAllToDescriptor(STDOUT_FILENO, bytes.data(), bytes.size())) {
        std::fprintf(stderr, "ledgerlift: cannot write to standard output (%s)\n", std::strerror(errno));
        return false;
    }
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

} // namespace

int RunQuietConversion(const QuietRequest& request, const ReportWriter& writeReport)
{
    InstallTemporaryFileCleanup();
    StderrMessages messages(request.quiet);
    TerminalProgress terminal;
    const bool onTerminal = ::isatty(STDERR_FILENO) == 1 && !request.quiet;
    auto warn = [&](const std::string& text) {
        if (!request.quiet)
            std::fprintf(stderr, "%s\n", text.c_str());
    };

    if (!checkPattern(request.dateFormat, "--date-format", &TMainOptions::IsValidDateFormat) ||
        !checkPattern(request.currencyFormat, "--currency-format", &TMainOptions::IsValidFloatFormat) ||
        !checkPattern(request.sharesFormat, "--shares-format", &TMainOptions::IsValidFloatFormat))
        return kExitUsage;
    if (request.format == OutputFormat::Pdf && !writeReport) {
        std::fprintf(stderr, "ledgerlift: this build cannot write PDF reports\n");
        return kExitUsage;
    }
    if (!request.configFile.empty()) {
        struct stat st { };
        if (::stat(request.configFile.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
            std::fprintf(stderr, "ledgerlift: cannot read the settings file '%s'\nTry 'ledgerlift --help'.\n",
                request.configFile.c_str());
            return kExitUsage;
        }
    }

    TMainOptions options;
    StartSession(options, SessionViews{nullptr, nullptr, &messages}, {}, request.configFile);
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
    options.Output = request.format == OutputFormat::Posh ? OutputChoice::POSH : OutputChoice::CSV;

    ScratchFolder scratch;
    std::vector<std::string> arguments = request.inputs;
    for (std::string& argument : arguments) {
        if (argument == "-")
            argument = saveStandardInput(request.inputKind, scratch.path());
    }
    const std::string& output = request.output;
    const bool toStandardOutput = output == "-";
    const InputFiles inputs = collectInputs(arguments, messages, warn);
    for (const std::string& file : inputs.files) {
        if (!toStandardOutput && isSameFile(output, file)) {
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
    load.onFile = [&](const std::string& file, LoadOutcome outcome) {
        if (outcome == LoadOutcome::CannotOpen)
            allRead = false;
        else if (outcome == LoadOutcome::NoTransactions)
            warn(file + ": " + WorkspaceMessages().NoTransactionsFound);
    };
    LoadFilesInParallel(presenter, inputs.files, options.QIFDateFormatIndex, load);
    TfmImportLoading::SetHost(nullptr);
    if (!allRead)
        return kExitFailed;

    // Standard output gets the complete file once it is written; a workbook
    // cannot be streamed anyway.
    std::string target = output;
    if (toStandardOutput) {
        const char* extensions[] = {".csv", ".csv", ".csv", ".xls", ".xlsx", ".pdf", ".json"};
        target = scratch.path() + "/output" + extensions[static_cast<int>(request.format)];
    }
    CleanForQuotes = options.Clean;
    const bool written = writeOutput(request, presenter, options, target, messages, writeReport);
    // The rows stay: the process ends next, and freeing a million records one
    // by one would only delay it (see main()).
    Translator().RemoveForm(&mainTexts);
    Translator().RemoveForm(&loadingTexts);
    if (!written)
        return kExitFailed;
    if (toStandardOutput)
        return copyFileToStandardOutput(target) ? kExitOk : kExitFailed;
    std::printf("%s\n", output.c_str());
    return kExitOk;
}

} // namespace ledgerlift
