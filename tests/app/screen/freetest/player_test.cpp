// The phone attempt: the clock, answering and moving, the palette and sheets, the submission and
// the ways out.

#include "freetest_support.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "app/controller/test_attempt_controller.h"
#include "screen_stand_in.h"
#include "app/screen/freetest/attend_test_free.h"
#include "app/screen/common/exam_rules.h"
#include "app/screen/paid_test_series_list/test_widgets.h"
#include "platform/state/controller_registry.h"
#include "platform/storage/preferences.h"

#include <QCloseEvent>
#include <QTest>

namespace {

// Used where a test puts its own held reply on the route; the other tests install their replies
// through routeSubmit.
const QString kSubmitPath = QStringLiteral("/api/student-attend-test-series-store-data");

// Dereferences the lookup without a check, so call it once the controller is registered; the tests
// here do so after openPlayer.
TestQuestionController &questions()
{
    return *find<TestQuestionController>();
}

// The status is a Json value rather than an int, so the same body can carry the number 200 or the
// text "200".
Json accepted(const Json &status = 200)
{
    return Json { { "status_code", status }, { "message", "Test submitted successfully" } };
}

} // namespace

// Apart from the two tables of plain rules, the tests build a fixture, install the replies, open
// the player and then call its handlers directly, moving the fake clock where time matters. What
// arrives through the event loop is awaited with QTRY; what a handler changes at once is compared
// at once. The test ids run from 21 to 30 without reuse between slots, because attempt timings are
// stored under a key that contains the id.
class PlayerTest : public QObject
{
    Q_OBJECT
private slots:
    // Velocity is looked at first: beyond 300 either way it decides alone, so -301 moves on
    // although the finger ended 60 to the right. Otherwise the distance decides once it is beyond
    // 40. Negative values point left, which means next.
    void swipeDecision_data()
    {
        QTest::addColumn<double>("velocity");
        QTest::addColumn<double>("distance");
        QTest::addColumn<int>("move");
        // The moves travel as int, which QTest can store and print without a metatype declaration
        // for the enum.
        const int none = int(ExamRules::Swipe::none);
        const int next = int(ExamRules::Swipe::next);
        const int previous = int(ExamRules::Swipe::previous);
        QTest::newRow("slow 30 left stays") << 0.0 << -30.0 << none;
        QTest::newRow("slow 50 left moves on") << 0.0 << -50.0 << next;
        QTest::newRow("fast fling right goes back") << 400.0 << 10.0 << previous;
        QTest::newRow("fast fling left wins over distance") << -301.0 << 60.0 << next;
        QTest::newRow("slow 41 right goes back") << 100.0 << 41.0 << previous;
        // Both limits are exclusive: 300 is not yet a fling and 40 not yet a drag, while 41 in the
        // row above is enough.
        QTest::newRow("exactly 300 and 40 stay") << 300.0 << 40.0 << none;
    }
    void swipeDecision()
    {
        QFETCH(double, velocity);
        QFETCH(double, distance);
        QTEST(int(ExamRules::swipe(velocity, distance)), "move");
    }

    // Whole numbers lose their decimals ("2.0" gives "2"), others get exactly two ("1.5" gives
    // "1.50", "0.3333" gives "0.33"), and text that is no number passes through unchanged.
    void markTexts_data()
    {
        QTest::addColumn<QString>("negative");
        QTest::addColumn<QString>("label");
        QTest::newRow("quarter") << "0.25" << "0.25";
        QTest::newRow("whole text") << "1" << "1";
        QTest::newRow("third") << "0.3333" << "0.33";
        QTest::newRow("one and a half") << "1.5" << "1.50";
        QTest::newRow("two point zero") << "2.0" << "2";
        QTest::newRow("not a number") << "none" << "none";
    }
    void markTexts()
    {
        QFETCH(QString, negative);
        QTEST(ExamRules::negativeLabel(negative), "label");
        QCOMPARE(ExamRules::clockText(187), QStringLiteral("03:07"));
        // The two formats differ past the hour: clockText lets the minutes run on (3725 = 62 * 60
        // + 5), while ExamBar::format splits off the hour.
        QCOMPARE(ExamRules::clockText(3725), QStringLiteral("62:05"));
        QCOMPARE(ExamBar::format(3725), QStringLiteral("1:02:05"));
    }

