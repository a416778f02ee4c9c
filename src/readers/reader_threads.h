// A reader may read the later part of one large file on a second core while
// it reads the first part, and joins the two in order, with the same records
// as a reading in one go. It does so only while no other reader runs: a batch
// of files keeps the cores busy already.
#pragma once

#include <cstddef>

namespace ledgerlift {

inline constexpr std::size_t kDefaultSplitBytes = std::size_t(4) << 20;

// threads 0 (the default) lets a reader take a second core when one is free,
// 1 reads every file on one core, 2 splits whether or not a core is free.
// Files with fewer bytes of data than minBytes are never split. Safe to call from any thread; it applies to
// readings that start afterwards.
void SetStatementSplitting(unsigned threads, std::size_t minBytes = kDefaultSplitBytes);

// Counts a reader as running for its lifetime.
class RunningReader {
public:
    RunningReader();
    ~RunningReader();
    RunningReader(const RunningReader&) = delete;
    RunningReader& operator=(const RunningReader&) = delete;

    // Whether data of this many bytes is worth a second core and the machine
    // has one that no reader is using.
    bool MaySplit(std::size_t bytes) const;
};

} // namespace ledgerlift
