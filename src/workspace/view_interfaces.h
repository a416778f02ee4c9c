// What the workspace and the writers reach the person through. The desktop
// window implements these with widgets, the command line with standard error,
// and tests with recorders; none of them needs the presenter to include this.
#pragma once

#include <string>
#include <vector>

namespace ledgerlift {

class IStatusBar {
public:
    virtual ~IStatusBar() = default;
    virtual void SetStatusText(const std::string& text) = 0;
};

class ISourceView {
public:
    virtual ~ISourceView() = default;
    // The text of the file loaded last (UTF-8), shown on the "Source" tab. The
    // text is handed over, not copied: a view shows it lazily.
    virtual void SetSourceText(std::string text) = 0;
};

enum class MessageIcon { Information, Warning, Error };

class IMessageSink {
public:
    virtual ~IMessageSink() = default;
    // text is the message a person reads; detail names what it concerns (a
    // path) for sinks that can show it, such as standard error.
    virtual void ShowMessage(const std::string& text, const std::string& detail, MessageIcon icon) = 0;
};

class IQuestionSink {
public:
    virtual ~IQuestionSink() = default;
    // A yes/no question; true for yes.
    virtual bool AskYesNo(const std::string& text) = 0;
};

// A filter of a file dialog: a caption and its patterns ("CSV Files", "*.csv").
struct FileFilter {
    std::string caption;
    std::string patterns;
};

class IFileDialogs {
public:
    virtual ~IFileDialogs() = default;
    // The files chosen to open; empty when the person cancelled. filterIndex
    // comes in as the proposed filter and goes out as the chosen one.
    virtual std::vector<std::string> GetOpenFileNames(const std::string& title, const std::string& folder,
        const std::vector<FileFilter>& filters, int& filterIndex) = 0;
    // The file chosen to save to; empty when the person cancelled. filterIndex
    // comes in as the proposed filter and goes out as the chosen one.
    virtual std::string GetSaveFileName(const std::string& title, const std::string& folder,
        const std::string& proposedName, const std::vector<FileFilter>& filters, int& filterIndex) = 0;
    // The folder chosen to write into (an existing one, or one made in the
    // dialog); empty when the person cancelled.
    virtual std::string GetFolderName(const std::string& title, const std::string& folder) = 0;
};

class IBusyCursor {
public:
    virtual ~IBusyCursor() = default;
    virtual void SetBusy(bool busy) = 0;
};

} // namespace ledgerlift
