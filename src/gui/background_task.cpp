/*
 * Runs a function on a worker thread while a nested event loop keeps the windows painting. Both
 * threads share the TaskProgress: the work sets the percentage, which a timer copies to the
 * progress window, and Cancel just sets a flag that the work must look at itself. When the work
 * ends it asks the loop to quit; then the thread is joined and an exception it kept is thrown
 * again.
 */
#include "gui/background_task.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>
#include <exception>
#include <thread>

#include "online/app_identity.h"

namespace ledgerlift {

namespace {

std::function<void(QProgressDialog&)>& taskHook()
{
    static std::function<void(QProgressDialog&)> hook;
    return hook;
}

// Keeps input and close requests from every window but the progress window
// while the work runs (before the progress window is shown, its modality does
// not yet hold them back).
class InputHold : public QObject {
public:
    explicit InputHold(QWidget* allowed) : m_allowed(allowed) { qApp->installEventFilter(this); }
    ~InputHold() override { qApp->removeEventFilter(this); }
    InputHold(const InputHold&) = delete;
    InputHold& operator=(const InputHold&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Shortcut:
        case QEvent::ShortcutOverride:
        case QEvent::Wheel:
        case QEvent::Drop:
        case QEvent::Close: {
            const auto* widget = qobject_cast<const QWidget*>(watched);
            if (!widget)
                return false;
            if (widget == m_allowed || m_allowed->isAncestorOf(widget))
                return false;
            // A close event starts out accepted, so swallowing it alone would still let the window
            // close.
            if (event->type() == QEvent::Close)
                event->ignore();
            return true;
        }
        default: return false;
        }
    }

private:
    QWidget* m_allowed;
};

} // namespace

void SetBackgroundTaskHook(std::function<void(QProgressDialog&)> hook)
{
    taskHook() = std::move(hook);
}

bool RunInBackground(QWidget* parent, const TaskTexts& texts, const std::function<void(TaskProgress&)>& work)
{
    TaskProgress progress;
    QProgressDialog window(texts.label, texts.cancel, 0, texts.busy ? 0 : 100, parent);
    window.setWindowTitle(QString::fromStdString(MessageTitle()));
    window.setWindowModality(Qt::ApplicationModal);
    // Otherwise reaching 100 would reset and hide the window while the work still runs.
    window.setAutoClose(false);
    window.setAutoReset(false);
    window.setMinimumDuration(kProgressWindowAfterMs);
    window.setValue(0);
    QObject::connect(&window, &QProgressDialog::canceled, &window, [&progress] { progress.Cancel(); });
    const InputHold hold(&window);

    QEventLoop loop;
    QTimer poll;
    poll.setInterval(40);
    QObject::connect(&poll, &QTimer::timeout, &window, [&] {
        if (!texts.busy && !progress.Cancelled() && window.value() != progress.Percent())
            window.setValue(progress.Percent());
    });
    poll.start();
    if (taskHook())
        taskHook()(window);

    std::exception_ptr failure;
    std::thread worker([&] {
        // An exception that left the thread's function would end the program.
        try {
            work(progress);
        } catch (...) {
            failure = std::current_exception();
        }
        // Queued, so that quit runs in the loop's own thread; if the work ends before exec starts,
        // the call waits in the queue until then.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    // The join must come before failure is read, as the worker writes it.
    worker.join();
    poll.stop();
    window.hide();
    if (failure)
        std::rethrow_exception(failure);
    return !progress.Cancelled();
}

} // namespace ledgerlift
