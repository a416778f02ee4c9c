// The workspace's views in Qt: the status bar, message boxes, yes/no questions,
// the file dialogs and the busy cursor. Tests steer them through DialogSeams:
// in test mode no dialog is ever shown; messages are recorded, questions take
// the next queued answer and file dialogs the next queued names.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "workspace/view_interfaces.h"

class QLabel;
class QStatusBar;
class QWidget;

namespace ledgerlift {

struct RecordedMessage {
    std::string text;
    std::string detail;
    MessageIcon icon = MessageIcon::Information;
};

struct DialogSeams {
    bool testMode = false;
    std::deque<std::vector<std::string>> nextOpenFileNames; // an empty entry cancels
    std::deque<std::string> nextSaveFileNames; // an empty entry cancels
    std::deque<std::string> nextFolderNames; // an empty entry cancels
    std::deque<bool> nextAnswers; // no answer queued: "No"
    std::vector<RecordedMessage> messages;
    // What the last save dialog was offered.
    std::string lastProposedSaveName;
    std::vector<FileFilter> lastSaveFilters;
    // What the last open dialog was offered, and the filter the person picks
    // in the next one (none: the offered one stays).
    std::string lastOpenFolder;
    std::vector<FileFilter> lastOpenFilters;
    int lastOpenFilterIndex = -1;
    int nextOpenFilterIndex = -1;

    void reset() { *this = DialogSeams{}; }
};
DialogSeams& Dialogs();

// Qt file-dialog filter text from our filters: "CSV (*.csv)".
std::string QtFilterText(const std::vector<FileFilter>& filters);

// The application's standard error message box (recorded in test mode).
void ShowStandardError(QWidget* parent, const std::string& text);

class QtStatusBar : public IStatusBar {
public:
    explicit QtStatusBar(QStatusBar* bar) : m_bar(bar) { }
    void SetStatusText(const std::string& text) override;
    std::string Text() const { return m_text; }

private:
    QStatusBar* m_bar;
    QLabel* m_label = nullptr; // owned by the bar
    std::string m_text;
};

class QtMessages : public IMessageSink, public IQuestionSink {
public:
    explicit QtMessages(QWidget* parent) : m_parent(parent) { }
    void ShowMessage(const std::string& text, const std::string& detail, MessageIcon icon) override;
    bool AskYesNo(const std::string& text) override;

private:
    QWidget* m_parent;
};

class QtFileDialogs : public IFileDialogs {
public:
    explicit QtFileDialogs(QWidget* parent) : m_parent(parent) { }
    std::vector<std::string> GetOpenFileNames(const std::string& title, const std::string& folder,
        const std::vector<FileFilter>& filters, int& filterIndex) override;
    std::string GetSaveFileName(const std::string& title, const std::string& folder, const std::string& proposedName,
        const std::vector<FileFilter>& filters, int& filterIndex) override;
    std::string GetFolderName(const std::string& title, const std::string& folder) override;

private:
    QWidget* m_parent;
};

// The hourglass over one window (the progress window beside it keeps its
// normal cursor, so Cancel looks clickable), or over the whole application
// when no window is named.
class QtBusyCursor : public IBusyCursor {
public:
    explicit QtBusyCursor(QWidget* window = nullptr) : m_window(window) { }
    ~QtBusyCursor() override;
    void SetBusy(bool busy) override;

private:
    QWidget* m_window = nullptr;
    int m_depth = 0;
};

} // namespace ledgerlift
