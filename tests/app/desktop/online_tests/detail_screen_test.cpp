/*
 * Checks the page of one test series: the texts of its rows, the preview of the chosen test, the
 * leaderboard, how reloads behave and what happens on the way into a test. The helpers build the
 * details reply, which the tests then bend field by field before routing it, and openDetail shows
 * the screen and waits for its first load. The details and the leaderboard come from separate
 * requests, and the answer to the second rebuilds the page, so texts are polled for and not read
 * once. Routing a path again changes what the next load receives.
 */
#include "online_tests_support.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "app/desktop/auth/desktop_input.h"
#include "app/desktop/kit/desktop_indicators.h"
#include "app/desktop/online_tests/desktop_html_view.h"
#include "app/desktop/online_tests/desktop_test_attempt_screen.h"
#include "app/desktop/online_tests/desktop_test_detail_screen.h"
#include "app/desktop/online_tests/desktop_test_password_gate.h"
#include "app/desktop/online_tests/result/desktop_test_result_screen.h"
#include "platform/json/json_values.h"
#include "platform/navigation/navigator.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>

namespace {

const QString kDetail = QStringLiteral("/api/test-package-detail-get");

// The plain case: started, not attended, no password, two questions in ten minutes. The tests
// override only the fields they are about. There is no per_question_mark, so a test that checks it
// has to add it.
Json testJson(qint64 id, const char *title)
{
    return Json { { "id", id }, { "title", title }, { "no_of_question", 2 }, { "marks", 2 }, { "time", 10 },
        { "negative_mark", "0.25" }, { "is_start", true }, { "attend", false } };
}

// The series around the tests is fixed, with purchase_or_not sent as the number 1; only the list
// changes from one load to the next.
Json detailReply(const Json &tests)
{
    return envelope(200,
        Json { { "package_detail", Json { { "id", 8 }, { "title", "Bank Mock Series" }, { "purchase_or_not", 1 } } },
            { "test_series", tests } },
        QStringLiteral("ok"));
}

TestSeries parsed(const Json &json)
{
    return TestSeries::fromJson(json);
}

// row stands for the list entry the page was opened from. Without it the page has nothing but the
// series id 8 until the details arrive.
DesktopTestDetailScreen *openDetail(OnlineTestsFixture &f, std::optional<TestPackageList> row = std::nullopt)
{
    auto *screen = new DesktopTestDetailScreen(8, row);
    f.show(screen, QStringLiteral("/DesktopTestDetailScreen"));
    QElapsedTimer timer;
    timer.start();
    // Gives up after 5 seconds without failing, so a screen that is still loading is returned as
    // well.
    while (screen->_loading && timer.elapsed() < 5000)
        QTest::qWait(5);
    // The body built at the end of a load is shown from the next turn of the event loop, so the
    // loading flag alone comes too early for reading texts.
    QTest::qWait(30);
    return screen;
}

} // namespace

