#include "desktop_grab_scope.h"
#include "fake_providers_support.h"
#include "shell_fixture.h"
#include "test_helpers.h"
#include "test_registry.h"
#include "web_test_support.h"

#include "app/controller/homecontroller/usercontroller.h"
#include "app/desktop/media/desktop_video_watermark.h"
#include "app/desktop/media/desktop_web_media_player.h"
#include "app/services/video_progress_service.h"
#include "platform/async/fake_clock.h"
#include "platform/navigation/focus_place.h"
#include "platform/state/controller_registry.h"
#include "platform/web/web_view.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QUrlQuery>

#include <memory>

namespace {

// The watermark moves to a random place; pictures of a moved one take the same place each run.
struct FixedWatermarkSlot {
    FixedWatermarkSlot() { WatermarkPosition::setSlotSource([] { return 3; }); }
    ~FixedWatermarkSlot() { WatermarkPosition::setSlotSource({}); }
    FixedWatermarkSlot(const FixedWatermarkSlot &) = delete;
    FixedWatermarkSlot &operator=(const FixedWatermarkSlot &) = delete;
};

videocoursesmodel::Data lessonWithIds(std::optional<qint64> id = 31)
{
    videocoursesmodel::Data lesson;
    lesson.id = id;
    lesson.title = QStringLiteral("Forces and motion");
    lesson.thumbnail = QStringLiteral("https://cdn.example/t.png");
    return lesson;
}

DesktopMediaSource vimeoSource()
{
    return { DesktopPlaybackKind::iframeEmbed, DesktopMediaProvider::vimeo,
        QUrl(QStringLiteral("https://player.vimeo.com/video/987")) };
}

// Everything a player screen stands on: the signed-in fixture with its navigator and notices, a fake
// clock for the timers, and the screen pushed as a route over a first page.
struct PlayerFixture {
    ShellFixture shell;
    FakeClock clock;
    QPointer<DesktopWebMediaPlayerScreen> screen;

    PlayerFixture()
    {
        clock.install();
        shell.storeToken(QStringLiteral("tok-1"));
        shell.backend.onJson("POST", "/api/video-progress/update", Json { { "status", true } });
        shell.backend.onJson("POST", "/api/video-progress/resume", Json { { "data", { { "watched_seconds", 0 } } } });
        shell.show(new QWidget, QStringLiteral("lessons"));
    }
    ~PlayerFixture() { Clock::setInstance(nullptr); }

    DesktopWebMediaPlayerScreen *open(const DesktopMediaSource &source, int durationSeconds = 0,
        const videocoursesmodel::Data &lesson = lessonWithIds(), qint64 packageId = 7)
    {
        screen = new DesktopWebMediaPlayerScreen(lesson, packageId, 5, durationSeconds, source);
        shell.show(screen, QStringLiteral("player"));
        return screen;
    }
    QList<Json> saves() const
    {
        QList<Json> bodies;
        for (const RecordedRequest &request : shell.backend.requestsTo(QStringLiteral("/api/video-progress/update")))
            bodies.append(request.json());
        return bodies;
    }
    void run(const QString &script) { screen->webView()->runJavaScript(script); }
};

} // namespace

class WebPlayerScreenTest : public QObject
{
    Q_OBJECT

private:
    FakeBackend *m_providers = nullptr;

private slots:
    void initTestCase()
    {
        QString why;
        m_providers = WebTestEnvironment::setUp(QStringLiteral(KESTOVAR_TEST_WEB_MODULE), &why);
        if (!m_providers)
            QSKIP(qPrintable(why));
    }

    void init()
    {
        m_providers->clearRequests();
        FakeProviders::install(*m_providers);
    }

