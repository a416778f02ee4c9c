// The memory of one load: its records and their texts.
//
// A million-transaction statement makes millions of small records. Each one
// from the general heap costs a block header, and the heap's pages are faulted
// in 4 KB at a time; the load's own arena instead lays the records out one
// after the other in large blocks (advised for 2 MB pages when the load is
// large) and gives the blocks back to the system when the last record in
// them is destroyed. Undo and clear remove whole loads, so an arena's memory
// goes with its load.
//
// Who owns what: a RecordArena counts the records made in it and the binder
// that fills it (ScopedRecordArena). Whoever drops the count to zero (the last
// record's destruction, or the binder's end when no record was kept) unmaps
// the blocks and destroys the arena. Texts of a record in an arena may lie in
// the same arena; the record's count keeps them alive.
//
// Threads: an arena is filled by one thread only, the one it is bound to
// (ScopedRecordArena): Allocate and Grow may be called there and nowhere else.
// Records in it may be destroyed on any thread (the count is atomic), also
// while the filling thread goes on. Each thread that reads records binds an
// arena of its own (the second thread of a split file has its own too).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace ledgerlift {

class RecordArena {
public:
    // Every allocation lies in a block of this size, aligned to it, whose
    // start names the arena: Of() finds the arena from any address in it.
    static constexpr std::size_t kBlockBytes = std::size_t(2) << 20;
    // Loads whose blocks are at least this large get 2 MB pages.
    static constexpr std::size_t kLargePagesFrom = std::size_t(32) << 20;

    RecordArena(const RecordArena&) = delete;
    RecordArena& operator=(const RecordArena&) = delete;

    // The arena bound to the calling thread, or null.
    static RecordArena* Current();
    // The arena whose block holds address, which must be memory of an arena.
    static RecordArena* Of(const void* address)
    {
        const auto block = reinterpret_cast<std::uintptr_t>(address) & ~(std::uintptr_t(kBlockBytes) - 1);
        return *reinterpret_cast<RecordArena* const*>(block);
    }

    // bytes aligned to align (at most 16), or null when they would not fit
    // in one block or the system has no memory left. Filling thread only.
    void* Allocate(std::size_t bytes, std::size_t align);
    // The memory of the last allocation made, when it is block, extended in
    // place; otherwise a new allocation with the first oldBytes copied (the old
    // one stays until the arena goes). Null as Allocate. Filling thread only.
    void* Grow(void* block, std::size_t oldBytes, std::size_t newBytes, std::size_t align);

    // One more user (a record made in it); any thread.
    void Acquire() noexcept { m_users.fetch_add(1, std::memory_order_relaxed); }
    // One user less; the last one destroys the arena. Any thread.
    void Release() noexcept;

    // Bytes mapped for the blocks, and whether they were advised for 2 MB
    // pages: for tests and memory figures. Filling thread only.
    std::size_t MappedBytes() const;
    bool LargePages() const { return m_largePages; }

private:
    friend class ScopedRecordArena;
    explicit RecordArena(std::size_t expectedBytes);
    ~RecordArena();
    // Maps a run of blocks for at least bytes more; false when none could be.
    bool mapBlocks(std::size_t bytes);

    std::atomic<std::size_t> m_users{1}; // the binder's, until it ends
    std::vector<std::pair<void*, std::size_t>> m_mappings;
    char* m_cursor = nullptr; // the next free byte of the current block
    char* m_blockEnd = nullptr;
    char* m_mappedEnd = nullptr; // the end of the current run of blocks
    char* m_last = nullptr; // the last allocation, for Grow
    std::size_t m_nextRun; // bytes of the next run of blocks
    bool m_largePages = false;
};

// Makes an arena for the records of about textBytes of statement text and
// binds it to the calling thread until destroyed; a binder made inside
// another binds its own arena for its lifetime, then the outer one again.
// Records made meanwhile (TParsedTransaction::Make) go into it.
class ScopedRecordArena {
public:
    explicit ScopedRecordArena(std::size_t textBytes);
    ~ScopedRecordArena();
    ScopedRecordArena(const ScopedRecordArena&) = delete;
    ScopedRecordArena& operator=(const ScopedRecordArena&) = delete;

    RecordArena& Arena() const { return *m_arena; }

private:
    RecordArena* m_arena;
    RecordArena* m_previous;
};

} // namespace ledgerlift
