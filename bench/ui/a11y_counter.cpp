/*
 * Counts accessibility work by hooking the toolkit's interface factory and its update handler, and
 * by reading what dbus-monitor saw. The hooks are plain functions, so they share their totals with
 * the counter object through file-wide statics, which allows one counter at a time. A 1 ms timer
 * cuts the running totals into turns of the event loop. Call start, run the load, then stop, which
 * takes in the last turn and the bus log, and only then print.
 */
#include "a11y_counter.h"

#include "app/widget/unseen_widget_accessibility.h"

#include <QAccessible>
#include <QMap>
#include <QMetaEnum>
#include <QWidget>

#include <algorithm>

namespace {

struct Counts {
    // The hooks stay installed for the counter's whole life; this limits the counting to the time
    // between start and stop.
    bool on = false;
    QMap<QString, int> turnClasses; // made or named in the current turn
    int made = 0;
    int events = 0;
    int kept = 0; // kept from the bridge by the program's own handler
    QMap<QString, int> madeByClass;
    QMap<int, int> eventsByKind;
    QMap<int, int> hiddenByKind;
    QMap<QString, int> eventsByClass;
};

Counts &counts()
{
    static Counts c;
    return c;
}

// The handler installed before the counter (the program's), if any.
QAccessible::UpdateHandler &programHandler()
{
    // Null when no handler was installed before the counter; countingHandler then has to reach the
    // bridge by itself.
    static QAccessible::UpdateHandler handler = nullptr;
    return handler;
}

// Asked first for an object without an interface yet: counts it once (for its most derived class)
// and lets the toolkit's own factories make the interface.
QAccessibleInterface *countingFactory(const QString &key, QObject *object)
{
    Counts &c = counts();
    // The key can also be a base class: a QPushButton is asked for under its own name first and
    // under QAbstractButton later, and only the first matches className().
    if (c.on && object && key == QLatin1String(object->metaObject()->className())) {
        ++c.made;
        ++c.madeByClass[key];
        ++c.turnClasses[key];
    }
    return nullptr;
}

void countingHandler(QAccessibleEvent *event)
{
    Counts &c = counts();
    if (c.on) {
        ++c.events;
        ++c.eventsByKind[int(event->type())];
        QObject *object = event->object();
        if (object)
            ++c.eventsByClass[QLatin1String(object->metaObject()->className())];
        // isVisible() is also false for a widget whose parent is hidden, so the children of a
        // hidden page count here too.
        if (auto *widget = qobject_cast<QWidget *>(object); widget && !widget->isVisible())
            ++c.hiddenByKind[int(event->type())];
        if (programHandler() && isUnseenWidgetEvent(event))
            ++c.kept;
    }
    // On as without the counter: to the program's handler, or to the platform's bridge.
    if (programHandler()) {
        programHandler()(event);
        return;
    }
    // updateAccessibility calls the installed handler, so this function must be out of the way
    // during the call or it would call itself without end.
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(countingHandler);
}

QString kindName(int kind)
{
    // A value the enum does not name gives null and is printed in hex, 255 as "ff".
    const char *name = QMetaEnum::fromType<QAccessible::Event>().valueToKey(kind);
    return name ? QString::fromLatin1(name) : QString::number(kind, 16);
}

void printTop(std::FILE *out, const char *title, const QMap<QString, int> &map, int limit)
{
    QList<std::pair<int, QString>> sorted;
    for (auto it = map.begin(); it != map.end(); ++it)
        sorted.append({ it.value(), it.key() });
    // Largest count first; entries with equal counts may come in either order.
    std::sort(sorted.begin(), sorted.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    std::fprintf(out, "(a)   %s:", title);
    for (int i = 0; i < std::min(limit, int(sorted.size())); ++i)
        std::fprintf(out, " %s %d", qPrintable(sorted[i].second), sorted[i].first);
    std::fprintf(out, "\n");
}

} // namespace

A11yCounter::A11yCounter()
{
    QAccessible::installFactory(countingFactory);
    // The handler that was there is kept, both to pass events on to and to put back in the
    // destructor. A second counter alive at once would keep countingHandler itself here, which
    // would then call itself.
    programHandler() = QAccessible::installUpdateHandler(countingHandler);
    m_timer.setInterval(1);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] { _tick(); });
}

A11yCounter::~A11yCounter()
{
    QAccessible::installUpdateHandler(programHandler());
    programHandler() = nullptr;
    QAccessible::removeFactory(countingFactory);
    counts().on = false;
}

void A11yCounter::_startBusMonitor()
{
    // The accessibility bus has an address of its own, which the session bus hands out. If that
    // fails, the method returns early and the counter works without bus figures.
    QProcess address;
    address.start(QStringLiteral("dbus-send"), { QStringLiteral("--session"), QStringLiteral("--print-reply=literal"),
        QStringLiteral("--dest=org.a11y.Bus"), QStringLiteral("/org/a11y/bus"), QStringLiteral("org.a11y.Bus.GetAddress") });
    if (!address.waitForFinished(3000) || address.exitCode() != 0)
        return;
    const QString bus = QString::fromUtf8(address.readAllStandardOutput()).trimmed();
    if (bus.isEmpty())
        return;
    m_busMonitor.start(QStringLiteral("dbus-monitor"), { QStringLiteral("--address"), bus, QStringLiteral("--profile") });
    // Ready once it has its own name on the bus.
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 3000 && !m_busLog.contains(QLatin1String("NameAcquired"))) {
        m_busMonitor.waitForReadyRead(100);
        m_busLog += QString::fromUtf8(m_busMonitor.readAllStandardOutput());
    }
    // Drops the monitor's own connection messages, so that they are not counted as the window's.
    m_busLog.clear();
    m_busWatched = m_busMonitor.state() == QProcess::Running;
}

