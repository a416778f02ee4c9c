#include "readers/reader_threads.h"

#include <atomic>
#include <system_error>
#include <thread>

#include "model/record_memory.h"

namespace ledgerlift {

namespace {

std::atomic<unsigned> g_running{0};

} // namespace

RunningReader::RunningReader(const StatementSplitting& splitting) : m_splitting(splitting)
{
    g_running.fetch_add(1);
}

RunningReader::~RunningReader()
{
    g_running.fetch_sub(1);
}

bool RunningReader::MaySplit(std::size_t bytes) const
{
    const unsigned threads = m_splitting.threads;
    if (threads == 1 || bytes < m_splitting.minBytes)
        return false;
    if (threads >= 2)
        return true;
    static const unsigned cores = std::thread::hardware_concurrency();
    // This reader is one of those running; a second core is free when the
    // others leave one.
    return g_running.load() < cores;
}

bool RunningReader::SharesParts() const
{
    return m_splitting.threads < 2;
}

bool TailThread::Start(std::size_t bytes, std::function<void()> read)
{
    try {
        m_thread = std::thread([this, bytes, read = std::move(read)] {
            try {
                // The records of the later parts go into an arena of this
                // thread's own; they keep it alive once joined.
                const ScopedRecordArena arena(bytes);
                read();
            } catch (...) {
                m_failed = true;
            }
            m_done.store(true);
        });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

bool TailThread::Finish()
{
    if (m_thread.joinable())
        m_thread.join();
    return !m_failed && !m_stop.load();
}

void TailThread::Stop()
{
    m_stop.store(true);
    if (m_thread.joinable())
        m_thread.join();
}

} // namespace ledgerlift
