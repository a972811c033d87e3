/*
 * Checks the delayed warm-up requests, the stored test completions, the live class lookup and the
 * meeting join by what they leave behind: recorded requests, stored preferences and returned
 * values. The warm-up tests start the service, then move the fake clock in steps while the event
 * loop delivers replies, and compare the recorded paths. Tests that need a backend build their own
 * fixture and count on it starting with no recorded requests.
 */
#include "controller_fixture.h"

#include "app/services/app_data_warmup_service.h"
#include "app/services/live_class_availability_service.h"
#include "app/services/test_progress_service.h"
#include "app/services/zoom_meeting_sdk_service.h"
#include "test_registry.h"

#include <QTest>

namespace {

// Moves the fake clock in small steps, letting replies arrive between them, until done() or the limit.
bool advanceUntil(FakeClock &clock, const std::function<bool()> &done, qint64 limitMs)
{
    // Both ends count: a limit of 75000 allows 1501 steps, so the clock can move 75050 ms.
    for (qint64 moved = 0; moved <= limitMs && !done(); moved += 50) {
        clock.advance(50);
        // This is real time, in which the event loop runs; without it the replies to requests sent
        // in the last step would not be handled.
        QTest::qWait(3);
    }
    return done();
}

QStringList paths(const QList<RecordedRequest> &requests)
{
    QStringList out;
    for (const RecordedRequest &request : requests) {
        if (request.path.contains(QLatin1String("app-analytics")))
            continue; // the request reports of the analytics service
        QString path = request.path;
        // The category calls share one path and differ in their body, so this field is added to
        // tell them apart and to check their order.
        if (path == QLatin1String("/api/category-get-ac-package"))
            path += QLatin1Char(':') + QString::fromStdString(request.json().value("select_course_test_free_paid", ""));
        out << path;
    }
    return out;
}

} // namespace

class ServicesTest : public QObject
{
    Q_OBJECT
private slots:
    void warmUpRunsSixCallsInOrder()
    {
        ControllerFixture f;
        AppDataWarmupService service;
        service.warmUpAfterDashboard();
        QVERIFY(service.running());
        // Only real time passes here, so a request recorded by now would have skipped the pause.
        QTest::qWait(20);
        QCOMPARE(paths(f.backend.requests()), QStringList()); // the 2 s pause comes first
        QVERIFY(advanceUntil(
            f.clock, [&] { return !service.running(); }, 20000));
        QCOMPARE(paths(f.backend.requests()),
            (QStringList { "/api/home-page", "/api/comman-setting-get", "/api/app-drawer-menus",
                "/api/category-get-ac-package:paid_video_course", "/api/category-get-ac-package:paid_test_series",
                "/api/category-get-ac-package:paid_test_batch" }));
    }

    void warmUpStartsAtMostOnceIn120Seconds()
    {
        ControllerFixture f;
        AppDataWarmupService service;
        service.warmUpAfterDashboard();
        const auto firstStart = service.lastStart();
        QVERIFY(advanceUntil(
            f.clock, [&] { return !service.running(); }, 20000));
        // Lands exactly 10 s after the first start, whatever the run used up: after a run of 7000
        // ms the clock moves 3000. The run has to take less than 10 s for the step to be positive.
        f.clock.advance(10000 - (f.clock.monotonicMs() - *firstStart));
        service.warmUpAfterDashboard(); // 10 s after the first start
        QVERIFY(!service.running());
        // A refused call leaves the start time alone; otherwise repeated calls would keep pushing
        // the 120 s window forward.
        QCOMPARE(service.lastStart(), firstStart);

        f.clock.advance(121000 - (f.clock.monotonicMs() - *firstStart));
        service.warmUpAfterDashboard();
        QVERIFY(service.running());
        QVERIFY(service.lastStart() != firstStart);
        QVERIFY(advanceUntil(
            f.clock, [&] { return !service.running(); }, 20000));
    }

    void warmUpWithoutATokenRequestsNothing()
    {
        ControllerFixture f;
        f.secureStore.entries.clear();
        AppDataWarmupService service;
        service.warmUpAfterDashboard();
        QVERIFY(advanceUntil(
            f.clock, [&] { return !service.running(); }, 5000));
        // Goes on past the end of the run, so that a late request would still be recorded.
        f.clock.advance(3000);
        QTest::qWait(20);
        QVERIFY(paths(f.backend.requests()).isEmpty());
    }

