#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

// Measures how long the GUI thread goes without serving its event loop: a 1 ms timer notes the
// longest gap between two of its ticks while it runs. Used by tests and benchmarks alike.
// KESTOVAR_STALL_TRACE_MS=N prints every gap longer than N ms to stderr.
class StallMonitor : public QObject
{
public:
    explicit StallMonitor(QObject *parent = nullptr);

    // Starts (or restarts) measuring from now, forgetting earlier gaps.
    void start();
    void stop();
    // The longest gap between two ticks since start, in milliseconds (also while running).
    qint64 longestGapMs() const;
    // The number of ticks seen since start.
    qint64 ticks() const { return m_ticks; }

private:
    void _tick();

    QTimer m_timer;
    QElapsedTimer m_sinceTick;
    qint64 m_longestNs = 0;
    qint64 m_traceAboveNs = 0;
    qint64 m_ticks = 0;
};
