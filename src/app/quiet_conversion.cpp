#include "app/quiet_conversion.h"

#include <cstdio>
#include <unistd.h>

#include "app/command_line.h"
#include "export/csv_writer.h"
#include "export/workbook_export.h"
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

} // namespace

int RunQuietConversion(const std::vector<std::string>& args)
{
    StderrMessages messages;
    TerminalProgress terminal;
    const bool onTerminal = ::isatty(STDERR_FILENO) == 1;
    TfmImportLoading::SetHost(onTerminal ? &terminal : nullptr);

    TMainOptions options;
    StartSession(options, SessionViews{nullptr, nullptr, &messages});
    TMainWindowTexts mainTexts;
    TImportLoadingTexts loadingTexts;
    Translator().Translate(&mainTexts);
    Translator().Translate(&loadingTexts);
    TParsedFilePresenter& presenter = ParsedFilePresenter();

    bool allRead = true;
    const std::string& output = args.back();
    auto load = [&](const std::string& file) {
        switch (presenter.ShowFile(file, "", options.QIFDateFormatIndex)) {
        case LoadOutcome::CannotOpen: allRead = false; break;
        case LoadOutcome::NoTransactions:
            std::fprintf(stderr, "%s: %s\n", file.c_str(), WorkspaceMessages().NoTransactionsFound.c_str());
            break;
        case LoadOutcome::Loaded: break;
        }
    };
    for (std::size_t i = 0; i + 1 < args.size(); ++i) {
        const std::string& argument = args[i];
        // A plain name that cannot be read is a failure; a pattern that matches
        // nothing only earns a warning.
        if (!HasWildcards(argument)) {
            if (IsDirectory(argument))
                std::fprintf(stderr, "Skipping a folder: %s\n", argument.c_str());
            else
                load(argument);
            continue;
        }
        const ExpandedArgument expanded = ExpandInputArgument(argument);
        if (!expanded.matchedAnything)
            std::fprintf(stderr, "No file matches: %s\n", argument.c_str());
        for (const std::string& file : expanded.files)
            load(file);
    }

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
    TfmImportLoading::SetHost(nullptr);
    Translator().RemoveForm(&mainTexts);
    Translator().RemoveForm(&loadingTexts);
    if (written)
        std::printf("%s\n", output.c_str());
    return allRead && written ? kExitOk : kExitFailed;
}

} // namespace ledgerlift
