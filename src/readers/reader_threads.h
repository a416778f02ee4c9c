// A reader may have later parts of one large file read on a second core while
// it reads the first part, and joins them in order, with the same records as
// a reading in one go. It does so only while no other reader runs: a batch of
// files keeps the cores busy already. Whoever starts a reading says how it may
// split (StatementSplitting); the reader hands that to its second thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <thread>

namespace ledgerlift {

inline constexpr std::size_t kDefaultSplitBytes = std::size_t(4) << 20;

// How one reading may use a second thread.
struct StatementSplitting {
    // 0 (the default) lets a reader take a second core when one is free, 1
    // reads every file on one core, 2 splits whether or not a core is free
    // and leaves every later part of a file to the second thread (so that
    // each part is joined, as tests want).
    unsigned threads = 0;
    // Files with fewer bytes of data are never split.
    std::size_t minBytes = kDefaultSplitBytes;
};

// Counts a reader as running for its lifetime (the count is the one piece of
// state the readers of all threads share; it is atomic).
class RunningReader {
public:
    explicit RunningReader(const StatementSplitting& splitting);
    ~RunningReader();
    RunningReader(const RunningReader&) = delete;
    RunningReader& operator=(const RunningReader&) = delete;

    // Whether data of this many bytes is worth a second core and the machine
    // has one that no reader is using.
    bool MaySplit(std::size_t bytes) const;
    // Whether the reader itself reads the later parts that the second thread
    // has not come to yet (always, unless splitting is forced).
    bool SharesParts() const;

private:
    const StatementSplitting m_splitting;
};

// The second thread of a reader that reads later parts of a file: it binds
// an arena for the records of about bytes of text (record_memory.h), runs
// read once, and tells whether read ran to its end. Destroying it stops and
// waits for the thread.
class TailThread {
public:
    TailThread() = default;
    ~TailThread() { Stop(); }
    TailThread(const TailThread&) = delete;
    TailThread& operator=(const TailThread&) = delete;

    // False when no thread could be made.
    bool Start(std::size_t bytes, std::function<void()> read);
    // Waits for the thread; true when read ended without an exception and
    // without being stopped.
    bool Finish();
    // Asks read to stop (it looks at StopFlag()) and waits for the thread.
    void Stop();
    const std::atomic<bool>& StopFlag() const { return m_stop; }
    // Whether read has ended, without waiting.
    bool Done() const { return m_done.load(); }

private:
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_done{false};
    bool m_failed = false;
    std::thread m_thread;
};

} // namespace ledgerlift
