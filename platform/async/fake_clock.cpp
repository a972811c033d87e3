#include "fake_clock.h"

#include <QCoreApplication>

FakeClock::FakeClock(QDateTime start)
    : m_wall(std::move(start))
{ }

FakeClock::~FakeClock()
{
    if (&Clock::instance() == this)
        Clock::setInstance(nullptr);
}

QDateTime FakeClock::now() const
{
    return m_wall;
}

ClockTimer *FakeClock::createTimer(QObject *parent)
{
    auto *timer = new FakeClockTimer(this, parent);
    track(timer);
    return timer;
}

void FakeClock::track(FakeClockTimer *timer)
{
    m_timers.removeIf([](const QPointer<FakeClockTimer> &t) { return t.isNull(); });
    m_timers.append(timer);
}

void FakeClock::setNow(const QDateTime &now)
{
    m_wall = now;
}

int FakeClock::activeTimerCount() const
{
    int count = 0;
    for (const auto &timer : m_timers)
        count += timer && timer->m_active ? 1 : 0;
    return count;
}

void FakeClock::advance(qint64 ms)
{
    const qint64 target = m_monotonic + std::max<qint64>(ms, 0);
    QCoreApplication::processEvents();
    for (;;) {
        FakeClockTimer *next = nullptr;
        for (const auto &timer : std::as_const(m_timers)) {
            if (!timer || !timer->m_active || timer->m_due > target)
                continue;
            if (!next || timer->m_due < next->m_due
                || (timer->m_due == next->m_due && timer->m_sequence < next->m_sequence))
                next = timer;
        }
        if (!next)
            break;
        const qint64 step = next->m_due - m_monotonic;
        m_monotonic = next->m_due;
        m_wall = m_wall.addMSecs(step);
        if (next->m_repeating) {
            next->m_due += std::max<qint64>(next->m_interval, 1);
            next->m_sequence = m_nextSequence++;
        } else {
            next->m_active = false;
        }
        emit next->timeout();
        QCoreApplication::processEvents();
    }
    m_wall = m_wall.addMSecs(target - m_monotonic);
    m_monotonic = target;
    QCoreApplication::processEvents();
}

FakeClockTimer::FakeClockTimer(FakeClock *clock, QObject *parent)
    : ClockTimer(parent)
    , m_clock(clock)
{ }

void FakeClockTimer::start(std::chrono::milliseconds interval, bool repeating)
{
    m_interval = std::max<qint64>(interval.count(), 0);
    m_repeating = repeating;
    m_due = m_clock->m_monotonic + m_interval;
    m_sequence = m_clock->m_nextSequence++;
    m_active = true;
}
