// The phone hosted-video screens on stand-ins of the providers' players: resume only above 10 s,
// saves only for a real lesson with a reported position, the Bunny back that stores before it
// leaves, the playback speed kept for the next video, and a player that does not load shown as a
// failure whose Retry loads it again.

#include "layout_checks.h"
#include "phone_grab_scope.h"
#include "fake_providers_support.h"
#include "fake_youtube_support.h"
#include "shell_fixture.h"
#include "test_helpers.h"
#include "test_registry.h"
#include "web_test_support.h"

#include "app/screen/videoscreen/bunny.h"
#include "app/screen/videoscreen/videoscreen.h"
#include "app/screen/videoscreen/vimeo_player.h"
#include "app/services/video_progress_service.h"
#include "app/widget/empty_state.h"
#include "app/widget/app_button.h"
#include "platform/async/fake_clock.h"
#include "platform/json/json.h"
#include "platform/display/system_chrome.h"
#include "platform/storage/preferences.h"
#include "platform/web/web_view.h"

#include <QAbstractButton>
#include <QTest>
#include <QUrlQuery>

namespace {

// The defaults describe a tracked lesson. Content 31 in package 7 is the pair whose record
// stored() reads, so a test that passes other ids cannot look for its progress there. The 300 s
// duration is the total expected when the player reports no length.
HostedVideoArguments lesson(const QString &link, std::optional<qint64> content = 31, std::optional<qint64> package = 7,
    qint64 duration = 300)
{
    HostedVideoArguments arguments;
    arguments.link = link;
    arguments.title = QStringLiteral("Forces and motion");
    arguments.contentId = content;
    arguments.packageId = package;
    arguments.durationSeconds = duration;
    // Comes back as sub_topic_id in the stored record, where savesOnlyARealPosition checks it.
    arguments.subTopicId = 5;
    return arguments;
}

const QString kVimeo = QStringLiteral("https://vimeo.com/987");
// The path matters: unloadablePlayerShowsRetry breaks /embed/55/abc-def, the frame address that
// belongs to this link.
const QString kBunny = QStringLiteral("https://player.mediadelivery.net/play/55/abc-def");
const QString kYoutube = QStringLiteral("https://www.youtube.com/watch?v=dQw4w9WgXcQ");

// Puts the screens on a fake clock, so their timers move only when a test calls advance(). The web
// page itself still runs in real time, which is why page events are waited for and saves are
// stepped.
struct HostedFixture : ShellFixture {
    FakeClock clock;
    explicit HostedFixture(qint64 resumeAt = 0)
    {
        // Installed before a screen is opened, so that the screen's timers start on the fake clock
        // and not on the real one.
        clock.install();
        storeToken(QStringLiteral("tok-1"));
        backend.onJson("POST", "/api/video-progress/update", Json { { "status", true } });
        // What the screen gets when it asks where to resume: HostedFixture f(11) makes the backend
        // answer 11 watched seconds.
        backend.onJson("POST", "/api/video-progress/resume", Json { { "data", { { "watched_seconds", resumeAt } } } });
        root->resize(812, 375);
        // A page underneath, so that leaving the player has somewhere to go and the depth can drop
        // by one.
        nav->push(new QWidget, QStringLiteral("lessons"));
    }
    // This body runs before the members and the base are destroyed, so the player page goes while
    // the backend and the fake clock still exist.
    ~HostedFixture()
    {
        nav->replaceAll(new QWidget, QStringLiteral("end"), Navigator::Transition::None);
        // One turn of the event loop lets posted work, such as deferred deletes, finish while the
        // fake clock is still installed.
        QTest::qWait(1);
        // The clock member is about to be destroyed, so the global instance must stop pointing at
        // it first.
        Clock::setInstance(nullptr);
    }
    template <typename Screen> Screen *open(const HostedVideoArguments &arguments)
    {
        // The screen is handed to the navigation and the tests never delete it; the returned
        // pointer is for looking at it while its page is open.
        auto *screen = new Screen(arguments);
        show(screen, QStringLiteral("player"));
        return screen;
    }
    // The stored progress of the lesson, or null.
    Json stored() const
    {
        // The key takes the package before the content: 7 and 31, the defaults of lesson(). A
        // missing record gives a default Json, which is null, so is_null() means that nothing was
        // saved.
        const std::optional<QString> text = prefs->getString(VideoProgressKeys::record(7, 31));
        return text ? Json::parse(text->toStdString()) : Json();
    }
    int resumeLookups() const { return int(backend.requestsTo(QStringLiteral("/api/video-progress/resume")).size()); }
};

// Reads back what the player frame was told: each request to /got carries one message in its data
// parameter. Full decoding turns %7B%22event%22 back into {"event", so a test can compare the
// message as plain JSON text.
QStringList framePosts(const FakeBackend &server)
{
    QStringList posts;
    for (const RecordedRequest &request : server.requestsTo(QStringLiteral("/got")))
        posts.append(QUrlQuery(request.query).queryItemValue(QStringLiteral("data"), QUrl::FullyDecoded));
    return posts;
}

} // namespace

