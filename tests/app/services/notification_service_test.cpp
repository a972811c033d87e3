/*
 * Checks where a notification payload leads: to a screen on the navigator, to an address handed to
 * the system, to a report sent to the backend or to a local notification. RoutingFixture supplies
 * a navigator with one root page and marks the dashboard as ready, so payloads route at once.
 * Tests about waiting taps call _resetForTests() first and onDashboardReady() later, because a tap
 * that comes before the dashboard is held. The service is used through static calls and keeps
 * state between them, so it is reset around each routing test.
 */
#include "controller_fixture.h"
#include "shell_fixture.h"

#include "app/app/get_dependency.h"
#include "app/screen/community/community_post_detail_screen.h"
#include "screen_stand_in.h"
#include "app/screen/purchases_course_list/purchases_course.h"
#include "app/screen/paid_test_series_list/test_series_details.h"
#include "app/services/notification_service.h"
#include "platform/launcher/external_opener.h"
#include "platform/notifications/local_notifications.h"
#include "platform/navigation/navigator.h"
#include "test_registry.h"

#include <QTest>

namespace {

// A navigator over a bare root page, and the addresses handed to the system.
struct RoutingFixture {
    // The screens a tap opens load at once: they talk to a local fake, never to the real host, and are
    // given a moment to hear back before they go, so nothing of this test reaches the next one.
    FakeBackend backend;
    // Declared before the navigator, which takes its address on construction; members are
    // destroyed in reverse order, so the host also outlives it.
    QWidget host;
    Navigator navigator { &host };
    QList<QUrl> opened;

    RoutingFixture()
    {
        // When a ControllerFixture was built first, its address stays in force, so requests reach
        // the backend which that test inspects.
        if (!qEnvironmentVariableIsSet("KESTOVAR_API_BASE")) // unless a controller fixture serves it
            backend.useAsApiBase();
        // The catalogue screens a tap opens find their controllers at once.
        GetDependency::dependencies();
        host.resize(375, 812);
        // The root page makes the depth 1, so one opened screen gives 2.
        navigator.push(new QWidget, QStringLiteral("Root"));
        // The reset has to come before onDashboardReady(), since it also clears the ready state.
        NotificationService::_resetForTests();
        NotificationService::onDashboardReady();
        // The launcher captures this fixture, which is why the destructor has to replace it before
        // the opened list goes away.
        ExternalOpener::setLauncher([this](const QUrl &url) {
            opened << url;
            return true;
        });
    }
    ~RoutingFixture()
    {
        QTest::qWait(100);
        ExternalOpener::setLauncher({});
        NotificationService::_resetForTests();
        ControllerRegistry::instance().reset();
    }
    QString details() const
    {
        auto *page = qobject_cast<ScreenStandIn *>(navigator.currentPage());
        return page ? page->details() : QString();
    }
};

} // namespace

