/*
 * Simulates time that changes only through setNow() and advance(). Timers enter themselves in a
 * schedule shared with the clock, sorted by due time and then by start order, and are in it
 * exactly while active. advance() takes due timers from its front, moving both clocks to each due
 * time before the timer fires.
 */
#include "fake_clock.h"

#include <QCoreApplication>

FakeClock::FakeClock(QDateTime start)
    : m_wall(std::move(start))
{ }

FakeClock::~FakeClock()
{
    // A different clock installed meanwhile stays in place.
    if (&Clock::instance() == this)
        Clock::setInstance(nullptr);
    // What still waits on this clock would wait forever: its timers say so. A waiter that goes on
    // meets the system clock.
    QList<QPointer<FakeClockTimer>> running;
    // Guarded copies, because a slot may start, stop or delete timers and so change the map during
    // the walk.
    for (const auto &entry : m_schedule->due)
        running.append(entry.second);
    for (const QPointer<FakeClockTimer> &timer : std::as_const(running)) {
        if (timer && timer->isActive())
            emit timer->stranded();
    }
}

QDateTime FakeClock::now() const
{
    return m_wall;
}

qint64 FakeClock::monotonicMs() const
{
    return m_schedule->monotonic;
}

ClockTimer *FakeClock::createTimer(QObject *parent)
{
    return new FakeClockTimer(m_schedule, parent);
}

void FakeClock::setNow(const QDateTime &now)
{
    m_wall = now;
}

int FakeClock::activeTimerCount() const
{
    return int(m_schedule->due.size());
}

bool FakeClock::hasTimerDueIn(qint64 ms) const
{
    // At monotonic 1000, asking for 500 looks for 1500; an entry at 1600 ends the search, as later
    // ones are due no sooner.
    const qint64 due = m_schedule->monotonic + ms;
    for (const auto &entry : m_schedule->due) {
        if (entry.first.first == due)
            return true;
        if (entry.first.first > due)
            break;
    }
    return false;
}

std::optional<qint64> FakeClock::msToNextTimer() const
{
    if (m_schedule->due.empty())
        return std::nullopt;
    return std::max<qint64>(m_schedule->due.begin()->first.first - m_schedule->monotonic, 0);
}

void FakeClock::advance(qint64 ms)
{
    Schedule &schedule = *m_schedule;
    const qint64 target = schedule.monotonic + std::max<qint64>(ms, 0);
    // Queued work runs before time moves, so timers it starts count from the present reading, not
    // from the target.
    QCoreApplication::processEvents();
    // Only the timers that fall due are visited: the schedule is ordered, and stopped or deleted
    // timers have left it.
    while (!schedule.due.empty() && schedule.due.begin()->first.first <= target) {
        FakeClockTimer *next = schedule.due.begin()->second;
        const qint64 at = next->m_key.first;
        // With timers due in 30 and 80 ms, advance(100) moves the wall clock by 30, 50 and finally
        // 20.
        m_wall = m_wall.addMSecs(at - schedule.monotonic);
        schedule.monotonic = at;
        if (next->m_repeating) {
            // Counted from the due time, so repeats don't drift: every 30 ms gives 30, 60, 90. A
            // zero interval becomes 1, or this loop would never get past the moment.
            next->schedule(at + std::max<qint64>(next->m_interval, 1));
        } else {
            // Unscheduled before the signal, so a slot may restart or delete the timer; it is not
            // touched after the emit.
            schedule.due.erase(next->m_key);
            next->m_active = false;
        }
        emit next->timeout();
        QCoreApplication::processEvents();
    }
    m_wall = m_wall.addMSecs(target - schedule.monotonic);
    schedule.monotonic = target;
    QCoreApplication::processEvents();
}

FakeClockTimer::FakeClockTimer(std::shared_ptr<FakeClock::Schedule> schedule, QObject *parent)
    : ClockTimer(parent)
    , m_schedule(std::move(schedule))
{ }

FakeClockTimer::~FakeClockTimer()
{
    // The schedule holds plain pointers, so a timer must leave it before it is gone.
    stop();
}

void FakeClockTimer::start(std::chrono::milliseconds interval, bool repeating)
{
    m_interval = std::max<qint64>(interval.count(), 0);
    m_repeating = repeating;
    schedule(m_schedule->monotonic + m_interval);
}

void FakeClockTimer::stop()
{
    if (m_active)
        m_schedule->due.erase(m_key);
    m_active = false;
}

void FakeClockTimer::schedule(qint64 due)
{
    // A restart replaces the old entry, so a timer never has two.
    if (m_active)
        m_schedule->due.erase(m_key);
    // The sequence number keeps keys unique when several timers share a due time.
    m_key = { due, m_schedule->nextSequence++ };
    m_schedule->due.emplace(m_key, this);
    m_active = true;
}