class HostedVideoScreensTest : public QObject
{
    Q_OBJECT

private:
    // One server shared by all tests of the class. It stays null when it could not be set up, and
    // init() then skips each test instead of letting it run into the null pointer.
    FakeBackend *m_providers = nullptr;

private slots:
    void initTestCase()
    {
        QString why;
        m_providers = WebTestEnvironment::setUp(QStringLiteral(KESTOVAR_TEST_WEB_MODULE), &why);
    }

    void init()
    {
        if (!m_providers)
            QSKIP("The test web server cannot speak TLS here.");
        // The request log outlives a test. Without this, the seek-11 of the row "vimeo 11" would
        // still be there for "youtube 10", which demands that no seek was reported.
        m_providers->clearRequests();
        // Installed again for each row because unloadablePlayerShowsRetry replaces single answers
        // on the shared server, and a row that fails halfway would leave its broken player behind.
        FakeProviders::install(*m_providers);
        m_providers->on("GET", QStringLiteral("/iframe_api"), FakeResponse::text(FakeYoutube::playerApi(), 200, "application/javascript"));
    }

    // A stored position of 10 s starts at the beginning; 11 s resumes (Vimeo through its player,
    // YouTube once its player is ready).
    void resumeOnlyAboveTenSeconds_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<qint64>("stored");
        QTest::addColumn<bool>("resumes");
        QTest::newRow("vimeo 10") << "vimeo" << qint64(10) << false;
        QTest::newRow("vimeo 11") << "vimeo" << qint64(11) << true;
        QTest::newRow("youtube 10") << "youtube" << qint64(10) << false;
        QTest::newRow("youtube 11") << "youtube" << qint64(11) << true;
    }
    void resumeOnlyAboveTenSeconds()
    {
        QFETCH(QString, kind);
        QFETCH(qint64, stored);
        QFETCH(bool, resumes);
        // The row's position becomes the backend's answer, so it has to be given before the screen
        // opens and asks for it.
        HostedFixture f(stored);
        // The two branches give pointers to different classes, which have no common type of their
        // own; casting one to the base lets the other convert to it.
        HostedVideoScreen *screen = kind == QLatin1String("vimeo")
            ? static_cast<HostedVideoScreen *>(f.open<VimeoVideoScreen>(lesson(kVimeo)))
            : f.open<YoutubeVideoScreen>(lesson(kYoutube));
        QVERIFY(screen->hasWebView());
        QTRY_VERIFY_WITH_TIMEOUT(screen->isPageReady(), 15000);
        // Waited for in both cases: a missing seek proves something only once the position has
        // really been asked for, and asked for just once.
        QTRY_COMPARE_WITH_TIMEOUT(f.resumeLookups(), 1, 5000);
        if (resumes) {
            QTRY_VERIFY_WITH_TIMEOUT(FakeProviders::events(*m_providers).contains(QStringLiteral("seek-11")), 15000);
        } else {
            QTest::qWait(800);
            QCOMPARE(screen->resumePosition(), 0);
            for (const QString &name : FakeProviders::events(*m_providers))
                QVERIFY2(!name.startsWith(QLatin1String("seek-")), qPrintable(name));
        }
    }

    // Nothing is saved before the player reports a position; then the 10 s save stores it with the
    // length the player reported.
    void savesOnlyARealPosition_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("report");
        QTest::addColumn<int>("total");
        QTest::newRow("vimeo") << "vimeo" << "fakeVimeo.emit('timeupdate', { seconds: 42.4, duration: 250 });" << 250;
        QTest::newRow("youtube") << "youtube" << "window.fakeYt.time = 42.4; window.fakeYt.length = 250;" << 250;
        // Without a reported length the lesson's own duration is the total.
        QTest::newRow("youtube without length") << "youtube" << "window.fakeYt.time = 42.4;" << 300;
    }
    void savesOnlyARealPosition()
    {
        QFETCH(QString, kind);
        QFETCH(QString, report);
        QFETCH(int, total);
        HostedFixture f;
        HostedVideoScreen *screen = kind == QLatin1String("vimeo")
            ? static_cast<HostedVideoScreen *>(f.open<VimeoVideoScreen>(lesson(kVimeo)))
            : f.open<YoutubeVideoScreen>(lesson(kYoutube));
        QTRY_VERIFY_WITH_TIMEOUT(screen->isPageReady(), 15000);
        QVERIFY(screen->isTimerActive());
        // Reaches the first save without waiting 10 s. The player is ready but has reported no
        // position, so this save has to leave no record, not one of 0 s.
        f.clock.advance(10'000);
        QVERIFY(f.stored().is_null());

        screen->webView()->runJavaScript(report);
        // The script runs in the web page, so its effect comes back later and is polled for. 42.4
        // s is kept as the whole second 42. The fake clock stands still meanwhile, so no save can
        // slip in early.
        QTRY_COMPARE_WITH_TIMEOUT(screen->watchedSeconds(), 42, 15000);
        f.clock.advance(10'000);
        // Read without a wait: the local record has to exist by the time advance() returns.
        const Json record = f.stored();
        QVERIFY(!record.is_null());
        // A missing key gives -1, which no expected value equals, so the comparison fails with a
        // readable number.
        QCOMPARE(record.value("watched", -1), 42);
        QCOMPARE(record.value("total", -1), total);
        QCOMPARE(record.value("sub_topic_id", -1), 5);
    }

    // A video that is no lesson (an id of 0 or none) starts no timer, asks for no position and,
    // on YouTube, says it is a recorded class.
    void noIdsNoTracking_data()
    {
        // With hasContent false both ids are left out altogether, which is a different input from
        // an id of 0.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("hasContent");
        QTest::addColumn<qint64>("content");
        QTest::addColumn<qint64>("package");
        QTest::newRow("vimeo zeros") << "vimeo" << true << qint64(0) << qint64(0);
        // The two Bunny rows each take away one id only, so one valid id must not be enough for
        // tracking.
        QTest::newRow("bunny no content") << "bunny" << true << qint64(0) << qint64(7);
        QTest::newRow("bunny no package") << "bunny" << true << qint64(31) << qint64(0);
        QTest::newRow("youtube none") << "youtube" << false << qint64(0) << qint64(0);
    }
    void noIdsNoTracking()
    {
        QFETCH(QString, kind);
        QFETCH(bool, hasContent);
        QFETCH(qint64, content);
        QFETCH(qint64, package);
        // 30 s lies above the resume limit, so the screen would have a position to jump to if it
        // asked; the zero lookups below are not explained by an empty answer.
        HostedFixture f(30);
        const std::optional<qint64> contentId = hasContent ? std::optional<qint64>(content) : std::nullopt;
        const std::optional<qint64> packageId = hasContent ? std::optional<qint64>(package) : std::nullopt;
        HostedVideoScreen *screen = nullptr;
        if (kind == QLatin1String("vimeo"))
            screen = f.open<VimeoVideoScreen>(lesson(kVimeo, contentId, packageId));
        else if (kind == QLatin1String("bunny"))
            screen = f.open<BunnyVideoScreen>(lesson(kBunny, contentId, packageId));
        else
            screen = f.open<YoutubeVideoScreen>(lesson(kYoutube, contentId, packageId));
        QTRY_VERIFY_WITH_TIMEOUT(screen->isPageReady(), 15000);
        // The checks for absence come only after the page is ready and the layout has settled.
        // Made at once, they would pass merely because nothing had begun yet.
        QVERIFY(LayoutChecks::settleForPicture(f.root.get()));
        QVERIFY(!screen->isTimerActive());
        QCOMPARE(f.resumeLookups(), 0);
        if (kind == QLatin1String("youtube"))
            QVERIFY(visibleTexts(screen).contains(QStringLiteral("Recorded video class")));
    }

    // Back saves the reported position and only then leaves; a second press does nothing more.
    void bunnyBackSavesBeforeLeaving()
    {
        HostedFixture f;
        auto *screen = f.open<BunnyVideoScreen>(lesson(kBunny));
        QCOMPARE(SystemChrome::systemUIMode(), SystemChrome::UiMode::immersiveSticky);
        // Waits until the player's position has reached the screen, since a back press before that
        // would have nothing real to save.
        QTRY_VERIFY_WITH_TIMEOUT(screen->watchedSeconds() >= 119, 15000);
        QCOMPARE(screen->knownDuration(), 120);
        // The fake clock has not been advanced, so the 10 s save has not run. A record found later
        // can therefore come only from the back press.
        QVERIFY(f.stored().is_null());

        Json atPop;
        bool popped = false;
        QObject::connect(f.nav.get(), &Navigator::routeChanged, f.nav.get(), [&](const RouteInfo &) {
            // Only the first route change counts. The record is read inside the signal, at the
            // moment of leaving; read after the wait, it would not show whether the save came
            // first.
            if (!popped) {
                popped = true;
                atPop = f.stored();
            }
        });
        QPointer<BunnyVideoScreen> guard(screen);
        // Taken before both presses, so that depth - 1 shows that two presses removed one page and
        // not two.
        const int depth = f.nav->depth();
        screen->_onBack();
        // Follows with no event loop turn in between, so it can arrive while the first press is
        // still saving.
        screen->_onBack();
        QTRY_VERIFY(popped);
        QCOMPARE(f.nav->depth(), depth - 1);
        QVERIFY(!atPop.is_null());
        // The same 119 s that the wait above saw, now in the record; the default of 0 makes a
        // missing key fail.
        QVERIFY(atPop.value("watched", 0) >= 119);
        QCOMPARE(atPop.value("total", 0), 120);
        // Opening the player hid the system bars; leaving has to bring them back and return the
        // phone to portrait, or the next page would inherit the player's full screen.
        QCOMPARE(SystemChrome::systemUIMode(), SystemChrome::UiMode::edgeToEdge);
        QCOMPARE(SystemChrome::preferredOrientations(), SystemChrome::portrait);
    }

    // The chip starts at "1x"; choosing 1.5 redraws it, stores it, tells the player frame (its
    // origin only), and the next Bunny and Vimeo pages start at 1.5.
    void speedIsKept()
    {
        HostedFixture f;
        PhoneGrabScope phone(f.root.get(), false);
        // Set again after the scope has been made, so the page is 812 by 375 whatever the scope
        // does to the size.
        f.root->resize(812, 375);
        auto *screen = f.open<BunnyVideoScreen>(lesson(kBunny));
        QCOMPARE(screen->speedText(), QStringLiteral("1x"));
        QTRY_VERIFY_WITH_TIMEOUT(screen->isPageReady(), 15000);
        screen->_showSpeedSheet();
        QVERIFY(LayoutChecks::settleForPicture(f.root.get()));
        // The sheet's rows are found by object name, which ends in the same label that the chip
        // shows.
        QWidget *row = f.root->findChild<QWidget *>(QStringLiteral("bunnySpeed_1.5x"));
        QVERIFY(row);
        // Pictures are taken only when a grab folder is given; then a picture that cannot be saved
        // fails the test.
        if (!grabFolder().isEmpty())
            QVERIFY(f.root->grab().save(grabFolder() + QStringLiteral("/bunny_speed_sheet.png")));
        clickWidget(row);
        QTRY_COMPARE(screen->speedText(), QStringLiteral("1.5x"));
        // Compared as an optional, so a missing key fails too and is not read as some default
        // speed.
        QCOMPARE(f.prefs->getDouble(QStringLiteral("vp_speed")), std::optional<double>(1.5));
        // The message is matched as exact text, so the order of its keys and the form of the
        // number are part of what is checked.
        QTRY_VERIFY_WITH_TIMEOUT(
            framePosts(*m_providers).contains(QStringLiteral("{\"event\":\"playbackRate\",\"rate\":1.5}")), 15000);
        if (!grabFolder().isEmpty()) {
            QVERIFY(LayoutChecks::settleForPicture(f.root.get()));
            QVERIFY(f.root->grab().save(grabFolder() + QStringLiteral("/bunny_player.png")));
        }

        // A new screen in the same fixture shares its preferences, and its chip has to be right at
        // once, before its page is ready.
        auto *next = f.open<BunnyVideoScreen>(lesson(kBunny));
        QCOMPARE(next->speedText(), QStringLiteral("1.5x"));
        auto *vimeo = f.open<VimeoVideoScreen>(lesson(kVimeo));
        QCOMPARE(vimeo->speed(), 1.5);
    }

    // The pages embed over https only and ask for no microphone or camera; a Bunny link that is
    // not an https Bunny address is not embedded.
    void pagesStayInTheirLane()
    {
        // The pages are built by static methods, so they can be checked as text without opening a
        // screen.
        const QStringList pages { YoutubeVideoScreen::playerHtml(QStringLiteral("dQw4w9WgXcQ")),
            VimeoVideoScreen::playerHtml(kVimeo), BunnyVideoScreen::playerHtml(kBunny) };
        for (const QString &page : pages) {
            // Has to come first: an empty page contains none of the forbidden words and would pass
            // all the checks below.
            QVERIFY(!page.isEmpty());
            // The colon matters: "http:" is not part of "https:", so secure addresses do not trip
            // this.
            QVERIFY(!page.contains(QLatin1String("http:")));
            QVERIFY(!page.contains(QLatin1String("microphone")));
            QVERIFY(!page.contains(QLatin1String("camera")));
        }
        // The right host, refused for its scheme alone. A refused link gives an empty page.
        QVERIFY(BunnyVideoScreen::playerHtml(QStringLiteral("http://player.mediadelivery.net/play/55/abc")).isEmpty());
        // The Bunny name is only the beginning of this host, so a check for "starts with" or
        // "contains" would let it in.
        QVERIFY(BunnyVideoScreen::playerHtml(QStringLiteral("https://mediadelivery.net.evil.example/play/55/a")).isEmpty());
        // This host ends in the Bunny name but has no dot before it, so a plain check of the
        // ending would let it in.
        QVERIFY(BunnyVideoScreen::playerHtml(QStringLiteral("https://evilmediadelivery.net/play/55/a")).isEmpty());
        // The number is found behind other path parts and without the query:
        // channels/staff/123456?h=1 gives 123456. The next check passes a bare number, which comes
        // back unchanged.
        QCOMPARE(VimeoVideoScreen::vimeoId(QStringLiteral("https://vimeo.com/channels/staff/123456?h=1")),
            QStringLiteral("123456"));
        QCOMPARE(VimeoVideoScreen::vimeoId(QStringLiteral("987654")), QStringLiteral("987654"));
    }

    // A player that does not arrive (its script or frame answered by a web page or a 5xx, as a portal
    // or a failing network does) shows "Unable to load this video" with Retry in place of an endless
    // black page; Retry asks the provider again and the player that answers then plays.
    void unloadablePlayerShowsRetry_data()
    {
        QTest::addColumn<QString>("kind");
        // The path is used twice: its answer is broken first, and the requests to it are counted
        // after Retry.
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        // A status of 200 with a web page in it: the load itself succeeds, so only the missing
        // player can give the failure away.
        QTest::newRow("vimeo script a web page") << "vimeo" << "/api/player.js" << 200;
        QTest::newRow("youtube script 502") << "youtube" << "/iframe_api" << 502;
        // No player script and not a word from the frame for 15 s.
        QTest::newRow("bunny frame a web page") << "bunny" << "/embed/55/abc-def" << 200;
    }
    void unloadablePlayerShowsRetry()
    {
        QFETCH(QString, kind);
        QFETCH(QString, path);
        QFETCH(int, status);
        // Replaces the good answer that init() has just installed, and does so before the screen
        // opens and asks.
        m_providers->on("GET", path, FakeResponse::text("<html><body>Sign in to the network</body></html>", status, "text/html"));
        HostedFixture f;
        PhoneGrabScope phone(f.root.get(), false);
        HostedVideoScreen *screen = nullptr;
        if (kind == QLatin1String("vimeo"))
            screen = f.open<VimeoVideoScreen>(lesson(kVimeo));
        else if (kind == QLatin1String("bunny"))
            screen = f.open<BunnyVideoScreen>(lesson(kBunny));
        else
            screen = f.open<YoutubeVideoScreen>(lesson(kYoutube));
        // Real time, since the fake clock is not advanced here. 25 s leaves room for the Bunny
        // row, which fails only after 15 s of silence.
        QTRY_VERIFY_WITH_TIMEOUT(screen->isFailed(), 25000);
        QVERIFY(!screen->isLoading());
        auto *failure = screen->findChild<EmptyState *>(QStringLiteral("loadFailed"));
        QVERIFY(failure && failure->isVisible() && failure->property("loadFailure").toBool());
        const QStringList texts = visibleTexts(screen);
        QVERIFY(texts.contains(QStringLiteral("Unable to load this video")));
        QVERIFY(texts.contains(QStringLiteral("Please check your internet connection and try again.")));
        QVERIFY(!screen->webView()->widget()->isVisible());
        // Only the failure page's back arrow and Retry can be reached.
        const QWidget *page = screen->findChild<QWidget *>(QStringLiteral("hostedPlayerFailure"));
        // isVisible() is true even for a button that another widget merely covers, so the player's
        // own controls have to be hidden while the failure shows.
        for (const QAbstractButton *button : screen->findChildren<QAbstractButton *>()) {
            if (button->isVisible())
                QVERIFY2(page->isAncestorOf(button), qPrintable(button->objectName()));
        }
        QVERIFY(LayoutChecks::settleForPicture(f.root.get()));
        if (!grabFolder().isEmpty())
            QVERIFY(f.root->grab().save(grabFolder() + QStringLiteral("/hosted_%1_failed.png").arg(kind)));

        // The good answers have to be back before the click, because Retry asks the provider
        // again.
        FakeProviders::install(*m_providers);
        m_providers->on("GET", QStringLiteral("/iframe_api"), FakeResponse::text(FakeYoutube::playerApi(), 200, "application/javascript"));
        // Counted before the click. The later check wants more than this number and not exactly
        // one more, as a page may ask for the same path several times.
        const qsizetype asked = m_providers->requestsTo(path).size();
        failure->button()->click();
        QTRY_VERIFY_WITH_TIMEOUT(screen->isPageReady(), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(m_providers->requestsTo(path).size() > asked, 5000);
        // Without a player script, a ready page does not yet prove that the frame plays; a
        // position near the end does.
        if (kind == QLatin1String("bunny"))
            QTRY_VERIFY_WITH_TIMEOUT(screen->watchedSeconds() >= 119, 15000);
        QVERIFY(!screen->isFailed());
        QVERIFY(screen->webView()->widget()->isVisible());
        // The pointer is used without a null check: the failure widget has to stay a child of the
        // screen, hidden and not deleted.
        QVERIFY(!screen->findChild<EmptyState *>(QStringLiteral("loadFailed"))->isVisible());
    }

    // The YouTube page as a student sees it (grab for a look).
    void youtubeScreenGrab()
    {
        if (grabFolder().isEmpty())
            QSKIP("No grab folder.");
        HostedFixture f;
        PhoneGrabScope phone(f.root.get(), false);
        auto *screen = f.open<YoutubeVideoScreen>(lesson(kYoutube));
        QTRY_VERIFY_WITH_TIMEOUT(screen->isPageReady(), 15000);
        QVERIFY(LayoutChecks::settleForPicture(f.root.get()));
        QVERIFY(f.root->grab().save(grabFolder() + QStringLiteral("/youtube_screen.png")));
        QVERIFY(visibleTexts(screen).contains(QStringLiteral("Progress is saved automatically")));
    }
};

// The class is declared with Q_OBJECT in a .cpp file, so the .moc include that follows must stay
// or its signal and slot code is missing at link time.
KESTOVAR_TEST(HostedVideoScreensTest)
#include "hosted_video_screens_test.moc"
