#include "workspace/import_loading.h"

#include <chrono>

#include "workspace/captions.h"

namespace ledgerlift {

namespace {

std::uint32_t systemTick()
{
    using namespace std::chrono;
    return static_cast<std::uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

struct LoadingState {
    ILoadProgressHost* host = nullptr;
    std::function<std::uint32_t()> tick = systemTick;
    std::uint32_t lastCheck = 0;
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

void TfmImportLoading::SetTickSource(std::function<std::uint32_t()> tick)
{
    state().tick = tick ? std::move(tick) : systemTick;
}

bool TfmImportLoading::Loading(int loadmode, int progress)
{
    LoadingState& s = state();
    if (s.host)
        s.host->ProcessMessages();
    switch (loadmode) {
    case 0:
        s.lastCheck = s.tick();
        s.window.reset();
        return true;
    case 1: {
        const std::uint32_t now = s.tick();
        if (now - s.lastCheck <= kCheckInterval) // unsigned: wrap-around is fine
            return true;
        s.lastCheck = now;
        if (!s.host)
            return true;
        if (!s.window) {
            s.window = s.host->CreateProgressWindow();
            s.labelWritten = false;
            if (!s.window)
                return true;
        }
        if (!s.labelWritten || now - s.lastLabel > kLabelInterval) {
            s.window->SetLabel(WorkspaceMessages().LoadedSoFar + " " + std::to_string(progress));
            s.labelWritten = true;
            s.lastLabel = now;
        }
        const bool stop = s.window->StopRequested();
        s.host->ProcessMessages();
        return !stop;
    }
    case 2: s.window.reset(); return true;
    default: return true;
    }
}

} // namespace ledgerlift
