// The load-progress protocol: a reader reports progress, and a window with a
// Cancel button appears only for reads longer than half a second. The window
// itself belongs to whoever shows it (the desktop or the command line); the
// rules for when to show, relabel and close it live here.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace ledgerlift {

class ILoadProgressWindow {
public:
    virtual ~ILoadProgressWindow() = default;
    virtual void SetLabel(const std::string& text) = 0;
    // The user pressed Cancel or closed the window.
    virtual bool StopRequested() const = 0;
};

class ILoadProgressHost {
public:
    virtual ~ILoadProgressHost() = default;
    // Creates and shows a progress window (not modal).
    virtual std::unique_ptr<ILoadProgressWindow> CreateProgressWindow() = 0;
    // Lets the user interface handle pending events.
    virtual void ProcessMessages() = 0;
};

class TfmImportLoading {
public:
    // loadmode 0: a load starts; 1: `progress` transactions read so far; 2: the
    // load has ended. False asks the reader to stop.
    static bool Loading(int loadmode, int progress);

    // Who shows the window; none means progress is not shown and never cancels.
    static void SetHost(ILoadProgressHost* host);
    // Millisecond tick counter (wraps around); the system's monotonic clock
    // unless a test sets another.
    static void SetTickSource(std::function<std::uint32_t()> tick);

    // Milliseconds before a window appears, and between label updates.
    static constexpr std::uint32_t kCheckInterval = 500;
    static constexpr std::uint32_t kLabelInterval = 1000;
};

} // namespace ledgerlift
