#include "app/desktop/media/desktop_native_media_player.h"
#include "media_fixture_support.h"
#include "polling_reader.h"
#include "reader_session.h"
#include "test_helpers.h"
#include "test_registry.h"

#include <QProcess>
#include <QTest>

namespace {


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
        if (ReaderSession::inside())
            return;
        if (const QString missing = ReaderSession::missing(); !missing.isEmpty())
            QSKIP(qPrintable(missing));
    }
    void cleanup() { f.reset(); }

    void playerOpensUnderAPollingReader()
    {
        if (!ReaderSession::inside()) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            const ReaderSession::Outcome run
                = ReaderSession::runClass(QStringLiteral("ScreenReaderTest"), QStringLiteral("1600x1000"), env);
            QVERIFY2(run.ended, run.output.right(4000).constData());
            QVERIFY2(run.passed, run.output.right(4000).constData());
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
