// The phone player of saved videos: playback of a real file, the skips and their limits, the
// overlay that hides one second after it shows, and a file that cannot play.

#include "phone_grab_scope.h"
#include "media_fixture_support.h"
#include "shell_fixture.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "app/screen/videoscreen/in_app_video_player_screen.h"
#include "app/widget/kit/label.h"
#include "platform/async/fake_clock.h"
#include "platform/media/media_playback.h"
#include "platform/display/system_chrome.h"

#include <QFile>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

namespace {

// Runs the player on a fake clock, so the overlay's one second is stepped exactly, while the media
// backend plays the file in real time.
struct LocalPlayerFixture : ShellFixture {
    FakeClock clock;
    LocalPlayerFixture()
    {
        // Installed before a player is made, so that the overlay's timer starts on the fake clock.
        clock.install();
        root->resize(812, 375);
    }
    ~LocalPlayerFixture()
    {
        // Closes the player while the fixture's clock and folder still exist; the turn of the
        // event loop lets posted deletes run before the clock is taken away.
        nav->replaceAll(new QWidget, QStringLiteral("end"), Navigator::Transition::None);
        QTest::qWait(1);
        Clock::setInstance(nullptr);
    }
    InAppVideoPlayerScreen *open(const QString &path)
    {
        // Each open() puts a fresh page named "below" under the player, so the name of the route
        // tells when the player has been left.
        nav->push(new QWidget, QStringLiteral("below"));
        auto *screen = new InAppVideoPlayerScreen(path);
        show(screen, QStringLiteral("InAppVideoPlayerScreen"));
        return screen;
    }
    QString savedVideo()
    {
        const QString path = dir.filePath(QStringLiteral("Lesson_720p.mp4"));
        // The local QFile is closed, and so flushed, when the function returns; the player then
        // finds the whole file.
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(MediaFixtures::instance().mp4);
        return path;
    }
};

// Waits until the player reports the position (after a seek).
bool positionNear(InAppVideoPlayerScreen *screen, qint64 expected)
{
    // Polls for about 4 s, 400 times 10 ms. A difference of up to 300 ms is accepted, since a seek
    // may settle on a frame near the one asked for.
    for (int i = 0; i < 400; ++i) {
        if (std::abs(screen->player()->position() - expected) <= 300)
            return true;
        QTest::qWait(10);
    }
    return false;
}

} // namespace

