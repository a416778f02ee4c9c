#include "gui/desktop.h"

#include <QMessageBox>
#include <QStyleHints>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <utility>
#include <vector>

#include "gui/form_about.h"
#include "gui/form_main.h"
#include "gui/qt_views.h"
#include "online/app_identity.h"
#include "online/background_post.h"

namespace ledgerlift {

LedgerliftApplication::LedgerliftApplication(int& argc, char** argv) : QApplication(argc, argv) { }

bool LedgerliftApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        ShowStandardError(activeWindow(), e.what());
    } catch (...) {
        ShowStandardError(activeWindow(), "Unknown error");
    }
    // The event counts as unhandled, and the event loop goes on.
    return false;
}

namespace {

// While the application object connects to the display, Qt's messages are
// held back: when no platform can start, Qt ends with a fatal message and an
// abort, which becomes the short text of the command line and status 1.
const char* g_noDisplayText = "";
std::vector<QString> g_heldMessages;

void startupMessage(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtFatalMsg) {
        std::fputs(g_noDisplayText, stderr);
        std::fflush(stderr);
        std::_Exit(1);
    }
    g_heldMessages.push_back(qFormatLogMessage(type, context, text));
}

bool displayNamed()
{
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value && *value)
            return true;
    }
    return false;
}

} // namespace

int RunDesktop(int argc, char** argv, const std::vector<std::string>& args, const char* noDisplayText)
{
    if (!displayNamed()) {
        std::fputs(noDisplayText, stderr);
        return 1;
    }
    g_noDisplayText = noDisplayText;
    const QtMessageHandler previousHandler = qInstallMessageHandler(startupMessage);
    LedgerliftApplication app(argc, argv);
    qInstallMessageHandler(previousHandler);
    for (const QString& message : std::exchange(g_heldMessages, {}))
        std::fprintf(stderr, "%s\n", qPrintable(message));
    QApplication::setApplicationName(QStringLiteral("Ledgerlift"));
    // Desktops match the window to its menu entry by this name (Wayland).
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.ledgerlift.Ledgerlift"));
    QApplication::setWindowIcon(ApplicationIcon());
    TfmMain window(args);
    window.show();
    const int status = app.exec();
    // A window that closed has stored its settings; one that is still open
    // (the program was asked to end, to make way for its update) stores them
    // now.
    if (window.isVisible()) {
        try {
            window.StoreSettings();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "ledgerlift: %s\n", e.what());
        }
    }
    FinishProgramPosts(kPostsAtExitMs);
    // Every file is written and closed by now, and no temporary file is left
    // open. Ending here spares the time of freeing every record, row and
    // window one by one, which with a million records is seconds; the system
    // takes the memory back at once. (Nothing of LeakSanitizer runs after
    // _Exit, so sanitizer builds see no leaks from this either.)
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(status);
}

} // namespace ledgerlift
