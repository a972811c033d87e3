#pragma once

#include "platform/async/clock.h"

#include <QDateTime>

// For pictures that show the time of day (a saved file's stamp): the wall clock stands at one moment
// while timers and the monotonic clock go on as the clock installed before, so waits still end.
// Installs itself for its lifetime.
class StillWallClock : public Clock
{
public:
    explicit StillWallClock(QDateTime at = QDateTime(QDate(2026, 3, 20), QTime(18, 0)))
        : m_at(std::move(at))
        , m_running(Clock::instance())
    {
        Clock::setInstance(this);
    }
    ~StillWallClock() override { Clock::setInstance(&m_running); }
    StillWallClock(const StillWallClock &) = delete;
    StillWallClock &operator=(const StillWallClock &) = delete;

    QDateTime now() const override { return m_at; }
    qint64 monotonicMs() const override { return m_running.monotonicMs(); }
    ClockTimer *createTimer(QObject *parent) override { return m_running.createTimer(parent); }

private:
    QDateTime m_at;
    Clock &m_running;
};
