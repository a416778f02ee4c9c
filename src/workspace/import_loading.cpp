#include "workspace/import_loading.h"

#include <ctime>

#include "workspace/captions.h"

namespace ledgerlift {

namespace {

// Readers report progress before every line, so the clock is read millions of
// times a load: the coarse clock (a few milliseconds fine) costs a fraction
// of the precise one and is ample for half-second rules.
std::uint32_t systemTick()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return static_cast<std::uint32_t>(
        static_cast<std::uint64_t>(ts.tv_sec) * 1000u + static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u);
}

struct LoadingState {
    ILoadProgressHost* host = nullptr;
    std::function<std::uint32_t()> tick = systemTick;
    std::uint32_t lastCheck = 0;
    std::uint32_t lastEvents = 0;
    std::unique_ptr<ILoadProgressWindow> window;
    bool labelWritten = false;
    std::uint32_t lastLabel = 0;
};

LoadingState& state()
{
    static LoadingState s;
    return s;
}

} // namespace

void TfmImportLoading::SetHost(ILoadProgressHost* host)
{
    state().window.reset();
    state().host = host;
}

void TfmImportLoading::ProcessEvents()
{
    if (state().host)
        state().host->ProcessMessages();
}

bool TfmImportLoading::HasHost()
{
    return state().host != nullptr;
}

void TfmImportLoading::SetTickSource(std::function<std::uint32_t()> tick)
{
    state().tick = tick ? std::move(tick) : systemTick;
}

bool TfmImportLoading::Loading(int loadmode, int progress, const std::function<void()>& beforeEvents)
{
    LoadingState& s = state();
    switch (loadmode) {
    case 0:
        s.lastCheck = s.lastEvents = s.tick();
        s.window.reset();
        return true;
    case 1: {
        const std::uint32_t now = s.tick();
        // Unsigned differences: the wrap-around of the counter is fine.
        const bool checkDue = now - s.lastCheck > kCheckInterval;
        const bool eventsDue = now - s.lastEvents >= kEventInterval;
        if (!checkDue && !eventsDue)
            return true;
        if (eventsDue) {
            s.lastEvents = now;
            if (beforeEvents)
                beforeEvents();
        }
        if (!s.host)
            return true;
        bool stop = false;
        if (checkDue) {
            s.lastCheck = now;
            if (!s.window) {
                s.window = s.host->CreateProgressWindow();
                s.labelWritten = false;
            }
            if (s.window && (!s.labelWritten || now - s.lastLabel > kLabelInterval)) {
                s.window->SetLabel(WorkspaceMessages().LoadedSoFar + " " + std::to_string(progress));
                s.labelWritten = true;
                s.lastLabel = now;
            }
            stop = s.window && s.window->StopRequested();
        }
        // The window's rules keep their own clock; events wait for their turn.
        if (eventsDue)
            s.host->ProcessMessages();
        return !stop;
    }
    case 2: s.window.reset(); return true;
    default: return true;
    }
}

} // namespace ledgerlift
