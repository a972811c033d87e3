/*
 * Runs a test attempt from opening to submission against a fake backend and a clock the test moves
 * by hand. A typical slot routes the replies, opens the screen through the fixture, calls the
 * screen's own underscore methods and then reads the run state, the saved draft, the recorded
 * requests or the notices. Routes and drafts must be in place before openAttempt, because opening
 * asks for the questions and restores a draft. Results that arrive through the event loop are
 * polled with the QTRY macros, and a held reply keeps a submission pending while the screen is
 * looked at.
 */
#include "online_tests_support.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "app/desktop/online_tests/desktop_html_view.h"
#include "app/desktop/online_tests/desktop_test_attempt_screen.h"
#include "app/desktop/online_tests/result/desktop_test_result_screen.h"
#include "platform/navigation/navigator.h"

#include <QAbstractButton>
#include <QTest>
#include <QTextDocument>

// The _data slots supply the rows for the slot of the same name, and each test slot builds its own
// fixture.
class AttemptScreenTest : public QObject
{
    Q_OBJECT
private slots:
    // The question and its options are drawn inside their boxes under the app's style sheet.
    void questionAndOptionsAreDrawn()
    {
        OnlineTestsFixture f;
        Json questions = OnlineTestsFixture::questions(2);
        // Long enough to need wrapping in a narrow box, so that lines after the first are checked
        // for ink as well.
        questions[0]["question_english"] = "<p>Which number comes next in the series 2, 6, 12, 20, 30, and why "
                                           "does the pattern of differences hold for every later term?</p>";
        f.routeQuestions(questions);
        DesktopTestAttemptScreen *screen = f.openAttempt(OnlineTestsFixture::test(378, 10));
        QTest::qWait(50);
        const QList<DesktopHtmlView *> views = screen->findChildren<DesktopHtmlView *>();
        // One view for the question and one for each of its four options; the second question has
        // none yet.
        QCOMPARE(views.size(), 5);
        for (DesktopHtmlView *view : views) {
            QVERIFY(view->isVisible());
            // This guards the next check: a document that was never laid out has no lines, and so
            // none without ink to report.
            QVERIFY2(view->document()->lineCount() > 0, qPrintable(view->accessibleName()));
            QVERIFY2(linesWithoutInk(view) == 0, qPrintable(view->accessibleName()));
        }
    }