class NotificationServiceTest : public QObject
{
    Q_OBJECT
private slots:
    void routing_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QString>("route");
        QTest::addColumn<QString>("details");
        QTest::addColumn<int>("depth");
        // The type has capitals and a trailing space and the id is text, yet the payload must
        // route like a plain test series with a numeric id.
        QTest::newRow("test series by text id")
            << QByteArray(R"({"type":"Test_Series ","id":"42"})") << "TestSeriesDetails"
            << QString() << 2;
        // Only the route is checked for this payload here; testNotificationOpensItsTestOnce checks
        // the ids that reach the screen.
        QTest::newRow("test opened at once")
            << QByteArray(R"({"type":"test","id":42,"event":"TEST_STARTED","test_id":7})") << "TestSeriesDetails"
            << QString() << 2;
        // The kind may also come under "screen", and further down under "click_action", instead of
        // "type".
        QTest::newRow("test without id") << QByteArray(R"({"screen":"test"})") << "TestCategory"
                                         << QString() << 2;
        // A known type takes precedence over the link: the community screen opens, and routing()
        // checks that no address was handed to the system.
        QTest::newRow("community wins over a link")
            << QByteArray("{\"type\":\"community\",\"link\":\"https://example.org\"}") << "CommunityScreen"
            << QString() << 2;
        QTest::newRow("community post") << QByteArray(R"({"type":"community","id":8})") << "CommunityPostDetailScreen"
                                        << QString() << 2;
        // Without an id the purchases list opens; the next row adds action_id 5 and gets the
        // batch's own page.
        QTest::newRow("purchase of a batch without id")
            << QByteArray(R"({"type":"purchase","purchase_type":"Test Batch"})") << "PurchasesCourse"
            << QString() << 2;
        QTest::newRow("purchase of a batch")
            << QByteArray(R"({"type":"purchase","purchase_type":"Test Batch","action_id":5})") << "DetailsTestBatch"
            << QString() << 2;
        // Here the id comes under "id" instead of "action_id", and the padded purchase type must
        // still match.
        QTest::newRow("purchase of a test package")
            << QByteArray(R"({"type":"my_courses","purchase_type":" Test Package ","id":6})") << "TestSeriesDetails"
            << QString() << 2;
        // A reference of 0 counts as none and leads to the general chat, while 9 in the next row
        // opens a thread.
        QTest::newRow("doubt without reference") << QByteArray(R"({"type":"doubt","reference_id":0})") << "ChatScreen"
                                                 << QString() << 2;
        QTest::newRow("doubt thread") << QByteArray(R"({"type":"course_doubt","reference_id":9})")
                                      << "DoubtThreadScreen" << QString() << 2;
        QTest::newRow("live chat") << QByteArray(R"({"click_action":"support_chat"})") << "LiveChatScreen"
                                   << QString() << 2;
        QTest::newRow("video course") << QByteArray(R"({"type":"course"})") << "PaidCourses" << QString() << 2;
        // The id "x" is not a number, so it is treated as absent and the list opens instead of a
        // batch page.
        QTest::newRow("test batch without id") << QByteArray(R"({"type":"test_batch","id":"x"})") << "PurchasesCourse"
                                               << QString() << 2;
        QTest::newRow("announcement") << QByteArray(R"({"type":"announcement"})") << "NotificationPage"
                                      << "" << 2;
        // A file address must not reach the system launcher; the payload falls back to the
        // notification list.
        QTest::newRow("address that is not web")
            << QByteArray("{\"link\":\"file:///etc/passwd\"}") << "NotificationPage"
            << "" << 2;
    }
    void routing()
    {
        QFETCH(QByteArray, payload);
        QFETCH(QString, route);
        QFETCH(QString, details);
        QFETCH(int, depth);
        RoutingFixture r;
        NotificationService::openFromPayload(Json::parse(payload.toStdString()));
        QCOMPARE(r.navigator.currentRouteName(), route);
        QCOMPARE(r.details(), details);
        QCOMPARE(r.navigator.depth(), depth);
        QVERIFY(r.opened.isEmpty());
        // The list is opened on top of another page here, so it has to offer a way back.
        if (route == QLatin1String("PurchasesCourse")) {
            auto *purchases = qobject_cast<PurchasesCourse *>(r.navigator.currentPage());
            QVERIFY(purchases && purchases->showBack);
        }
    }

    void communityNotificationOpensItsPost()
    {
        RoutingFixture r;
        NotificationService::openFromPayload(Json::parse(std::string("{\"type\":\"community\",\"id\":8}")));
        // The route name alone cannot tell which post was opened, so the page itself is asked for
        // its id.
        auto *page = qobject_cast<CommunityPostDetailScreen *>(r.navigator.currentPage());
        QVERIFY(page);
        QCOMPARE(page->postId, qint64(8));
    }

    void testNotificationOpensItsTestOnce()
    {
        RoutingFixture r;
        NotificationService::openFromPayload(
            Json::parse(std::string("{\"type\":\"test\",\"id\":42,\"event\":\"TEST_STARTED\",\"test_id\":7}")));
        auto *page = qobject_cast<TestSeriesDetails *>(r.navigator.currentPage());
        QVERIFY(page);
        // The two ids must not be mixed up: "id" 42 names the package and "test_id" 7 the test
        // inside it.
        QCOMPARE(page->packageId, 42);
        QCOMPARE(page->testId, std::optional<qint64>(7));
        QVERIFY(page->openAtOnce);
    }

    // Anything the app does not route opens the home shell in place of every page; the shell needs
    // the signed-in app's controllers, so these run on the shell fixture.
    void unknownKindsOpenTheHomeShell_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::newRow("unknown kind") << QByteArray(R"({"type":"promo"})");
        QTest::newRow("nothing at all") << QByteArray("{}");
    }
    void unknownKindsOpenTheHomeShell()
    {
        QFETCH(QByteArray, payload);
        ShellFixture f;
        f.routePriming();
        // This page is there to be replaced: if the shell were pushed on top of it, the depth
        // below would be 2 instead of 1.
        f.nav->push(new QWidget, QStringLiteral("Root"));
        NotificationService::_resetForTests();
        NotificationService::onDashboardReady();
        NotificationService::openFromPayload(Json::parse(payload.toStdString()));
        QCOMPARE(f.nav->currentRouteName(), QStringLiteral("Dashborad"));
        QCOMPARE(f.nav->depth(), 1);
        NotificationService::_resetForTests();
    }

    void webAddressesLeaveTheApp()
    {
        RoutingFixture r;
        // The spaces around the address must be trimmed, as the expected list holds it without
        // them.
        NotificationService::openFromPayload(Json { { "link", " https://kestovar.example/offer " } });
        // The address is also read from "url", and plain http is accepted as well as https.
        NotificationService::openFromPayload(
            Json { { "type", "app_update" }, { "url", "http://kestovar.example/app" } });
        NotificationService::openFromPayload(Json { { "type", "url" } }); // no address: nothing happens
        QCOMPARE(
            r.opened, (QList<QUrl> { QUrl("https://kestovar.example/offer"), QUrl("http://kestovar.example/app") }));
        QCOMPARE(r.navigator.depth(), 1);
    }

    void theOpenedNotificationIsReported()
    {
        // Built before RoutingFixture, whose constructor then finds an API base already set and
        // leaves it alone. The report therefore arrives at f.backend.
        ControllerFixture f;
        RoutingFixture r;
        NotificationService::openFromPayload(Json { { "notification_id", "31" }, { "type", "announcement" } });
        // An id of 0 counts as no id: the list opens again, but nothing is reported, so the total
        // stays at one.
        NotificationService::openFromPayload(Json { { "notification_id", 0 }, { "type", "announcement" } });
        // The announcement's own fetches may reach the backend first: wait for the report itself.
        QTRY_COMPARE_WITH_TIMEOUT(f.backend.requestsTo(QStringLiteral("/api/notification-open")).size(), 1, 10000);
        // The wait above ends as soon as one report is in. This pause gives an unwanted second one
        // time to arrive before the count is checked again.
        QTest::qWait(50);
        const auto reports = f.backend.requestsTo(QStringLiteral("/api/notification-open"));
        QCOMPARE(reports.size(), 1);
        QVERIFY(reports.first().body.contains("31"));
    }

    void onlyTheLatestEarlyTapIsRouted()
    {
        RoutingFixture r;
        // Undoes the ready state set by the fixture, so that the next two taps are held back.
        NotificationService::_resetForTests();
        NotificationService::openFromNotificationTap(Json { { "type", "course" } });
        // Replaces the held course tap instead of queueing behind it: the depth goes from 1 to 2,
        // not 3, once the dashboard is ready.
        NotificationService::openFromNotificationTap(Json { { "type", "community" } });
        QCOMPARE(r.navigator.depth(), 1);
        NotificationService::onDashboardReady();
        QCOMPARE(r.navigator.depth(), 2);
        QCOMPARE(r.navigator.currentRouteName(), QStringLiteral("CommunityScreen"));
        // Ready from now on: taps route at once.
        NotificationService::openFromNotificationTap(Json { { "type", "course" } });
        QCOMPARE(r.navigator.currentRouteName(), QStringLiteral("PaidCourses"));
    }

    void tapsOnShownNotifications()
    {
        RoutingFixture r;
        RecordingLocalNotifications notifications;
        // Stands for the notification that launched the app. initialize() picks it up, and it is
        // held like an early tap until onDashboardReady().
        notifications.launchedWith = QStringLiteral(R"({"type":"course"})");
        LocalNotifications::setInstance(&notifications);
        NotificationService::_resetForTests();
        QVERIFY(finish(NotificationService::initialize()));
        QCOMPARE(notifications.initializeCount, 1);
        NotificationService::onDashboardReady();
        QCOMPARE(r.navigator.currentRouteName(), QStringLiteral("PaidCourses"));

        // A payload that does not parse is ignored. The depth of 3 below is the root, the course
        // list and the announcement's page, with nothing added by this tap.
        notifications.tap(QStringLiteral("not json"));
        notifications.tap(QStringLiteral(R"({"type":"announcement"})"));
        QCOMPARE(r.navigator.currentRouteName(), QStringLiteral("NotificationPage"));
        QCOMPARE(r.navigator.depth(), 3);
        // The recorder lives on this function's stack, so the global pointer to it is cleared
        // before it is destroyed.
        LocalNotifications::setInstance(nullptr);
    }

    void shownNotificationsCarryTheirDataAndPicture()
    {
        ControllerFixture f;
        f.backend.on("GET", QStringLiteral("/pic.png"), FakeResponse::text("PNGDATA", 200, "image/png"));
        RecordingLocalNotifications notifications;
        LocalNotifications::setInstance(&notifications);

        // The picture's address points at the fixture's backend, so the bytes compared below are
        // those that were really fetched.
        const Json data
            = Json { { "type", "download" }, { "image", f.backend.url(QStringLiteral("pic.png")).toStdString() } };
        QVERIFY(finish(NotificationService::showNotification(
            QStringLiteral("Download complete"), QStringLiteral("Notes.pdf"), data)));
        // An ftp address is not fetched, but the notification must still be shown, just without a
        // picture.
        QVERIFY(finish(NotificationService::showNotification(
            QStringLiteral("Second"), QString(), Json { { "picture", "ftp://host/p.png" } })));
        QCOMPARE(notifications.shown.size(), 2);
        const LocalNotification &first = notifications.shown[0];
        QCOMPARE(first.title, QStringLiteral("Download complete"));
        QCOMPARE(first.picture, QByteArray("PNGDATA"));
        // The whole data object travels as the payload, which lets a later tap be routed from it.
        // Comparing parsed values keeps key order and spacing out of the check.
        QVERIFY(Json::parse(first.payload.toStdString()) == data);
        QVERIFY(notifications.shown[1].picture.isEmpty());
        QVERIFY(notifications.shown[1].id != first.id); // a counter, never the clock
        LocalNotifications::setInstance(nullptr);
    }
};

KESTOVAR_TEST(NotificationServiceTest)
#include "notification_service_test.moc"