void A11yCounter::start()
{
    // Comes first because it can block for seconds, which would otherwise show up as the longest
    // turn.
    _startBusMonitor();
    counts() = Counts {};
    counts().on = true;
    m_madeAtTick = 0;
    m_eventsAtTick = 0;
    m_busiest = {};
    m_longest = {};
    m_sinceTick.start();
    m_timer.start();
}

void A11yCounter::stop()
{
    if (!m_timer.isActive())
        return;
    // Closes the turn still open, so work done since the last timeout is not lost.
    _tick();
    m_timer.stop();
    counts().on = false;
    if (m_busMonitor.state() == QProcess::Running) {
        // What was sent just before the end reaches the monitor a moment later.
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 300)
            m_busMonitor.waitForReadyRead(50);
        m_busLog += QString::fromUtf8(m_busMonitor.readAllStandardOutput());
        m_busMonitor.kill();
        m_busMonitor.waitForFinished(1000);
    }
}

void A11yCounter::_tick()
{
    const Counts &c = counts();
    // The totals only grow during a run, so a turn is the difference from the last tick: 30 made
    // now and 12 then gives 18.
    const Turn turn { m_sinceTick.nsecsElapsed(), c.made - m_madeAtTick, c.events - m_eventsAtTick };
    // KESTOVAR_BENCH_A11Y_TURNS=1 lists every busy turn with the classes whose objects it made.
    static const bool listTurns = qEnvironmentVariableIsSet("KESTOVAR_BENCH_A11Y_TURNS");
    if (listTurns && turn.made + turn.events >= 20) {
        std::printf("(a)     turn: %d made, %d events, %.1f ms:", turn.made, turn.events, turn.gapNs / 1e6);
        for (auto it = counts().turnClasses.begin(); it != counts().turnClasses.end(); ++it)
            std::printf(" %s %d", qPrintable(it.key()), it.value());
        std::printf("\n");
    }
    counts().turnClasses.clear();
    // Busiest goes by objects and events together, longest by time alone, so they may be different
    // turns. On a tie the earlier one stays.
    if (turn.made + turn.events > m_busiest.made + m_busiest.events)
        m_busiest = turn;
    if (turn.gapNs > m_longest.gapNs)
        m_longest = turn;
    m_madeAtTick = c.made;
    m_eventsAtTick = c.events;
    // Restarted last, so the time spent printing a turn is not charged to the next one.
    m_sinceTick.start();
}

void A11yCounter::print(std::FILE *out) const
{
    const Counts &c = counts();
    int hidden = 0;
    for (const int n : c.hiddenByKind)
        hidden += n;
    std::fprintf(out,
        "(a)   accessible objects made %d; accessibility events %d (%d on widgets not on screen, %d of them kept "
        "from the bridge as never shown)\n",
        c.made, c.events, hidden, c.kept);
    std::fprintf(out, "(a)   busiest turn: %d made, %d events, %.1f ms; longest turn: %d made, %d events, %.1f ms\n",
        m_busiest.made, m_busiest.events, m_busiest.gapNs / 1e6, m_longest.made, m_longest.events,
        m_longest.gapNs / 1e6);
    QMap<QString, int> kinds;
    // The hidden count goes into the label, so 10 focus events with 3 on hidden widgets print as
    // "Focus(hidden 3) 10".
    for (auto it = c.eventsByKind.begin(); it != c.eventsByKind.end(); ++it)
        kinds[kindName(it.key()) + QStringLiteral("(hidden ") + QString::number(c.hiddenByKind.value(it.key()))
            + QLatin1Char(')')]
            = it.value();
    printTop(out, "events by kind", kinds, 12);
    printTop(out, "events by class", c.eventsByClass, 10);
    printTop(out, "made by class", c.madeByClass, 10);
    if (!m_busWatched) {
        std::fprintf(out, "(a)   no accessibility bus to watch\n");
        return;
    }
    // dbus-monitor --profile: kind, time, serial, sender, destination, path, interface, member.
    QMap<QString, int> messages;
    int total = 0;
    for (const QString &line : m_busLog.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(QLatin1Char('\t'));
        if (fields.size() < 2 || line.startsWith(QLatin1Char('#')))
            continue;
        ++total;
        // Calls and signals have all eight fields: a "sig" line with interface
        // org.a11y.atspi.Event.Object and member StateChanged is counted as "sig
        // Object.StateChanged". Replies have fewer and are counted by their kind alone.
        ++messages[fields.size() >= 8 ? fields[0] + QLatin1Char(' ') + fields[6].section(QLatin1Char('.'), -1)
                + QLatin1Char('.') + fields[7]
                                      : fields[0]];
    }
    std::fprintf(out, "(a)   messages on the accessibility bus: %d\n", total);
    printTop(out, "messages by kind", messages, 12);
}
