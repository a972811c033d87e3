/*
 * Checks how watch progress is merged into local records, reported to the backend and read back. A
 * save goes to the preferences first-hand, and the test then waits for the matching report at the
 * fake backend before it looks at the request. Reads come from the local records, from the resume
 * request or from a package-wide list of positions that is kept for a while. Fixture, sign-in and
 * that kept list are renewed around each test, because the service is called through static
 * methods and would carry state over.
 */
#include "api_test_support.h"
#include "app/services/video_progress_service.h"
#include "test_helpers.h"
#include "test_registry.h"

#include <QTest>

#include <memory>

namespace {

// A JSON value as text, so comparisons print both sides.
QString j(const Json &value)
{
    return QString::fromStdString(value.dump());
}

using Saves = QList<QPair<int, int>>;

const QString updatePath = QStringLiteral("/api/video-progress/update");
const QString resumePath = QStringLiteral("/api/video-progress/resume");
const QString packagePath = QStringLiteral("/api/video-progress/package");

// Gives a task without a result a value, so that run() can tell a finished task from one that
// timed out. The task is taken by value and so lives in this coroutine's frame until the await is
// over.
QCoro::Task<bool> finished(QCoro::Task<> task)
{
    co_await std::move(task);
    co_return true;
}

// A timeout becomes an exception, which leaves the test at once instead of letting it check a
// half-done save.
void run(QCoro::Task<> task)
{
    if (!runTask(finished(std::move(task))))
        throw std::runtime_error("the task did not finish in time");
}

// Takes the package first and the content second, as the record key does, while save() takes the
// content first: save(7, 3, ...) is read back with stored(3, 7). Gives a null value when there is
// no record.
Json stored(qint64 packageId, qint64 contentId)
{
    const auto text = Preferences::instance().getString(VideoProgressKeys::record(packageId, contentId));
    return text ? Json::parse(text->toStdString()) : Json();
}

// Lets fire-and-forget reports reach the fake backend.
void settle(FakeBackend &backend, int expected)
{
    // A failure here marks the test as failed but returns only from this helper, so the caller's
    // next lines still run.
    QVERIFY(backend.waitForRequests(expected));
    // Leaves time for a surplus request to arrive, so that exact counts in the callers mean
    // something.
    QTest::qWait(20);
}

} // namespace

class VideoProgressServiceTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<ApiFixture> f;