    void freshAttemptSavesEveryChangeAndSubmits()
    {
        OnlineTestsFixture f;
        f.routeQuestions(OnlineTestsFixture::questions(3, { QStringLiteral("Maths"), QStringLiteral("GK") }));
        f.backend.onJson("POST", QStringLiteral("/api/student-attend-test-series-store-data"),
            Json { { "status", true }, { "status_code", 200 }, { "message", "ok" } });
        DesktopTestAttemptScreen *screen = f.openAttempt(OnlineTestsFixture::test(377, 10));
        // The clock has to be running as soon as the questions are shown, before the student does
        // anything.
        QVERIFY(screen->run()->_clock && screen->run()->_clock->isActive());
        // The question request carries the student.
        const Json asked = f.backend.requestsTo(QStringLiteral("/api/question-list-get")).value(0).json();
        QVERIFY(asked
            == (Json {
                { "test_series_id", 377 }, { "name", "Asha Raman" }, { "email", "" }, { "mobile", "9876543210" } }));
        // A draft exists before the first answer, so an attempt closed straight after opening can
        // still be found again.
        QTRY_VERIFY(f.draft(377));
        QVERIFY(f.draft(377)->answers.isEmpty());
        QVERIFY(visibleTexts(screen).contains(QStringLiteral("Maths")));

        // These four seconds pass while question 1 is shown. They come back below as its
        // questionSeconds and, with no other time passing, as the time_taken of the submission.
        f.advanceSeconds(4);
        screen->_selectAnswer(QStringLiteral("b"));
        QTRY_VERIFY(f.draft(377)->answers.value(1) == std::optional<QString>(QStringLiteral("b")));
        screen->_markForReviewAndNext();
        // Positions count from 0, while answers, marks and seconds are keyed by the question, here
        // 1 for the first. Index 1 therefore means the second question.
        QCOMPARE(screen->run()->_index, 1);
        QTRY_VERIFY(f.draft(377)->marked.contains(1));
        QVERIFY(f.draft(377)->questionSeconds.value(1) == std::optional<qint64>(4));
        // Legend: 1 answered and marked, 1 visited without answer, 1 not visited.
        const DesktopAttemptRun::Legend legend = screen->run()->_legend();
        // The five counts exclude one another: an answer that is also marked counts under
        // answeredMarked alone. The three questions give 0 + 1 + 1 + 0 + 1 = 3.
        QCOMPARE(legend.answered, 0);
        QCOMPARE(legend.answeredMarked, 1);
        QCOMPARE(legend.notAnswered, 1);
        QCOMPARE(legend.marked, 0);
        QCOMPARE(legend.notVisited, 1);
        QCOMPARE(screen->run()->_paletteState(0), _PaletteState::answeredMarked);
        QCOMPARE(screen->run()->_paletteState(2), _PaletteState::notVisited);

        // Tamil chosen: the second language's texts; English back when the Tamil text is blank.
        screen->_setLanguage(QStringLiteral("tamil"));
        QVERIFY(screen->run()->_questionText(screen->run()->_questions.at(1)).contains(QStringLiteral("கேள்வி")));
        // A copy is blanked, so the questions of the run stay whole for the rest of the test.
        QuestionData blankTamil = screen->run()->_questions.at(1);
        blankTamil.question_hindi = QStringLiteral("  ");
        QVERIFY(screen->run()->_questionText(blankTamil).contains(QStringLiteral("English")));
        screen->_setLanguage(QStringLiteral("english"));
        // The fallback works in both directions: with English chosen and a blank English option,
        // the Tamil text is shown. Spaces alone count as blank.
        blankTamil.option_english_a = QStringLiteral(" ");
        QCOMPARE(screen->run()->_options(blankTamil).value(0), QStringLiteral("விடை a"));

        // "Review Again" sends nothing; "Submit" sends once and the result screen replaces the attempt.
        screen->_submit();
        QVERIFY(f.clickDialogButton(QStringLiteral("Review Again")));
        QVERIFY(f.backend.requestsTo(QStringLiteral("/api/student-attend-test-series-store-data")).isEmpty());
        QVERIFY(screen->run()->_clock->isActive());
        // Taken before submitting and compared afterwards: an equal depth shows that the result
        // page took the place of the attempt, so going back does not lead into a finished test.
        const int depth = f.nav->depth();
        screen->_submit();
        QVERIFY(f.clickDialogButton(QStringLiteral("Submit")));
        QTRY_VERIFY(qobject_cast<DesktopTestResultScreen *>(f.nav->currentPage()));
        QCOMPARE(f.nav->depth(), depth);
        QCOMPARE(qobject_cast<DesktopTestResultScreen *>(f.nav->currentPage())->title, QStringLiteral("Mock 377"));
        const RecordedRequest sent
            = f.backend.requestsTo(QStringLiteral("/api/student-attend-test-series-store-data")).value(0);
        QCOMPARE(sent.appHeaders(),
            (QList<QPair<QByteArray, QByteArray>> { { "accept", "application/json" },
                { "authorization", "Bearer tok-1" }, { "content-type", "application/json" } }));
        // The question that was answered and marked counts as attended, although the legend's
        // plain answered count is 0. Both figures are sent as strings.
        QVERIFY(sent.json().at("total_attend_question") == Json("1"));
        QVERIFY(sent.json().at("time_taken") == Json("4"));
        // The draft goes once the submission is accepted; if it stayed, the next opening would
        // restore an attempt already handed in.
        QTRY_VERIFY(!f.draft(377));
    }

    // The test is 10 minutes long, so a start 5 minutes ago leaves half the time and one 11
    // minutes ago is past the end. expect picks the branch of checks in restoreRules.
    void restoreRules_data()
    {
        QTest::addColumn<bool>("practice");
        QTest::addColumn<int>("startedMinutesAgo");
        QTest::addColumn<QString>("expect");
        QTest::newRow("official is announced") << false << 5 << "notice";
        QTest::newRow("practice asks") << true << 5 << "dialog";
        // Practice as in the row above, yet nothing is asked here: expiry is dealt with before the
        // choice to continue or start again.
        QTest::newRow("expired is submitted at once") << true << 11 << "expired";
    }
    void restoreRules()
    {
        QFETCH(bool, practice);
        QFETCH(int, startedMinutesAgo);
        QFETCH(QString, expect);
        OnlineTestsFixture f;
        f.routeQuestions(OnlineTestsFixture::questions(5));
        FakeResponse held = FakeResponse::json(Json { { "status_code", 200 } });
        // The reply is kept back so that the expired row can see the screen while it is still
        // submitting.
        held.hold = true;
        f.backend.on("POST", QStringLiteral("/api/student-attend-test-series-store-data"), held);
        const QDateTime start = f.clock.now().addSecs(-60 * startedMinutesAgo);
        // Three answers to questions that exist, two to questions that are gone.
        f.saveDraft(9, practice, start, 600, 3, { 70, 71 });
        DesktopTestAttemptScreen *screen = f.openAttempt(OnlineTestsFixture::test(9, 10), practice);
        if (expect == QLatin1String("notice")) {
            // The notice counts 3 answers and not 5, since those to questions 70 and 71 match
            // nothing in the loaded list.
            QCOMPARE(f.notices,
                QStringList { QStringLiteral("Attempt restored|Your 3 saved answers are back. The timer kept running "
                                             "while the app was closed.") });
            // The start stays that of the draft, so the time spent with the app closed is used up:
            // 300 of the 600 seconds are left.
            QCOMPARE(screen->run()->_startedAt, start);
            QCOMPARE(screen->run()->_answers.size(), 3);
            QCOMPARE(screen->run()->_index, 1);
        } else if (expect == QLatin1String("dialog")) {
            QVERIFY(findByText(f.root.get(),
                QStringLiteral("You answered 3 of 5 questions in an unfinished practice attempt on this PC.")));
            QVERIFY(f.clickDialogButton(QStringLiteral("Start again")));
            QTRY_VERIFY(screen->run()->_clock && screen->run()->_clock->isActive());
            QVERIFY(f.notices.isEmpty());
            QVERIFY(screen->run()->_answers.isEmpty());
            // Starting again counts from now and not from the draft's start, which gives the whole
            // limit back. The saved draft is then replaced by an empty one.
            QCOMPARE(screen->run()->_startedAt, f.clock.now());
            QTRY_VERIFY(f.draft(9, true) && f.draft(9, true)->answers.isEmpty());
        } else {
            QVERIFY(screen->run()->_timeUp);
            QVERIFY(screen->run()->_expiredWhileClosed);
            // One held request means the submission went out without a click from the student.
            QTRY_COMPARE(f.backend.heldCount(), 1);
            QVERIFY(findByText(f.root.get(),
                QStringLiteral("The time ran out while the app was closed. Submitting your 3 saved answers...")));
            // A timed attempt never sends more than its limit.
            QVERIFY(f.backend.requestsTo(QStringLiteral("/api/student-attend-test-series-store-data"))
                        .value(0)
                        .json()
                        .at("time")
                == Json("10"));
            f.backend.releaseHeld();
        }
    }

