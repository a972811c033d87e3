/*
 * A 1 ms timer restarts one elapsed timer on each tick, so what that timer reads at the next tick
 * is the time the event loop went unserved. Gaps are kept in nanoseconds and cut to whole
 * milliseconds when read.
 */
#include "stall_monitor.h"

#include <cstdio>

StallMonitor::StallMonitor(QObject *parent)
    : QObject(parent)
{
    m_timer.setInterval(1);
    m_timer.setTimerType(Qt::PreciseTimer);
    // An unset or non-numeric variable reads as 0, which leaves tracing off in _tick().
    m_traceAboveNs = qEnvironmentVariableIntValue("KESTOVAR_STALL_TRACE_MS") * 1000000LL;
    connect(&m_timer, &QTimer::timeout, this, [this] { _tick(); });
}

void StallMonitor::start()
{
    m_longestNs = 0;
    m_ticks = 0;
    m_sinceTick.start();
    m_timer.start();
}

void StallMonitor::stop()
{
    // Without this return, a second stop() would count the idle time since the first one as a
    // stall.
    if (!m_timer.isActive())
        return;
    _tick(); // a stall still running when measuring ends counts too
    m_timer.stop();
}

qint64 StallMonitor::longestGapMs() const
{
    qint64 longest = m_longestNs;
    if (m_timer.isActive() && m_sinceTick.isValid())
        longest = std::max(longest, m_sinceTick.nsecsElapsed());
    return longest / 1000000;
}

void StallMonitor::_tick()
{
    const qint64 gapNs = m_sinceTick.nsecsElapsed();
    if (m_traceAboveNs > 0 && gapNs > m_traceAboveNs) {
        // The monotonic clock's time, to find the stall in `perf record -k CLOCK_MONOTONIC`.
        const qint64 endMs = m_sinceTick.msecsSinceReference() + gapNs / 1000000;
        std::fprintf(stderr, "stall of %lld ms ending at monotonic %lld.%03lld s\n", gapNs / 1000000,
            endMs / 1000, endMs % 1000);
    }
    m_longestNs = std::max(m_longestNs, gapNs);
    m_sinceTick.start();
    ++m_ticks;
}
