/*
 * Walks the accessibility tree breadth first over a connection of the thread's own and times each
 * request. Once the thread is started, run() repeats _walk() until stopWalking() sets the atomic
 * flag or the connection drops. The mutex guards the answers and names, which other threads may
 * ask for during a walk. The flag is not cleared again, so a stopped reader stays stopped.
 */
#include "polling_reader.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QList>
#include <QMutexLocker>
#include <QPair>

PollingReader::PollingReader(QString address, int pauseMs, int timeoutMs)
    : m_address(std::move(address))
    , m_pauseMs(pauseMs)
    , m_timeoutMs(timeoutMs)
{ }

PollingReader::~PollingReader()
{
    // The flag is looked at between requests, so the join can last until the request in flight is
    // answered or times out.
    stopWalking();
    wait();
}

QString PollingReader::busAddress()
{
    const QDBusMessage reply = QDBusConnection::sessionBus().call(
        QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
            QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")),
        QDBus::Block, 5000);
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
        ? reply.arguments().first().toString()
        : QString();
}

void PollingReader::stopWalking()
{
    m_stopping = true;
}

PollingReader::Answers PollingReader::answers() const
{
    QMutexLocker locker(&m_mutex);
    return m_answers;
}

void PollingReader::resetAnswers()
{
    QMutexLocker locker(&m_mutex);
    // Only the counts and the longest time start over; m_names stays, so sawName() still finds
    // names read before the reset.
    m_answers = {};
}

bool PollingReader::sawName(const QString &name) const
{
    QMutexLocker locker(&m_mutex);
    return m_names.contains(name);
}

void PollingReader::run()
{
    const QString name = QStringLiteral("bench_polling_reader");
    {
        // The inner scope ends this handle before disconnectFromBus(), since Qt closes a named
        // connection only when no QDBusConnection object refers to it any more.
        QDBusConnection bus = QDBusConnection::connectToBus(m_address, name);
        while (!m_stopping && bus.isConnected()) {
            _walk(bus);
            {
                QMutexLocker locker(&m_mutex);
                ++m_answers.walks;
            }
            // Sleeping in slices of 10 ms lets a stop be noticed early: a pause of 200 ms is 20
            // slices, with the flag tested before each.
            for (int slept = 0; slept < m_pauseMs && !m_stopping; slept += 10)
                QThread::msleep(10);
        }
    }
    QDBusConnection::disconnectFromBus(name);
}

void PollingReader::_walk(QDBusConnection &bus)
{
    const QString accessible = QStringLiteral("org.a11y.atspi.Accessible");
    const QString properties = QStringLiteral("org.freedesktop.DBus.Properties");
    const auto call = [&](const QString &service, const QString &path, const QString &iface, const QString &method,
                          const QVariantList &arguments = {}) {
        QDBusMessage message = QDBusMessage::createMethodCall(service, path, iface, method);
        message.setArguments(arguments);
        QElapsedTimer timer;
        timer.start();
        // The blocking call runs without the mutex, so answers() and sawName() on another thread
        // do not wait for a slow program. A request that times out is counted and timed like the
        // others.
        QDBusMessage reply = bus.call(message, QDBus::Block, m_timeoutMs);
        const qint64 ns = timer.nsecsElapsed();
        QMutexLocker locker(&m_mutex);
        ++m_answers.requests;
        if (ns > m_answers.longestNs) {
            m_answers.longestNs = ns;
            m_answers.longestRequest = method + QLatin1Char(' ') + path;
        }
        return reply;
    };
    QList<QPair<QString, QString>> queue { { QStringLiteral("org.a11y.atspi.Registry"),
        QStringLiteral("/org/a11y/atspi/accessible/root") } };
    int visited = 0;
    // Visited objects are not remembered, so a tree that refers back to itself would keep the
    // queue filled; the limit of 4000 objects ends such a walk.
    while (!queue.isEmpty() && visited < 4000 && !m_stopping) {
        const auto [service, path] = queue.takeFirst();
        ++visited;
        const QDBusMessage name
            = call(service, path, properties, QStringLiteral("Get"), { accessible, QStringLiteral("Name") });
        if (name.type() == QDBusMessage::ReplyMessage && !name.arguments().isEmpty()) {
            const QString text = name.arguments().first().value<QDBusVariant>().variant().toString();
            if (!text.isEmpty()) {
                QMutexLocker locker(&m_mutex);
                m_names.insert(text);
            }
        }
        call(service, path, accessible, QStringLiteral("GetRole"));
        call(service, path, accessible, QStringLiteral("GetState"));
        // As readers do: the count first, then each child by its number in separate requests, so the
        // tree may change between them.
        const QDBusMessage count
            = call(service, path, properties, QStringLiteral("Get"), { accessible, QStringLiteral("ChildCount") });
        // Without a count the object is treated as a leaf; the rest of the queue is still walked.
        if (count.type() != QDBusMessage::ReplyMessage || count.arguments().isEmpty())
            continue;
        const int children = count.arguments().first().value<QDBusVariant>().variant().toInt();
        for (int i = 0; i < children && i < 500 && !m_stopping; ++i) {
            const QDBusMessage child = call(service, path, accessible, QStringLiteral("GetChildAtIndex"), { i });
            if (child.type() != QDBusMessage::ReplyMessage || child.arguments().isEmpty())
                continue;
            // The answer is one D-Bus structure of bus name and object path, so both are read
            // between beginStructure() and endStructure(), in that order.
            const QDBusArgument reference = child.arguments().first().value<QDBusArgument>();
            QString childService;
            QDBusObjectPath childPath;
            reference.beginStructure();
            reference >> childService >> childPath;
            reference.endStructure();
            // The null path stands for no object, as when a child went away after the count was
            // read; queueing it would waste requests.
            if (!childService.isEmpty() && childPath.path() != QLatin1String("/org/a11y/atspi/null"))
                queue.append({ childService, childPath.path() });
        }
    }
}
