// A probe preloaded into the program (LD_PRELOAD) that measures how long the window's event loop is
// held while a page fills: a 1 ms timer on the window's thread, whose longest gap between two ticks is
// the longest time the window could not draw or take input.
//
//   KESTOVAR_FILL_CLASS    the page's class name (default HomeScreen); the fill starts with the first
//                          event a widget of that class receives, as the page is made
//   KESTOVAR_FILL_SHOWN    the object name of a widget inside the page whose first paint means the page
//                          shows its content (default homeCategoryGrid)
//   KESTOVAR_FILL_AFTER_MS how long after that paint the fill is still watched (default 1500)
//
// Prints, once the watch ends: "fill-shown-ms <from the page made to its content painted>",
// "fill-gap-ms <longest gap of the fill>", then "idle-gap-ms <longest gap over as long, idle, right
// after>" (the floor of the same window in the same run) and the gaps above 16 ms of the fill.
// Measurement only: nothing of it is in the program.

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <ctime>
#include <vector>

namespace {

class FillProbe : public QObject
{
public:
    FillProbe()
        : m_className(qEnvironmentVariable("KESTOVAR_FILL_CLASS", QStringLiteral("HomeScreen")).toLatin1())
        , m_shownName(qEnvironmentVariable("KESTOVAR_FILL_SHOWN", QStringLiteral("homeCategoryGrid")))
        , m_afterMs(qEnvironmentVariableIsSet("KESTOVAR_FILL_AFTER_MS")
                  ? qEnvironmentVariableIntValue("KESTOVAR_FILL_AFTER_MS") : 1500)
    {
        m_tick.setTimerType(Qt::PreciseTimer);
        m_tick.setInterval(1);
        QObject::connect(&m_tick, &QTimer::timeout, this, [this] { _tick(); });
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (m_phase == Phase::done || !watched->isWidgetType())
            return false;
        if (m_phase == Phase::waiting && _inPage(watched)) {
            m_phase = Phase::filling;
            timespec now {};
            clock_gettime(CLOCK_MONOTONIC, &now);
            m_startMonotonicNs = qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
            m_clock.start();
            m_last = 0;
            m_tick.start();
        }
        if (m_phase == Phase::filling && m_shownMs < 0 && event->type() == QEvent::Paint
            && watched->objectName() == m_shownName && static_cast<QWidget *>(watched)->isVisible()) {
            m_shownMs = m_clock.nsecsElapsed() / 1e6;
        }
        return false;
    }

private:
    enum class Phase { waiting, filling, idle, done };

    bool _inPage(const QObject *object) const
    {
        for (; object; object = object->parent()) {
            if (object->metaObject()->className() == m_className)
                return true;
        }
        return false;
    }

    void _tick()
    {
        const qint64 now = m_clock.nsecsElapsed();
        const qint64 gap = now - m_last;
        m_last = now;
        if (m_phase == Phase::filling) {
            m_fillGap = std::max(m_fillGap, gap);
            if (gap > 16'000'000)
                m_longGaps.push_back({ (now - gap) / 1e6, gap / 1e6 });
            if (m_shownMs >= 0 && now / 1e6 > m_shownMs + m_afterMs) {
                m_phase = Phase::idle;
                m_idleFrom = now;
            }
        } else if (m_phase == Phase::idle) {
            m_idleGap = std::max(m_idleGap, gap);
            if (now - m_idleFrom > qint64(m_shownMs + m_afterMs) * 1'000'000)
                _report();
        }
    }

    void _report()
    {
        m_phase = Phase::done;
        m_tick.stop();
        std::printf("fill-start-monotonic-ns %lld\n", static_cast<long long>(m_startMonotonicNs));
        std::printf("fill-shown-ms %.1f\nfill-gap-ms %.1f\nidle-gap-ms %.1f\n", m_shownMs, m_fillGap / 1e6,
            m_idleGap / 1e6);
        for (const auto &[at, gap] : m_longGaps)
            std::printf("fill-long-gap at %.1f ms: %.1f ms\n", at, gap);
        std::fflush(stdout);
    }

    QByteArray m_className;
    QString m_shownName;
    int m_afterMs;
    Phase m_phase = Phase::waiting;
    QTimer m_tick;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_startMonotonicNs = 0;
    qint64 m_fillGap = 0;
    qint64 m_idleGap = 0;
    qint64 m_idleFrom = 0;
    double m_shownMs = -1;
    std::vector<std::pair<double, double>> m_longGaps;
};

void installFillProbe()
{
    // Widgets programs only, on the window's thread, once the application object exists.
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    static auto *probe = new FillProbe;
    QCoreApplication::instance()->installEventFilter(probe);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installFillProbe)
