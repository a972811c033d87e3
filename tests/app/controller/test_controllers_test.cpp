/*
 * Covers the rules of taking a test: when it counts as started, how questions are walked by
 * subject, how answers and marks are kept, and how series, reviews and solutions are loaded. The
 * start time and navigation tests are tables that need no server. The loading tests answer through
 * the fake backend and check the controller's fields together with the notices shown. Reviews are
 * fetched in the background, so those tests wait with QTRY_COMPARE, and hold replies back where
 * the number of simultaneous requests matters.
 */
#include "app/controller/test_attempt_controller.h"
#include "app/controller/test_details_controller.h"
#include "controller_fixture.h"
#include "test_registry.h"

#include <QSet>
#include <QTest>

namespace {

// The answer goes into hindi_ans, the field that submitAnswer compares the chosen option with. Id
// and subject are optional because the controller has to cope with questions that lack them.
QuestionData question(std::optional<qint64> id, std::optional<QString> subject, QString answer = QStringLiteral("b"))
{
    QuestionData q;
    q.id = id;
    q.subject_name = std::move(subject);
    q.hindi_ans = std::move(answer);
    return q;
}

} // namespace

class TestControllersTest : public QObject
{
    Q_OBJECT

private slots:
    void startTime_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<bool>("started");

        const QDate march1(2025, 3, 1);
        // 12 am is hour 0, so the start is 00:15:00. At that very second the test has not started;
        // the clock has to be past it, as the next row shows.
        QTest::newRow("12:15 am is 00:15, at the minute")
            << "12:15 am, 1 Mar 2025" << QDateTime(march1, QTime(0, 15)) << false;
        QTest::newRow("12:15 am, one second later")
            << "12:15 am, 1 Mar 2025" << QDateTime(march1, QTime(0, 15, 1)) << true;
        // 12 pm stays hour 12. Adding 12 as for the other pm hours would give 24, which is no
        // valid hour.
        QTest::newRow("12:15 pm is noon, before")
            << "12:15 pm, 1 Mar 2025" << QDateTime(march1, QTime(12, 14, 59)) << false;
        QTest::newRow("12:15 pm is noon, after")
            << "12:15 pm, 1 Mar 2025" << QDateTime(march1, QTime(12, 15, 1)) << true;
        // Other pm hours get 12 added: 1:05 pm becomes 13:05.
        QTest::newRow("1:05 pm is 13:05, before")
            << "1:05 pm, 1 Mar 2025" << QDateTime(march1, QTime(13, 4, 59)) << false;
        QTest::newRow("1:05 pm is 13:05, after") << "1:05 pm, 1 Mar 2025" << QDateTime(march1, QTime(13, 5, 1)) << true;
        QTest::newRow("letter case is ignored")
            << "10:30 AM, 5 JAN 2025" << QDateTime(QDate(2026, 1, 1), QTime(9, 0)) << true;
        // From here on the clock stands a year past the written dates, so false can only mean that
        // the text was not accepted. A month that fell back to January would give true.
        QTest::newRow("full month name is not January")
            << "10:30 am, 5 January 2025" << QDateTime(QDate(2026, 1, 1), QTime(9, 0)) << false;
        QTest::newRow("Sept is not January")
            << "10:30 am, 5 Sept 2025" << QDateTime(QDate(2026, 1, 1), QTime(9, 0)) << false;
        QTest::newRow("no blank before am")
            << "10:30am, 5 Jan 2025" << QDateTime(QDate(2026, 1, 1), QTime(9, 0)) << false;
        QTest::newRow("no comma") << "10:30 am 5 Jan 2025" << QDateTime(QDate(2026, 1, 1), QTime(9, 0)) << false;
        QTest::newRow("empty") << "" << QDateTime(QDate(2026, 1, 1), QTime(9, 0)) << false;
        // The text has the right form but names no real day, and so counts as not started too.
        QTest::newRow("no such day") << "10:30 am, 31 Feb 2025" << QDateTime(QDate(2026, 1, 1), QTime(9, 0)) << false;
    }
    void startTime()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, now);
        QFETCH(bool, started);
        // isTestStarted takes only the text and reads the present from the installed clock, so the
        // row's time must be in place before the call.
        FakeClock clock(now);
        clock.install();
        QCOMPARE(TestDetailsController::isTestStarted(text), started);
        Clock::setInstance(nullptr);
    }

    // Questions: 0 A, 1 B, 2 A, 3 (no subject), 4 A. Steps: "subject:X", "index:N", "next", "prev".
    void navigation_data()
    {
        // The last two columns are the position within the current subject, counted from 1, and
        // the size of that subject. Without a subject they refer to the whole list.
        QTest::addColumn<QString>("steps");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<bool>("hasNext");
        QTest::addColumn<bool>("hasPrevious");
        QTest::addColumn<int>("number");
        QTest::addColumn<int>("count");

        // Choosing A goes to its first question, index 0. Its questions are 0, 2 and 4, so next
        // skips the B question and lands on 2, the second of 3.
        QTest::newRow("subject walks its own questions") << "subject:A,next" << 2 << "A" << true << true << 2 << 3;
        // The steps go 0, 2, 4; the third next finds no further A question and changes nothing.
        QTest::newRow("last of a subject stops") << "subject:A,next,next,next" << 4 << "A" << false << true << 3 << 3;
        QTest::newRow("first of a subject stops") << "subject:A,prev" << 0 << "A" << true << false << 1 << 3;
        // B has a single question, so after the jump there is nothing before or after it, although
        // the list goes on both ways.
        QTest::newRow("jump makes the target's subject current")
            << "subject:A,index:1" << 1 << "B" << false << false << 1 << 1;
        // Z matches no question: the index stays at 1, next does nothing, and the number still
        // reads 1 while the count is 0.
        QTest::newRow("unknown subject keeps the index")
            << "index:1,subject:Z,next" << 1 << "Z" << false << false << 1 << 0;
        // Question 3 has no subject, so next walks the whole list from 3 to 4. Question 4 belongs
        // to A, yet the subject stays cleared: next does not set it, while a jump does.
        QTest::newRow("subject-less question clears the subject")
            << "subject:A,index:3,next" << 4 << "" << false << true << 5 << 5;
        // Valid indexes are 0 to 4. The jump to 9 leaves both the index and the subject as they
        // were.
        QTest::newRow("out of range jump is ignored") << "subject:B,index:9" << 1 << "B" << false << false << 1 << 1;
    }
    void navigation()
    {
        QFETCH(QString, steps);
        TestQuestionController controller;
        controller.questions = { question(1, QStringLiteral("A")), question(2, QStringLiteral("B")),
            question(3, QStringLiteral("A")), question(4, std::nullopt), question(5, QStringLiteral("A")) };
        // The offsets 8 and 6 are the lengths of "subject:" and "index:". A misspelt step would be
        // skipped without an error, so new rows need care.
        for (const QString &step : steps.split(QLatin1Char(','))) {
            if (step.startsWith(QLatin1String("subject:")))
                controller.setCurrentSubject(step.mid(8));
            else if (step.startsWith(QLatin1String("index:")))
                controller.setCurrentQuestionIndex(step.mid(6).toInt());
            else if (step == QLatin1String("next"))
                controller.nextQuestion();
            else if (step == QLatin1String("prev"))
                controller.previousQuestion();
        }
        QTEST(controller.currentQuestionIndex, "index");
        QTEST(controller.currentSubject.value_or(QString()), "subject");
        QTEST(controller.hasNextQuestion(), "hasNext");
        QTEST(controller.hasPreviousQuestion(), "hasPrevious");
        QTEST(controller.currentQuestionNumberInSubject(), "number");
        QTEST(controller.currentSubjectQuestionCount(), "count");
        // Each subject is listed once, and the question without a subject adds no entry.
        QCOMPARE(controller.getSubjects(), QStringList({ "A", "B" }));
    }

    void answersAndMarks()
    {
        TestQuestionController controller;
        controller.questions
            = { question(1, QStringLiteral("A"), QStringLiteral("b")), question(std::nullopt, std::nullopt) };
        int notices = 0;
        // Counts the change notices, to show that calls without effect do not make the screen
        // redraw.
        connect(&controller, &Controller::changed, this, [&] { ++notices; });

        // Letter case is ignored: "B" matches the stored "b".
        controller.submitAnswer(1, QStringLiteral("B"));
        QCOMPARE(controller.answerCorrectness.value(1), true);
        // Blanks are not trimmed, so " B" is wrong. The second answer replaces the first and is
        // stored exactly as given.
        controller.submitAnswer(1, QStringLiteral(" B"));
        QCOMPARE(controller.answerCorrectness.value(1), false);
        QCOMPARE(controller.getSelectedOption(1), std::optional<QString>(QStringLiteral(" B")));
        QCOMPARE(notices, 2);

        // Unknown and absent ids change nothing and notify no one.
        controller.submitAnswer(99, QStringLiteral("A"));
        controller.submitAnswer(std::nullopt, QStringLiteral("A"));
        controller.toggleMarkForReview(std::nullopt);
        controller.markAsVisited(std::nullopt);
        QCOMPARE(notices, 2);
        QVERIFY(!controller.isAnswered(std::nullopt));
        QVERIFY(!controller.isMarkedForReview(std::nullopt));
        QVERIFY(!controller.isVisited(std::nullopt));
        QCOMPARE(controller.selectedAnswers.size(), 1);

        controller.toggleMarkForReview(1);
        QVERIFY(controller.isMarkedForReview(1));
        controller.toggleMarkForReview(1);
        QVERIFY(!controller.isMarkedForReview(1));
        controller.markAsVisited(1);
        controller.markAsVisited(1); // already visited: no notice
        // Two notices from the answers, two from the mark switched on and off, and one from the
        // first visit make 5.
        QCOMPARE(notices, 5);
        // The verdict must go together with the answer, or a question without an answer would
        // still count as right or wrong.
        controller.clearAnswer(1);
        QVERIFY(!controller.isAnswered(1));
        QVERIFY(!controller.answerCorrectness.contains(1));
    }

    void failedLoadKeepsTheEmptyListAndShowsTheMessage()
    {
        ControllerFixture fixture;
        fixture.backend.onJson(
            "POST", "/api/question-list-get", ControllerFixture::envelope(403, nullptr, "Test not open"));
        TestQuestionController controller;
        controller.resetAttemptState();
        QVERIFY(runToEnd(controller.fetchFreeTestDetailList(7, "Asha", "a@x.in", "99")));
        QVERIFY(controller.questions.isEmpty());
        QVERIFY(!controller.isLoading);
        QCOMPARE(fixture.errors, QStringList { "Test not open" });

        // A row of the wrong shape fails the whole list with a readable notice, never the row's content.
        Json rows
            = Json::array({ Json { { "id", 1 }, { "hindi_ans", "b" } }, Json { { "id", "x" }, { "hindi_ans", 5 } } });
        // The status is 200 and the first row is readable, so it is the second row that makes the
        // load fail. The list stays empty and is not filled with half of the questions.
        fixture.backend.onJson("POST", "/api/question-list-get", ControllerFixture::envelope(200, rows));
        QVERIFY(runToEnd(controller.fetchFreeTestDetailList(7, "", "", "")));
        QVERIFY(controller.questions.isEmpty());
        QCOMPARE(fixture.errors.last(), LoadReplies::unreadableText());
    }

    void reviewAggregatesPerPackage()
    {
        ControllerFixture fixture;
        // The last package has no id. It still takes a place in the list, hence the size of 4
        // below.
        Json packages
            = Json::array({ Json { { "id", 1 } }, Json { { "id", 2 } }, Json { { "id", 3 } }, Json::object() });
        fixture.backend.onJson("POST", "/api/all-free-test-series-package", ControllerFixture::envelope(200, packages));
        // Answers by ref_id: no reviews for 1, three for 2 with one rating null, and one
        // unreadable rating for 3.
        fixture.backend.onHandler("POST", "/api/review-get", [](const RecordedRequest &request) {
            const Json id = request.json().value("ref_id", Json());
            Json reviews = Json::array();
            if (id == Json(2))
                reviews = Json::array(
                    { Json { { "rating", 4 } }, Json { { "rating", nullptr } }, Json { { "rating", 5 } } });
            else if (id == Json(3))
                reviews = Json::array({ Json { { "rating", "x" } } });
            return FakeResponse::json(ControllerFixture::envelope(200, reviews));
        });
        AllTestFreePackageController controller;
        QVERIFY(runToEnd(controller.fetchAllTestSeriesList(9)));
        QCOMPARE(controller.allTestList.size(), 4);
        // Reviews are asked per series, once each, never by the list load itself.
        QTest::qWait(50);
        // The wait before this gives the event loop time to send a request that the list load
        // might have queued; without it, zero would prove little.
        QCOMPARE(fixture.backend.requestsTo("/api/review-get").size(), 0);
        // The repeated 2 and 1 are dropped because both have already been asked for, which leaves
        // three requests.
        for (const qint64 id : { 1, 2, 3, 2, 1 })
            controller.fetchReviewsOf(id);
        QTRY_COMPARE(controller.reviewCounts.size(), 3);
        QCOMPARE(controller.reviewCounts.value(1), qint64(0));
        // No reviews store a mean of 0. The default of -1 tells that stored 0 apart from a missing
        // entry.
        QCOMPARE(controller.averageRatings.value(1, -1.0), 0.0);
        QCOMPARE(controller.reviewCounts.value(2), qint64(3));
        // The null rating counts as 0 and stays in the divisor: (4 + 0 + 5) / 3 = 3.
        QCOMPARE(controller.averageRatings.value(2), 3.0);
        // A rating that is not a number keeps the count and stores no mean.
        QCOMPARE(controller.reviewCounts.value(3), qint64(1));
        QVERIFY(!controller.averageRatings.contains(3));
        QCOMPARE(fixture.backend.requestsTo("/api/review-get").size(), 3);

        // A reload of a shown list does not raise the loading flag; its rows ask their reviews again.
        bool sawLoading = false;
        // Looks at the flag on every notice, because a check after the load would miss a flag that
        // was raised and lowered again.
        connect(&controller, &Controller::changed, this, [&] { sawLoading = sawLoading || controller.isLoading; });
        QVERIFY(runToEnd(controller.fetchAllTestSeriesList(9)));
        QVERIFY(!sawLoading);
        controller.fetchReviewsOf(2);
        // Three requests came before the reload. The fourth shows that the reload forgets which
        // series were already asked for.
        QTRY_COMPARE(fixture.backend.requestsTo("/api/review-get").size(), 4);
    }

    void reviewRequestsRunAFewAtATime()
    {
        ControllerFixture fixture;
        // Held replies stay open until releaseHeld(), so heldCount() shows how many requests run
        // at the same time.
        fixture.backend.onHandler("POST", "/api/review-get", [](const RecordedRequest &) {
            FakeResponse response = FakeResponse::json(ControllerFixture::envelope(200, Json::array()));
            response.hold = true;
            return response;
        });
        // A set hides duplicates, so the tests below compare the number of requests as well.
        const auto askedIds = [&fixture] {
            QSet<qint64> ids;
            for (const RecordedRequest &request : fixture.backend.requestsTo("/api/review-get"))
                ids.insert(request.json().value("ref_id", qint64(0)));
            return ids;
        };
        const auto range = [](qint64 first, qint64 last) {
            QSet<qint64> ids;
            for (qint64 id = first; id <= last; ++id)
                ids.insert(id);
            return ids;
        };
        // Both limits are read from the controller, so the test follows when they are changed. The
        // asked count lies 10 above the waiting limit, which means ids 1 to 10 are pushed out by
        // newer ones.
        const int batch = AllTestFreePackageController::kReviewRequests;
        const int waiting = AllTestFreePackageController::kReviewsWaiting;
        // As a fling asks: more series than may wait, in one turn.
        const qint64 asked = waiting + 10;
        AllTestFreePackageController controller;
        for (qint64 id = 1; id <= asked; ++id)
            controller.fetchReviewsOf(id);
        // None starts in the turn that asks (a row being made must not see the list change).
        QCOMPARE(fixture.backend.requestsTo("/api/review-get").size(), 0);
        QTRY_COMPARE(fixture.backend.heldCount(), batch);
        // Time for a request beyond the limit to show itself, before the ids are compared.
        QTest::qWait(50);
        // A few at a time, the ones asked last first.
        QCOMPARE(askedIds(), range(asked - batch + 1, asked));
        // Each pass answers one batch and waits for the next to fill up. With a batch of 3 and 20
        // waiting, for example, the passes end at 3, 6 and so on to 18; the 2 left over are
        // released after the loop.
        for (int answered = batch; answered < waiting; answered += batch) {
            fixture.backend.releaseHeld();
            QTRY_COMPARE(controller.reviewCounts.size(), answered);
            QTRY_COMPARE(fixture.backend.heldCount(), std::min(batch, waiting - answered));
        }
        fixture.backend.releaseHeld();
        // Only the last ones asked were kept waiting; each was asked once.
        QTRY_COMPARE(controller.reviewCounts.size(), waiting);
        // The total and the set of ids together show that no series was requested twice.
        QCOMPARE(fixture.backend.requestsTo("/api/review-get").size(), waiting);
        QCOMPARE(askedIds(), range(asked - waiting + 1, asked));
        // A forgotten one is asked when its row is made again; one answered is not.
        controller.fetchReviewsOf(1);
        controller.fetchReviewsOf(asked);
        QTRY_COMPARE(fixture.backend.heldCount(), 1);
        fixture.backend.releaseHeld();
        QTRY_VERIFY(controller.reviewCounts.contains(1));
        QCOMPARE(fixture.backend.requestsTo("/api/review-get").size(), waiting + 1);
    }

    void failedSolutionOfAnotherTestClearsTheStoredOne()
    {
        ControllerFixture fixture;
        Json solved = ControllerFixture::envelope(200, Json { { "attend_detail", Json::object() } });
        // Test 1 has a result; any other test id gets a failure, so the second fetch fails after a
        // good one.
        fixture.backend.onHandler(
            "POST", "/api/student-attend-test-series-question-solution", [&](const RecordedRequest &request) {
                const bool known = request.json().value("test_id", Json()) == Json(1);
                return FakeResponse::json(known ? solved : ControllerFixture::envelope(500, nullptr, "No result"));
            });
        SolutionController controller;
        QVERIFY(runToEnd(controller.fetchTestSolutionResult(1)));
        QVERIFY(controller.solutionModel.has_value());

        QVERIFY(runToEnd(controller.fetchTestSolutionResult(2)));
        // Were the old model kept, the result of test 1 would appear under test 2.
        QVERIFY(!controller.solutionModel.has_value());
        QCOMPARE(fixture.errors, QStringList { "No result" });
        QVERIFY(!controller.isLoading);
    }
};

KESTOVAR_TEST(TestControllersTest)
#include "test_controllers_test.moc"
