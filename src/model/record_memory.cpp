#include "model/record_memory.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <malloc.h>
#include <mutex>
#include <sys/mman.h>
#include <vector>

namespace ledgerlift {

namespace {

constexpr std::size_t kLargePage = std::size_t(2) << 20;
constexpr std::size_t kPiece = std::size_t(16) << 20; // below the largest mmap threshold
constexpr std::size_t kMinimum = std::size_t(32) << 20;

std::mutex g_mutex;
std::size_t g_prepared = 0;

} // namespace

void PrepareRecordMemory(std::size_t bytes)
{
    std::lock_guard lock(g_mutex);
    // Every thread uses the one heap, which grows in large steps.
    mallopt(M_ARENA_MAX, 1);
    mallopt(M_TOP_PAD, static_cast<int>(kPiece));
    if (bytes < kMinimum || bytes <= g_prepared)
        return;
    // Blocks below 32 MB come from the heap, and freed memory stays in it.
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(kPiece * 2));
    mallopt(M_TRIM_THRESHOLD, -1);

    // Grow the heap by the wanted size in pieces, mark the whole stretch for
    // large pages, and give the pieces back to the allocator, which keeps them.
    const std::size_t wanted = bytes - g_prepared;
    std::vector<void*> pieces;
    pieces.reserve(wanted / kPiece + 1);
    std::uintptr_t low = UINTPTR_MAX, high = 0;
    for (std::size_t got = 0; got < wanted; got += kPiece) {
        void* p = std::malloc(kPiece);
        if (!p)
            break;
        pieces.push_back(p);
        low = std::min(low, reinterpret_cast<std::uintptr_t>(p));
        high = std::max(high, reinterpret_cast<std::uintptr_t>(p) + kPiece);
    }
    if (!pieces.empty()) {
        const std::uintptr_t first = (low + kLargePage - 1) / kLargePage * kLargePage;
        const std::uintptr_t last = high / kLargePage * kLargePage;
        // Only a stretch without gaps: pieces that came from anywhere else
        // (another mapping in the way) are left as they are.
        if (last > first && last - first <= (pieces.size() + 1) * kPiece)
            ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
    }
    for (auto it = pieces.rbegin(); it != pieces.rend(); ++it)
        std::free(*it);
    g_prepared = bytes;
}

} // namespace ledgerlift
