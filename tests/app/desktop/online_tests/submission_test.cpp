/*
 * Drives a whole attempt, from opening the page to the end of its submission, against a fake
 * backend and a clock the tests move by hand. Each slot sets the backend's answers first, then
 * opens the attempt, submits by running out of time or through the dialog, and checks what the
 * student sees, whether the draft survives and where navigation ends. Replies arrive through the
 * event loop, so their effects are waited for with the QTRY macros, while plain checks right after
 * a clock step show what must not have happened.
 */
#include "online_tests_support.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "app/desktop/kit/desktop_theme.h"
#include "app/desktop/online_tests/desktop_test_attempt_screen.h"
#include "app/desktop/online_tests/result/desktop_test_result_screen.h"
#include "platform/navigation/navigator.h"

#include <QPushButton>
#include <QTest>

namespace {

// The same path is used to set the answer and to count the requests, so the two cannot drift
// apart.
const QString kStore = QStringLiteral("/api/student-attend-test-series-store-data");

// Empty means either no failure dialog or one that lacks the given title. Waiting for a non-empty
// result therefore waits for the right dialog, not just for some dialog.
QString dialogText(const OnlineTestsFixture &f, const QString &title)
{
    QWidget *dialog = f.root->findChild<QWidget *>(QStringLiteral("submitFailureDialog"));
    if (!dialog || !findByText(dialog, title))
        return QString();
    return visibleTexts(dialog).join(QLatin1Char('\n'));
}

} // namespace

class SubmissionTest : public QObject
{
    Q_OBJECT
private slots:
    // Follows four posts: the one at time-up and three retries, of which the last succeeds. The
    // draft must outlive the failures and go only once the server has accepted the answers.
    void automaticSubmissionRetriesEveryFifteenSeconds()
    {
        OnlineTestsFixture f;
        f.routeQuestions(OnlineTestsFixture::questions(2));
        int posts = 0;
        f.backend.onHandler("POST", kStore, [&posts](const RecordedRequest &) {
            // The server is down for the first three tries.
            return ++posts <= 3 ? FakeResponse::text("Bad gateway", 502)
                                : FakeResponse::json(Json { { "status_code", 200 }, { "message", "Saved" } });
        });
        DesktopTestAttemptScreen *screen = f.openAttempt(OnlineTestsFixture::test(11, 1));
        screen->_selectAnswer(QStringLiteral("a"));
        // The test was opened with a limit of 1, so 60 seconds use it up and the submission starts
        // without a click.
        f.advanceSeconds(60);
        QVERIFY(screen->run()->_timeUp);
        QTRY_COMPARE(posts, 1);
        QTRY_VERIFY(screen->run()->_submitMessage.has_value());
        QVERIFY(findByText(f.root.get(), QStringLiteral("Test not submitted yet")));
        QVERIFY(findByText(f.root.get(),
            QStringLiteral(
                "Could not reach the server. Check your internet connection.\n\nYour answers are saved on this "
                "PC. Trying again automatically.")));
        // The panel's buttons wear the desktop look, as the page around them does.
        auto *again = f.root->findChild<QPushButton *>(QStringLiteral("timeUpTryAgain"));
        QVERIFY(again);
        QVERIFY(again->sizeHint().height() >= DesktopTheme::buttonMinHeight);
        QVERIFY(f.draft(11));
        // Fourteen seconds must not send anything and the fifteenth must, which fixes the interval
        // from both sides.
        f.advanceSeconds(14);
        QCOMPARE(posts, 1);
        f.advanceSeconds(1);
        QTRY_COMPARE(posts, 2);
        // The failed reply has to be handled before the clock moves on; otherwise the next 15
        // seconds would pass while the request was still out.
        QTRY_VERIFY(!screen->run()->_submitting);
        f.advanceSeconds(15);
        QTRY_COMPARE(posts, 3);
        QTRY_VERIFY(!screen->run()->_submitting);
        f.advanceSeconds(15);
        QTRY_COMPARE(posts, 4);
        QTRY_VERIFY(qobject_cast<DesktopTestResultScreen *>(f.nav->currentPage()));
        QTRY_VERIFY(!f.draft(11));
    }

