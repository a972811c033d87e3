/*
 * Drives the native player screen against real videos from the fake backend and checks playback,
 * resuming, saving of progress and failure handling. Each test opens a lesson through a fresh
 * PlayerFixture and takes the native player from the router. Tests about saving then cut the
 * engine off with silence() and report positions themselves, so that real playback cannot add
 * saves of its own. Time limits and the save timer run on the fixture's fake clock, while loading
 * and decoding take real time and are waited for.
 */
#include "app/desktop/media/desktop_native_media_player.h"
#include "app/desktop/media/desktop_video_watermark.h"
#include "app/services/video_progress_service.h"
#include "media_fixture_support.h"
#include "platform/launcher/external_opener.h"
#include "test_helpers.h"
#include "test_registry.h"

#include <QAbstractButton>
#include "platform/media/media_playback.h"
#include <QPointer>
#include <QTest>
#include <QToolButton>

namespace {

// A JSON value as text, so comparisons print both sides.
QString j(const Json &value)
{
    return QString::fromStdString(value.dump());
}

const QString updatePath = QStringLiteral("/api/video-progress/update");

// Reads what the player saved locally for one lesson; a null value means that nothing is stored.
Json storedRecord(qint64 packageId, qint64 contentId)
{
    const auto text = Preferences::instance().getString(VideoProgressKeys::record(packageId, contentId));
    return text ? Json::parse(text->toStdString()) : Json();
}

// Stops the engine so only the positions the test reports count.
void silence(DesktopNativeMediaPlayerScreen *player)
{
    // Disconnected before the pause, so a position the engine reports while pausing no longer
    // reaches the screen.
    QObject::disconnect(player->player(), &MediaPlayback::positionChanged, player, nullptr);
    player->player()->pause();
}

} // namespace

// The fixture is rebuilt for every test function and every data row, so requests and pages from
// one do not show up in the next.
class NativePlayerTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<PlayerFixture> f;

