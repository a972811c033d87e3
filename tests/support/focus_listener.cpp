/*
 * Subscribes to focus events on a private accessibility bus connection, stores the sender and path
 * of each object that gained focus, and asks those objects for their names later. The constructor
 * does the subscribing, and isListening() tells whether it worked; a test notes heard(), acts,
 * then passes that count to namesSince(). Waits run the event loop, because the answers come from
 * the same UI thread.
 */
#include "focus_listener.h"

#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QTest>

namespace {
const QString kConnectionName = QStringLiteral("kestovar-focus-listener");
const QString kEvent = QStringLiteral("object:state-changed:focused");
} // namespace

FocusListener::FocusListener(const QString &busAddress, QObject *parent)
    : QObject(parent)
    , m_bus(QDBusConnection::connectToBus(busAddress, kConnectionName))
{
    if (!m_bus.isConnected())
        return;
    // The signal is connected before the registry is asked, so no event sent right after
    // registration is missed.
    const bool connected = m_bus.connect(QString(), QString(), QStringLiteral("org.a11y.atspi.Event.Object"),
        QStringLiteral("StateChanged"), this, SLOT(_onStateChanged(QDBusMessage)));
    // The registry tells the program's bridge, which answers on the UI thread: wait without blocking it.
    QDBusMessage request = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.atspi.Registry"),
        QStringLiteral("/org/a11y/atspi/registry"), QStringLiteral("org.a11y.atspi.Registry"),
        QStringLiteral("RegisterEvent"));
    request << kEvent;
    QDBusPendingCall call = m_bus.asyncCall(request);
    QTest::qWaitFor([&call] { return call.isFinished(); }, 10000);
    // The wait may have timed out, so isFinished() is asked again before the error state counts.
    m_listening = connected && call.isFinished() && !call.isError();
}

FocusListener::~FocusListener()
{
    m_bus.disconnect(QString(), QString(), QStringLiteral("org.a11y.atspi.Event.Object"),
        QStringLiteral("StateChanged"), this, SLOT(_onStateChanged(QDBusMessage)));
    // Frees the fixed name. While it is taken, connectToBus() would return this old connection and
    // ignore the address given.
    QDBusConnection::disconnectFromBus(kConnectionName);
}

void FocusListener::_onStateChanged(const QDBusMessage &message)
{
    const QList<QVariant> arguments = message.arguments();
    // The second argument is 1 for gained and 0 for lost, so a move of focus is stored once.
    if (arguments.size() < 2 || arguments.at(0).toString() != QLatin1String("focused") || arguments.at(1).toInt() != 1)
        return;
    m_focused.append(Object { message.service(), message.path() });
}

QStringList FocusListener::namesSince(int from)
{
    QStringList names;
    for (int i = from; i < m_focused.size(); ++i) {
        QDBusMessage request = QDBusMessage::createMethodCall(m_focused.at(i).service, m_focused.at(i).path,
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        request << QStringLiteral("org.a11y.atspi.Accessible") << QStringLiteral("Name");
        QDBusPendingCall call = m_bus.asyncCall(request);
        QTest::qWaitFor([&call] { return call.isFinished(); }, 5000);
        const QDBusPendingReply<QDBusVariant> reply(call);
        // An object that is gone or silent still takes its place in the list, so the entries match
        // the events one to one.
        names << (reply.isValid() ? reply.value().variant().toString() : QStringLiteral("(no answer)"));
    }
    return names;
}