    void warnings_data()
    {
        QTest::addColumn<int>("minutes");
        QTest::addColumn<int>("leftAtOpen");
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("ten minutes") << 10 << 600 << QStringList { "5 minutes left", "1 minute left" };
        // A warning needs the time to pass its mark: a test that begins at exactly 300 seconds
        // does not announce that 5 minutes are left. The one-minute row is the same case at 60.
        QTest::newRow("five minutes: one warning") << 5 << 300 << QStringList { "1 minute left" };
        QTest::newRow("one minute: none") << 1 << 60 << QStringList {};
        // At 50 seconds both marks are already behind, and both warnings still come, one per tick.
        QTest::newRow("restored with 50 s") << 60 << 50 << QStringList { "5 minutes left", "1 minute left" };
    }
    void warnings()
    {
        QFETCH(int, minutes);
        QFETCH(int, leftAtOpen);
        QFETCH(QStringList, titles);
        OnlineTestsFixture f;
        f.routeQuestions(OnlineTestsFixture::questions(2));
        FakeResponse held = FakeResponse::json(Json { { "status_code", 200 } });
        held.hold = true;
        f.backend.on("POST", QStringLiteral("/api/student-attend-test-series-store-data"), held);
        // True for the last row alone, 50 < 3600. Its draft starts at 50 - 3600, that is 3550
        // seconds ago, which leaves 50 of the hour.
        if (leftAtOpen < minutes * 60)
            f.saveDraft(5, false, f.clock.now().addSecs(leftAtOpen - minutes * 60), minutes * 60, 1);
        DesktopTestAttemptScreen *screen = f.openAttempt(OnlineTestsFixture::test(5, minutes));
        // Restoring an official attempt puts up a notice of its own, which would otherwise be
        // counted among the warnings.
        f.notices.clear();
        if (leftAtOpen < minutes * 60) {
            // The first tick after the restore shows the first warning, the next the second.
            f.advanceSeconds(1);
            QCOMPARE(f.notices.size(), 1);
        }
        // Stops one second before the end in both cases: a fresh 600 advances 599, while the
        // restored 50 has used one second above and advances 48 more.
        f.advanceSeconds(leftAtOpen - (leftAtOpen < minutes * 60 ? 2 : 1));
        QStringList seen;
        // Notices are recorded as title|text, and the part before the bar is the title.
        for (const QString &notice : std::as_const(f.notices))
            seen << notice.section(QLatin1Char('|'), 0, 0);
        QCOMPARE(seen, titles);
        QVERIFY(!screen->run()->_timeUp);
        QVERIFY(findByText(screen, QStringLiteral("00:01")));
        f.advanceSeconds(1);
        QVERIFY(screen->run()->_timeUp);
        QTRY_COMPARE(f.backend.heldCount(), 1);
        f.backend.releaseHeld();
    }

    void untimedTestHasNoLimit()
    {
        OnlineTestsFixture f;
        f.routeQuestions(OnlineTestsFixture::questions(2));
        // A length of 0 minutes means no limit, not a test that is over at once.
        DesktopTestAttemptScreen *screen = f.openAttempt(OnlineTestsFixture::test(6, 0));
        QVERIFY(findByText(screen, QStringLiteral("No limit")));
        QVERIFY(findByText(screen, QStringLiteral("Untimed test")));
        screen->_selectAnswer(QStringLiteral("c"));
        // Longer than the ten minutes of the timed tests above, so a limit or warning applied by
        // mistake would have shown by now.
        f.advanceSeconds(700);
        QVERIFY(!screen->run()->_timeUp);
        QVERIFY(f.notices.isEmpty());
    }
};

KESTOVAR_TEST(AttemptScreenTest)
#include "attempt_screen_test.moc"