private slots:
    void init()
    {
        // Skipped per test: a skip in initTestCase would leave the later classes unrun.
        if (!MediaFixtures::instance().available)
            QSKIP(qPrintable(MediaFixtures::instance().why));
        f = std::make_unique<PlayerFixture>();
    }
    // Harmless when a test has already reset the fixture itself, as
    // failedLoadShowsPanelAndRetries() does.
    void cleanup() { f.reset(); }

    void playsFirstFrameWithWatermark_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("kind");
        // Both addresses are served from the same 3 s picture; only the format and therefore the
        // expected kind differ.
        QTest::newRow("mp4") << "media/lesson.mp4"
                             << "nativeMp4";
        QTest::newRow("hls") << "media/hls/index.m3u8"
                             << "nativeHls";
    }

    void playsFirstFrameWithWatermark()
    {
        QFETCH(QString, path);
        auto *router = f->open(lessonWithLink(7, f->api.backend.url(path)));
        // Checks the routing decision first, so a wrong kind is reported as such and not as a
        // player that never shows a picture.
        QTEST(desktopName(router->plan().kind), "kind");
        auto *player = PlayerFixture::nativeOf(router);
        QVERIFY(player);
        QVERIFY(PlayerFixture::waitForPicture(player));
        QVERIFY(!player->isFailed());
        QVERIFY(player->watermark()->isVisible());
        // Among sibling widgets the last child is drawn on top, so this proves that nothing covers
        // the watermark.
        QCOMPARE(player->watermark()->parentWidget()->children().constLast(), player->watermark());
        QVERIFY(player->watermark()->text().startsWith(QStringLiteral("Kestovar Student / No contact / ID: -")));
    }

    void resumesOnlyPastTenSeconds_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("start");
        // The limit itself does not count as past it: 10 stored seconds start at 0, while 11 start
        // at 11.
        QTest::newRow("10 s starts at 0") << 10 << 0;
        QTest::newRow("11 s resumes") << 11 << 11;
    }

    void resumesOnlyPastTenSeconds()
    {
        QFETCH(int, stored);
        // Written before the lesson is opened, because the player looks for it while starting. The
        // key is open()'s default package 3 and the lesson id 7.
        Preferences::instance().setString(VideoProgressKeys::record(3, 7),
            QString::fromStdString(Json { { "watched", stored }, { "total", 60 } }.dump()));
        auto *player = PlayerFixture::nativeOf(f->open(lessonWithLink(7, f->api.backend.url("media/lesson.mp4"))));
        // The stored value is kept as it is, even for 10; only the start position applies the
        // ten-second rule.
        QCOMPARE(player->resumePosition(), qint64(stored));
        QTEST(int(player->startPosition()), "start");
        // A record in the preferences answers the question, so the server is not asked.
        QVERIFY(f->api.backend.requestsTo(QStringLiteral("/api/video-progress/resume")).isEmpty());
    }

    // A server without ranges cannot jump to the resume position: the lesson plays from its start with
    // a short notice, instead of failing on every try; against a server with ranges it resumes.
    void resumeFallsBackToTheStartWithoutRanges_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("refused");
        // Both rows hold the same 20 s video; only the server's handling of ranges differs.
        QTest::newRow("no ranges") << "media/whole.mp4" << true;
        QTest::newRow("ranges") << "media/long.mp4" << false;
    }
    void resumeFallsBackToTheStartWithoutRanges()
    {
        QFETCH(QString, path);
        QFETCH(bool, refused);
        // 12 s is past the ten-second rule and still leaves 8 s to play after the jump.
        Preferences::instance().setString(VideoProgressKeys::record(3, 7),
            QString::fromStdString(Json { { "watched", 12 }, { "total", 20 } }.dump()));
        auto *player = PlayerFixture::nativeOf(f->open(lessonWithLink(7, f->api.backend.url(path))));
        QVERIFY(PlayerFixture::waitForPicture(player));
        if (refused)
            QTRY_VERIFY_WITH_TIMEOUT(player->startSeekRefused(), 15000);
        // It plays on from where it started (a failure stops it).
        QTRY_VERIFY(player->isFailed() || player->player()->position() >= (refused ? 1000 : 13'000));
        // The wait above also ends on a failure, so a failed player is reported here with its own
        // message instead of as a timeout.
        QVERIFY2(!player->isFailed(), qPrintable(player->errorMessage()));
        QCOMPARE(player->startSeekRefused(), refused);
        // Start positions are in seconds while the engine's positions are in milliseconds: 12 here
        // matches 12'000 there.
        QCOMPARE(player->startPosition(), refused ? qint64(0) : qint64(12));
        if (refused) {
            QCOMPARE(f->messenger->currentTitle(), QStringLiteral("Playing from the start"));
            // Still before the stored place, so the player did not jump there after all.
            QVERIFY(player->player()->position() < 12'000);
        } else {
            QTRY_VERIFY(player->player()->position() >= 9'000);
        }
    }

    // The engine reports the first positions of a lesson while it still loads it and cannot seek yet:
    // a pause and a step taken then are not lost, the step lands once the engine can seek.
    void stepAtTheStartLands()
    {
        auto *player = PlayerFixture::nativeOf(f->open(lessonWithLink(7, f->api.backend.url("media/long.mp4"))));
        MediaPlayback *playback = player->player();
        // Waits only for the first reported position and not for a picture, because the keys must
        // arrive while the engine is still loading.
        QVERIFY(QTest::qWaitFor([playback] { return playback->position() > 0; }, 30000));
        QTest::keyClick(player, Qt::Key_Space);
        QCOMPARE(playback->playbackState(), MediaPlayback::State::Paused);
        const qint64 before = playback->position();
        QTest::keyClick(player, Qt::Key_Right);
        // The step must carry at least 4 s: from 200 ms the position has to reach 4200 ms or more.
        QTRY_VERIFY2_WITH_TIMEOUT(playback->position() >= before + 4000,
            qPrintable(QStringLiteral("from %1 ms, now at %2 ms").arg(before).arg(playback->position())), 15000);
        // Still paused, so the gain in position came from the step and not from playing on.
        QCOMPARE(playback->playbackState(), MediaPlayback::State::Paused);
    }

    void saveThrottle()
    {
        auto *player = PlayerFixture::nativeOf(f->open(lessonWithLink(7, f->api.backend.url("media/lesson.mp4"))));
        QVERIFY(PlayerFixture::waitForPicture(player));
        // Only after the picture has appeared: from here on, the positions below are the only ones
        // the player hears about.
        silence(player);
        // Opening may already have sent reports, so the test counts from here.
        const int before = f->progressReports();
        // Removes anything saved while the video was starting, so that a stored value can only
        // come from the calls below.
        Preferences::instance().remove(VideoProgressKeys::record(3, 7));

        player->_onPosition(20'000); // first throttled save: always
        player->_onPosition(27'000); // +7 s at once: held back
        // Gives a save that should not have happened the time to show up before the record is
        // read.
        QTest::qWait(50);
        QCOMPARE(j(storedRecord(3, 7)["watched"]), j(20));
        player->_onPosition(35'000); // +8 s: saves at once
        QCOMPARE(j(storedRecord(3, 7)["watched"]), j(35));
        // Only 1 s past the save at 35 s, so it is held back until the timer fires.
        player->_onPosition(36'000);
        QCOMPARE(j(storedRecord(3, 7)["watched"]), j(35));
        f->api.clock.advance(10'000); // the 10 s timer, 10 s after the last save
        QCOMPARE(j(storedRecord(3, 7)["watched"]), j(36));
        // Three saves reach the server, at 20, 35 and 36 s; the one at 27 s never does.
        QVERIFY(f->api.backend.waitForRequests(before + 3));
        // Waits a little longer, so that a fourth report would be noticed by the exact count.
        QTest::qWait(50);
        QCOMPARE(f->progressReports() - before, 3);
    }

    void backSavesFirstThenLeaves()
    {
        auto *router = f->open(lessonWithLink(7, f->api.backend.url("media/lesson.mp4")));
        auto *player = PlayerFixture::nativeOf(router);
        QVERIFY(PlayerFixture::waitForPicture(player));
        silence(player);
        player->_onPosition(15'000);
        // The first save has to arrive before the requests are cleared, or it would be counted
        // among those made on leaving.
        QTRY_COMPARE(f->progressReports(), 1);
        f->api.backend.clearRequests();
        QVERIFY(!f->nav->back()); // refused: the player saves, then goes back itself
        // Depth 1 is the plain page the fixture pushed below the player.
        QTRY_COMPARE(f->nav->depth(), 1);
        QTRY_COMPARE(f->progressReports(), 2); // the forced save and the one at disposal
        QCOMPARE(j(storedRecord(3, 7)["watched"]), j(15));
    }

    void failedLoadShowsPanelAndRetries()
    {
        f->api.backend.on("GET", QStringLiteral("/media/missing.mp4"), FakeResponse::text("gone", 404));
        auto *player = PlayerFixture::nativeOf(f->open(lessonWithLink(7, f->api.backend.url("media/missing.mp4"))));
        // Loading and failing take real time in the engine, hence the long limit.
        QTRY_VERIFY_WITH_TIMEOUT(player->isFailed(), 30000);
        QVERIFY(visibleTexts(player).contains(QStringLiteral("Unable to load video")));
        QVERIFY(!player->isOpening());

        // The watermark lies over the panel and lets the click through to Retry.
        auto *retry = qobject_cast<QAbstractButton *>(findByText(player, QStringLiteral("Retry")));
        QVERIFY(retry);
        // The watermark and the panel share this parent, so both can be compared in its
        // coordinates.
        QWidget *body = player->watermark()->parentWidget();
        QCOMPARE(body->children().constLast(), player->watermark());
        QVERIFY(player->watermark()->isVisible());
        const QPoint retryCentre = retry->mapTo(body, retry->rect().center());
        // childAt() passes over widgets that are transparent to the mouse. With the watermark on
        // top, the button is found only if the watermark has that property.
        QWidget *hit = body->childAt(retryCentre);
        // The hit may also be a child widget inside the button.
        QVERIFY(hit == retry || retry->isAncestorOf(hit));

        // Nothing is saved from a failed player.
        player->_onPosition(30'000);
        QCOMPARE(f->progressReports(), 0);

        const auto requests = [this] { return f->api.backend.requestsTo(QStringLiteral("/media/missing.mp4")).size(); };
        // The engine may ask for the file more than once per load, so the retry is judged by
        // growth and not by an exact number.
        const qsizetype first = requests();
        QVERIFY(first >= 1);
        retry->click();
        QVERIFY(player->isFailed()); // the retry starts once the click is over
        // Delivers the queued retry now and nothing else, so the state right after it can be
        // checked without a race against the next failure.
        QCoreApplication::sendPostedEvents(player, QEvent::MetaCall);
        QVERIFY(!player->isFailed());
        // Another request proves that the retry really loaded again and did not merely hide the
        // panel.
        QTRY_VERIFY_WITH_TIMEOUT(requests() > first, 30000);
        QTRY_VERIFY_WITH_TIMEOUT(player->isFailed(), 30000);

        // A player closed before its retry runs tries nothing more.
        QPointer<DesktopNativeMediaPlayerScreen> closed(player);
        retry->click();
        // The retry is still queued here. Destroying the player drops it, and the short wait in
        // the fixture's destructor would let a stray one run.
        f.reset();
        // The guarded pointer has become null, so the screen is really gone and not just hidden.
        QVERIFY(!closed);
    }

    void stalledSourceEndsInThePanel()
    {
        RawHttpResponder stall;
        // The server takes the connection but never finishes an answer, so no error comes from the
        // network and only the player's own limits can end the wait.
        stall.setMode(RawHttpResponder::Mode::Stall);
        auto *player = PlayerFixture::nativeOf(f->open(lessonWithLink(7, stall.url(QStringLiteral("/index.m3u8")))));
        QVERIFY(player->isOpening());
        QTRY_VERIFY(!player->player()->source().isEmpty()); // opened once the resume lookup answered
        // The first limit only ends the opening state; the player has not given up yet.
        f->api.clock.advance(DesktopNativeMediaPlayerScreen::firstFrameLimitMs);
        QVERIFY(!player->isOpening() && !player->isBuffering() && !player->isFailed());
        // Only the second limit turns the wait into a failure. The fake clock makes both pass
        // without real waiting.
        f->api.clock.advance(DesktopNativeMediaPlayerScreen::loadLimitMs);
        QVERIFY(player->isFailed());
        QVERIFY(visibleTexts(player).contains(QStringLiteral("Please check the source URL or try again.")));
    }

    void speedAndProgressLine()
    {
        auto *player
            = PlayerFixture::nativeOf(f->open(lessonWithLink(7, f->api.backend.url("media/lesson.mp4")), 3, 4, 0));
        // Found by object name, because the text on the button is the thing being tested.
        auto *speed = player->findChild<QToolButton *>(QStringLiteral("playerSpeed"));
        QCOMPARE(speed->text(), QStringLiteral("1x"));
        player->_changeRate(1.5);
        // A rate with a fraction is written with two decimals, a whole one without any: 1.50x, but
        // 1x and 2x.
        QCOMPARE(speed->text(), QStringLiteral("1.50x"));
        QCOMPARE(player->player()->playbackRate(), 1.5);
        QCOMPARE(DesktopNativeMediaPlayerScreen::_rateLabel(0.75), QStringLiteral("0.75x"));
        QCOMPARE(DesktopNativeMediaPlayerScreen::_rateLabel(2.0), QStringLiteral("2x"));
        QCOMPARE(DesktopNativeMediaPlayerScreen::_formatStatic(59), QStringLiteral("00:59"));
        QCOMPARE(DesktopNativeMediaPlayerScreen::_formatStatic(61), QStringLiteral("01:01"));
        // Hours appear only from 3600 s on, and then without a leading zero; below that, minutes
        // are padded to two digits.
        QCOMPARE(DesktopNativeMediaPlayerScreen::_formatStatic(3600), QStringLiteral("1:00:00"));
        QCOMPARE(DesktopNativeMediaPlayerScreen::_formatStatic(3723), QStringLiteral("1:02:03"));
    }

    void endBeforeAnyPictureIsAFailure()
    {
        auto *player = PlayerFixture::nativeOf(f->open(lessonWithLink(7, f->api.backend.url("media/lesson.mp4"))));
        // There is deliberately no wait for a picture here: the end has to come while none has
        // been shown.
        silence(player);
        // silence() cuts only the position signal; this cuts the rest, so no frame or state from
        // the engine can reach the screen.
        QObject::disconnect(player->player(), nullptr, player, nullptr);
        player->_onPosition(2'000);
        // The position has moved by now, yet an end without any picture must still count as a
        // failure and not as a finished lesson.
        player->_onCompleted(true);
        QVERIFY(player->isFailed());
        QVERIFY(!player->completionHandled());
        QVERIFY(!storedRecord(3, 7).value("complete", false));
    }

    void savedFileIsNotTracked()
    {
        // A lesson without an id (a saved file): no resume lookup, no saves, "Mark complete" does nothing.
        auto *player
            = PlayerFixture::nativeOf(f->open(lessonWithLink(0, f->api.backend.url("media/lesson.mp4")), 0, 0));
        QVERIFY(PlayerFixture::waitForPicture(player));
        silence(player);
        player->_onPosition(20'000);
        // The player is passed as an argument and not captured: a coroutine copies its parameters
        // into its own frame, while captures stay in the lambda object.
        runTask([](DesktopNativeMediaPlayerScreen *p) -> QCoro::Task<bool> {
            auto markCompleteTask = p->_markComplete();
            co_await std::move(markCompleteTask);
            co_return true;
        }(player));
        QVERIFY(player->watermark()->isVisible());
        // Leaves time for a wrongly sent request to arrive; without it the zero below would prove
        // little.
        QTest::qWait(50);
        QCOMPARE(f->progressReports(), 0);
        QVERIFY(f->api.backend.requestsTo(QStringLiteral("/api/video-progress/resume")).isEmpty());
    }

    void markCompleteShowsNotice()
    {
        auto *player
            = PlayerFixture::nativeOf(f->open(lessonWithLink(7, f->api.backend.url("media/lesson.mp4")), 3, 4, 0));
        QVERIFY(PlayerFixture::waitForPicture(player));
        // Progress now stands still, so the record read below is the one made by the click.
        silence(player);
        qobject_cast<QAbstractButton *>(findByText(player, QStringLiteral("Mark complete")))->click();
        // The notice reads as title and message joined by a line break.
        QTRY_COMPARE(f->messenger->currentText(),
            QStringLiteral("Marked completed\nThis lesson is now counted in your course progress."));
        const Json record = storedRecord(3, 7);
        QCOMPARE(j(record["complete"]), j(true));
        QVERIFY(record["watched"].get<qint64>() >= 1);
        // Marking complete raises the watched time to the full length, which is why the progress
        // line ends at 100% although only a moment was played.
        QCOMPARE(j(record["watched"]), j(record["total"]));
        QVERIFY(player->progressText().endsWith(QStringLiteral("100%")));
    }
};

KESTOVAR_TEST(NativePlayerTest)
#include "native_player_test.moc"
