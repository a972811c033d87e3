#include "app/desktop/media/desktop_native_media_player.h"
#include "media_fixture_support.h"
#include "polling_reader.h"
#include "test_helpers.h"
#include "test_registry.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

namespace {

const QString kBusLauncher = QStringLiteral("/usr/libexec/at-spi-bus-launcher");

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

        const QString address = PollingReader::busAddress();
        QVERIFY2(!address.isEmpty(), "no accessibility bus in this session");
        f = std::make_unique<PlayerFixture>();
        QVERIFY(QTest::qWaitForWindowExposed(f->root.get()));
        PollingReader reader(address, 200, 2000);
        reader.start();
        for (int round = 0; round < 3; ++round) {
            auto *player = PlayerFixture::nativeOf(
                f->open(lessonWithLink(7, f->api.backend.url(QStringLiteral("media/lesson.mp4")))));
            QVERIFY(player);
            QVERIFY(PlayerFixture::waitForPicture(player));
            const qint64 walked = reader.answers().walks;
            QTRY_VERIFY_WITH_TIMEOUT(reader.answers().walks >= walked + 3, 30000);
            f->nav->back();
            QTRY_COMPARE_WITH_TIMEOUT(f->nav->depth(), 1, 10000);
        }
        reader.stopWalking();
        QVERIFY(reader.wait(30000));
        // The reader did read the player's own controls.
        QVERIFY(reader.sawName(QStringLiteral("Seek")));
    }
};

KESTOVAR_TEST(ScreenReaderTest)
#include "screen_reader_test.moc"
