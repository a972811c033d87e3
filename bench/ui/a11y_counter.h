#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QProcess>
#include <QTimer>

#include <cstdio>

// Counts what the accessibility layer does while it runs, independent of the machine's load:
// accessible objects made (an object asked for its interface for the first time), accessibility
// events sent (by kind, and how many concern a widget not on screen), and the most of each seen
// within one turn of the event loop; and the messages on the accessibility bus meanwhile (a
// dbus-monitor on it, where the bus runs). Events still reach the platform's bridge as before.
class A11yCounter : public QObject
{
public:
    A11yCounter();
    ~A11yCounter() override;

    void start();
    void stop();
    void print(std::FILE *out) const;

    struct Turn {
        qint64 gapNs = 0;
        int made = 0;
        int events = 0;
    };

private:
    void _tick();
    void _startBusMonitor();

    QProcess m_busMonitor;
    QString m_busLog;
    bool m_busWatched = false;
    QTimer m_timer;
    QElapsedTimer m_sinceTick;
    int m_madeAtTick = 0;
    int m_eventsAtTick = 0;
    Turn m_busiest;
    Turn m_longest;
};