    // The duration is given in minutes and counted in seconds. Tick 60 brings the clock to 0 and
    // still sends nothing; the next tick finds no time left and submits.
    void oneMinuteTestSubmitsOnTheSixtyFirstTick()
    {
        FreeTestFixture f;
        f.routeQuestions(FreeTestFixture::questions(3));
        f.routeSubmit(accepted());
        AttendTestFree *player = f.openPlayer(21, 1);
        QCOMPARE(player->timeInSeconds(), 60);
        f.advanceSeconds(60);
        QCOMPARE(player->timeInSeconds(), 0);
        QVERIFY(f.submissions().isEmpty());
        f.advanceSeconds(1);
        QTRY_COMPARE(f.submissions().size(), 1);
        const Json sent = f.submissions().first().json();
        // Both times go out as JSON text, so a comparison with the number 60 would fail. The extra
        // tick is not charged: 60 seconds were allowed, 0 are left, 60 were taken.
        QVERIFY(sent.at("time_taken") == Json("60"));
        QVERIFY(sent.at("time") == Json("1"));
        // The result replaces the player, the page below stays.
        QTRY_COMPARE(f.nav->currentRouteName(), QStringLiteral("ResultPage"));
        // Two pages are the result and the page below; a result pushed on top of the player would
        // make three.
        QCOMPARE(f.nav->depth(), 2);
        QVERIFY(visibleTexts(f.nav->currentPage()).join(QLatin1Char(' ')).contains(QStringLiteral("Mock 21")));
    }

    void untimedNeverSubmitsAndStallsAddNoTime()
    {
        {
            FreeTestFixture f;
            f.routeQuestions(FreeTestFixture::questions(2));
            // A duration of 0 means no limit. The remaining time is then 0 from the start, so
            // reaching zero must not by itself trigger a submission, and the timer goes on
            // running.
            AttendTestFree *player = f.openPlayer(22, 0);
            f.advanceSeconds(200);
            QVERIFY(player->isTimerRunning());
            QCOMPARE(player->timeInSeconds(), 0);
            QVERIFY(f.submissions().isEmpty());
        }
        FreeTestFixture f;
        f.routeQuestions(FreeTestFixture::questions(2));
        AttendTestFree *player = f.openPlayer(23, 10);
        f.advanceSeconds(5);
        QCOMPARE(player->timeInSeconds(), 595);
        // The loop stalled (or the machine slept) for 30 s: one late tick takes them all.
        f.clock.setNow(f.clock.now().addSecs(30));
        f.advanceSeconds(1);
        // 595 less the 30 stalled seconds and the tick's own second is 564. A countdown that took
        // one second per tick would show 594 here.
        QCOMPARE(player->timeInSeconds(), 564);
    }

    void failedLoadStopsTheClockAndNeverSubmits()
    {
        FreeTestFixture f;
        // The failure is given both in the envelope and as the HTTP status.
        f.backend.onJson("POST", QStringLiteral("/api/question-list-get"),
            envelope(500, nullptr, QStringLiteral("Server busy")), 500);
        // Submitting is routed to succeed, so the empty lists below mean that nothing was sent,
        // not that a sending failed.
        f.routeSubmit(accepted());
        AttendTestFree *player = f.openPlayer(24, 1);
        QVERIFY(findByText(player, QStringLiteral("No questions available")));
        QVERIFY(!player->isTimerRunning());
        // Seventy seconds is past the sixty-first tick, at which a running one-minute test would
        // have submitted.
        f.advanceSeconds(70);
        QVERIFY(f.submissions().isEmpty());
        // With no questions there is nothing to lose, so closing leaves at once, without the
        // question that closingAsksFirst expects and without a submission.
        player->_confirmCloseTest();
        // A check that something does not happen cannot be polled for; the short wait gives a
        // queued dialog the chance to appear first.
        QTest::qWait(20);
        QVERIFY(!f.nav->isDialogOpen());
        QCOMPARE(f.nav->currentRouteName(), QStringLiteral("/below"));
        QVERIFY(f.submissions().isEmpty());
    }

