/*
 * Runs FreedesktopNotifications against two buses: an address that leads nowhere, and a private
 * dbus-daemon started for the test. In the second case one process plays both sides, with a fake
 * notification server on one connection and the code under test on another, so a Notify call and
 * the answering ActionInvoked signal cross a real bus. The event loop has to run for either side
 * to receive anything, which is why results are polled. The id the fake returns links a shown
 * notification to the tap that comes back.
 */
#include "platform/notifications/local_notifications.h"
#include "platform/storage/standard_folders.h"
#include "test_registry.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QVariantMap>

namespace {

// A global because a Qt message handler is a plain function and cannot capture a local list.
QStringList g_logLines;

// While installed, this takes the place of the previous handler, so messages are stored and not
// printed.
void collect(QtMsgType, const QMessageLogContext &, const QString &message)
{
    g_logLines << message;
}

// The notification service as a desktop offers it: records each Notify call.
class FakeNotificationServer : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Call {
        QString appName;
        uint replacesId;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
    };
    QList<Call> calls;

public slots:
    // QtDBus matches an incoming call to a slot by its argument types, so the unnamed icon and
    // timeout parameters must stay in the signature even though their values are ignored.
    uint Notify(const QString &appName, uint replacesId, const QString &, const QString &summary, const QString &body,
        const QStringList &actions, const QVariantMap &hints, int)
    {
        calls.append({ appName, replacesId, summary, body, actions, hints });
        // The size is read after the append, so the first call answers 101, the second 102. The
        // tap sent later relies on that 101.
        return static_cast<uint>(100 + calls.size());
    }
};

} // namespace

class NotificationsTest : public QObject
{
    Q_OBJECT
private slots:
    void withoutASessionBusNothingIsShownAndOneLineIsLogged()
    {
        // A bus address that leads nowhere, set before this process first asks for the session bus.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/kestovar-test-bus");
        FreedesktopNotifications notifications(QStringLiteral("Kestovar Training Academy"));
        // Cleared after construction, so only messages from initialize() and the two show() calls
        // are counted.
        g_logLines.clear();
        const auto previous = qInstallMessageHandler(collect);
        const bool ready = notifications.initialize([](const QString &) {});
        notifications.show({ 1, QStringLiteral("Title"), QStringLiteral("Body"), QStringLiteral("{}"), {} });
        notifications.show({ 2, QStringLiteral("Title"), QStringLiteral("Body"), QStringLiteral("{}"), {} });
        // The old handler goes back before the checks, because a failing QVERIFY returns at once
        // and would leave collect() installed for later tests.
        qInstallMessageHandler(previous);
        QVERIFY(!ready);
        // Three calls meet the missing bus, yet one line is expected: repeated show() calls must
        // not log again.
        QCOMPARE(g_logLines.size(), 1);
        QVERIFY(g_logLines.first().startsWith(QStringLiteral("[LocalNotifications]")));
    }

    void notificationsGoOverTheBusAndTapsComeBack()
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty())
            QSKIP("dbus-daemon is not installed");
        QTemporaryDir folders;
        // The picture file of the notification should land in this temporary folder; the root is
        // reset at the end of the test.
        StandardFolders::setRoot(folders.path());
        QProcess bus;
        bus.start(
            daemon, { QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address") });
        QVERIFY(bus.waitForStarted());
        // The daemon prints its address once it is listening, so waiting for output both yields
        // the address and shows that clients can connect.
        QVERIFY(bus.waitForReadyRead(5000));
        const QString address = QString::fromUtf8(bus.readLine()).trimmed();
        QVERIFY(!address.isEmpty());

        {
            // Two named connections give server and client separate identities on the bus,
            // although both live in this process.
            QDBusConnection serverBus = QDBusConnection::connectToBus(address, QStringLiteral("kestovar-server"));
            QDBusConnection clientBus = QDBusConnection::connectToBus(address, QStringLiteral("kestovar-client"));
            QVERIFY(serverBus.isConnected());
            FakeNotificationServer server;
            QVERIFY(serverBus.registerObject(
                QStringLiteral("/org/freedesktop/Notifications"), &server, QDBusConnection::ExportAllSlots));
            // The object is registered before the service name is claimed, so whoever finds the
            // name also finds the object.
            QVERIFY(serverBus.registerService(QStringLiteral("org.freedesktop.Notifications")));

            FreedesktopNotifications notifications(QStringLiteral("Kestovar Training Academy"), clientBus);
            QStringList taps;
            QVERIFY(notifications.initialize([&taps](const QString &payload) { taps << payload; }));
            notifications.show({ 7, QStringLiteral("Download complete"), QStringLiteral("Notes.pdf"),
                QStringLiteral(R"({"type":"download"})"), QByteArray("PNG") });
            QTRY_COMPARE(server.calls.size(), 1);
            const auto &call = server.calls.first();
            QCOMPARE(call.appName, QStringLiteral("Kestovar Training Academy"));
            QCOMPARE(call.summary, QStringLiteral("Download complete"));
            QCOMPARE(call.body, QStringLiteral("Notes.pdf"));
            QCOMPARE(call.replacesId, 0u);
            QVERIFY(call.actions.contains(QStringLiteral("default")));
            // The hint is read as a file URL and the file's bytes are compared, which shows that
            // the picture given to show() was written out unchanged.
            const QUrl picture(call.hints.value(QStringLiteral("image-path")).toString());
            QFile file(picture.toLocalFile());
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), QByteArray("PNG"));

            // The student clicks the notification: its payload reaches the tap handler.
            QTest::qWait(50);
            QDBusMessage clicked = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("ActionInvoked"));
            // 101 is the id the fake returned for its first call; the wait before this gives that
            // reply time to reach the client, which cannot know the id earlier.
            clicked << 101u << QStringLiteral("default");
            QVERIFY(serverBus.send(clicked));
            QTRY_COMPARE(taps, QStringList { R"({"type":"download"})" });
        }
        // Qt closes a named connection only when no QDBusConnection object still refers to it,
        // hence the inner block that ends before these calls.
        QDBusConnection::disconnectFromBus(QStringLiteral("kestovar-server"));
        QDBusConnection::disconnectFromBus(QStringLiteral("kestovar-client"));
        bus.terminate();
        QVERIFY(bus.waitForFinished(5000));
        StandardFolders::setRoot(QString());
    }
};

KESTOVAR_TEST(NotificationsTest)
#include "notifications_test.moc"
