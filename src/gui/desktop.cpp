/*
 * Runs the desktop interface: it creates the application, opens the main window with the arguments
 * and stays in the event loop until that ends. Exceptions that escape an event handler are shown
 * as a message.
 */
#include "gui/desktop.h"

#include <QMessageBox>
#include <QStyleHints>
#include <exception>

#include "gui/form_about.h"
#include "gui/form_main.h"
#include "gui/qt_views.h"
#include "online/app_identity.h"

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

int RunDesktop(int argc, char** argv, const std::vector<std::string>& args)
{
    // Comes before the window, since widgets need a living QApplication.
    LedgerliftApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ledgerlift"));
    // Desktops match the window to its menu entry by this name (Wayland).
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.ledgerlift.Ledgerlift"));
    QApplication::setWindowIcon(ApplicationIcon());
    TfmMain window(args);
    window.show();
    return app.exec();
}

} // namespace ledgerlift