// rowTexts needs no screen at all, as the text functions are static; the other tests open the page
// through openDetail.
class DetailScreenTest : public QObject
{
    Q_OBJECT
private slots:
    // Each row is a raw reply for one test, with fields left out on purpose: a missing question
    // count reads as 0, and a missing time as no limit.
    void rowTexts_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("compact");
        QTest::newRow("done by attend") << QByteArray(
            "{\"attend\":true,\"negative_mark\":\"0.25\",\"time\":20,\"no_of_question\":5}")
                                        << "Completed"
                                        << "-0.25 per wrong answer"
                                        << "5 questions · 20 min";
        // The status word is compared with its case: "completed" leaves the test open, while
        // "Completed" in the last row closes it.
        QTest::newRow("completed in lower case is not done")
            << QByteArray("{\"attend_status\":\"completed\",\"negative_mark\":\"0\"}") << "Open now"
            << "No negative marks"
            << "0 questions · no time limit";
        // The opening date takes the line that otherwise tells the negative marks.
        QTest::newRow("upcoming with a date")
            << QByteArray("{\"is_start\":false,\"start_date_time\":\"10:00 am, 5 Jan 2026\"}") << "Upcoming"
            << "Opens 10:00 am, 5 Jan 2026"
            << "0 questions · no time limit";
        // Without a date the line falls back to the negative marks, and "1/4" is not read as a
        // number, so there are none.
        QTest::newRow("upcoming without a date")
            << QByteArray("{\"is_start\":false,\"negative_mark\":\"1/4\"}") << "Upcoming"
            << "No negative marks"
            << "0 questions · no time limit";
        // A missing is_start does not make a test upcoming, and the string "1" counts as a yes for
        // the password. "abc" is treated like "1/4" above.
        QTest::newRow("password, start missing")
            << QByteArray("{\"password_required\":\"1\",\"negative_mark\":\"abc\",\"time\":0}") << "Password"
            << "No negative marks"
            << "0 questions · no time limit";
        // Being done is looked at before the start. A negative mark sent as "-2" shows a single
        // minus, just as "0.25" gains one.
        QTest::newRow("done beats upcoming")
            << QByteArray("{\"attend_status\":\"Completed\",\"is_start\":false,\"negative_mark\":\"-2\"}")
            << "Completed"
            << "-2 per wrong answer"
            << "0 questions · no time limit";
    }
    void rowTexts()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, status);
        QFETCH(QString, line);
        QFETCH(QString, compact);
        const TestSeries test = parsed(*parseJson(json));
        QCOMPARE(DesktopTestDetailScreen::_statusText(test), status);
        QCOMPARE(DesktopTestDetailScreen::_secondLine(test, false), line);
        // The last argument asks for the compact line, which holds the question count and the time
        // in place of marks or opening date.
        QCOMPARE(DesktopTestDetailScreen::_secondLine(test, true), compact);
    }

    void heroListAndPreview()
    {
        OnlineTestsFixture f;
        Json tests
            = Json::array({ testJson(81, "First Mock"), testJson(82, "Second Mock"), testJson(83, "Third Mock") });
        // One attended test of three gives "1 of 3" and "View result", while the other two keep
        // "Start test".
        tests[0]["attend"] = true;
        tests[1]["per_question_mark"] = 0.5;
        tests[1]["time"] = 0;
        // The opening tag is escaped twice and the rest once, so a single decoding would leave a
        // visible <p> in the text. The preview has to show just "Read the rules".
        tests[1]["short_desc"]
            = "&amp;lt;p&amp;gt;Read &lt;a href=&quot;https://example.com/rules&quot;&gt;the rules&lt;/a&gt;&lt;/p&gt;";
        f.backend.onJson("POST", kDetail, detailReply(tests));
        // An empty reply, with neither rows nor a rank, brings up the "Rankings appear once
        // students take the tests." text.
        f.backend.onJson("POST", QStringLiteral("/api/leaderboard/test-series"), envelope(200, Json::object()));
        DesktopTestDetailScreen *screen = openDetail(f);
        // The leaderboard's reply rebuilds the page after the details: what is missing is listed until both
        // are shown.
        const auto missing = [screen] {
            const QStringList texts = visibleTexts(screen);
            QStringList absent;
            for (const char *expected : { "Bank Mock Series", "Zudevu Tests", "On your account", "3 tests",
                     "Tests taken", "1 of 3", "Open a completed test to see your result.", "TEST", "QUESTIONS", "TIME",
                     "STATUS", "02", "03", "View result", "Start test", "Top scores in this series",
                     "Rankings appear once students take the tests." }) {
                if (!texts.contains(QString::fromUtf8(expected)))
                    absent << QString::fromUtf8(expected);
            }
            // QTRY_COMPARE calls this anew on each try, and if it fails the message names the
            // absent texts instead of a bare false.
            return absent;
        };
        QTRY_COMPARE(missing(), QStringList());
        // Nothing was chosen yet, so the page itself picked the first test, 81. As it is attended,
        // the preview offers another practice and the result.
        QVERIFY(screen->_selected->id == std::optional<qint64>(81));
        QVERIFY(findByText(screen, QStringLiteral("Practise again")));
        QVERIFY(findByText(screen, QStringLiteral("Result")));

        // Choosing a row shows it in the preview.
        screen->_select(screen->_tests().at(1));
        QTest::qWait(20);
        // per_question_mark 0.5 and negative_mark "0.25" are both written with two decimals,
        // whether sent as a number or a string.
        QCOMPARE(screen->findChild<DesktopBadge *>(QStringLiteral("previewMarks"))->label(),
            QStringLiteral("+0.50 / -0.25"));

        const auto linkShown = [screen] {
            for (const DesktopHtmlView *view : screen->findChildren<DesktopHtmlView *>()) {
                // Comparing the whole plain text also shows that no tag or entity is left over in
                // the view.
                if (view->isVisible() && view->toPlainText().trimmed() == QLatin1String("Read the rules"))
                    return true;
            }
            return false;
        };
        QTRY_VERIFY(linkShown());
        QVERIFY(findByText(screen, QStringLiteral("Start test")));
    }

    void loadRules()
    {
        OnlineTestsFixture f;
        // A refusal without words of its own reads in the page's words.
        f.backend.onJson("POST", kDetail, envelope(400, nullptr, QString()));
        // The title known from the list stands in for the one the failed load did not bring, so
        // the page is not left nameless.
        TestPackageList row;
        row.title = QStringLiteral("Row Title");
        DesktopTestDetailScreen *screen = openDetail(f, row);
        QTRY_VERIFY(findByText(
            screen, QStringLiteral("This test series could not be loaded. Check your connection and refresh.")));
        QVERIFY(findByText(screen, QStringLiteral("Row Title")));

        f.backend.onJson("POST", kDetail, detailReply(Json::array({ testJson(81, "First Mock") })));
        screen->_load();
        QTRY_VERIFY(findByText(screen, QStringLiteral("First Mock")));
        // A failed refresh keeps what was shown.
        f.backend.onJson("POST", kDetail, envelope(500, nullptr, QStringLiteral("Down")));
        screen->_load();
        QTRY_VERIFY(!screen->_loading);
        // The body built at the end of the load is shown from the next turn.
        QTRY_VERIFY(findByText(screen, QStringLiteral("First Mock")));
        // Of two loads in flight only the later one counts.
        FakeResponse slow = FakeResponse::json(detailReply(Json::array({ testJson(90, "Stale Mock") })));
        // Longer than the 20 ms pause below, so the first reply is still on its way when the
        // second load starts.
        slow.delay = std::chrono::milliseconds(300);
        f.backend.on("POST", kDetail, slow);
        screen->_load();
        // Lets the first request reach the backend and take the slow reply before the route is
        // changed; without the pause both loads could get the empty list.
        QTest::qWait(20);
        f.backend.onJson("POST", kDetail, detailReply(Json::array()));
        screen->_load();
        QTRY_VERIFY(findByText(screen, QStringLiteral("No tests have been added to this series yet.")));
        // Waits past the 300 ms delay, so the late reply has had its chance to overwrite the page
        // before its absence is checked.
        QTest::qWait(400);
        QVERIFY(!findByText(screen, QStringLiteral("Stale Mock")));
        // The leaderboard's answer to the last load rebuilds the page once more.
        QTRY_VERIFY(findByText(screen, QStringLiteral("0 tests")));
        // An empty list leaves nothing to select, so the preview shows a hint instead of the test
        // chosen earlier.
        QTRY_VERIFY(findByText(screen, QStringLiteral("Choose a test to see its details.")));
    }

    // The reply mixes complete, partial and unusable entries. Of 29 entries 28 are objects, and
    // the board shows 20 of them: the student's own and 19 others.
    void leaderboardRows()
    {
        OnlineTestsFixture f;
        f.backend.onJson("POST", kDetail, detailReply(Json::array({ testJson(81, "First Mock") })));
        Json rows = Json::array();
        rows.push_back(Json { { "rank", "2" }, { "name", "Silver One" }, { "total_score", 9 } });
        rows.push_back("not a row");
        // No rank and no total_score: the score is taken from marks, "7.5". The user id 42 makes
        // this the student's own row, shown as "You".
        rows.push_back(Json { { "user_id", 42 }, { "name", "Asha Raman" }, { "marks", "7.5" } });
        // With no name, score or rank this entry is shown as "Student" with 0, and its place has
        // to come from its position.
        rows.push_back(Json { { "user_id", "8" } });
        for (int i = 0; i < 25; ++i)
            rows.push_back(Json { { "rank", 10 + i }, { "name", "Filler" } });
        f.backend.onJson("POST", QStringLiteral("/api/leaderboard/test-series"),
            envelope(200, Json { { "leaderboard", rows }, { "my_rank", 3 } }));
        DesktopTestDetailScreen *screen = openDetail(f);
        QTRY_VERIFY(findByText(screen, QStringLiteral("Your rank: #3")));
        QWidget *board = screen->findChild<QWidget *>(QStringLiteral("testDetailLeaderboard"));
        QVERIFY(board);
        const QList<QWidget *> own = board->findChildren<QWidget *>(QStringLiteral("leaderboardOwnRow"));
        QCOMPARE(own.size(), 1);
        QVERIFY(visibleTexts(own.first()).contains(QStringLiteral("You")));
        QVERIFY(visibleTexts(own.first()).contains(QStringLiteral("7.5")));
        // Silver One, the nameless student and 17 of the 25 fillers. The string entry is dropped
        // before the limit of 20 applies; counted in, it would leave 18 here.
        QCOMPARE(board->findChildren<QWidget *>(QStringLiteral("leaderboardRow")).size(), 19);
        const QStringList texts = visibleTexts(board);
        QVERIFY(texts.contains(QStringLiteral("Silver One")));
        QVERIFY(texts.contains(QStringLiteral("Student")));
        QVERIFY(texts.contains(QStringLiteral("0")));
        // The rank fields sent in the rows are 2 and 10 to 34, so a 3 cannot be copied from one of
        // them.
        QVERIFY(texts.contains(QStringLiteral("3"))); // rank from the position
    }

    // Follows the steps between the button and the first question: a test not yet open stops at a
    // notice, and a locked one asks for its password before any question is requested.
    void openingOrder()
    {
        OnlineTestsFixture f;
        Json tests
            = Json::array({ testJson(81, "Open Mock"), testJson(82, "Locked Mock"), testJson(83, "Later Mock") });
        tests[1]["password_required"] = true;
        tests[2]["is_start"] = false;
        tests[2]["start_date_time"] = "10:00 am, 5 Jan 2026";
        f.backend.onJson("POST", kDetail, detailReply(tests));
        f.backend.onJson("POST", QStringLiteral("/api/leaderboard/test-series"), envelope(200, Json::object()));
        f.backend.onJson(
            "POST", QStringLiteral("/api/access-form/check"), envelope(200, Json { { "can_continue", true } }));
        f.backend.onJson("POST", QStringLiteral("/api/test-series-password-verify"),
            envelope(200, Json { { "verified", true } }, QStringLiteral("ok")));
        f.routeQuestions(OnlineTestsFixture::questions(2));
        DesktopTestDetailScreen *screen = openDetail(f);

        screen->_select(screen->_tests().at(2));
        screen->_openSelectedTest();
        QVERIFY(f.waitForNotice(QStringLiteral("This test is scheduled for 10:00 am, 5 Jan 2026.")));
        QCOMPARE(f.noticeTitle(), QStringLiteral("Test not started"));

        // Forgets the requests made while the page loaded, so the list compared below begins with
        // those of the locked test.
        f.backend.clearRequests();
        screen->_select(screen->_tests().at(1));
        screen->_openSelectedTest();
        _DesktopTestPasswordDialog *dialog = nullptr;
        // The access-form check closes its progress dialog on the (fake) clock.
        for (int i = 0; i < 100 && !(dialog = f.root->findChild<_DesktopTestPasswordDialog *>()); ++i) {
            f.clock.advance(200);
            QTest::qWait(20);
        }
        QVERIFY(dialog);
        // The spaces are typed on purpose: the request checked at the end carries "secret" without
        // them.
        QTest::keyClicks(dialog->field()->field(), QStringLiteral("  secret "));
        QTest::keyClick(dialog->field()->field(), Qt::Key_Return);
        DesktopTestAttemptScreen *attempt = nullptr;
        // The assignment is repeated on every try, so attempt holds the page once the check
        // passes; the inner parentheses mark it as intended.
        QTRY_VERIFY((attempt = qobject_cast<DesktopTestAttemptScreen *>(f.nav->currentPage())));
        // The attempt takes the title of the series, not "Locked Mock", the title of the test
        // itself.
        QCOMPARE(attempt->title, QStringLiteral("Bank Mock Series"));
        QVERIFY(!attempt->practice);
        QTRY_VERIFY(attempt->run()->_clock && attempt->run()->_clock->isActive());
        QStringList paths;
        // Requests for analytics, the leaderboard and live classes are left out, since they are
        // not steps of opening a test and could fall anywhere between them.
        for (const RecordedRequest &request : f.backend.requests()) {
            if (!request.path.contains(QLatin1String("analytics")) && !request.path.contains(QLatin1String("leaderboard"))
                && !request.path.contains(QLatin1String("live-classes")))
                paths << request.path;
        }
        QStringList expected { QStringLiteral("/api/test-series-password-verify"),
            QStringLiteral("/api/question-list-get") };
        // The access-form check is not demanded, but if it was sent it has to come first; anywhere
        // among the compared steps after that, it fails the comparison.
        if (paths.value(0) == QLatin1String("/api/access-form/check"))
            expected.prepend(QStringLiteral("/api/access-form/check"));
        // Only the leading steps are compared, so requests made after the questions were asked for
        // do not matter.
        QCOMPARE(paths.mid(0, expected.size()), expected);
        QVERIFY(f.backend.requestsTo(QStringLiteral("/api/test-series-password-verify")).value(0).json().at("password")
            == Json("secret"));
    }
};

KESTOVAR_TEST(DetailScreenTest)
#include "detail_screen_test.moc"
