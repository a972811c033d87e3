#include "app/desktop/media/desktop_native_media_player.h"
#include "media_fixture_support.h"
#include "test_helpers.h"
#include "test_registry.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QFileInfo>
#include <QMutex>
#include <QSet>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QThread>

#include <atomic>

namespace {

const QString kBusLauncher = QStringLiteral("/usr/libexec/at-spi-bus-launcher");

// A screen reader's load: walks the whole accessibility tree of every application on the
// accessibility bus every 0.2 s (children, names, roles, states), from its own connection, so each
// request reaches the program through the bus as a reader's does.
class PollingReader : public QThread
{
public:
    explicit PollingReader(QString address)
        : m_address(std::move(address))
    { }

    std::atomic<bool> stopping { false };
    std::atomic<int> walks { 0 };

    bool sawName(const QString &name) const
    {
        QMutexLocker locker(&m_mutex);
        return m_names.contains(name);
    }

protected:
    void run() override
    {
        const QString connectionName = QStringLiteral("kestovar_polling_reader");
        {
            QDBusConnection bus = QDBusConnection::connectToBus(m_address, connectionName);
            while (!stopping && bus.isConnected()) {
                walk(bus);
                ++walks;
                QThread::msleep(200);
            }
        }
        QDBusConnection::disconnectFromBus(connectionName);
    }

private:
    static QDBusMessage call(QDBusConnection &bus, const QString &service, const QString &path, const QString &iface,
        const QString &method, const QVariantList &arguments = {})
    {
        QDBusMessage message = QDBusMessage::createMethodCall(service, path, iface, method);
        message.setArguments(arguments);
        return bus.call(message, QDBus::Block, 2000);
    }

    void walk(QDBusConnection &bus)
    {
        QList<QPair<QString, QString>> queue { { QStringLiteral("org.a11y.atspi.Registry"),
            QStringLiteral("/org/a11y/atspi/accessible/root") } };
        const QString accessible = QStringLiteral("org.a11y.atspi.Accessible");
        int visited = 0;
        while (!queue.isEmpty() && visited < 4000 && !stopping) {
            const auto [service, path] = queue.takeFirst();
            ++visited;
            const QDBusMessage name = call(bus, service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                QStringLiteral("Get"), { accessible, QStringLiteral("Name") });
            if (name.type() == QDBusMessage::ReplyMessage && !name.arguments().isEmpty()) {
                const QString text = name.arguments().first().value<QDBusVariant>().variant().toString();
                if (!text.isEmpty()) {
                    QMutexLocker locker(&m_mutex);
                    m_names.insert(text);
                }
            }
            call(bus, service, path, accessible, QStringLiteral("GetRole"));
            call(bus, service, path, accessible, QStringLiteral("GetState"));
            // As readers do: the count first, then each child by its number in separate requests,
            // so the tree may change between them.
            const QDBusMessage count = call(bus, service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                QStringLiteral("Get"), { accessible, QStringLiteral("ChildCount") });
            if (count.type() != QDBusMessage::ReplyMessage || count.arguments().isEmpty())
                continue;
            const int children = count.arguments().first().value<QDBusVariant>().variant().toInt();
            for (int i = 0; i < children && i < 500; ++i) {
                const QDBusMessage child
                    = call(bus, service, path, accessible, QStringLiteral("GetChildAtIndex"), { i });
                if (child.type() != QDBusMessage::ReplyMessage || child.arguments().isEmpty())
                    continue;
                const QDBusArgument reference = child.arguments().first().value<QDBusArgument>();
                QString childService;
                QDBusObjectPath childPath;
                reference.beginStructure();
                reference >> childService >> childPath;
                reference.endStructure();
                if (!childService.isEmpty() && childPath.path() != QLatin1String("/org/a11y/atspi/null"))
                    queue.append({ childService, childPath.path() });
            }
        }
    }

    const QString m_address;
    mutable QMutex m_mutex;
    QSet<QString> m_names;
};

// The accessibility bus of this session, as a reader finds it.
QString accessibilityBusAddress()
{
    QDBusMessage reply = QDBusConnection::sessionBus().call(
        QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
            QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")),
        QDBus::Block, 5000);
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()
        ? reply.arguments().first().toString()
        : QString();
}

bool inReaderSession()
{
    return qEnvironmentVariable("KESTOVAR_READER_SESSION") == QLatin1String("1");
}

} // namespace

