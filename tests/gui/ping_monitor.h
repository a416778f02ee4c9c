// The freeze measure of the window tests: a timer of the user-interface thread
// that fires every 10 ms and records the longest time between two of its
// events (from its start to the first, and to the moment it is read). The
// window handled no events for at least that long.
#pragma once

#include <QElapsedTimer>
#include <QTimer>

namespace ledgerlift::test {

class PingMonitor {
public:
    PingMonitor();
    // The longest gap so far, the one still open included, in milliseconds.
    qint64 LongestGapMs() const;
    int Pings() const { return m_pings; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
    int m_pings = 0;
};

// A freeze is a gap of this length or more.
constexpr qint64 kFreezeMs = 100;

} // namespace ledgerlift::test
