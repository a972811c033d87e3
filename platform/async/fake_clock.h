#pragma once

#include "clock.h"

#include <QList>
#include <QPointer>

#include <map>
#include <memory>
#include <optional>
#include <utility>

class FakeClockTimer;

// A clock that moves only when told. advance() fires the timers that fall due, in order of their
// due time, including timers that fired callbacks start within the advanced span.
class FakeClock : public Clock
{
public:
    explicit FakeClock(QDateTime start = QDateTime(QDate(2026, 1, 5), QTime(9, 0)));
    ~FakeClock() override;

    QDateTime now() const override;
    qint64 monotonicMs() const override;
    ClockTimer *createTimer(QObject *parent) override;

    // Moves the wall clock only (a change of the system time); timers are not affected.
    void setNow(const QDateTime &now);
    // Moves both clocks forward and fires what falls due; posted events run after each firing so
    // coroutines resumed by a timer can start their next timer.
    void advance(qint64 ms);
    void advance(std::chrono::milliseconds ms) { advance(static_cast<qint64>(ms.count())); }

    // Timers that are running now.
    int activeTimerCount() const;
    // Whether a running timer falls due exactly ms from now (work on another thread has started its wait).
    bool hasTimerDueIn(qint64 ms) const;
    // How far ahead the earliest running timer falls due; nothing when no timer runs.
    std::optional<qint64> msToNextTimer() const;

    // Installs itself as Clock::instance() for its lifetime.
    void install() { Clock::setInstance(this); }

    // The running timers by due time, then by start order. Shared with the timers, which may outlive
    // the clock (a widget's timer after the test's clock is gone): they find nothing to fire then.
    struct Schedule {
        qint64 monotonic = 0;
        quint64 nextSequence = 0;
        std::map<std::pair<qint64, quint64>, FakeClockTimer *> due;
    };

private:
    QDateTime m_wall;
    std::shared_ptr<Schedule> m_schedule = std::make_shared<Schedule>();
};

class FakeClockTimer : public ClockTimer
{
    Q_OBJECT
public:
    FakeClockTimer(std::shared_ptr<FakeClock::Schedule> schedule, QObject *parent);
    ~FakeClockTimer() override;
    void start(std::chrono::milliseconds interval, bool repeating) override;
    void stop() override;
    bool isActive() const override { return m_active; }

private:
    friend class FakeClock;
    // Puts the timer in the schedule at its due time, as the latest of that moment.
    void schedule(qint64 due);

    std::shared_ptr<FakeClock::Schedule> m_schedule;
    qint64 m_interval = 0;
    std::pair<qint64, quint64> m_key { 0, 0 };
    bool m_repeating = false;
    bool m_active = false;
};
