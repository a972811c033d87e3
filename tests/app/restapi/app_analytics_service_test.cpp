/*
 * Runs the analytics service against a fake backend and a clock the tests move by hand, then reads
 * back the events the backend recorded. Screen views, failed request reports and heartbeats go to
 * one path and are told apart by their "event" member. Repeat windows, the heartbeat and the send
 * timeout follow the fake clock, while the replies need real time in the event loop, so tests
 * alternate between advancing the clock and waiting. A test that wants a second screen view
 * recorded must first wait until the previous one is finished.
 */
#include "app/services/app_analytics_service.h"
#include "platform/json/json_values.h"
#include "restapi_support.h"
#include "test_registry.h"

#include <QTest>

namespace {

// Gives the member names in the order the object holds them, so comparing the result checks order
// as well as presence. The expected lists are not alphabetical, so they rely on Json keeping
// insertion order.
QStringList keysOf(const Json &object)
{
    QStringList keys;
    for (const auto &member : object.items())
        keys << QString::fromStdString(member.key());
    return keys;
}

// Starts each test signed in and with a backend that accepts events at once. Tests that need a
// missing token or a slow reply change this after construction.
struct AnalyticsFixture : RestFixture {
    AnalyticsFixture()
    {
        signIn(QStringLiteral("tok-a"));
        backend.onJson("POST", "/api/app-analytics/heartbeat", Json { { "status", true } });
    }
    // Parses the recorded bodies in the order they were recorded; tests index into the result by
    // that order.
    QList<Json> events() const
    {
        QList<Json> result;
        for (const RecordedRequest &request : analyticsEvents())
            result << request.json();
        return result;
    }
    // Lets in-flight sends finish.
    void settle() const { QTest::qWait(60); }
    // Waits until no screen view is out: one sent before would be dropped.
    bool idle() const
    {
        // The limit is 10 seconds of real time, apart from the fake clock. A timeout gives false,
        // so callers wrap this in QVERIFY.
        return QTest::qWaitFor([this] { return !analytics.isSending(); }, 10000);
    }
};

} // namespace

