// The phone attempt without its screen: the countdown and its deadlines on the fake clock, the time on
// each question, and the submission with its limit, what it stores and what it hands to the screen.

#include "freetest_support.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "app/controller/test_attempt_controller.h"
#include "app/controller/homecontroller/usercontroller.h"
#include "app/screen/freetest/attend_test_session.h"
#include "app/services/attempt_draft.h"
#include "platform/state/controller_registry.h"
#include "platform/storage/preferences.h"

#include <QTest>

#include <memory>

namespace {

const QString kSubmitPath = QStringLiteral("/api/student-attend-test-series-store-data");

// Stands in for the player: counts what the attempt asks of it.
struct RecordingHost : AttendTestHost {
    bool shown = true;
    int clockRefreshes = 0;
    int ended = 0;
    QList<qint64> submitted;

    bool _onScreen() const override { return shown; }
    void _scheduleRebuild() override { }
    void _rebuild() override { }
    void _refreshClock() override { ++clockRefreshes; }
    void _submitted(qint64 testId) override { submitted << testId; }
    void _submissionEnded() override { ++ended; }
};

// An attempt over the fixture's backend, its questions loaded.
struct Attempt {
    RecordingHost host;
    QObject owner;
    AttendTestSession *session;

    Attempt(qint64 testId, int duration)
        : session(new AttendTestSession(AttemptArguments { testId, duration, QStringLiteral("0.25"), 1,
                                            QStringLiteral("English"), 7, QStringLiteral("Mock") },
            &host, &owner))
    {
        session->begin();
        finishOrThrow(session->_load());
    }
};

Json accepted(const Json &status = 200)
{
    return Json { { "status_code", status }, { "message", "Test submitted successfully" } };
}

} // namespace

class SessionTest : public QObject
{
    Q_OBJECT
private slots:
    void countdownFollowsItsDeadlines()
    {
        FreeTestFixture f;
        f.routeQuestions(FreeTestFixture::questions(2));
        f.routeSubmit(accepted());
        {
            // A stall of 30 s (the wall clock went on, the loop did not) is taken at the next tick; the
            // wall clock set back an hour afterwards gives nothing back.
            Attempt a(51, 10);
            f.advanceSeconds(5);
            QCOMPARE(a.session->timeInSeconds(), 595);
            f.clock.setNow(f.clock.now().addSecs(30));
            f.advanceSeconds(1);
            QCOMPARE(a.session->timeInSeconds(), 564);
            f.clock.setNow(f.clock.now().addSecs(-3600));
            f.advanceSeconds(1);
            QCOMPARE(a.session->timeInSeconds(), 564);
            QCOMPARE(a.host.clockRefreshes, 7);
        }
        {
            // Time out while the player is no longer on top: nothing is sent, the clock stays stopped.
            Attempt a(52, 1);
            a.host.shown = false;
            f.advanceSeconds(61);
            QVERIFY(!a.session->isTimerRunning());
            QTest::qWait(20);
            QVERIFY(f.submissions().isEmpty());
        }
        {
            // Untimed: every tick refreshes the screen, none counts down or submits.
            Attempt a(53, 0);
            f.advanceSeconds(120);
            QCOMPARE(a.session->timeInSeconds(), 0);
            QVERIFY(a.session->isTimerRunning());
            QCOMPARE(a.host.clockRefreshes, 120);
            QVERIFY(f.submissions().isEmpty());
        }
        // Timed out on screen: the sixty-first tick sends the whole time and hands over to the screen.
        Attempt a(54, 1);
        f.advanceSeconds(61);
        QTRY_COMPARE(a.host.submitted, QList<qint64> { 54 });
        QCOMPARE(a.host.ended, 1);
        QVERIFY(!a.session->isTimerRunning());
        const Json sent = f.submissions().first().json();
        QVERIFY(sent.at("time_taken") == Json("60"));
        QVERIFY(sent.at("time") == Json("1"));
    }

