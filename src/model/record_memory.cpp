#include "model/record_memory.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <malloc.h>
#include <mutex>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

// Older headers lack it; an older system refuses it and the pages are
// faulted in one by one as before.
#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

namespace ledgerlift {

namespace {

constexpr std::size_t kLargePage = std::size_t(2) << 20;
constexpr std::size_t kPiece = std::size_t(16) << 20; // below the largest mmap threshold
constexpr std::size_t kMinimum = std::size_t(32) << 20;
// Below kMinimum a thread's heap is faulted in ahead in steps of this size.
constexpr std::size_t kFaultStep = std::size_t(256) << 10;
// The heap of a thread other than the main one is a chain of blocks of this
// size, each mapped on its own and aligned to its size (glibc finds a block's
// header from any address in it that way).
constexpr std::uintptr_t kThreadHeapBlock = std::uintptr_t(64) << 20;

std::once_flag g_tuned;
std::atomic<bool> g_prepared{false};
thread_local std::size_t t_prepared = 0;
// Bytes of records this thread has announced below kMinimum, and bytes of its
// heap faulted in ahead for them.
thread_local std::size_t t_announced = 0;
thread_local std::size_t t_faultedIn = 0;

// Grows the calling thread's heap by about wanted bytes and marks it for large
// pages: pieces are taken, each stretch of adjacent pieces is advised, and
// the pieces are given back to the allocator, which keeps them.
void growHeap(std::size_t wanted)
{
    std::vector<std::uintptr_t> pieces;
    pieces.reserve(wanted / kPiece + 1);
    for (std::size_t got = 0; got < wanted; got += kPiece) {
        void* p = std::malloc(kPiece);
        if (!p)
            break;
        pieces.push_back(reinterpret_cast<std::uintptr_t>(p));
    }
    std::sort(pieces.begin(), pieces.end());
    if (::gettid() != ::getpid()) {
        // A thread's heap: every block that holds a piece is advised whole,
        // its start and end too, which later records also fill.
        std::uintptr_t advised = 0;
        for (const std::uintptr_t piece : pieces) {
            const std::uintptr_t block = piece / kThreadHeapBlock * kThreadHeapBlock;
            if (block != advised)
                ::madvise(reinterpret_cast<void*>(block), kThreadHeapBlock, MADV_HUGEPAGE);
            advised = block;
        }
    } else {
        // The main heap lays its pieces out one after the other, a chunk
        // header apart.
        constexpr std::uintptr_t kHeaderGap = 64;
        for (std::size_t i = 0; i < pieces.size();) {
            std::size_t j = i + 1;
            while (j < pieces.size() && pieces[j] - (pieces[j - 1] + kPiece) <= kHeaderGap)
                ++j;
            const std::uintptr_t first = (pieces[i] + kLargePage - 1) / kLargePage * kLargePage;
            const std::uintptr_t last = (pieces[j - 1] + kPiece) / kLargePage * kLargePage;
            if (last > first)
                ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
            i = j;
        }
    }
    for (auto it = pieces.rbegin(); it != pieces.rend(); ++it)
        std::free(reinterpret_cast<void*>(*it));
}

} // namespace

void PrepareRecordMemory(std::size_t bytes)
{
    std::call_once(g_tuned, [] {
        // Heaps grow in large steps (a thread's own heap would otherwise grow
        // by a system call every 128 KB), blocks below 32 MB come from them,
        // and freed memory stays in them. A thread heap's block that falls
        // empty is unmapped, advice and all, unless the block before it has
        // less free room than this pad: a whole block keeps every one.
        mallopt(M_TOP_PAD, static_cast<int>(kThreadHeapBlock));
        mallopt(M_MMAP_THRESHOLD, static_cast<int>(kPiece * 2));
        mallopt(M_TRIM_THRESHOLD, -1);
    });
    g_prepared.store(true);
    if (bytes < kMinimum || bytes <= t_prepared)
        return;
    growHeap(bytes - t_prepared);
    t_prepared = bytes;
}

void PrepareThreadRecordMemory(std::size_t bytes)
{
    if (!g_prepared.load())
        return;
    if (bytes >= kMinimum) {
        PrepareRecordMemory(bytes);
        return;
    }
    // Files too small for large pages, a great many of them in a batch: as
    // their announced records add up, the heap is faulted in ahead in steps,
    // from where the next records go (a piece taken from the heap and given
    // back lies there). Filling a step with one call costs about half of the
    // faults it saves, one a page.
    t_announced += bytes;
    if (t_faultedIn >= t_announced)
        return;
    const std::size_t ahead = (t_announced - t_faultedIn + kFaultStep - 1) / kFaultStep * kFaultStep;
    void* piece = std::malloc(ahead);
    if (!piece)
        return;
    static const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<std::uintptr_t>(piece);
    const std::uintptr_t first = (begin + page - 1) / page * page;
    const std::uintptr_t last = (begin + ahead) / page * page;
    ::madvise(reinterpret_cast<void*>(first), last - first, MADV_POPULATE_WRITE);
    std::free(piece);
    t_faultedIn += ahead;
}

} // namespace ledgerlift