    // A 422 in the body is a final answer: the time-up panel changes its title, no separate
    // failure dialog opens, and the draft is dropped because there is nothing left to resend.
    void refusalEndsTheRetries()
    {
        OnlineTestsFixture f;
        f.routeQuestions(OnlineTestsFixture::questions(2));
        f.backend.onJson("POST", kStore, Json { { "status_code", 422 }, { "message", "This test is closed." } });
        DesktopTestAttemptScreen *screen = f.openAttempt(OnlineTestsFixture::test(12, 1));
        f.advanceSeconds(60);
        QTRY_VERIFY(screen->run()->_submitMessage.has_value());
        QVERIFY(!screen->run()->_retryable);
        QVERIFY(findByText(f.root.get(), QStringLiteral("Test not accepted")));
        QVERIFY(!f.root->findChild<QWidget *>(QStringLiteral("submitFailureDialog")));
        QTRY_VERIFY(!f.draft(12));
        // Time for three retries at 15 seconds each; the request count must still be 1.
        f.advanceSeconds(45);
        QCOMPARE(f.backend.requestsTo(kStore).size(), 1);
        // Closing the panel leaves the attempt.
        const int depth = f.nav->depth();
        QVERIFY(f.clickDialogButton(QStringLiteral("Close")));
        QTRY_COMPARE(f.nav->depth(), depth - 1);
    }

    // Only a refusal inside a 200 reply is final. The same 422 as an HTTP status counts as an
    // unreachable server, whatever the body says, and keeps the draft. A body status of 500 keeps
    // it too, but shows the server's own message.
    void manualFailures_data()
    {
        QTest::addColumn<int>("httpStatus");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("draftKept");
        const QString unreachable = QStringLiteral("Could not reach the server. Check your internet connection.");
        QTest::newRow("server error") << 500 << QByteArray("{\"message\":\"Oops\"}") << "Test not submitted yet"
                                      << unreachable << true;
        QTest::newRow("signed out") << 401 << QByteArray("{\"status_code\":401}") << "Test not submitted yet"
                                    << unreachable << true;
        QTest::newRow("422 over http") << 422 << QByteArray("{\"status_code\":422}") << "Test not submitted yet"
                                       << unreachable << true;
        QTest::newRow("not json") << 200 << QByteArray("<html>") << "Test not submitted yet" << unreachable << true;
        QTest::newRow("body 500") << 200 << QByteArray("{\"status_code\":500,\"message\":\"Busy\"}")
                                  << "Test not submitted yet"
                                  << "Busy" << true;
        QTest::newRow("body 422") << 200 << QByteArray("{\"status_code\":\"422\"}") << "Test not accepted"
                                  << "The server did not accept the submission." << false;
        QTest::newRow("body 403") << 200 << QByteArray("{\"status_code\":403,\"message\":\"Blocked\"}")
                                  << "Test not accepted"
                                  << "Blocked" << false;
    }
    void manualFailures()
    {
        QFETCH(int, httpStatus);
        QFETCH(QByteArray, body);
        QFETCH(QString, title);
        QFETCH(QString, message);
        QFETCH(bool, draftKept);
        OnlineTestsFixture f;
        f.routeQuestions(OnlineTestsFixture::questions(2));
        f.backend.on("POST", kStore, FakeResponse::text(body, httpStatus, "application/json"));
        DesktopTestAttemptScreen *screen = f.openAttempt(OnlineTestsFixture::test(13, 30));
        screen->_selectAnswer(QStringLiteral("d"));
        screen->_submit();
        QVERIFY(f.clickDialogButton(QStringLiteral("Submit")));
        QTRY_VERIFY(!dialogText(f, title).isEmpty());
        // The ending goes with the draft: a kept one promises that nothing is lost, a dropped one
        // points to support.
        const QString tail = draftKept
            ? QStringLiteral("\n\nYour answers are saved on this PC. Nothing has been lost.")
            : QStringLiteral("\n\nIf you think this is a mistake, contact Kestovar support.");
        QVERIFY2(dialogText(f, title).contains(message + tail), qPrintable(dialogText(f, title)));
        QCOMPARE(f.draft(13).has_value(), draftKept);
        QVERIFY(f.clickDialogButton(QStringLiteral("OK")));
        // Still in the attempt, the clock running, free to submit again; no automatic retry.
        QVERIFY(f.nav->contains(screen));
        QVERIFY(!screen->run()->_submitting);
        QVERIFY(screen->run()->_clock->isActive());
        // Longer than the 15 seconds after which a time-up submission would be sent again.
        f.advanceSeconds(20);
        QCOMPARE(f.backend.requestsTo(kStore).size(), 1);
    }

