/*
 * Brings the player screens into one state after another (playing, buffering, failed, unplayable,
 * hosted) and writes the window to PNG files. Each test builds a PlayerFixture, dresses its root
 * window, opens a lesson that leads to the wanted state, and ends in save(). The pictures are
 * compared with nothing: the checks cover reaching the state and writing the file.
 */
#include "app/desktop/media/desktop_native_media_player.h"
#include "desktop_grab_scope.h"
#include "media_fixture_support.h"
#include "test_helpers.h"
#include "test_registry.h"

#include <QDir>
#include "platform/media/media_playback.h"
#include <QTest>

// Skips within the test function: a skip in initTestCase would leave later classes unrun.
#define SKIP_UNLESS_GRABBING()                                                                                         \
    if (grabFolder().isEmpty())                                                                                        \
        QSKIP("KESTOVAR_GRAB_DIR not set");                                                                            \
    if (!MediaFixtures::instance().available)                                                                          \
        QSKIP(qPrintable(MediaFixtures::instance().why));

// Pictures of the player screens at 1280 x 720 for a look by eye (KESTOVAR_GRAB_DIR).
class PlayerGrabTest : public QObject
{
    Q_OBJECT

    static void save(PlayerFixture &f, const QString &name)
    {
        QTest::qWait(700); // the watermark's move and the spinner settle
        // A failed check here returns from save() alone, so the calling test is marked as failed
        // but goes on to its next picture.
        QVERIFY(f.root->grab().save(QDir(grabFolder()).filePath(name)));
    }

private slots:
    void grabPlaying()
    {
        // Has to stand in the test function itself and before the fixture: QSKIP returns from the
        // function it is written in, so a skipped run builds no window.
        SKIP_UNLESS_GRABBING()
        PlayerFixture f;
        DesktopGrabScope dressed(f.root.get());
        auto *player
            = PlayerFixture::nativeOf(f.open(lessonWithLink(7, f.api.backend.url("media/lesson.mp4"),
                                                 QStringLiteral("Quantitative aptitude: ratios and proportions")),
                3, 4, 0));
        QVERIFY(PlayerFixture::waitForPicture(player));
        QTRY_VERIFY_WITH_TIMEOUT(player->_currentWatched() >= 1, 10000);
        // Stopping on the frame at 1000 ms gives the same picture on each run, however long the
        // start took.
        QVERIFY(pauseOnFrameAt(player->player(), 1000));
        player->_changeRate(1.25);
        save(f, QStringLiteral("player_playing.png"));
    }

    void grabBuffering()
    {
        SKIP_UNLESS_GRABBING()
        PlayerFixture f;
        DesktopGrabScope dressed(f.root.get());
        RawHttpResponder stall;
        // Set before the lesson is opened, so the player's first request already meets the stalled
        // server and the screen stays in its opening state.
        stall.setMode(RawHttpResponder::Mode::Stall);
        auto *player = PlayerFixture::nativeOf(f.open(lessonWithLink(7, stall.url(QStringLiteral("/stall.m3u8")))));
        QVERIFY(player->isOpening());
        save(f, QStringLiteral("player_buffering.png"));
    }

    void grabError()
    {
        SKIP_UNLESS_GRABBING()
        PlayerFixture f;
        DesktopGrabScope dressed(f.root.get());
        // The 404 answer is registered before the lesson is opened, so the player meets it on its
        // first load.
        f.api.backend.on("GET", QStringLiteral("/media/missing.mp4"), FakeResponse::text("gone", 404));
        auto *player = PlayerFixture::nativeOf(f.open(lessonWithLink(7, f.api.backend.url("media/missing.mp4"))));
        QTRY_VERIFY_WITH_TIMEOUT(player->isFailed(), 30000);
        save(f, QStringLiteral("player_error.png"));
    }

    // Three lessons are opened in turn on one fixture: one with just a web link and a button name,
    // one with no fields set, and one with a Vimeo link.
    void grabUnplayable()
    {
        SKIP_UNLESS_GRABBING()
        PlayerFixture f;
        DesktopGrabScope dressed(f.root.get());
        videocoursesmodel::Data lesson;
        lesson.title = QStringLiteral("Reading list for week 3");
        lesson.url = QStringLiteral("https://c.example/reading");
        lesson.button_name = QStringLiteral("Open");
        f.open(lesson);
        save(f, QStringLiteral("player_unplayable.png"));
        f.open(videocoursesmodel::Data {});
        save(f, QStringLiteral("player_unplayable_empty.png"));
        f.open(lessonWithLink(7, QStringLiteral("https://vimeo.com/123")));
        save(f, QStringLiteral("player_hosted.png"));
    }
};

KESTOVAR_TEST(PlayerGrabTest)
#include "player_grab_test.moc"
