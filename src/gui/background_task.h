// Work that may take long (the update check's request, writing or preparing a
// report) runs on a thread of its own while the window goes on handling its
// events: a progress window with Cancel appears when the work takes longer than
// a moment, and until the work ends no input reaches the program's other
// windows, so nothing the work reads changes under it.
//
// The work runs on the worker thread and must not touch widgets; it reads what
// the user-interface thread does not change meanwhile (the workspace's rows,
// the report table) and reports through the TaskProgress it is given, whose
// members are atomic.
#pragma once

#include <QString>
#include <atomic>
#include <functional>

class QProgressDialog;
class QWidget;

namespace ledgerlift {

class TaskProgress {
public:
    // 0 to 100; ignored by a busy window without a scale.
    void SetPercent(int percent) { m_percent.store(percent); }
    // True once the person pressed Cancel (or closed the progress window).
    bool Cancelled() const { return m_cancelled.load(); }

    int Percent() const { return m_percent.load(); }
    void Cancel() { m_cancelled.store(true); }

private:
    std::atomic<int> m_percent{0};
    std::atomic<bool> m_cancelled{false};
};

struct TaskTexts {
    QString label; // "Writing the PDF file…"
    QString cancel; // the button's caption; none: the work cannot be stopped
    bool busy = false; // no scale: the work cannot say how far it is
};

// Runs work on a worker thread and returns when it has ended; false when the
// person cancelled it. What the work throws is thrown again here, on the
// user-interface thread.
bool RunInBackground(QWidget* parent, const TaskTexts& texts, const std::function<void(TaskProgress&)>& work);

// Tests and screenshots: runs when a progress window has been made, before it
// is shown.
void SetBackgroundTaskHook(std::function<void(QProgressDialog&)> hook);

// How long work may take before its progress window is shown.
constexpr int kProgressWindowAfterMs = 250;

} // namespace ledgerlift