private slots:
    void init()
    {
        f = std::make_unique<ApiFixture>();
        f->signIn();
        // The positions kept by getServerPositions() outlive a fixture, so a list from an earlier
        // test could otherwise answer a later one.
        VideoProgressService::resetCacheForTest();
        // Every save and completion sends a report here, so the answer is set up for all tests.
        f->backend.onJson("POST", updatePath, Json { { "status", true }, { "status_code", 200 } });
    }

    void cleanup() { f.reset(); }

    // watched/total of each save, then the record as stored.
    void saveMerges_data()
    {
        QTest::addColumn<Saves>("saves");
        QTest::addColumn<int>("watched");
        QTest::addColumn<int>("total");
        QTest::addColumn<bool>("complete");
        QTest::newRow("first save") << Saves { { 30, 600 } } << 30 << 600 << false;
        // The later position 20 is below 30 and the later total is 0, so neither replaces what is
        // stored.
        QTest::newRow("never lowers") << Saves { { 30, 600 }, { 20, 0 } } << 30 << 600 << false;
        // 540 of 600 is exactly 0.9, so the limit itself counts as complete; the next row's 539 is
        // about 0.898 and does not.
        QTest::newRow("90 percent completes") << Saves { { 30, 600 }, { 540, 600 } } << 540 << 600 << true;
        QTest::newRow("just under 90 percent") << Saves { { 539, 600 } } << 539 << 600 << false;
        // The total may still grow after completion: 540 of 6000 is only 9 percent, yet the record
        // stays complete.
        QTest::newRow("completion sticks")
            << Saves { { 540, 600 }, { 100, 600 }, { 100, 6000 } } << 540 << 6000 << true;
        // Without a total there is no share to work out, so even 900 watched seconds leave the
        // record open.
        QTest::newRow("no total never completes") << Saves { { 900, 0 } } << 900 << 0 << false;
    }

    void saveMerges()
    {
        QFETCH(Saves, saves);
        // Each pair holds watched before total, but save() takes the total first.
        for (const auto &[watched, total] : saves)
            run(VideoProgressService::save(7, 3, 0, QStringLiteral("Intro"), total, watched));
        const Json record = stored(3, 7);
        QTEST(int(record["watched"].get<qint64>()), "watched");
        QTEST(int(record["total"].get<qint64>()), "total");
        QTEST(record["complete"].get<bool>(), "complete");
        // Each save sends one report, also when it changes neither number.
        settle(f->backend, int(saves.size()));
        const Json last = f->backend.requestsTo(updatePath).constLast().json();
        // The report carries the merged position, not the one passed in: in "never lowers" the
        // last call passes 20 and the backend is sent 30.
        QCOMPARE(j(last["watched_seconds"]), j(record["watched"]));
    }

    void saveWritesRecordAndLastKey()
    {
        run(VideoProgressService::save(7, 3, 11, QStringLiteral("Intro"), 600, 30, QStringLiteral("t.png")));
        // Sub-topic 0, no title and no thumbnail mean "not given", so the values from the first
        // save must survive this one.
        run(VideoProgressService::save(7, 3, 0, std::nullopt, 600, 40));
        const Json record = stored(3, 7);
        QStringList keys;
        for (const auto &item : record.items())
            keys << QString::fromStdString(item.key());
        // The order is part of the check, since the keys are joined as they stand in the stored
        // text.
        QCOMPARE(keys.join(','),
            QStringLiteral("watched,total,complete,last_ts,title,thumbnail,content_id,package_id,sub_topic_id"));
        QCOMPARE(j(record["title"]), j("Intro"));
        QCOMPARE(j(record["thumbnail"]), j("t.png"));
        QCOMPARE(j(record["sub_topic_id"]), j(11));
        QCOMPARE(record["last_ts"].get<qint64>(), f->clock.now().toMSecsSinceEpoch());
        // The last key holds a full copy of the record, not a pointer to it, so both must be
        // written on each save.
        QCOMPARE(Preferences::instance().getString(VideoProgressKeys::last(3)),
            Preferences::instance().getString(VideoProgressKeys::record(3, 7)));
        settle(f->backend, 2);
        QCOMPARE(j(f->backend.requestsTo(updatePath).constLast().json()),
            j(Json {
                { "content_id", 7 }, { "package_id", 3 }, { "watched_seconds", 40 }, { "duration_seconds", 600 } }));
    }

    void markComplete_data()
    {
        QTest::addColumn<QString>("before"); // stored JSON text, empty for none
        QTest::addColumn<int>("duration");
        QTest::addColumn<int>("length");
        QTest::newRow("empty store, duration") << "" << 900 << 900;
        QTest::newRow("empty store, no duration") << "" << 0 << 0;
        // A stored total above 0 decides the length, so 600 is used for both watched and total
        // although the caller passes 900. Only a total of 0 or a missing record lets the duration
        // in.
        QTest::newRow("stored total wins") << "{\"watched\":10,\"total\":600}" << 900 << 600;
        QTest::newRow("stored total 0 takes the duration") << "{\"watched\":10,\"total\":0}" << 900 << 900;
        QTest::newRow("stored total 0, no duration") << "{\"watched\":10,\"total\":0}" << 0 << 0;
    }

    void markComplete()
    {
        QFETCH(QString, before);
        QFETCH(int, length);
        if (!before.isEmpty())
            Preferences::instance().setString(VideoProgressKeys::record(3, 7), before);
        QFETCH(int, duration);
        run(VideoProgressService::markComplete(3, 7, 0, std::nullopt, duration));
        const Json record = stored(3, 7);
        QCOMPARE(int(record["watched"].get<qint64>()), length);
        QCOMPARE(int(record["total"].get<qint64>()), length);
        QCOMPARE(j(record["complete"]), j(true));
        // Sub-topic 0 and a missing title add no fields, rather than storing 0 or null.
        QVERIFY(!record.contains("sub_topic_id") && !record.contains("title"));
        // Unlike save(), completing an item does not make it the package's last one.
        QVERIFY(!Preferences::instance().contains(VideoProgressKeys::last(3)));
        settle(f->backend, 1);
        QCOMPARE(j(f->backend.requestsTo(updatePath).constLast().json()["watched_seconds"]), j(length));
    }

    void unreadableRecordsFailWithoutWriting()
    {
        const QString key = VideoProgressKeys::record(3, 7);
        // Valid JSON, but a list where an object is expected.
        Preferences::instance().setString(key, QStringLiteral("[1,2]"));
        QVERIFY_THROWS_EXCEPTION(std::exception, run(VideoProgressService::save(7, 3, 0, std::nullopt, 10, 5)));
        // An object this time, with text where the total should be a number.
        Preferences::instance().setString(key, QStringLiteral("{\"total\":\"x\"}"));
        QVERIFY_THROWS_EXCEPTION(std::exception, run(VideoProgressService::markComplete(3, 7, 0, std::nullopt, 10)));
        // The stored text must be unchanged after the failed call, so reading and checking have to
        // come before any write.
        QCOMPARE(Preferences::instance().getString(key), QStringLiteral("{\"total\":\"x\"}"));
    }

    void markPdfOpenedWritesOnceReportsTwice()
    {
        run(VideoProgressService::markPdfOpened(3, 8, 2, QStringLiteral("Notes")));
        const QString first = *Preferences::instance().getString(VideoProgressKeys::record(3, 8));
        // Moves last_ts on, so a second write would change the stored text and be noticed.
        f->clock.advance(5000);
        run(VideoProgressService::markPdfOpened(3, 8, 2, QStringLiteral("Notes")));
        QCOMPARE(*Preferences::instance().getString(VideoProgressKeys::record(3, 8)), first);
        settle(f->backend, 2);
        QCOMPARE(f->backend.requestsTo(updatePath).size(), 2);
    }

    void resumeOrder_data()
    {
        QTest::addColumn<bool>("local");
        QTest::addColumn<bool>("signedIn");
        QTest::addColumn<int>("expected");
        QTest::addColumn<int>("backendCalls");
        // The record made below has a total but no watched field. That still counts as a local
        // position of 0, and the server is not asked.
        QTest::newRow("local record first, even 0") << true << true << 0 << 0;
        QTest::newRow("server when no record") << false << true << 42 << 1;
        QTest::newRow("no token, no request") << false << false << 0 << 0;
    }

    void resumeOrder()
    {
        QFETCH(bool, local);
        QFETCH(bool, signedIn);
        if (!signedIn)
            f->secureStore.entries.clear();
        if (local)
            Preferences::instance().setString(VideoProgressKeys::record(3, 7), QStringLiteral("{\"total\":600}"));
        // The server offers 42 in every row, so a result of 0 shows that its answer was not used.
        f->backend.onJson("POST", resumePath, Json { { "status", true }, { "data", { { "watched_seconds", 42 } } } });
        QTEST(int(*runTask(VideoProgressService::getResumePosition(3, 7))), "expected");
        QTEST(int(f->backend.requestsTo(resumePath).size()), "backendCalls");
    }

    void serverPositionsShareOneRequestAndExpire()
    {
        FakeResponse held = FakeResponse::json(Json { { "status", true },
            { "data", { { "contents", { { { "content_id", 7 }, { "watched_seconds", 30 } } } } } } });
        held.hold = true;
        f->backend.on("POST", packagePath, held);
        // Both calls are made before any reply can arrive, as the reply is held; the second has to
        // join the first one's request.
        auto first = VideoProgressService::getServerPositions(3);
        auto second = VideoProgressService::getServerPositions(3);
        QVERIFY(f->backend.waitForRequests(1));
        QTRY_COMPARE(f->backend.heldCount(), 1);
        f->backend.releaseHeld();
        const QMap<qint64, qint64> expected { { 7, 30 } };
        QCOMPARE(*runTask(std::move(first)), expected);
        QCOMPARE(*runTask(std::move(second)), expected);
        // From here the server would answer with an empty list, so getting 30 again can only come
        // from the kept result.
        f->backend.on("POST", packagePath,
            FakeResponse::json(Json { { "status", true }, { "data", { { "contents", Json::array() } } } }));
        f->clock.advance(599'000);
        QCOMPARE(*runTask(VideoProgressService::getServerPositions(3)), expected);
        QCOMPARE(f->backend.requestsTo(packagePath).size(), 1);
        // Makes it 600 s since the list was fetched. At 599 s it was still used, at 600 s it is
        // asked for again.
        f->clock.advance(1'000);
        QCOMPARE(*runTask(VideoProgressService::getServerPositions(3)), (QMap<qint64, qint64> {}));
        QCOMPARE(f->backend.requestsTo(packagePath).size(), 2);
    }

    void aFailedPositionsRequestIsNotKept()
    {
        f->backend.on("POST", packagePath,
            FakeResponse::json(Json { { "status", false }, { "message", "Server error" } }, 500));
        // A server error gives an empty map, not an exception.
        QCOMPARE(*runTask(VideoProgressService::getServerPositions(4)), (QMap<qint64, qint64> {}));
        // Counted rather than taken as 1, so the last check holds however many requests one failed
        // call makes.
        const qsizetype asked = f->backend.requestsTo(packagePath).size();
        f->backend.on("POST", packagePath,
            FakeResponse::json(Json { { "status", true },
                { "data", { { "contents", { { { "content_id", 7 }, { "watched_seconds", 30 } } } } } } }));
        // Asked again at once: the failure was not cached as "nothing watched".
        QCOMPARE(*runTask(VideoProgressService::getServerPositions(4)), (QMap<qint64, qint64> { { 7, 30 } }));
        QVERIFY(f->backend.requestsTo(packagePath).size() > asked);
    }

    void packageScansKeepToTheirPackage()
    {
        // Sets the trap for the scans: packages 1 and 12 begin with the same digit, and content 7
        // and sub-topic 5 occur in both. A match on too short a key would mix them up.
        run(VideoProgressService::save(7, 1, 5, std::nullopt, 100, 95));
        run(VideoProgressService::save(8, 1, 5, std::nullopt, 100, 10));
        run(VideoProgressService::save(9, 1, 6, std::nullopt, 100, 10));
        run(VideoProgressService::save(7, 12, 5, std::nullopt, 100, 100));
        // Items 7 and 8 are in sub-topic 5, and only 7 is complete with 95 of 100. With no stored
        // sub-topic size yet, the total falls back to the 2 tracked items.
        const QMap<QString, qint64> untracked { { "complete", 1 }, { "tracked", 2 }, { "total", 2 } };
        QCOMPARE(*runTask(VideoProgressService::getSubtopicProgress(1, 5)), untracked);
        run(VideoProgressService::setSubtopicInfo(1, 5, 9));
        run(VideoProgressService::setSubtopicInfo(1, 6, 4));
        run(VideoProgressService::setSubtopicInfo(1, 7, 0));
        run(VideoProgressService::setSubtopicInfo(12, 5, 30));
        QCOMPARE((*runTask(VideoProgressService::getSubtopicProgress(1, 5)))["total"], 9);
        // 9 + 4 + 0 from the three sub-topics of package 1; the 30 of package 12 stays out.
        QCOMPARE(*runTask(VideoProgressService::getStoredCourseTotal(1)), 13);
        QCOMPARE(runTask(VideoProgressService::getAllForPackage(1))->keys(), (QList<qint64> { 7, 8, 9 }));
        // Two layers of optional: the outer one says the task finished, the inner one that no
        // record exists.
        QVERIFY(!runTask(VideoProgressService::getVideoProgress(1, 99))->has_value());
    }
};

KESTOVAR_TEST(VideoProgressServiceTest)
#include "video_progress_service_test.moc"
