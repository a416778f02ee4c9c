// Turns at the process-wide security registry for readers that run on worker
// threads.
//
// Which thread may do what:
// - A reader running alone (ShowFile, any single-threaded caller) holds no
//   turn and touches the registries at will; that is the default.
// - Readers of a batch of files (LoadFilesInParallel) each run on a worker
//   thread under a ScopedRegistryTurn for their file's position in the batch.
//   The security registry (SecurityRegistry(), its Add functions and Discard)
//   waits, on such a thread, until every earlier file of the batch has been
//   handed over to the workspace. The registry therefore sees the files in the
//   batch order, exactly as in a one-by-one load, and only one thread uses it
//   at a time.
// - The account registry needs no order (the accounts of a file are its own);
//   it takes a lock for its list instead (see TAccountRegistry).
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace ledgerlift {

class RegistryTurns {
public:
    // Blocks until the file at index has its turn.
    void WaitFor(std::size_t index);
    // The file whose turn it is is done with the registry: the next one may go.
    void Advance();

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::size_t m_current = 0;
};

// Puts the calling thread under the turn of file index for its lifetime.
class ScopedRegistryTurn {
public:
    ScopedRegistryTurn(RegistryTurns& turns, std::size_t index);
    ~ScopedRegistryTurn();
    ScopedRegistryTurn(const ScopedRegistryTurn&) = delete;
    ScopedRegistryTurn& operator=(const ScopedRegistryTurn&) = delete;
};

// Called by the security registry before any use: returns at once on a thread
// without a turn, else waits for the thread's turn (once; later calls of the
// same turn return at once).
void AwaitRegistryTurn();

} // namespace ledgerlift