    void progressMessages_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<qint64>("watched");
        QTest::addColumn<qint64>("total");
        // Before each row the page reported 7 of 50.
        QTest::newRow("halves away from zero") << "12.5,100.4" << qint64(13) << qint64(100);
        QTest::newRow("first part unreadable keeps watched") << "abc,100" << qint64(7) << qint64(100);
        QTest::newRow("negative position, no duration") << "-5,0" << qint64(0) << qint64(50);
        QTest::newRow("second part unreadable counts 0") << "9,abc" << qint64(9) << qint64(50);
        QTest::newRow("three parts ignored") << "1,2,3" << qint64(7) << qint64(50);
        QTest::newRow("one part ignored") << "42" << qint64(7) << qint64(50);
        QTest::newRow("not a number ignored") << "5,NaN" << qint64(7) << qint64(50);
        QTest::newRow("infinity ignored") << "Infinity,3" << qint64(7) << qint64(50);
    }

    void progressMessages()
    {
        QFETCH(QString, message);
        QFETCH(qint64, watched);
        QFETCH(qint64, total);
        PlayerFixture player;
        DesktopWebMediaPlayerScreen *screen = player.open(DesktopMediaSource {}, 50);
        screen->_handleProgressMessage(QStringLiteral("7,0"));
        screen->_handleProgressMessage(message);
        QCOMPARE(screen->watchedSeconds(), watched);
        QCOMPARE(screen->totalSeconds(), total);
    }

    // Throttled saves: the first at once, then only after 10 s or a jump of 8 s or more.
    void saveThrottle_data()
    {
        QTest::addColumn<int>("afterMs");
        QTest::addColumn<QString>("next");
        QTest::addColumn<int>("saves");
        QTest::newRow("small step soon after") << 1000 << "24,100" << 1;
        QTest::newRow("jump of 8 at once") << 1000 << "28,100" << 2;
        QTest::newRow("jump of 7 waits") << 9000 << "13,100" << 1;
        QTest::newRow("10 s later") << 10000 << "21,100" << 2;
    }

    void saveThrottle()
    {
        QFETCH(int, afterMs);
        QFETCH(QString, next);
        QFETCH(int, saves);
        PlayerFixture player;
        DesktopWebMediaPlayerScreen *screen = player.open(DesktopMediaSource {});
        screen->_handleProgressMessage(QStringLiteral("20,100"));
        QVERIFY(player.shell.backend.waitForRequests(1));
        player.clock.advance(afterMs);
        screen->_handleProgressMessage(next);
        // The saves that are due arrive; then a moment for one that is not.
        QTRY_COMPARE(player.saves().size(), saves);
        QTest::qWait(100);
        QCOMPARE(player.saves().size(), saves);
    }

    // Position reports from the page are saved and shown; the end marks the lesson complete.
    void progressAndEndFromThePage()
    {
        PlayerFixture player;
        DesktopWebMediaPlayerScreen *screen = player.open(vimeoSource(), 0);
        QVERIFY(screen->webView());
        QTRY_VERIFY_WITH_TIMEOUT(screen->isPageLoaded(), 15000);
        QVERIFY(!screen->isLoading());

        player.run(QStringLiteral("fakeVimeo.emit('timeupdate', { seconds: 30.2, duration: 120.4 });"));
        QTRY_COMPARE_WITH_TIMEOUT(screen->progressText(), QStringLiteral("25% watched"), 15000);
        QTRY_COMPARE_WITH_TIMEOUT(player.saves().size(), 1, 5000);
        QCOMPARE(player.saves().first()["watched_seconds"].get<int>(), 30);
        QCOMPARE(player.saves().first()["duration_seconds"].get<int>(), 120);

        player.run(QStringLiteral("fakeVimeo.emit('ended', {});"));
        QVERIFY(player.shell.waitForNotice(
            QStringLiteral("Marked completed\nThis lesson is now counted in your course progress."), 15000));
        QCOMPARE(screen->progressText(), QStringLiteral("100% watched"));
        const auto record = runTask(VideoProgressService::getVideoProgress(7, 31));
        QVERIFY(record && *record);
        QCOMPARE((**record)["complete"].get<bool>(), true);
    }

    void resumeSeeksAboveTenSeconds_data()
    {
        QTest::addColumn<int>("resume");
        QTest::addColumn<bool>("seeks");
        QTest::newRow("11 s") << 11 << true;
        QTest::newRow("10 s") << 10 << false;
    }

    void resumeSeeksAboveTenSeconds()
    {
        QFETCH(int, resume);
        QFETCH(bool, seeks);
        PlayerFixture player;
        auto stored = [](int watched) -> QCoro::Task<bool> {
            auto saveTask = VideoProgressService::save(31, 7, 5, QStringLiteral("Forces and motion"), 100, watched);
            co_await std::move(saveTask);
            co_return true;
        };
        QVERIFY(runTask(stored(resume)));
        DesktopWebMediaPlayerScreen *screen = player.open(vimeoSource(), 100);
        QTRY_VERIFY_WITH_TIMEOUT(screen->isPageLoaded(), 15000);
        QTRY_COMPARE_WITH_TIMEOUT(screen->resumeSeconds(), qint64(resume), 5000);
        const QString seek = QStringLiteral("seek-%1").arg(resume);
        if (seeks) {
            QTRY_VERIFY_WITH_TIMEOUT(FakeProviders::events(*m_providers).contains(seek), 15000);
            return;
        }
        // A marker script run after the seek script would have been; probes may arrive out of order.
        player.run(QStringLiteral("new Image().src = 'https://probe.test/event?name=marker';"));
        QTRY_VERIFY_WITH_TIMEOUT(FakeProviders::events(*m_providers).contains(QStringLiteral("marker")), 15000);
        QTest::qWait(300);
        QVERIFY(!FakeProviders::events(*m_providers).contains(seek));
    }

    // A refused autoplay offers the play button once; pressing it starts the player with sound.
    void blockedAutoplayOffersTheButton()
    {
        FakeProviders::install(*m_providers, true);
        PlayerFixture player;
        DesktopWebMediaPlayerScreen *screen = player.open(vimeoSource(), 100);
        QTRY_VERIFY_WITH_TIMEOUT(screen->showsPlayButton() && !screen->isLoading(), 15000);
        auto *button = qobject_cast<QPushButton *>(findByText(screen, QStringLiteral("Click to start playback")));
        QVERIFY(button);
        QCOMPARE(FakeProviders::events(*m_providers).count(QStringLiteral("play")), 1);
        clickWidget(button);
        QVERIFY(!screen->showsPlayButton());
        QTRY_COMPARE_WITH_TIMEOUT(FakeProviders::events(*m_providers).count(QStringLiteral("play")), 2, 15000);
    }

    void emptySourceShowsUnavailableAfterTheLimit_data()
    {
        QTest::addColumn<QString>("address");
        QTest::newRow("no address") << QString();
        QTest::newRow("not https") << QStringLiteral("http://player.vimeo.com/video/987");
    }

    // Without an https address there is no web view: the overlay stays 8 s, then "Video unavailable".
    void emptySourceShowsUnavailableAfterTheLimit()
    {
        QFETCH(QString, address);
        PlayerFixture player;
        DesktopWebMediaPlayerScreen *screen = player.open(
            { DesktopPlaybackKind::iframeEmbed, DesktopMediaProvider::vimeo, QUrl(address) });
        QVERIFY(!screen->webView());
        player.clock.advance(7999);
        QVERIFY(screen->isLoading());
        QVERIFY(!findByText(screen, QStringLiteral("Video unavailable")));
        player.clock.advance(1);
        QVERIFY(!screen->isLoading());
        QVERIFY(findByText(screen, QStringLiteral("Video unavailable")));
        QVERIFY(findByText(screen, QStringLiteral("This lesson does not have a playable video URL.")));
        // Nothing plays under the panel: no estimated watching, nothing saved.
        player.clock.advance(30000);
        QTest::qWait(100);
        QCOMPARE(screen->estimatedSeconds(), qint64(0));
        QVERIFY(player.saves().isEmpty());
    }

    // Without a connection the player's address cannot be reached: the screen shows its own "could not
    // load" panel with Retry (not the engine's error page), and a retry that still cannot reach it
    // comes back to the panel; a reachable player clears it.
    void unreachablePlayerShowsRetry()
    {
        {
            // Each fixture owns the controllers its screen watches: the first goes before the second comes.
            PlayerFixture player;
            DesktopWebMediaPlayerScreen *screen = player.open({ DesktopPlaybackKind::iframeEmbed,
                DesktopMediaProvider::customEmbed, QUrl(QStringLiteral("https://video.unreachable.invalid/embed/5")) });
            QTRY_VERIFY_WITH_TIMEOUT(screen->isFailed(), 15000);
            QVERIFY(!screen->isLoading());
            QTRY_VERIFY(findByText(screen, QStringLiteral("Unable to load this video")));
            QVERIFY(findByText(screen, QStringLiteral("Please check your internet connection and try again.")));
            auto *retry = qobject_cast<QPushButton *>(findByText(screen, QStringLiteral("Retry")));
            QVERIFY(retry);
            retry->click();
            QVERIFY(screen->isFailed()); // the retry starts once the click is over
            QCoreApplication::sendPostedEvents(screen, QEvent::MetaCall);
            QVERIFY(screen->isLoading() && !screen->isFailed());
            QTRY_VERIFY_WITH_TIMEOUT(screen->isFailed(), 15000);
        }

        PlayerFixture reachable;
        DesktopWebMediaPlayerScreen *playing = reachable.open(vimeoSource());
        QTRY_VERIFY_WITH_TIMEOUT(!playing->isLoading(), 15000);
        QTest::qWait(500);
        QVERIFY(!playing->isFailed());
    }

    // A web page in place of the hosted player's script (a portal) is a player that did not load:
    // the same panel, and Retry with the player back plays.
    void playerScriptReplacedShowsRetry()
    {
        m_providers->on("GET", QStringLiteral("/api/player.js"),
            FakeResponse::text("<html><body>Sign in to the network</body></html>", 200, "text/html"));
        PlayerFixture player;
        DesktopWebMediaPlayerScreen *screen = player.open(vimeoSource());
        QTRY_VERIFY_WITH_TIMEOUT(screen->isFailed(), 15000);
        QTRY_VERIFY(findByText(screen, QStringLiteral("Unable to load this video")));
        FakeProviders::install(*m_providers);
        const qsizetype asked = m_providers->requestsTo(QStringLiteral("/api/player.js")).size();
        auto *retry = qobject_cast<QPushButton *>(findByText(screen, QStringLiteral("Retry")));
        QVERIFY(retry);
        retry->click();
        QTRY_VERIFY_WITH_TIMEOUT(m_providers->requestsTo(QStringLiteral("/api/player.js")).size() > asked, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(!screen->isLoading(), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(FakeProviders::events(*m_providers).contains(QStringLiteral("created-desktop-player")), 15000);
        QVERIFY(!screen->isFailed());
    }

    // While the failure panel shows, the page under it is out of the Tab chain: Tab goes round the
    // bar and "Retry" only, and Escape leaves the lesson as Back does.
    void failurePanelLetsTheKeyboardOut()
    {
        PlayerFixture player;
        DesktopWebMediaPlayerScreen *screen = player.open({ DesktopPlaybackKind::iframeEmbed,
            DesktopMediaProvider::customEmbed, QUrl(QStringLiteral("https://video.unreachable.invalid/embed/5")) });
        QTRY_VERIFY_WITH_TIMEOUT(screen->isFailed(), 15000);
        QWidget *root = player.shell.root.get();
        root->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(root));
        QWidget *page = screen->webView()->widget();
        QVERIFY(!page->isVisible());
        QStringList reached;
        for (int i = 0; i < 20; ++i) {
            QWidget *from = QApplication::focusWidget();
            QTest::keyClick(from ? from : screen, Qt::Key_Tab);
            QWidget *at = QApplication::focusWidget();
            QVERIFY(at && at != page && !page->isAncestorOf(at));
            reached << at->accessibleName();
        }
        for (const char *name : { "Back to lessons", "Open externally", "Mark Complete", "Retry" })
            QVERIFY2(reached.contains(QString::fromLatin1(name)), name);
        const int depth = player.shell.nav->depth();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(player.screen.isNull(), 5000);
        QCOMPARE(player.shell.nav->depth(), depth - 1);
    }

    // A hosted lesson by keyboard: it opens with focus on a named control of its own, and "Mark
    // Complete" is a few Tabs from its first control.
    void playingLessonByKeyboard()
    {
        PlayerFixture player;
        QWidget *root = player.shell.root.get();
        root->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(root));
        DesktopWebMediaPlayerScreen *screen = player.open(vimeoSource());
        QTRY_VERIFY_WITH_TIMEOUT(screen->isPageLoaded(), 15000);
        QWidget *focus = QApplication::focusWidget();
        QVERIFY(focus && (focus == screen || screen->isAncestorOf(focus)));
        QVERIFY2(!focus->accessibleName().isEmpty(), focus->metaObject()->className());
        QWidget *first = firstTabStop(screen);
        QVERIFY(first);
        first->setFocus(Qt::TabFocusReason);
        QStringList reached;
        for (int tabs = 0; tabs <= 15 && reached.value(tabs - 1) != QLatin1String("Mark Complete"); ++tabs) {
            if (tabs > 0)
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            reached << (QApplication::focusWidget() ? QApplication::focusWidget()->accessibleName() : QString());
        }
        QVERIFY2(
            reached.constLast() == QLatin1String("Mark Complete"), qPrintable(reached.join(QStringLiteral(" → "))));
    }

    // Closing twice saves once and leaves once; disposal saves once more. The estimate of the
    // progress timer is what is saved when the page reports nothing.
    void closingTwiceSavesOnceThenDisposalSaves()
    {
        PlayerFixture player;
        DesktopWebMediaPlayerScreen *screen = player.open(vimeoSource());
        QTRY_VERIFY_WITH_TIMEOUT(screen->isPageLoaded(), 15000);
        player.clock.advance(10000);
        QTRY_COMPARE_WITH_TIMEOUT(player.saves().size(), 1, 5000);
        QCOMPARE(screen->progressText(), QStringLiteral("Watching"));
        const int depth = player.shell.nav->depth();
        screen->_closePlayer();
        screen->_closePlayer();
        QTRY_VERIFY_WITH_TIMEOUT(player.screen.isNull(), 5000);
        QCOMPARE(player.shell.nav->depth(), depth - 1);
        QTRY_COMPARE_WITH_TIMEOUT(player.saves().size(), 3, 5000);
        QTest::qWait(100);
        QCOMPARE(player.saves().size(), 3);
        for (const Json &save : player.saves())
            QCOMPARE(save["watched_seconds"].get<int>(), 10);
    }

    // Pictures for a look by eye (KESTOVAR_GRAB_DIR) at 1280 x 720: playing with the watermark, the
    // play button, "Video unavailable".
    void grabs()
    {
        const QString folder = grabFolder();
        if (folder.isEmpty())
            QSKIP("KESTOVAR_GRAB_DIR is not set");
        FakeProviders::install(*m_providers, true);
        PlayerFixture player;
        DesktopGrabScope dressed(player.shell.root.get());
        const FixedWatermarkSlot moved;
        Profile student;
        student.id = 4021;
        student.name = QStringLiteral("Asha Raman");
        student.mobile = QStringLiteral("9876543210");
        ControllerRegistry::instance().find<UserController>()->userProfile.update(
            [&student](std::optional<Profile> &profile) { profile = student; });
        DesktopWebMediaPlayerScreen *screen = player.open(vimeoSource(), 600);
        QTRY_VERIFY_WITH_TIMEOUT(screen->showsPlayButton() && !screen->isLoading(), 15000);
        screen->_handleProgressMessage(QStringLiteral("150,600"));
        QTest::qWait(1500);
        player.shell.root->grab().save(folder + QStringLiteral("/web_player_play_button.png"));
        screen->_manualPlay();
        player.clock.advance(5000);
        QTest::qWait(1500);
        player.shell.root->grab().save(folder + QStringLiteral("/web_player_playing.png"));
    }

    void grabUnavailable()
    {
        const QString folder = grabFolder();
        if (folder.isEmpty())
            QSKIP("KESTOVAR_GRAB_DIR is not set");
        PlayerFixture player;
        DesktopGrabScope dressed(player.shell.root.get());
        const FixedWatermarkSlot moved;
        player.open(DesktopMediaSource {});
        player.clock.advance(8000);
        QTest::qWait(200);
        player.shell.root->grab().save(folder + QStringLiteral("/web_player_unavailable.png"));
    }
};

KESTOVAR_TEST(WebPlayerScreenTest)
#include "web_player_screen_test.moc"
