#include "model/record_memory.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <sys/mman.h>

namespace ledgerlift {

namespace {

// The block's first bytes name its arena; allocations start after them.
constexpr std::size_t kBlockHeader = 16;
// Records take about as much memory as their text, up to three times as much
// for dense QIF files. The run of blocks mapped first holds that much; address
// space that no record reaches is never faulted in.
constexpr std::size_t kExpectedPerTextByte = 3;
constexpr std::size_t kLargestRun = std::size_t(256) << 20;
constexpr std::size_t kLaterRun = std::size_t(64) << 20;

thread_local RecordArena* t_current = nullptr;

std::size_t roundUp(std::size_t value, std::size_t step)
{
    return (value + step - 1) / step * step;
}

// Maps bytes (a whole number of blocks) aligned to the block size: one block
// more is mapped and trimmed. Null when the system refuses.
char* mapAligned(std::size_t bytes)
{
    constexpr std::size_t kBlock = RecordArena::kBlockBytes;
    const std::size_t mapped = bytes + kBlock;
    void* got = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (got == MAP_FAILED)
        return nullptr;
    char* const raw = static_cast<char*>(got);
    const auto at = reinterpret_cast<std::uintptr_t>(raw);
    char* const first = raw + (roundUp(at, kBlock) - at);
    if (first > raw)
        ::munmap(raw, static_cast<std::size_t>(first - raw));
    if (char* const tail = first + bytes; tail < raw + mapped)
        ::munmap(tail, static_cast<std::size_t>(raw + mapped - tail));
    return first;
}

// Small loads (a batch of small statements, one block each) take their block
// from a run mapped for several of them: a mapping and its trimming for every
// file cost more than reading it, and threads that change the mappings hold
// up each other. A block is given back alone (the system splits the run's
// mapping). The run is shared by the threads, under a lock taken once a file;
// what is left of it stays for the next small loads.
constexpr std::size_t kSpareRun = 16 * RecordArena::kBlockBytes;
constinit std::mutex g_spareMutex;
constinit char* g_spareNext = nullptr;
constinit char* g_spareEnd = nullptr;

char* takeSpareBlock()
{
    std::lock_guard lock(g_spareMutex);
    if (g_spareNext == g_spareEnd) {
        char* const run = mapAligned(kSpareRun);
        if (!run)
            return nullptr;
        g_spareNext = run;
        g_spareEnd = run + kSpareRun;
    }
    char* const block = g_spareNext;
    g_spareNext += RecordArena::kBlockBytes;
    return block;
}

} // namespace

RecordArena::RecordArena(std::size_t expectedBytes)
    : m_nextRun(std::clamp(roundUp(expectedBytes, kBlockBytes), kBlockBytes, kLargestRun))
{
}

RecordArena::~RecordArena()
{
    for (const auto& [address, bytes] : m_mappings)
        ::munmap(address, bytes);
}

RecordArena* RecordArena::Current()
{
    return t_current;
}

bool RecordArena::mapBlocks(std::size_t bytes)
{
    const std::size_t run = std::max(m_nextRun, roundUp(bytes + kBlockHeader, kBlockBytes));
    char* first = m_mappings.empty() && run == kBlockBytes ? takeSpareBlock() : nullptr;
    if (!first)
        first = mapAligned(run);
    if (!first)
        return false;
    m_mappings.emplace_back(first, run);
    if (run >= kLargePagesFrom) {
        ::madvise(first, run, MADV_HUGEPAGE);
        m_largePages = true;
    }
    m_cursor = first;
    m_blockEnd = first;
    m_mappedEnd = first + run;
    m_nextRun = std::max(std::min(run, kLaterRun), 2 * kBlockBytes);
    return true;
}

void* RecordArena::Allocate(std::size_t bytes, std::size_t align)
{
    if (bytes > kBlockBytes - kBlockHeader)
        return nullptr;
    const auto at = reinterpret_cast<std::uintptr_t>(m_cursor);
    const std::uintptr_t aligned = roundUp(at, align);
    char* start = nullptr;
    if (m_cursor && aligned + bytes <= reinterpret_cast<std::uintptr_t>(m_blockEnd)) {
        start = m_cursor + (aligned - at);
    } else {
        // The rest of this block stays unused; the next one begins with its
        // header (a block's header is written when the cursor first reaches it).
        if (m_blockEnd == m_mappedEnd && !mapBlocks(bytes))
            return nullptr;
        char* const block = m_blockEnd;
        *reinterpret_cast<RecordArena**>(block) = this;
        m_blockEnd = block + kBlockBytes;
        start = block + kBlockHeader;
    }
    m_cursor = start + bytes;
    m_last = start;
    return start;
}

void* RecordArena::Grow(void* block, std::size_t oldBytes, std::size_t newBytes, std::size_t align)
{
    char* const old = static_cast<char*>(block);
    if (old == m_last && old + newBytes <= m_blockEnd) {
        m_cursor = std::max(m_cursor, old + newBytes);
        return old;
    }
    void* grown = Allocate(newBytes, align);
    if (grown)
        std::memcpy(grown, old, std::min(oldBytes, newBytes));
    return grown;
}

void RecordArena::Release() noexcept
{
    if (m_users.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

std::size_t RecordArena::MappedBytes() const
{
    std::size_t bytes = 0;
    for (const auto& mapping : m_mappings)
        bytes += mapping.second;
    return bytes;
}

ScopedRecordArena::ScopedRecordArena(std::size_t textBytes)
    : m_arena(new RecordArena(textBytes * kExpectedPerTextByte)), m_previous(t_current)
{
    t_current = m_arena;
}

ScopedRecordArena::~ScopedRecordArena()
{
    t_current = m_previous;
    m_arena->Release();
}

} // namespace ledgerlift