    // Two numberings meet here. Answers, review marks and times are keyed by question id, while
    // currentQuestionIndex counts through the whole list from 0, so id 1 sits at index 0 and GK
    // begins at index 2. The "1 of 2" on screen counts within the subject.
    void answeringAndMoving()
    {
        FreeTestFixture f;
        Json list = Json::array();
        for (int i = 1; i <= 4; ++i)
            list.push_back(FreeTestFixture::question(i, i <= 2 ? QStringLiteral("Maths") : QStringLiteral("GK")));
        list.push_back(FreeTestFixture::question(5));
        f.routeQuestions(list);
        AttendTestFree *player = f.openPlayer(25, 10);
        TestQuestionController &c = questions();
        QCOMPARE(c.currentSubject, std::optional<QString>(QStringLiteral("Maths")));
        QVERIFY(findByText(player, QStringLiteral("Question 1 of 2")));
        QVERIFY(findByText(player, QStringLiteral("Save & next")));
        QVERIFY(visibleTexts(player).contains(QStringLiteral("Option a")));

        // A tap answers, a second tap on the same option clears.
        player->_onOptionTap(QStringLiteral("B"));
        QCOMPARE(c.getSelectedOption(1), std::optional<QString>(QStringLiteral("B")));
        player->_onOptionTap(QStringLiteral("B"));
        QVERIFY(!c.isAnswered(1));
        player->_onOptionTap(QStringLiteral("C"));
        f.advanceSeconds(7);
        // Swipes: a short slow drag stays, a longer one moves on, never past the subject.
        player->_dragBy(-30);
        // The argument is the velocity; at 0 the dragged distance decides, and 30 is within the
        // limit of 40.
        player->_endSwipe(0);
        QCOMPARE(c.currentQuestionIndex, 0);
        player->_dragBy(-50);
        player->_endSwipe(0);
        QCOMPARE(c.currentQuestionIndex, 1);
        QCOMPARE(player->currentSelection(), QString());
        // The index changes at once but the widgets follow later, so labels are waited for. Index
        // 1 is the last Maths question, hence "Submit test" although GK still follows.
        QTRY_VERIFY(findByText(player, QStringLiteral("Submit test")));
        // A fling this fast asks for the next question, and index 2 exists, but it belongs to GK,
        // so the index stays at 1.
        player->_endSwipe(-900);
        QCOMPARE(c.currentQuestionIndex, 1);
        player->_endSwipe(900);
        QCOMPARE(c.currentQuestionIndex, 0);
        // The selection on screen is filled again from the stored answer when its question comes
        // back.
        QCOMPARE(player->currentSelection(), QStringLiteral("C"));

        // The language switch clears the selection, the stored answer stays.
        player->_toggleLanguage();
        QCOMPARE(c.selectedLanguage, QStringLiteral("Tamil"));
        QCOMPARE(player->currentSelection(), QString());
        QCOMPARE(c.getSelectedOption(1), std::optional<QString>(QStringLiteral("C")));
        QTRY_VERIFY(findByText(player, QStringLiteral("\u0B95\u0BC7\u0BB3\u0BCD\u0BB5\u0BBF 1")));

        // Review on the subject's last question marks it and stays.
        player->_goNext();
        player->_onReview();
        QCOMPARE(c.currentQuestionIndex, 1);
        QVERIFY(c.isMarkedForReview(2));
        // A subject switch and a palette jump.
        player->_selectSubject(QStringLiteral("GK"));
        // Switching the subject lands on its first question, which is index 2 of the whole list.
        QCOMPARE(c.currentQuestionIndex, 2);
        player->_jumpTo(0);
        // The jump takes an index of the whole list and brings the subject along; _onClear then
        // acts on the question shown, so the jump has to come first.
        QCOMPARE(c.currentSubject, std::optional<QString>(QStringLiteral("Maths")));
        player->_onClear();
        QVERIFY(!c.isAnswered(1));
        // Seven seconds on the first question, kept in first-capture order.
        QCOMPARE(player->timeSpent().entries().value(0), (QPair<qint64, qint64>(1, 7)));
        // A question that was never shown has no entry at all, not one of zero seconds.
        QVERIFY(!player->timeSpent().contains(4));
    }