// The native player opened again and again on a real display while a screen reader walks the
// window: the program must survive it. The test runs itself again inside a session with a display,
// a session bus and the accessibility bus, the way a screen-reader user's desktop has them.
class ScreenReaderTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<PlayerFixture> f;

private slots:
    void init()
    {
        if (!MediaFixtures::instance().available)
            QSKIP(qPrintable(MediaFixtures::instance().why));
        if (inReaderSession())
            return;
        for (const QString &tool : { QStringLiteral("xvfb-run"), QStringLiteral("dbus-run-session") }) {
            if (QStandardPaths::findExecutable(tool).isEmpty())
                QSKIP(qPrintable(tool + QStringLiteral(" is not installed")));
        }
        if (!QFileInfo(kBusLauncher).isExecutable())
            QSKIP("the accessibility bus (at-spi2-core) is not installed");
    }
    void cleanup() { f.reset(); }

    void playerOpensUnderAPollingReader()
    {
        if (!inReaderSession()) {
            QProcess session;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("KESTOVAR_READER_SESSION"), QStringLiteral("1"));
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
            env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
            env.insert(QStringLiteral("QT_ACCESSIBILITY"), QStringLiteral("1"));
            // Under the leak checker: the session runs on xcb with OpenGL and the system's D-Bus, whose
            // libraries keep per-thread and per-plugin blocks the fast unwinder cannot name. The same
            // pages and player are checked for leaks by the offscreen tests beside this one.
            if (const QString asan = env.value(QStringLiteral("ASAN_OPTIONS")); !asan.isEmpty())
                env.insert(QStringLiteral("ASAN_OPTIONS"), asan + QStringLiteral(":detect_leaks=0"));
            session.setProcessEnvironment(env);
            session.setProcessChannelMode(QProcess::MergedChannels);
            // The program starts once the accessibility bus answers (its bridge connects at start-up only).
            const QString script = kBusLauncher
                + QStringLiteral(" --launch-immediately >/dev/null 2>&1 & launcher=$!; tries=0; "
                                 "until dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus "
                                 "org.a11y.Bus.GetAddress >/dev/null 2>&1; do tries=$((tries+1)); "
                                 "[ $tries -gt 200 ] && break; sleep 0.05; done; $0 -class ScreenReaderTest; "
                                 "status=$?; kill $launcher 2>/dev/null; exit $status");
            session.start(QStringLiteral("xvfb-run"),
                { QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 1600x1000x24"),
                    QStringLiteral("dbus-run-session"), QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"),
                    script, QCoreApplication::applicationFilePath() });
            QVERIFY(session.waitForStarted());
            const bool ended = session.waitForFinished(240'000);
            const QByteArray output = session.readAll();
            if (!ended)
                session.kill();
            QVERIFY2(ended, output.right(4000).constData());
            QVERIFY2(session.exitStatus() == QProcess::NormalExit && session.exitCode() == 0,
                output.right(4000).constData());
            return;
        }

        const QString address = accessibilityBusAddress();
        QVERIFY2(!address.isEmpty(), "no accessibility bus in this session");
        f = std::make_unique<PlayerFixture>();
        QVERIFY(QTest::qWaitForWindowExposed(f->root.get()));
        PollingReader reader(address);
        reader.start();
        for (int round = 0; round < 3; ++round) {
            auto *player = PlayerFixture::nativeOf(
                f->open(lessonWithLink(7, f->api.backend.url(QStringLiteral("media/lesson.mp4")))));
            QVERIFY(player);
            QVERIFY(PlayerFixture::waitForPicture(player));
            const int walked = reader.walks;
            QTRY_VERIFY_WITH_TIMEOUT(reader.walks >= walked + 3, 30000);
            f->nav->back();
            QTRY_COMPARE_WITH_TIMEOUT(f->nav->depth(), 1, 10000);
        }
        reader.stopping = true;
        QVERIFY(reader.wait(30000));
        // The reader did read the player's own controls.
        QVERIFY(reader.sawName(QStringLiteral("Seek")));
    }
};

KESTOVAR_TEST(ScreenReaderTest)
#include "screen_reader_test.moc"
