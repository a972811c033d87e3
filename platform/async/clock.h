#pragma once

#include <QDateTime>
#include <QObject>

#include <chrono>
#include <functional>

class ClockTimer;

// The one source of time for every time rule of the app, so tests can advance time instead of
// sleeping. Clock::instance() is the system clock unless a test installs another.
class Clock
{
public:
    virtual ~Clock() = default;

    // Wall-clock time in the local zone.
    virtual QDateTime now() const = 0;
    qint64 nowMs() const { return now().toMSecsSinceEpoch(); }
    // Milliseconds on a clock that never goes backwards.
    virtual qint64 monotonicMs() const = 0;

    // A timer driven by this clock; owned by parent.
    virtual ClockTimer *createTimer(QObject *parent) = 0;

    static Clock &instance();
    // Installs a clock (not owned); nullptr restores the system clock.
    static void setInstance(Clock *clock);

    // Strands every running system-clock timer of the calling thread, as a test's clock does when
    // it goes away: delay() and withTimeout() waits end now. For a program that is about to exit
    // with no loop left to fire them (a test program after its last class), so no coroutine stays
    // suspended for good. Their coroutines go on as when the wait ends after its owner is gone.
    static void strandSystemTimers();
};

class ClockTimer : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    virtual void start(std::chrono::milliseconds interval, bool repeating = false) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;

signals:
    void timeout();
    // The clock that drives this running timer went away, so it will never fire (a test's clock
    // that ends with its fixture; the system clock at a test program's end).
    void stranded();
};

// Runs fn once after the delay on the event loop, unless context is destroyed first.
void callLater(std::chrono::milliseconds delay, QObject *context, std::function<void()> fn);
