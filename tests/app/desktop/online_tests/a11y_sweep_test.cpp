// The test screens walked the way a screen reader walks them: every pressable has a name and an
// action, and no button is a mere picture.

#include "a11y_walk.h"
#include "desktop_grab_scope.h"
#include "online_tests_support.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "app/desktop/online_tests/desktop_test_attempt_screen.h"
#include "app/desktop/online_tests/desktop_test_detail_screen.h"
#include "app/desktop/online_tests/result/desktop_test_result_screen.h"
#include "app/desktop/online_tests/result/desktop_test_solution_screen.h"
#include "layout_checks.h"

#include <QTest>

#include <functional>

namespace {

// hindi_ans is "a" whatever is chosen, so the two entries built in routeAll differ in outcome: a
// chosen "a" agrees with it and "b" does not, which fits the correct 1 and in_correct 1 sent
// beside them.
Json solutionQuestion(int i, const char *chosen)
{
    return Json { { "id", i }, { "subject_name", "Reasoning" }, { "question_english", "Question text " + std::to_string(i) },
        { "option_english_a", "Alpha" }, { "option_english_b", "Beta" }, { "option_english_c", "Gamma" },
        { "option_english_d", "Delta" }, { "hindi_ans", "a" }, { "user_selected_ans", chosen }, { "attend", true },
        { "time_taken", "40" }, { "explanation", "<p>Because.</p>" } };
}

// Gives one fixture the replies for all four screens of the table, so a row needs no routes of its
// own. It has to run before a screen is opened, because opening one starts its loading.
void routeAll(OnlineTestsFixture &f)
{
    Json tests = Json::array();
    // The three tests differ in state: 70 is already attended, 71 asks for a password and 72 does
    // neither, so the detail page is walked with each of these kinds of row.
    for (int i = 0; i < 3; ++i)
        tests.push_back(Json { { "id", 70 + i }, { "title", "Mock " + std::to_string(i + 1) },
            { "no_of_question", 10 }, { "marks", 10 }, { "time", 10 }, { "negative_mark", "0.25" },
            { "is_start", true }, { "attend", i == 0 }, { "password_required", i == 1 },
            { "short_desc", "&lt;p&gt;Read each question carefully.&lt;/p&gt;" } });
    f.backend.onJson("POST", QStringLiteral("/api/test-package-detail-get"),
        envelope(200,
            Json { { "package_detail",
                       Json { { "title", "SBI PO Mock Test Series" }, { "category_name", "Banking" },
                           { "purchase_or_not", true } } },
                { "test_series", tests } },
            QStringLiteral("ok")));
    f.backend.onJson("POST", QStringLiteral("/api/leaderboard/test-series"),
        envelope(200,
            Json { { "leaderboard", Json::array({ Json { { "rank", 1 }, { "user_id", 42 }, { "name", "Asha Raman" },
                                        { "total_score", 9.5 } } }) },
                { "my_rank", 1 } }));
    f.routeQuestions(OnlineTestsFixture::questions(4, { QStringLiteral("Maths"), QStringLiteral("GK") }));
    f.backend.onJson("POST", QStringLiteral("/api/student-attend-test-series-rank-get"),
        envelope(200,
            Json { { "my_detail",
                       Json { { "marks", "2" }, { "negative_mark", 0 }, { "my_rank", 1 }, { "total_students", 4 } } },
                { "test_detail", Json { { "marks", 3 }, { "title", "Mock 1" } } },
                { "leaderboard",
                    Json::array({ Json { { "rank", 1 }, { "user_id", 42 }, { "name", "Asha" }, { "marks", 2 } } }) } }));
    f.backend.onJson("POST", QStringLiteral("/api/student-attend-test-series-question-solution"),
        envelope(200,
            Json { { "attend_detail",
                       Json { { "marks", "3" }, { "negative_mark", "0" }, { "correct", 1 }, { "in_correct", 1 } } },
                { "all_question_list", Json::array({ solutionQuestion(1, "a"), solutionQuestion(2, "b") }) } }));
}

// Polls every 10 ms, running the event loop so that replies can arrive, and gives up after 5 s.
// Nothing is returned, so the caller goes on in either case; a condition that already holds costs
// no wait.
void waitFor(const std::function<bool()> &condition)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < 5000)
        QTest::qWait(10);
}

struct Screen {
    const char *row;
    std::function<QWidget *(OnlineTestsFixture &)> open;
};

// The _data slot and the test both index this one table, so a new entry becomes a new test row
// without further changes. The table is built on the first call and kept, which keeps the returned
// reference valid.
const QList<Screen> &screens()
{
    static const QList<Screen> table {
        { "test detail",
            [](OnlineTestsFixture &f) -> QWidget * {
                auto *detail = new DesktopTestDetailScreen(401);
                f.show(detail, QStringLiteral("/DesktopTestDetailScreen"));
                waitFor([detail] { return !detail->_loading; });
                return detail;
            } },
        { "attempt",
            [](OnlineTestsFixture &f) -> QWidget * {
                DesktopTestAttemptScreen *attempt = f.openAttempt(OnlineTestsFixture::test(70, 10));
                // An answer and the review toggle come before the walk, so the sweep meets the
                // screen in use and not just as it opens.
                attempt->_selectAnswer(QStringLiteral("b"));
                attempt->_toggleReview();
                return attempt;
            } },
        { "result",
            [](OnlineTestsFixture &f) -> QWidget * {
                auto *result = new DesktopTestResultScreen(70, QStringLiteral("Mock 1"));
                f.show(result, QStringLiteral("/DesktopTestResultScreen"));
                waitFor([result] { return !result->isLoading(); });
                return result;
            } },
        { "solutions",
            [](OnlineTestsFixture &f) -> QWidget * {
                auto *solutions = new DesktopTestSolutionScreen(70, QStringLiteral("Mock 1"));
                f.show(solutions, QStringLiteral("/DesktopTestSolutionScreen"));
                // A fixed wait, where the detail and result entries poll a loading state. Events
                // run meanwhile, so the reply can be handled.
                QTest::qWait(300);
                return solutions;
            } },
    };
    return table;
}

} // namespace

class TestScreensA11ySweepTest : public QObject
{
    Q_OBJECT
private slots:
    void screensHaveNoFaults_data()
    {
        QTest::addColumn<int>("at");
        for (int i = 0; i < screens().size(); ++i)
            QTest::newRow(screens()[i].row) << i;
    }
    void screensHaveNoFaults()
    {
        QFETCH(int, at);
        OnlineTestsFixture f;
        // Declared after the fixture and so destroyed before it, while the root widget it was
        // given still exists.
        DesktopGrabScope dressed(f.root.get());
        routeAll(f);
        QWidget *screen = screens()[at].open(f);
        QVERIFY(screen);
        // The layout has to come to rest before the walk, since the faults are gathered from the
        // widgets as they stand at that moment.
        QVERIFY(LayoutChecks::settle(f.root.get()));
        // The walk starts at the fixture's root and not at the screen, so what surrounds the page
        // is held to the same rules.
        const QStringList faults = a11yFaults(f.root.get());
        QVERIFY2(faults.isEmpty(), qPrintable(QLatin1Char('\n') + faults.join(QLatin1Char('\n'))));
    }
};

KESTOVAR_TEST(TestScreensA11ySweepTest)
#include "a11y_sweep_test.moc"