class LocalPlayerTest : public QObject
{
    Q_OBJECT
private slots:
    void formatDuration_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("text");
        // The casts to qint64 are needed: a test row checks that a value has exactly the type of
        // its column.
        QTest::newRow("five seconds") << qint64(5000) << "0:05";
        // Minutes are not folded into hours: 65 * 60 + 3 = 3903 s gives 65:03, not 1:05:03.
        QTest::newRow("over an hour") << qint64((65 * 60 + 3) * 1000) << "65:03";
        QTest::newRow("75 minutes") << qint64(75 * 60 * 1000) << "75:00";
        // 59999 ms is cut down to 59 whole seconds; rounding would show 1:00 too early.
        QTest::newRow("part seconds drop") << qint64(59999) << "0:59";
        QTest::newRow("zero") << qint64(0) << "0:00";
    }
    void formatDuration()
    {
        QFETCH(qint64, ms);
        QFETCH(QString, text);
        QCOMPARE(InAppVideoPlayerScreen::_formatDuration(ms), text);
    }

    void playsWithSkipsAndOverlay()
    {
        if (!MediaFixtures::instance().available)
            QSKIP(qPrintable(MediaFixtures::instance().why));
        LocalPlayerFixture f;
        PhoneGrabScope phone(f.root.get(), false);
        f.root->resize(812, 375);
        InAppVideoPlayerScreen *screen = f.open(f.savedVideo());
        QCOMPARE(SystemChrome::preferredOrientations(), SystemChrome::landscape);
        QVERIFY(screen->controlsVisible());
        // The length is 0 until the file has been opened, so it is waited for before it is
        // compared with the clip's 3000 ms.
        QTRY_VERIFY_WITH_TIMEOUT(screen->total() > 0, 20000);
        QVERIFY(std::abs(screen->total() - 3000) < 300);
        QTRY_VERIFY_WITH_TIMEOUT(screen->player()->playbackState() == MediaPlayback::State::Playing, 10000);
        QTRY_VERIFY(!screen->findChild<QWidget *>("playerSpinner")->isVisible());

        if (!grabFolder().isEmpty()) {
            // The overlay over one chosen frame, then playing on; the fake clock stands still meanwhile.
            QVERIFY(pauseOnFrameAt(screen->player(), 1000));
            // The player has stopped on the frame, but the screen follows through its own updates,
            // so its position is polled.
            QTRY_COMPARE(screen->position(), qint64(1000));
            QVERIFY(f.root->grab().save(grabFolder() + QStringLiteral("/local_player_overlay.png")));
            screen->player()->play();
        }
        // The overlay hides one second after playback starts; a tap shows it for one second again.
        f.clock.advance(999);
        // 999 ms is the last moment before the limit; the single millisecond that follows
        // completes the second.
        QVERIFY(screen->controlsVisible());
        f.clock.advance(1);
        QVERIFY(!screen->controlsVisible());
        QTest::mouseClick(screen, Qt::LeftButton, {}, QPoint(300, 150));
        QVERIFY(screen->controlsVisible());
        // The tap starts a full second of its own, counted from the tap.
        f.clock.advance(1000);
        QVERIFY(!screen->controlsVisible());

        // Skips stay within the video.
        screen->player()->pause();
        // Paused first, so that playback does not move the position away from where the seeks put
        // it.
        screen->player()->setPosition(2500);
        QVERIFY(positionNear(screen, 2500));
        // positionNear() looks at the player, this line at the screen's own position; both have to
        // be there before the skip is tried.
        QTRY_VERIFY(std::abs(screen->position() - 2500) <= 300);
        screen->_handleSkipForward();
        // From 2500 ms only about 500 ms remain, so the skip has to stop at the end.
        QVERIFY(positionNear(screen, screen->total()));
        screen->player()->setPosition(400);
        QVERIFY(positionNear(screen, 400));
        QTRY_VERIFY(screen->position() <= 700);
        screen->_handleSkipBackward();
        // The same limit at the other end: a skip back from about 400 ms stops at 0 and does not
        // go negative.
        QVERIFY(positionNear(screen, 0));
        auto *slider = screen->findChild<QSlider *>("playerSlider");
        // The slider counts whole seconds, so a length of 3000 ms gives a maximum of 3 and setting
        // it to 2 below seeks to 2000 ms.
        QCOMPARE(slider->maximum(), int(screen->total() / 1000));
        slider->setValue(2);
        QVERIFY(positionNear(screen, 2000));
        QTRY_COMPARE(slider->value(), 2);

        QVERIFY(f.nav->back());
        QTest::qWait(10);
        // Leaving has to undo the landscape lock, or the page below would stay sideways.
        QCOMPARE(SystemChrome::preferredOrientations(),
            QList<SystemChrome::Orientation>({ SystemChrome::Orientation::portraitUp }));
    }

    // A file that cannot play says so over the page and keeps the exit.
    void unplayableFile()
    {
        LocalPlayerFixture f;
        const QString path = f.dir.filePath(QStringLiteral("broken.mp4"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a video at all");
        // Closed before the player opens the path, so the bytes are on disk and not still in the
        // buffer.
        file.close();
        // Two ways to fail that must look the same: a file that exists but holds no video, and a
        // path with no file.
        for (const QString &target : { path, f.dir.filePath(QStringLiteral("missing.mp4")) }) {
            InAppVideoPlayerScreen *screen = f.open(target);
            QTRY_VERIFY_WITH_TIMEOUT(screen->failed(), 20000);
            QVERIFY(screen->findChild<QWidget *>("playerError")->isVisible());
            QVERIFY(!screen->findChild<QWidget *>("playerSpinner")->isVisible());
            // Twice the time after which the overlay of a playing video hides. Here it has to
            // stay, because it holds the exit.
            f.clock.advance(2000);
            QVERIFY(screen->controlsVisible());
            clickWidget(screen->findChild<QWidget *>("playerExit"));
            QTRY_COMPARE(f.nav->currentRouteName(), QStringLiteral("below"));
        }
    }
};

KESTOVAR_TEST(LocalPlayerTest)
#include "local_player_test.moc"
