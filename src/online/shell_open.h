// What the program asks of the operating system beyond files: where it lives,
// the temporary folder, whether it runs elevated, and starting other programs
// (the desktop's opener xdg-open, the elevated start through pkexec). Programs
// are always started with an argument vector, never through a shell.
//
// Test seam: the services are an object that a test replaces for its lifetime
// (ScopedSystemServices), so no test starts a real program or waits for real.
#pragma once

#include <string>
#include <vector>

#include "platform/folders.h"

namespace ledgerlift {

class SystemServices {
public:
    virtual ~SystemServices() = default;
    // Starts argv[0] (looked up in PATH when it holds no "/") with the given
    // arguments, does not wait for it, and leaves no zombie behind. True when
    // the program was started.
    virtual bool startProcess(const std::vector<std::string>& argv);
    // Starts and waits; the exit status, or -1 when the program could not start
    // or did not end normally.
    virtual int runProcess(const std::vector<std::string>& argv);
    // Effective user id 0.
    virtual bool isElevated();
    virtual void sleepMs(int milliseconds);
};

// The services in force.
SystemServices& System();

class ScopedSystemServices {
public:
    explicit ScopedSystemServices(SystemServices& replacement);
    ~ScopedSystemServices();
    ScopedSystemServices(const ScopedSystemServices&) = delete;
    ScopedSystemServices& operator=(const ScopedSystemServices&) = delete;

private:
    SystemServices* m_previous;
};

// Opens a file or address with the desktop's associated program (xdg-open);
// nothing is reported when that fails.
void ShellOpen(const std::string& target);
// Opens a web page in the user's default browser (the desktop's opener).
void OpenInBrowser(const std::string& url);
// What the main window's BrowseURL does: the desktop opens the address.
void BrowseURL(const std::string& url);

} // namespace ledgerlift