    void questionTimesCountWhileAQuestionIsShown()
    {
        FreeTestFixture f;
        f.routeQuestions(FreeTestFixture::questions(3));
        // Loading took 4 s: not counted.
        FakeResponse slow = FakeResponse::json(envelope(200, FreeTestFixture::questions(3), QStringLiteral("ok")));
        slow.hold = true;
        f.backend.on("POST", QStringLiteral("/api/question-list-get"), slow);
        RecordingHost host;
        QObject owner;
        auto *session = new AttendTestSession(
            AttemptArguments { 55, 10, QStringLiteral("0"), 1, QStringLiteral("English"), 7, QStringLiteral("Mock") },
            &host, &owner);
        session->begin();
        auto loading = session->_load();
        QTRY_COMPARE(f.backend.heldCount(), 1);
        f.advanceSeconds(4);
        f.backend.releaseHeld();
        QTRY_VERIFY(session->isReady());

        f.advanceSeconds(7);
        session->_onOptionTap(QStringLiteral("B"));
        session->_goNext();
        f.advanceSeconds(3);
        // "Save & next" moves on; on the last question it captures and asks for the submit sheet.
        QVERIFY(!session->_saveAndNext());
        f.advanceSeconds(5);
        QVERIFY(session->_saveAndNext());
        // Back from the sheet, the time before it is not counted again.
        f.advanceSeconds(2);
        session->_jumpTo(0);
        QCOMPARE(session->currentSelection(), QStringLiteral("B"));
        const QList<QPair<qint64, qint64>> expected { { 1, 7 }, { 2, 3 }, { 3, 7 } };
        QCOMPARE(session->timeSpent().entries(), expected);
        QCOMPARE(session->questionSeconds(), 0);
    }

    void submissionStoresOnceAndWaitsAtMost35Seconds()
    {
        FreeTestFixture f;
        f.routeQuestions(FreeTestFixture::questions(2));
        Preferences::instance().remove(QStringLiteral("first_attempt_timing_56"));

        // Refused: nothing stored, the clock goes on, the screen keeps the attempt.
        f.routeSubmit(Json { { "status_code", 422 }, { "message", "Attempt limit reached" } });
        Attempt a(56, 10);
        f.advanceSeconds(3);
        a.session->_onOptionTap(QStringLiteral("A"));
        finishOrThrow(a.session->submitTestData(56));
        QVERIFY(f.waitForNotice(QStringLiteral("Attempt limit reached")));
        QVERIFY(a.host.submitted.isEmpty());
        QCOMPARE(a.host.ended, 1);
        QVERIFY(a.session->isTimerRunning());
        QVERIFY(!Preferences::instance().contains(QStringLiteral("first_attempt_timing_56")));

        // No answer: a second request sends nothing, and after 35 s the attempt is free again.
        FakeResponse held = FakeResponse::json(accepted());
        held.hold = true;
        f.backend.on("POST", kSubmitPath, held);
        a.session->submitTestData(56);
        QTRY_COMPARE(f.backend.heldCount(), 1);
        QVERIFY(a.session->isSubmitting());
        a.session->submitTestData(56);
        f.advanceSeconds(34);
        QVERIFY(a.session->isSubmitting());
        f.advanceSeconds(1);
        QTRY_VERIFY(!a.session->isSubmitting());
        QVERIFY(f.waitForNotice(QStringLiteral("Failed to submit test: the server did not answer within 35 seconds")));
        QCOMPARE(f.submissions().size(), 2);
        QVERIFY(a.session->isTimerRunning());
        f.backend.releaseHeld();

        // Taken (status as text): the timings of the first acceptance stay, the clock stops.
        f.routeSubmit(accepted("200"));
        finishOrThrow(a.session->submitTestData(56));
        QCOMPARE(a.host.submitted, QList<qint64> { 56 });
        QVERIFY(!a.session->isTimerRunning());
        const QString first = QStringLiteral("{\"1\":\"38\"}");
        QCOMPARE(Preferences::instance().getString(QStringLiteral("first_attempt_timing_56")),
            std::optional<QString>(first));
        f.advanceSeconds(4);
        a.session->_goNext();
        finishOrThrow(a.session->submitTestData(56));
        QCOMPARE(Preferences::instance().getString(QStringLiteral("first_attempt_timing_56")),
            std::optional<QString>(first));

        // Taken after the player left: stored, but nothing handed to a screen that is gone.
        a.host.shown = false;
        finishOrThrow(a.session->submitTestData(56));
        QCOMPARE(a.host.submitted.size(), 2);
        QCOMPARE(f.submissions().size(), 5);
    }