class AppAnalyticsServiceTest : public QObject
{
    Q_OBJECT
private slots:
    // Cleaning turns underscores and hyphens into spaces, drops one leading slash, trims the ends
    // and joins runs of white space. If nothing is left, the name becomes "App".
    void screenNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("route") << "/test_series-details"
                               << "test series details";
        QTest::newRow("blank") << "   "
                               << "App";
        QTest::newRow("slash only") << "/"
                                    << "App";
        QTest::newRow("runs of space") << " My__Courses \t page"
                                       << "My Courses page";
        QTest::newRow("one slash dropped") << "//x"
                                           << "/x";
    }
    void screenNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(AppAnalyticsService::_cleanScreenName(name), expected);
    }

    // Reported endpoints lose host and query, and segments that vary are replaced by placeholders,
    // so calls to the same route look alike: 15 becomes :id, a long token becomes :value.
    void endpoints_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("expected");
        QTest::newRow("id and query") << "https://h.example/api/sub-topic/15/contents?package_id=2"
                                      << "/api/sub-topic/:id/contents";
        // The limit lies between 48 and 49 characters: 49 letters are replaced, 48 are kept.
        QTest::newRow("long token") << "https://h/api/content-libraries/" + QString(49, QLatin1Char('a'))
                                    << "/api/content-libraries/:value";
        QTest::newRow("48 chars kept") << "https://h/api/x/" + QString(48, QLatin1Char('b'))
                                       << "/api/x/" + QString(48, QLatin1Char('b'));
        // Length alone does not decide. This segment has 50 characters, but its dot keeps it from
        // being taken for a token.
        QTest::newRow("long with dot kept") << "https://h/api/" + QString(49, QLatin1Char('c')) + "."
                                            << "/api/" + QString(49, QLatin1Char('c')) + ".";
        QTest::newRow("unparsable cut") << "http://[" + QString(200, QLatin1Char('z'))
                                        << "http://[" + QString(112, QLatin1Char('z'));
    }
    void endpoints()
    {
        QFETCH(QString, url);
        QFETCH(QString, expected);
        QCOMPARE(AppAnalyticsService::_safeEndpoint(url), expected);
    }

    void screenViewsRepeatOnlyAfter20s()
    {
        AnalyticsFixture f;
        f.analytics.trackScreen(QStringLiteral("Courses"));
        QVERIFY(f.idle());
        // At 19 seconds the same screen is still held back.
        f.clock.advance(19000);
        f.analytics.trackScreen(QStringLiteral("Courses"));
        // QTRY_COMPARE stops as soon as the count matches, so without this pause a wrongly sent
        // second event could arrive after the check.
        f.settle();
        QTRY_COMPARE(f.events().size(), 1);
        // Now exactly 20 seconds after the first view, the repeat goes out. The call held back at
        // 19 seconds did not restart the window.
        f.clock.advance(1000);
        f.analytics.trackScreen(QStringLiteral("Courses"), QStringLiteral("My courses"));
        QVERIFY(f.idle());
        // Another screen name does not have to wait for the window, but it does need the previous
        // send to be over, hence the idle check before it.
        f.analytics.trackScreen(QStringLiteral("Tests"));
        f.settle();
        QTRY_COMPARE(f.events().size(), 3);
        const QList<Json> events = f.events();
        QCOMPARE(events[1]["screen_title"].get<std::string>(), std::string("My courses"));
        QCOMPARE(events[2]["screen_name"].get<std::string>(), std::string("Tests"));
    }

    void eventMembersAndHeaders()
    {
        AnalyticsFixture f;
        f.analytics.trackScreen(QStringLiteral("/home_page"));
        // The list must be filled before first() is called, which may not be used on an empty
        // list.
        QTRY_VERIFY(!f.analyticsEvents().isEmpty());
        const RecordedRequest request = f.analyticsEvents().first();
        const Json event = request.json();
        QCOMPARE(keysOf(event),
            QStringList({ "session_id", "event", "screen_name", "screen_title", "app_version", "build_number",
                "platform", "device_type", "device_model", "os_version" }));
        QCOMPARE(event["event"].get<std::string>(), std::string("screen_view"));
        QCOMPARE(event["screen_name"].get<std::string>(), std::string("home page"));
        QCOMPARE(event["app_version"].get<std::string>(), std::string("1.5.10")); // no engine in tests
        QCOMPARE(event["build_number"].get<std::string>(), std::string("47"));
        // An unknown model is sent as null; the member itself stays, as the key list above
        // requires.
        QVERIFY(event["device_model"].is_null());
        // The token is the one the fixture signed in with, and version and build repeat the values
        // in the body.
        const QList<QPair<QByteArray, QByteArray>> headers
            = { { "authorization", "Bearer tok-a" }, { "content-type", "application/json" },
                  { "x-app-version", "1.5.10" }, { "x-build-number", "47" }, { "x-device-type", "windows" } };
        QCOMPARE(request.appHeaders(), headers);
        // The session id is made once and kept in the preferences.
        const QString id = QString::fromStdString(event["session_id"].get<std::string>());
        QVERIFY(id.startsWith(QLatin1String("app-")) && id.endsWith(QLatin1String("-windows")));
        QCOMPARE(
            Preferences::instance().getString(QStringLiteral("app_analytics_session_id")), std::optional<QString>(id));
    }

    // Three equal failures count once and a different error text counts separately, which makes
    // two events. After the window the first failure may be reported again, which makes three.
    void failedRequestsAreDeduplicatedFor45s()
    {
        AnalyticsFixture f;
        const QString url = QStringLiteral("https://h.example/api/sub-topic/15/contents?x=1");
        for (int i = 0; i < 3; ++i)
            f.analytics.trackApiRequest(12, QStringLiteral("boom"), QStringLiteral("get"), 500, false, url);
        f.analytics.trackApiRequest(12, QStringLiteral("other"), QStringLiteral("GET"), 500, false, url);
        f.analytics.trackApiRequest(12, std::nullopt, QStringLiteral("GET"), 200, true, url); // success: never
        f.settle();
        QTRY_COMPARE(f.events().size(), 2);
        // Advancing by exactly the window length is enough; the repeat is allowed at its end, not
        // just after it.
        f.clock.advance(AppAnalyticsService::kFailureRepeatWindow);
        f.analytics.trackApiRequest(12, QStringLiteral("boom"), QStringLiteral("GET"), 500, false, url);
        f.settle();
        QTRY_COMPARE(f.events().size(), 3);
        const QList<Json> events = f.events();
        const Json &event = events[0];
        // Skips the ten members common to the events, which eventMembersAndHeaders checks, and
        // leaves those added for a request report.
        QCOMPARE(keysOf(event).mid(10),
            QStringList({ "event_type", "api_method", "api_endpoint", "duration_ms", "success", "status_code",
                "error_message" }));
        QCOMPARE(event["event"].get<std::string>(), std::string("api_request"));
        QCOMPARE(event["api_method"].get<std::string>(), std::string("GET"));
        QCOMPARE(event["api_endpoint"].get<std::string>(), std::string("/api/sub-topic/:id/contents"));
        // No screen has been tracked in this test, so the fallback name is used.
        QCOMPARE(event["screen_name"].get<std::string>(), std::string("App"));
    }

    void failureMemoryIsBounded()
    {
        AnalyticsFixture f;
        // Without a token nothing is sent, yet the failures are still remembered. That lets the
        // loop fill the memory without any traffic, and the single event expected at the end can
        // only come from the calls after signing in.
        f.secureStore.entries.clear();
        const QString url = QStringLiteral("https://h.example/api/home-page");
        // Goes 40 over the limit, so at least 40 of the keys have to be forgotten.
        const int count = int(AppAnalyticsService::kMaxFailureKeys) + 40;
        for (int i = 0; i < count; ++i) {
            f.analytics.trackApiRequest(1, QStringLiteral("e%1").arg(i), QStringLiteral("GET"), 500, false, url);
            // Gives each failure its own time, so that oldest and newest can be told apart. The
            // steps are small to keep the latest entries well inside the repeat window.
            f.clock.advance(10);
        }
        QVERIFY(f.analytics.failureKeyCount() <= AppAnalyticsService::kMaxFailureKeys);
        // The newest reports still hold back their repeats; the oldest were forgotten.
        f.signIn(QStringLiteral("tok-a"));
        f.analytics.trackApiRequest(1, QStringLiteral("e%1").arg(count - 1), QStringLiteral("GET"), 500, false, url);
        // e0 was pushed out by the limit, so it counts as new and is sent, whereas the newest key
        // just before it is held back.
        f.analytics.trackApiRequest(1, QStringLiteral("e0"), QStringLiteral("GET"), 500, false, url);
        f.settle();
        QTRY_COMPARE(f.events().size(), 1);
        QCOMPARE(f.events().first()["error_message"].get<std::string>(), std::string("e0"));
    }

    void nothingWithoutAToken()
    {
        AnalyticsFixture f;
        f.secureStore.entries.clear();
        f.analytics.startHeartbeat(QStringLiteral("Desktop Dashboard"));
        f.analytics.trackApiRequest(
            1, QStringLiteral("x"), QStringLiteral("GET"), 500, false, QStringLiteral("https://h/a"));
        // Reaches the first heartbeat tick, so the timer path is checked for the missing token as
        // well as the direct calls.
        f.clock.advance(AppAnalyticsService::kHeartbeatInterval);
        f.settle();
        QCOMPARE(f.backend.requests().size(), 0);
        // The session id is not created either: it is made when an event is really to be sent.
        QVERIFY(!Preferences::instance().contains(QStringLiteral("app_analytics_session_id")));
    }

    void heartbeatIsSingleFlight()
    {
        AnalyticsFixture f;
        f.analytics.startHeartbeat(QStringLiteral("Desktop Dashboard"));
        // Starting the heartbeat reports the given screen at once as a screen view; the first tick
        // comes an interval later.
        QTRY_COMPARE(f.events().size(), 1);
        f.clock.advance(40000);
        FakeResponse held = FakeResponse::json(Json { { "status", true } });
        held.hold = true;
        // From here on replies are held until releaseHeld, which keeps the next screen view in
        // flight for as long as the test needs.
        f.backend.on("POST", "/api/app-analytics/heartbeat", held);
        f.analytics.trackScreen(QStringLiteral("Courses"));
        QTRY_COMPARE(f.backend.heldCount(), 1);
        // The tick comes while the screen view is still out: dropped, not delayed.
        f.clock.advance(5000);
        f.settle();
        // The view has been out for 5 seconds, which is below the 6 second send timeout, so it
        // still blocks the tick and has not been given up.
        QCOMPARE(f.backend.heldCount(), 1);
        // A request report is never dropped for that reason.
        f.analytics.trackApiRequest(
            1, QStringLiteral("x"), QStringLiteral("GET"), 500, false, QStringLiteral("https://h/a"));
        QTRY_COMPARE(f.backend.heldCount(), 2);
        f.backend.releaseHeld();
        QVERIFY(f.idle());
        // Puts the immediate reply back, or the next heartbeat would be held as well.
        f.backend.onJson("POST", "/api/app-analytics/heartbeat", Json { { "status", true } });
        f.clock.advance(AppAnalyticsService::kHeartbeatInterval);
        f.settle();
        // Four events: the dashboard view, the Courses view, the request report and one heartbeat.
        // A delayed tick instead of a dropped one would make five.
        QTRY_COMPARE(f.events().size(), 4);
        const QList<Json> events = f.events();
        QCOMPARE(events[0]["event"].get<std::string>(), std::string("screen_view"));
        QCOMPARE(events[3]["event"].get<std::string>(), std::string("heartbeat"));
        // A heartbeat carries the screen tracked last, not the one given to startHeartbeat.
        QCOMPARE(events[3]["screen_name"].get<std::string>(), std::string("Courses"));
    }

    void aSendThatHangsIsGivenUpAfter6s()
    {
        AnalyticsFixture f;
        FakeResponse held = FakeResponse::json(Json { { "status", true } });
        held.hold = true;
        f.backend.on("POST", "/api/app-analytics/heartbeat", held);
        f.analytics.trackScreen(QStringLiteral("A"));
        QTRY_COMPARE(f.backend.heldCount(), 1);
        // The backend still has not answered, so only the timeout can end this send and make the
        // service idle again.
        f.clock.advance(AppAnalyticsService::kSendTimeout);
        QVERIFY(f.idle());
        f.clock.advance(20000);
        f.analytics.trackScreen(QStringLiteral("B"));
        // The abandoned request counts too, because the backend recorded it on arrival. The second
        // one shows that the hung send no longer blocks new views.
        QTRY_COMPARE(f.backend.requests().size(), 2);
        // The route still holds its replies, so B is waiting too; let go of them before the
        // fixture is destroyed.
        f.backend.releaseHeld();
    }
};

KESTOVAR_TEST(AppAnalyticsServiceTest)
#include "app_analytics_service_test.moc"
