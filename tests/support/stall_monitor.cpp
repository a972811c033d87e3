#include "stall_monitor.h"

StallMonitor::StallMonitor(QObject *parent)
    : QObject(parent)
{
    m_timer.setInterval(1);
    m_timer.setTimerType(Qt::PreciseTimer);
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
    m_longestNs = std::max(m_longestNs, m_sinceTick.nsecsElapsed());
    m_sinceTick.start();
    ++m_ticks;
}