    // The system killed the program mid-attempt (with or without a failed submission first): the same
    // test opened again brings back the answers, the marks, the question on screen and the time on each
    // question, and the clock shows only the time really left. An accepted submission ends the draft.
    void answersAndTimeComeBackAfterAKill()
    {
        FreeTestFixture f;
        f.routeQuestions(FreeTestFixture::questions(5));
        f.routeSubmit(Json { { "status_code", 500 }, { "message", "Server busy" } });
        const QString owner = AttemptDraft::userKeyFor(::find<UserController>()->userProfile.value());
        const auto answered = [&](int count) {
            const std::optional<AttemptDraft> draft = runTask(AttemptDraft::load(owner, 61, false)).value_or(std::nullopt);
            return draft && draft->answers.size() == count;
        };
        {
            Attempt a(61, 10);
            a.session->_onOptionTap(QStringLiteral("b"));
            f.advanceSeconds(20);
            a.session->_goNext();
            a.session->_onOptionTap(QStringLiteral("c"));
            a.session->_goNext();
            a.session->_onOptionTap(QStringLiteral("a"));
            a.session->_onReview();
            f.advanceSeconds(70);
            finishOrThrow(a.session->submitTestData(61));
            QVERIFY(a.host.submitted.isEmpty());
            QTRY_VERIFY(answered(3));
        }
        // Gone for a minute; the controller is a fresh one's.
        f.clock.advance(60000);
        ::find<TestQuestionController>()->resetAttemptState();

        Attempt b(61, 10);
        auto *controller = ::find<TestQuestionController>();
        const QMap<qint64, QString> expected { { 1, QStringLiteral("b") }, { 2, QStringLiteral("c") }, { 3, QStringLiteral("a") } };
        QCOMPARE(controller->selectedAnswers, expected);
        QVERIFY(controller->isMarkedForReview(3));
        QCOMPARE(controller->currentQuestionIndex, 3);
        QCOMPARE(b.session->timeInSeconds(), 600 - 90 - 60);
        QCOMPARE(b.session->timeSpent().value(1), 20);
        f.advanceSeconds(1);
        QCOMPARE(b.session->timeInSeconds(), 600 - 90 - 60 - 1);

        // Accepted: the draft goes, and the next attempt of the test starts afresh.
        f.routeSubmit(accepted());
        finishOrThrow(b.session->submitTestData(61));
        QCOMPARE(b.host.submitted, QList<qint64> { 61 });
        QVERIFY(!runTask(AttemptDraft::load(owner, 61, false)).value_or(std::nullopt));
    }

    // Time that ran out while the program was gone sends the restored answers at the next tick.
    void attemptThatExpiredWhileKilledIsSent()
    {
        FreeTestFixture f;
        f.routeQuestions(FreeTestFixture::questions(3));
        f.routeSubmit(accepted());
        {
            Attempt a(62, 1);
            a.session->_onOptionTap(QStringLiteral("a"));
            f.advanceSeconds(10);
            const QString owner = AttemptDraft::userKeyFor(::find<UserController>()->userProfile.value());
            QTRY_VERIFY(runTask(AttemptDraft::load(owner, 62, false)).value_or(std::nullopt).has_value());
        }
        f.clock.advance(120000);
        Attempt b(62, 1);
        QCOMPARE(b.session->timeInSeconds(), 0);
        f.advanceSeconds(1);
        QTRY_COMPARE(b.host.submitted, QList<qint64> { 62 });
        const Json sent = f.submissions().first().json();
        QVERIFY(sent.at("time_taken") == Json("60"));
    }
};

KESTOVAR_TEST(SessionTest)
#include "session_test.moc"
