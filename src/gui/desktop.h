// The interactive start: the application object, the main window and the
// message loop.
#pragma once

#include <QApplication>
#include <string>
#include <vector>

namespace ledgerlift {

// An application whose event handlers may throw: the error is shown in the
// standard error message box and the program goes on.
class LedgerliftApplication : public QApplication {
public:
    LedgerliftApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// Opens the main window with the command line's input files (args) loaded, or
// with the file dialog at the first idle moment when there are none, and runs
// the message loop. When the loop ends it stores the settings of a window still
// open, gives the background posts a moment, and ends the process with the
// loop's exit status without freeing what the window held. Without a display
// to open the window on (none named, or none that answers) it prints
// noDisplayText on standard error and returns 1.
int RunDesktop(int argc, char** argv, const std::vector<std::string>& args, const char* noDisplayText);

} // namespace ledgerlift
