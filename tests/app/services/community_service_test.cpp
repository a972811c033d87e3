/*
 * Runs the community service against canned local replies and checks the requests it sends and the
 * errors it raises. Two tests script fixture.backend, run a service task to its end with runTask
 * and then inspect the last recorded request. The timeout test instead points KESTOVAR_API_BASE at
 * a stalling responder and moves the fixture's clock by hand, so no real waiting is needed.
 */
#include "app/services/community_service.h"
#include "controller_fixture.h"
#include "test_registry.h"

#include <QTest>

class CommunityServiceTest : public QObject
{
    Q_OBJECT

private slots:
    void headersFollowTheToken()
    {
        ControllerFixture fixture;
        // The list holds one channel object and a bare 5. The size of 1 below shows that an entry
        // of the wrong shape is dropped without failing the whole list.
        fixture.backend.onJson("GET", "/api/community/channels",
            Json { { "status_code", 200 }, { "data", Json::array({ Json { { "id", 3 }, { "name", "Maths" } }, 5 }) } });
        const auto channels = runTask(CommunityService::channels());
        QVERIFY(channels);
        QCOMPARE(channels->size(), 1);
        QCOMPARE(fixture.backend.requests().last().header("authorization"), QByteArray("Bearer tok-1"));
        QCOMPARE(fixture.backend.requests().last().header("accept"), QByteArray("application/json"));

        // With the token gone, the next call must still succeed and leave the header out
        // altogether, so a token seen earlier must not be reused.
        fixture.secureStore.entries.clear();
        QVERIFY(runTask(CommunityService::channels()));
        QVERIFY(!fixture.backend.requests().last().hasHeader("authorization"));
    }

    void failuresCarryTheReplyMessage()
    {
        ControllerFixture fixture;
        fixture.backend.on(
            "GET", "/api/community/channels", FakeResponse::text("<html>Bad gateway</html>", 502, "text/html"));
        try {
            runTask(CommunityService::channels());
            QFAIL("no failure");
        } catch (const CommunityServiceError &error) {
            QCOMPARE(QString::fromUtf8(error.what()), QString("Unable to connect to community"));
        }

        // A 200 reply whose items are null counts as a failure, not as an empty list.
        fixture.backend.onJson(
            "GET", "/api/community/posts", Json { { "status_code", 200 }, { "data", Json { { "items", nullptr } } } });
        try {
            runTask(CommunityService::posts());
            QFAIL("no failure");
        } catch (const CommunityServiceError &error) {
            QCOMPARE(QString::fromUtf8(error.what()), QString("Unable to load posts"));
        }
        QCOMPARE(fixture.backend.requests().last().query, QString());

        // The reply has no message, so the text expected below is the service's own fallback.
        fixture.backend.onJson("POST", "/api/community/channel/join", Json { { "status_code", 200 } });
        QCOMPARE(runTask(CommunityService::join(3)), std::optional<QString>("Joined community channel"));
        QVERIFY(fixture.backend.requests().last().json() == (Json { { "channel_id", 3 } }));
    }

    void silentBackendFailsAfterTwelveSeconds()
    {
        ControllerFixture fixture;
        RawHttpResponder stall;
        stall.setMode(RawHttpResponder::Mode::Stall);
        const QByteArray previous = qgetenv("KESTOVAR_API_BASE");
        qputenv("KESTOVAR_API_BASE", stall.url(QStringLiteral("/api/")).toUtf8());
        bool failed = false;
        bool done = false;
        // The coroutine reaches its captures through this closure, so the lambda is kept in a
        // named variable that outlives the task.
        auto watch = [&]() -> QCoro::Task<> {
            try {
                auto channelsTask = CommunityService::channels();
                co_await std::move(channelsTask);
            } catch (const std::exception &) {
                failed = true;
            }
            done = true;
        };
        auto running = watch();
        // The clock may move only once the request has arrived; the wait being tested has to be
        // running first.
        QTRY_VERIFY(stall.requests().size() == 1);
        fixture.clock.advance(CommunityService::kTimeout - std::chrono::milliseconds(1));
        QTest::qWait(20);
        QVERIFY(!done);
        fixture.clock.advance(std::chrono::milliseconds(1));
        QTRY_VERIFY(done);
        QVERIFY(failed);
        qputenv("KESTOVAR_API_BASE", previous);
    }
};

KESTOVAR_TEST(CommunityServiceTest)
#include "community_service_test.moc"