    // Of 20 questions, 1 to 12 are answered, 1, 13 and 14 are marked, and 15 is merely visited.
    // The answers are set on the controller directly, so the counts do not depend on moving
    // through the screen.
    void paletteAndSubmitSheetCounts()
    {
        FreeTestFixture f;
        f.routeQuestions(FreeTestFixture::questions(20, { QStringLiteral("Maths"), QStringLiteral("GK") }));
        AttendTestFree *player = f.openPlayer(26, 10);
        TestQuestionController &c = questions();
        for (qint64 id = 1; id <= 12; ++id)
            c.submitAnswer(id, QStringLiteral("a"));
        for (qint64 id : { 1, 13, 14 })
            c.toggleMarkForReview(id);
        c.markAsVisited(15);
        // Total, answered, unanswered and marked. These overlap: 12 and 8 make up the 20, while
        // the 3 marked include the answered question 1.
        QCOMPARE(ExamRules::submitSummary(c), (ExamRules::SubmitSummary { 20, 12, 8, 3 }));
        // Here a question falls into one group, and answered wins over marked: question 1 counts
        // among the 12, which leaves 2 marked, 1 visited without an answer (15) and 5 not visited
        // (16 to 20), together 20.
        QCOMPARE(ExamRules::counts(c), (ExamRules::Counts { 12, 1, 2, 5 }));

        player->_openPalette();
        QTRY_VERIFY(f.root->findChild<_ExamPalette *>());
        auto *palette = f.root->findChild<_ExamPalette *>();
        // Only the current subject starts open.
        QCOMPARE(palette->collapsed(), QSet<QString> { QStringLiteral("GK") });
        QVERIFY(findByText(palette, QString::fromUtf8("Answered \u00b7 12")));
        QVERIFY(findByText(palette, QString::fromUtf8("Not visited \u00b7 5")));
        QVERIFY(f.clickText(QStringLiteral("Maths question 4")));
        QTRY_VERIFY(!f.nav->isDialogOpen());
        // The palette numbers questions within their subject. Maths and GK alternate in the list,
        // so the Maths questions sit at 0, 2, 4 and 6, and the fourth is index 6.
        QCOMPARE(c.currentQuestionIndex, 6);

        player->showSubmitBottomSheet();
        QTRY_VERIFY(findByText(f.root.get(), QStringLiteral("Submit test?")));
        // Reading the texts of the summary box alone keeps numbers elsewhere on the screen from
        // satisfying the check.
        const QStringList texts = visibleTexts(f.root->findChild<QWidget *>(QStringLiteral("submitSummary")));
        for (const QString &expected : { QStringLiteral("20"), QStringLiteral("12"), QStringLiteral("8"),
                 QStringLiteral("3") })
            QVERIFY2(texts.contains(expected), qPrintable(texts.join(QLatin1Char('|'))));
        QVERIFY(f.clickText(QStringLiteral("Go back")));
        QTRY_VERIFY(!f.nav->isDialogOpen());
        QVERIFY(f.submissions().isEmpty());
    }

    void submissionStoresOnceAndAcceptsText200()
    {
        FreeTestFixture f;
        f.routeQuestions(FreeTestFixture::questions(3));
        f.routeSubmit(accepted("200"));
        // Preferences is one shared store, and timings already under the key are kept, so a
        // leftover from an earlier run would hide what this attempt writes.
        Preferences::instance().remove(QStringLiteral("first_attempt_timing_27"));
        AttendTestFree *player = f.openPlayer(27, 10);
        f.advanceSeconds(4);
        player->_onOptionTap(QStringLiteral("A"));
        // Moves on to question 2, which then gets 2 s but no answer.
        player->_onFooterNext();
        f.advanceSeconds(2);
        finishOrThrow(player->submitTestData(27));
        QCOMPARE(f.submissions().size(), 1);
        const Json sent = f.submissions().first().json();
        // Answered questions alone are listed, with the chosen letter in lower case, so question 2
        // is absent although time was spent on it.
        QVERIFY(sent.at("all_attend_question")
            == Json::array({ Json { { "question_id", "1" }, { "user_selected_ans", "a" }, { "right_ans", "a" },
                { "time_taken", "4" } } }));
        // The stored timings, unlike the body, include the unanswered question 2; question 3 was
        // never shown and is missing.
        QCOMPARE(Preferences::instance().getString(QStringLiteral("first_attempt_timing_27")),
            std::optional<QString>(QStringLiteral("{\"1\":\"4\",\"2\":\"2\"}")));
        QTRY_COMPARE(f.nav->currentRouteName(), QStringLiteral("ResultPage"));
        QVERIFY(f.waitForNotice(QStringLiteral("Test submitted successfully")));

        // A second attempt leaves the first timings in place.
        f.nav->back();
        AttendTestFree *again = f.openPlayer(27, 10);
        f.advanceSeconds(9);
        finishOrThrow(again->submitTestData(27));
        // The second attempt really was sent, so the unchanged text below shows that storing was
        // skipped; overwriting would have left 9 s for question 1.
        QCOMPARE(f.submissions().size(), 2);
        QCOMPARE(Preferences::instance().getString(QStringLiteral("first_attempt_timing_27")),
            std::optional<QString>(QStringLiteral("{\"1\":\"4\",\"2\":\"2\"}")));
    }

