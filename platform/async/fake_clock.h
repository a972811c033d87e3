#pragma once

#include "clock.h"

#include <QList>
#include <QPointer>

// A clock that moves only when told. advance() fires the timers that fall due, in order of their
// due time, including timers that fired callbacks start within the advanced span.
class FakeClock : public Clock
{
public:
    explicit FakeClock(QDateTime start = QDateTime(QDate(2026, 1, 5), QTime(9, 0)));
    ~FakeClock() override;

    QDateTime now() const override;
    qint64 monotonicMs() const override { return m_monotonic; }
    ClockTimer *createTimer(QObject *parent) override;

    // Moves the wall clock only (a change of the system time); timers are not affected.
    void setNow(const QDateTime &now);
    // Moves both clocks forward and fires what falls due; posted events run after each firing so
    // coroutines resumed by a timer can start their next timer.
    void advance(qint64 ms);
    void advance(std::chrono::milliseconds ms) { advance(static_cast<qint64>(ms.count())); }

    // Timers that are running now.
    int activeTimerCount() const;

    // Installs itself as Clock::instance() for its lifetime.
    void install() { Clock::setInstance(this); }

private:
    friend class FakeClockTimer;
    void track(class FakeClockTimer *timer);

    QDateTime m_wall;
    qint64 m_monotonic = 0;
    quint64 m_nextSequence = 0;
    QList<QPointer<class FakeClockTimer>> m_timers;
};

class FakeClockTimer : public ClockTimer
{
    Q_OBJECT
public:
    FakeClockTimer(FakeClock *clock, QObject *parent);
    void start(std::chrono::milliseconds interval, bool repeating) override;
    void stop() override { m_active = false; }
    bool isActive() const override { return m_active; }

private:
    friend class FakeClock;
    FakeClock *m_clock;
    qint64 m_interval = 0;
    qint64 m_due = 0;
    quint64 m_sequence = 0;
    bool m_repeating = false;
    bool m_active = false;
};