    void aSilentBackendCostsTwelveSecondsPerCall()
    {
        ControllerFixture f;
        FakeResponse held = FakeResponse::json(Json::object());
        // A held reply stays open until releaseHeld(), so a call can end only by its own time
        // limit.
        held.hold = true;
        for (const char *path :
            { "/api/home-page", "/api/comman-setting-get", "/api/app-drawer-menus", "/api/category-get-ac-package" })
            f.backend.on("*", QString::fromLatin1(path), held);
        AppDataWarmupService service;
        service.warmUpAfterDashboard();
        // 2 s + 6 × (12 s + 250 ms) + 900 ms = 76.4 s; still running just before.
        QVERIFY(!advanceUntil(
            f.clock, [&] { return !service.running(); }, 75000));
        // The first stretch ends near 75.05 s of fake time and this one can reach 78.1 s, so the
        // finish at 76.4 s falls between them.
        QVERIFY(advanceUntil(
            f.clock, [&] { return !service.running(); }, 3000));
        // Six requests on four paths, as the category path takes three; a call that times out does
        // not stop the later ones.
        QCOMPARE(paths(f.backend.requests()).size(), 6);
        f.backend.releaseHeld();
    }

    void testProgressRecords()
    {
        ControllerFixture f;
        QVERIFY(TestProgressService::recordCompletion(12, 345, QStringLiteral("Mock 1")));
        const auto first = f.preferences->getString(QStringLiteral("tp_12_345"));
        QVERIFY(first.has_value());
        QCOMPARE(f.preferences->getString(QStringLiteral("tp_last_12")), first);
        // Compared as text, so field order counts too. The clock has not moved since the call, so
        // last_ts must match to the millisecond.
        const QString expected = QStringLiteral(
            R"({"test_series_id":345,"package_id":12,"title":"Mock 1","attempted":true,"completed":true,"last_ts":%1})")
                                     .arg(f.clock.nowMs());
        QCOMPARE(*first, expected);

        QVERIFY(TestProgressService::recordCompletion(12, 346, QStringLiteral("Mock 2")));
        QCOMPARE(f.preferences->getString(QStringLiteral("tp_12_345")), first);
        QVERIFY(f.preferences->getString(QStringLiteral("tp_last_12"))->contains(QStringLiteral("346")));
    }

    void liveClassAvailability_data()
    {
        QTest::addColumn<qint64>("packageId");
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<bool>("expected");
        QTest::addColumn<int>("requests");
        QTest::newRow("no package") << qint64(0) << QByteArray("{}") << false << 0;
        QTest::newRow("empty list") << qint64(4) << QByteArray(R"({"status_code":200,"data":[]})") << false << 1;
        QTest::newRow("an object") << qint64(4) << QByteArray(R"({"status_code":200,"data":{"id":1}})") << false << 1;
        QTest::newRow("classes") << qint64(4) << QByteArray(R"({"status_code":200,"data":[{"id":1}]})") << true << 1;
    }
    void liveClassAvailability()
    {
        QFETCH(qint64, packageId);
        QFETCH(QByteArray, reply);
        QFETCH(bool, expected);
        QFETCH(int, requests);
        ControllerFixture f;
        f.backend.onJson("POST", QStringLiteral("/api/live-classes"), Json::parse(reply.toStdString()));
        // An empty optional means the task gave no result in time; comparing with a filled one
        // makes that fail on the false rows too.
        QCOMPARE(runTask(LiveClassAvailabilityService::hasVisibleClasses(packageId, QStringLiteral("video_package"))),
            std::optional<bool>(expected));
        QCOMPARE(paths(f.backend.requests()).size(), requests);
    }

    void meetingSdkJoinsNothing()
    {
        const auto result = runTask(
            ZoomMeetingSdkService::joinMeeting(QStringLiteral("1"), QString(), QString(), QString(), QString()));
        QVERIFY(result.has_value());
        QVERIFY(!result->joined);
    }
};

KESTOVAR_TEST(ServicesTest)
#include "services_test.moc"