    void refusalAndTimeLimitKeepTheAttempt()
    {
        FreeTestFixture f;
        f.routeQuestions(FreeTestFixture::questions(2));
        // The refusal lies in the body's status_code, and the server's own message becomes the
        // notice.
        f.routeSubmit(Json { { "status_code", 422 }, { "message", "Attempt limit reached" } });
        AttendTestFree *player = f.openPlayer(28, 10);
        player->_onOptionTap(QStringLiteral("B"));
        finishOrThrow(player->submitTestData(28));
        QVERIFY(f.waitForNotice(QStringLiteral("Attempt limit reached")));
        QCOMPARE(f.nav->currentPage(), player);
        QVERIFY(!player->isSubmitting());

        FakeResponse held = FakeResponse::json(accepted());
        held.hold = true;
        f.backend.on("POST", kSubmitPath, held);
        // Not waited for, since its reply is held back; waiting here would block before the clock
        // could be moved.
        player->submitTestData(28);
        // The request must have reached the backend before the clock moves, so that the 35 seconds
        // pass while it is under way.
        QTRY_COMPARE(f.backend.heldCount(), 1);
        QVERIFY(player->isSubmitting());
        // A second request while one runs sends nothing.
        player->submitTestData(28);
        f.advanceSeconds(35);
        QTRY_VERIFY(!player->isSubmitting());
        QVERIFY(f.waitForNotice(QStringLiteral("Failed to submit test: the server did not answer within 35 seconds"), 15000));
        QVERIFY(player->isTimerRunning());
        // The refused request and the held one; the call made while the held one was running adds
        // none.
        QCOMPARE(f.submissions().size(), 2);
        QCOMPARE(f.nav->currentPage(), player);
        // Released after the checks; let go earlier, the reply would count as an answer and the
        // limit would not be reached.
        f.backend.releaseHeld();
    }

    void closingAsksFirst()
    {
        FreeTestFixture f;
        f.routeQuestions(FreeTestFixture::questions(2));
        f.routeSubmit(accepted());
        AttendTestFree *player = f.openPlayer(29, 10);
        // The system back action asks; "Continue test" stays.
        QVERIFY(!f.nav->back());
        QTRY_VERIFY(findByText(f.root.get(), QStringLiteral("Close test?")));
        QVERIFY(findByText(f.root.get(), QStringLiteral("Your saved answers will be submitted and this test cannot be continued.")));
        QVERIFY(f.clickText(QStringLiteral("Continue test")));
        QTRY_VERIFY(!f.nav->isDialogOpen());
        QCOMPARE(f.nav->currentPage(), player);
        QVERIFY(f.submissions().isEmpty());

        // Closing the window asks too; "Close test" submits and then lets the window go.
        QCloseEvent close;
        // sendEvent delivers at once, so the event can be read on the next line. A QCloseEvent
        // starts out accepted; finding it not accepted means that the window refused to close.
        QApplication::sendEvent(f.root.get(), &close);
        QVERIFY(!close.isAccepted());
        QVERIFY(f.root->isVisible());
        QTRY_VERIFY(findByText(f.root.get(), QStringLiteral("Close test?")));
        QTRY_VERIFY(f.root->findChild<TestDialogPanel *>());
        f.root->findChild<TestDialogPanel *>()->buttons()->confirmButton()->click();
        // The order matters: the answers go out first, and the window hides after that without a
        // second close event from the test.
        QTRY_COMPARE(f.submissions().size(), 1);
        QTRY_VERIFY(!f.root->isVisible());
    }

    // At this width the palette stands beside the question, so the bar has no button for opening
    // it as a sheet.
    void wideLayoutHasTheSidePanel()
    {
        FreeTestFixture f(QSize(1024, 640));
        f.routeQuestions(FreeTestFixture::questions(6, { QStringLiteral("Maths") }));
        AttendTestFree *player = f.openPlayer(30, 10);
        QVERIFY(player->isWide());
        QTRY_VERIFY(player->findChild<QWidget *>(QStringLiteral("paletteSidePanel")));
        QVERIFY(findByText(player, QStringLiteral("Question palette")));
        QVERIFY(!player->findChild<ExamBar *>()->paletteButton());
    }
};

KESTOVAR_TEST(PlayerTest)
#include "player_test.moc"
