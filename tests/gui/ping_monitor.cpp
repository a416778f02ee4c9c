/*
 * Measures how long the event loop goes without running a timer: each tick compares its time with
 * the previous one and keeps the longest gap.
 */
#include "ping_monitor.h"

#include <algorithm>

namespace ledgerlift::test {

PingMonitor::PingMonitor()
{
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(10);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        const qint64 now = m_clock.elapsed();
        m_longest = std::max(m_longest, now - m_last);
        m_last = now;
        ++m_pings;
    });
    m_clock.start();
    m_timer.start();
}

qint64 PingMonitor::LongestGapMs() const
{
    // Counts the open gap too: a last tick at 40 ms read at 190 ms gives at least 150.
    return std::max(m_longest, m_clock.elapsed() - m_last);
}

} // namespace ledgerlift::test
