#include "app/quiet_conversion.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "app/command_line.h"
#include "export/csv_writer.h"
#include "export/workbook_export.h"
#include "platform/atomic_file.h"
#include "platform/error.h"
#include "session/session_start.h"
#include "workspace/captions.h"
#include "workspace/import_loading.h"
#include "workspace/main_options.h"
#include "workspace/main_translation.h"
#include "workspace/parsed_file_presenter.h"

namespace ledgerlift {

namespace {

// Messages go to standard error as "text: detail" (a message's own closing full
// stop is dropped before the colon).
class StderrMessages : public IMessageSink {
public:
    void ShowMessage(const std::string& text, const std::string& detail, MessageIcon) override
    {
        std::string_view message = text;
        if (!detail.empty() && !message.empty() && message.back() == '.')
            message.remove_suffix(1);
        if (detail.empty())
            std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
        else
            std::fprintf(stderr, "%.*s: %s\n", static_cast<int>(message.size()), message.data(), detail.c_str());
    }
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

InputFiles collectInputs(const std::vector<std::string>& arguments, IMessageSink& messages)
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
                std::fprintf(stderr, "No file matches: %s\n", argument.c_str());
            inputs.files.insert(inputs.files.end(), expanded.files.begin(), expanded.files.end());
            continue;
        }
        struct stat st { };
        if (::stat(argument.c_str(), &st) != 0) {
            cannotOpen(WithReason(argument, std::strerror(errno)));
        } else if (S_ISDIR(st.st_mode)) {
            std::fprintf(stderr, "Skipping a folder: %s\n", argument.c_str());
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

} // namespace

int RunQuietConversion(const std::vector<std::string>& args)
{
    InstallTemporaryFileCleanup();
    StderrMessages messages;
    TerminalProgress terminal;
    const bool onTerminal = ::isatty(STDERR_FILENO) == 1;

    TMainOptions options;
    StartSession(options, SessionViews{nullptr, nullptr, &messages});
    TMainWindowTexts mainTexts;
    TImportLoadingTexts loadingTexts;
    Translator().Translate(&mainTexts);
    Translator().Translate(&loadingTexts);
    TParsedFilePresenter& presenter = ParsedFilePresenter();

    const std::string& output = args.back();
    const InputFiles inputs = collectInputs({args.begin(), args.end() - 1}, messages);
    for (const std::string& file : inputs.files) {
        if (isSameFile(output, file)) {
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
    bool allRead = true;
    for (const std::string& file : inputs.files) {
        switch (presenter.ShowFile(file, "", options.QIFDateFormatIndex)) {
        case LoadOutcome::CannotOpen: allRead = false; break;
        case LoadOutcome::NoTransactions:
            std::fprintf(stderr, "%s: %s\n", file.c_str(), WorkspaceMessages().NoTransactionsFound.c_str());
            break;
        case LoadOutcome::Loaded: break;
        }
    }
    TfmImportLoading::SetHost(nullptr);
    if (!allRead)
        return kExitFailed;

    CleanForQuotes = options.Clean;
    bool written = false;
    switch (QuietOutputKind(args)) {
    case OutputKind::Csv: written = SaveCSVFile(presenter, options, output, &messages); break;
    case OutputKind::Xls:
    case OutputKind::Xlsx: written = SaveXLSFile(presenter, options, output, &messages); break;
    case OutputKind::None: break;
    }
    // The rows stay: the process ends next, and freeing a million records one
    // by one would only delay it (see main()).
    Translator().RemoveForm(&mainTexts);
    Translator().RemoveForm(&loadingTexts);
    if (written)
        std::printf("%s\n", output.c_str());
    return written ? kExitOk : kExitFailed;
}

} // namespace ledgerlift
