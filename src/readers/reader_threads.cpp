#include "readers/reader_threads.h"

#include <atomic>
#include <thread>

namespace ledgerlift {

namespace {

std::atomic<unsigned> g_threads{0};
std::atomic<std::size_t> g_minBytes{kDefaultSplitBytes};
std::atomic<unsigned> g_running{0};

} // namespace

void SetStatementSplitting(unsigned threads, std::size_t minBytes)
{
    g_threads.store(threads);
    g_minBytes.store(minBytes);
}

RunningReader::RunningReader()
{
    g_running.fetch_add(1);
}

RunningReader::~RunningReader()
{
    g_running.fetch_sub(1);
}

bool RunningReader::MaySplit(std::size_t bytes) const
{
    const unsigned threads = g_threads.load();
    if (threads == 1 || bytes < g_minBytes.load())
        return false;
    if (threads >= 2)
        return true;
    static const unsigned cores = std::thread::hardware_concurrency();
    // This reader is one of those running; a second core is free when the
    // others leave one.
    return g_running.load() < cores;
}

} // namespace ledgerlift
