/*
 * Supplies real time from Qt's clocks and timers, and hands out whichever clock is installed. Each
 * system timer keeps itself in a process-wide, mutex-guarded set from construction to destruction,
 * and strandSystemTimers() searches that set for running timers of the calling thread. callLater()
 * takes its timer from the current clock, so an installed clock drives delayed calls too.
 */
#include "clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMutex>
#include <QPointer>
#include <QSet>
#include <QThread>
#include <QTimer>

namespace {

class SystemClockTimer;

// Every live system-clock timer, for Clock::strandSystemTimers(). Timers live on any thread.
struct SystemTimers {
    QMutex mutex;
    QSet<SystemClockTimer *> live;
};

SystemTimers &systemTimers()
{
    static auto *timers = new SystemTimers; // outlives every timer, also those freed at exit
    return *timers;
}

class SystemClockTimer : public ClockTimer
{
public:
    explicit SystemClockTimer(QObject *parent)
        : ClockTimer(parent)
    {
        // Qt's default coarse timer may miss its interval by 5%, which is 500 ms on a 10 s wait.
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, &ClockTimer::timeout);
        QMutexLocker lock(&systemTimers().mutex);
        systemTimers().live.insert(this);
    }
    ~SystemClockTimer() override
    {
        QMutexLocker lock(&systemTimers().mutex);
        systemTimers().live.remove(this);
    }

    void start(std::chrono::milliseconds interval, bool repeating) override
    {
        m_timer.setSingleShot(!repeating);
        m_timer.start(interval);
    }
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
};

class SystemClock : public Clock
{
public:
    SystemClock() { m_monotonic.start(); }

    QDateTime now() const override { return QDateTime::currentDateTime(); }
    qint64 monotonicMs() const override { return m_monotonic.elapsed(); }
    ClockTimer *createTimer(QObject *parent) override { return new SystemClockTimer(parent); }

private:
    QElapsedTimer m_monotonic;
};

Clock *g_installed = nullptr;

} // namespace

Clock &Clock::instance()
{
    if (g_installed)
        return *g_installed;
    // Built by the first call that finds no installed clock, so its monotonicMs() counts from that
    // moment.
    static SystemClock system;
    return system;
}

void Clock::setInstance(Clock *clock)
{
    // Timers already created stay with the clock that made them.
    g_installed = clock;
}

void Clock::strandSystemTimers()
{
    // Collected under the lock but signalled after it is released: a slot that creates or deletes
    // a system timer takes the same non-recursive mutex and would deadlock.
    QList<QPointer<ClockTimer>> running;
    {
        QMutexLocker lock(&systemTimers().mutex);
        for (SystemClockTimer *timer : std::as_const(systemTimers().live)) {
            if (timer->thread() == QThread::currentThread() && timer->isActive())
                running.append(timer);
        }
    }
    // A stranded wait's coroutine may stop or delete other timers as it goes on.
    for (const QPointer<ClockTimer> &timer : std::as_const(running)) {
        if (timer && timer->isActive())
            emit timer->stranded();
    }
}

void callLater(std::chrono::milliseconds delay, QObject *context, std::function<void()> fn)
{
    // The owner is the timer's parent, so destroying it first deletes the timer and fn never runs.
    // Without a context the application object takes that role.
    QObject *owner = context ? context : QCoreApplication::instance();
    ClockTimer *timer = Clock::instance().createTimer(owner);
    QObject::connect(timer, &ClockTimer::timeout, timer, [timer, fn = std::move(fn)] {
        timer->stop();
        // The timer goes after the callback, so a callback that deletes the context is safe.
        QPointer<ClockTimer> guard(timer);
        fn();
        if (guard)
            guard->deleteLater();
    });
    timer->start(delay, false);
}
