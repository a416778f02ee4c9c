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
    // Lets the user interface handle pending events. Called at most every
    // TfmImportLoading::kEventInterval milliseconds of a load.
    virtual void ProcessMessages() = 0;
};

// The timing policy of the load-progress window (the name is the window's,
// the class holds no widget): when the host handles events, when the window
// appears and when its label changes.
class TfmImportLoading {
public:
    // loadmode 0: a load starts; 1: `progress` transactions read so far; 2: the
    // load has ended. False asks the reader to stop. Readers report very often
    // (several times per line), so the host handles its events at most every
    // kEventInterval milliseconds; beforeEvents runs just before, so the rows
    // read so far reach the views on the same ticks.
    static bool Loading(int loadmode, int progress, const std::function<void()>& beforeEvents = {});

    // Who shows the window; none means progress is not shown and never cancels.
    static void SetHost(ILoadProgressHost* host);
    // Lets the host handle pending events (no window, no Cancel): for the
    // time before a reader reports anything.
    static void ProcessEvents();
    static bool HasHost();
    // Millisecond tick counter (wraps around); the system's monotonic clock
    // unless a test sets another.
    static void SetTickSource(std::function<std::uint32_t()> tick);

    // Milliseconds between two turns of the host's event handling.
    static constexpr std::uint32_t kEventInterval = 50;
    // Milliseconds before a window appears, and between label updates.
    static constexpr std::uint32_t kCheckInterval = 500;
    static constexpr std::uint32_t kLabelInterval = 1000;
};

} // namespace ledgerlift