    // The backend holds its reply back, so only the time limit can end the wait. It falls between
    // 34 and 35 seconds: at 34 the page is still submitting, at 35 it reports the failure and
    // keeps the draft.
    void hungSubmissionCountsAsNotSent()
    {
        OnlineTestsFixture f;
        f.routeQuestions(OnlineTestsFixture::questions(2));
        FakeResponse held = FakeResponse::json(Json { { "status_code", 200 } });
        held.hold = true;
        f.backend.on("POST", kStore, held);
        DesktopTestAttemptScreen *screen = f.openAttempt(OnlineTestsFixture::test(14, 30));
        screen->_submit();
        QVERIFY(f.clickDialogButton(QStringLiteral("Submit")));
        // The request must have reached the backend before the clock moves, or the steps below
        // would not measure its wait.
        QTRY_COMPARE(f.backend.heldCount(), 1);
        f.clock.advance(34000);
        // Gives the event loop a turn, so that a limit set too short would show up in the next
        // check.
        QTest::qWait(20);
        QVERIFY(screen->run()->_submitting);
        f.clock.advance(1000);
        QTRY_VERIFY(!dialogText(f, QStringLiteral("Test not submitted yet")).isEmpty());
        QVERIFY(!screen->run()->_submitting);
        QVERIFY(f.draft(14));
        // Released only after the checks, so the failure seen above cannot have come from a reply.
        f.backend.releaseHeld();
    }

    // A practice run closes with the result true for whoever opened it and shows a notice, where
    // an ordinary one goes on to the result page.
    void practiceSubmissionReturnsToTheDetail()
    {
        OnlineTestsFixture f;
        f.routeQuestions(OnlineTestsFixture::questions(2));
        f.backend.onJson("POST", kStore, Json { { "status_code", "200" } });
        auto *below = new QWidget;
        f.show(below, QStringLiteral("/below"));
        // Taken before the attempt opens, so coming back to this depth means that the attempt is
        // gone and no result page took its place.
        const int depth = f.nav->depth();
        DesktopTestAttemptScreen *screen = f.openAttempt(OnlineTestsFixture::test(15, 30, true), true);
        QVERIFY(findByText(screen, QStringLiteral("Practice attempt")));
        const int route = f.nav->current().id;
        // Asked for while the attempt is still the current page, since its id is needed to receive
        // the value it closes with.
        auto waiting = f.nav->result(route);
        screen->_submit();
        QVERIFY(f.clickDialogButton(QStringLiteral("Submit")));
        QTRY_COMPARE(f.nav->depth(), depth);
        QCOMPARE(runOrThrow(std::move(waiting)), QVariant(true));
        QCOMPARE(f.noticeTitle(), QStringLiteral("Practice submitted"));
        QCOMPARE(f.notice(), QStringLiteral("Your official result and leaderboard rank are unchanged."));
        QVERIFY(f.backend.requestsTo(kStore).value(0).json().at("is_practice") == Json(true));
        QVERIFY(!f.draft(15, true));
    }

    // With no questions there is nothing to time or save: the page shows the server's message and
    // an empty state, creates no clock and writes no draft file.
    void failedLoadShowsTheEmptyState()
    {
        OnlineTestsFixture f;
        f.backend.onJson(
            "POST", QStringLiteral("/api/question-list-get"), envelope(500, nullptr, QStringLiteral("Server busy")));
        DesktopTestAttemptScreen *screen = f.openAttempt(OnlineTestsFixture::test(16, 30), false, false);
        QVERIFY(!screen->run()->_loading);
        QVERIFY(f.waitForNotice(QStringLiteral("Server busy")));
        QVERIFY(findByText(screen, QStringLiteral("No questions in this test yet.")));
        QVERIFY(!screen->run()->_clock);
        // Leaves time for a late write, so the missing file is not just one that had yet to
        // appear.
        QTest::qWait(50);
        QVERIFY(!QFile::exists(AttemptDraft::path(QStringLiteral("u42"), 16, false)));
        const int depth = f.nav->depth();
        QVERIFY(f.clickDialogButton(QStringLiteral("Back")));
        QTRY_COMPARE(f.nav->depth(), depth - 1);
    }

    // Covers both ways to the leave dialog, the back key and the page's own call, and both of its
    // answers.
    void leaveDialogSavesAndExits()
    {
        OnlineTestsFixture f;
        f.routeQuestions(OnlineTestsFixture::questions(3));
        DesktopTestAttemptScreen *screen = f.openAttempt(OnlineTestsFixture::test(17, 30));
        const int depth = f.nav->depth();
        // The back key asks first.
        QVERIFY(!f.nav->back());
        QVERIFY(findByText(f.root.get(),
            QStringLiteral(
                "Your answers are saved on this PC. You can come back and continue, but the timer keeps running "
                "while you are away.")));
        QVERIFY(f.clickDialogButton(QStringLiteral("Stay")));
        QCOMPARE(f.nav->depth(), depth);
        // Moves on after Stay, so the index of 2 in the draft shows that leaving saved the latest
        // position.
        screen->_goTo(2);
        screen->_confirmLeave();
        QVERIFY(f.clickDialogButton(QStringLiteral("Save and exit")));
        QTRY_COMPARE(f.nav->depth(), depth - 1);
        QTRY_COMPARE(f.draft(17)->index, 2);
    }
};

KESTOVAR_TEST(SubmissionTest)
#include "submission_test.moc"
