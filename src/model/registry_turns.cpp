/*
 * Worker threads pass in index order. A scoped object stores the thread's index in a thread-local,
 * AwaitRegistryTurn blocks on it, and Advance raises the shared counter. Without one Advance per
 * finished index, later threads wait forever.
 */
#include "model/registry_turns.h"

namespace ledgerlift {

namespace {

struct ThreadTurn {
    RegistryTurns* turns = nullptr;
    std::size_t index = 0;
    bool held = false;
};

thread_local ThreadTurn t_turn;

} // namespace

void RegistryTurns::WaitFor(std::size_t index)
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return m_current >= index; });
}

void RegistryTurns::Advance()
{
    {
        std::lock_guard lock(m_mutex);
        ++m_current;
    }
    // Waiters have different indexes, so waking just one could wake the wrong thread.
    m_changed.notify_all();
}

ScopedRegistryTurn::ScopedRegistryTurn(RegistryTurns& turns, std::size_t index)
{
    t_turn = ThreadTurn{&turns, index, false};
}

ScopedRegistryTurn::~ScopedRegistryTurn()
{
    t_turn = ThreadTurn{};
}

void AwaitRegistryTurn()
{
    if (!t_turn.turns || t_turn.held)
        return;
    t_turn.turns->WaitFor(t_turn.index);
    t_turn.held = true;
}

} // namespace ledgerlift
