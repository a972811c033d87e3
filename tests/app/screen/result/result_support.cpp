/*
 * Sets up a signed-in student, canned question and rank records, and backend routes, then opens
 * the two result screens and waits until they have settled. A test routes its replies first and
 * then calls openResult or openSolutions, because both of those wait for the answers. From there
 * it drives the screen with clickText and reads the outcome through texts or submissions. The
 * report opener, screen size and theme are process-wide, so the destructor resets them for the
 * next test.
 */
#include "result_support.h"

#include "test_helpers.h"

#include "app/controller/homecontroller/usercontroller.h"
#include "app/controller/test_details_controller.h"
#include "app/screen/result/result_page.h"
#include "app/screen/result/view_solution.h"
#include "app/theme/lms_theme.h"
#include "platform/state/controller_registry.h"
#include "platform/display/screen_scale.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QTest>

ResultFixture::ResultFixture(QSize screen)
{
    storeToken(QStringLiteral("tok-1"));
    Profile profile;
    // Must equal the user_id 42 that rank() puts in my_detail and in the student's own leaderboard
    // row.
    profile.id = 42;
    profile.name = QStringLiteral("Asha Raman");
    ControllerRegistry::instance().find<UserController>()->userProfile.update(
        [profile](std::optional<Profile> &value) { value = profile; });
    ScreenScale::instance().setScreenSize(screen);
    root->resize(screen);
    // An opener that does nothing keeps a report from being opened outside the test.
    ResultPage::setReportOpener([](const QString &) { });
}

ResultFixture::~ResultFixture()
{
    // The pages go first, while the shared state they may still read is in place; the short wait
    // runs the event loop so that work already posted is handled before that state changes.
    nav.reset();
    QTest::qWait(5);
    ResultPage::setReportOpener({});
    ScreenScale::instance().setScreenSize(QSize(375, 812));
    LmsTheme::setActive(LmsTheme::light());
}

Json ResultFixture::question(
    qint64 id, const QString &subject, const QString &chosen, const QString &right, const QString &time, const QString &marks)
{
    Json q = Json::object();
    q["id"] = id;
    q["question_english"] = QStringLiteral("<p>Question %1 in English</p>").arg(id).toStdString();
    // The text in the hindi fields is Tamil script, so the two languages can be told apart in what
    // a screen shows.
    q["question_hindi"] = QStringLiteral("<p>\u0B95\u0BC7\u0BB3\u0BCD\u0BB5\u0BBF %1</p>").arg(id).toStdString();
    for (const char *letter : { "a", "b", "c", "d" }) {
        q[std::string("option_english_") + letter] = QStringLiteral("Option %1").arg(QLatin1String(letter)).toStdString();
        q[std::string("option_hindi_") + letter]
            = QStringLiteral("\u0BB5\u0BBF\u0B9F\u0BC8 %1").arg(QLatin1String(letter)).toStdString();
    }
    // The answers are letters from a to d, matching the suffixes of the option keys above.
    q["hindi_ans"] = right.toStdString();
    q["user_selected_ans"] = chosen.toStdString();
    // Derived from the answer text: an empty answer gives false, but the literal text "null" gives
    // true.
    q["attend"] = !chosen.isEmpty();
    q["marks"] = marks.toStdString();
    q["time_taken"] = time.toStdString();
    q["explanation"] = QStringLiteral("<p>Because %1 is right.</p>").arg(right.toUpper()).toStdString();
    // Without a subject the key is left out altogether, rather than sent as an empty text.
    if (!subject.isEmpty())
        q["subject_name"] = subject.toStdString();
    return q;
}

// Right are 1, 4 and 6, wrong are 2 and 5. The skipped ones come in two forms: 3 and 8 have an
// empty answer with attend false, while 7 has the text "null" with attend true. Question 4 is the
// one worth 2 marks.
Json ResultFixture::questions()
{
    const QString maths = QStringLiteral("Quantitative Aptitude");
    const QString reasoning = QStringLiteral("Reasoning");
    Json list = Json::array();
    list.push_back(question(1, maths, QStringLiteral("b"), QStringLiteral("b"), QStringLiteral("75")));
    list.push_back(question(2, maths, QStringLiteral("a"), QStringLiteral("c"), QStringLiteral("45")));
    list.push_back(question(3, maths, QString(), QStringLiteral("d"), QStringLiteral("0")));
    list.push_back(question(4, maths, QStringLiteral("c"), QStringLiteral("c"), QStringLiteral("20"), QStringLiteral("2")));
    list.push_back(question(5, reasoning, QStringLiteral("d"), QStringLiteral("a")));
    list.push_back(question(6, reasoning, QStringLiteral("a"), QStringLiteral("a")));
    list.push_back(question(7, reasoning, QStringLiteral("null"), QStringLiteral("b")));
    list.push_back(question(8, reasoning, QString(), QStringLiteral("b")));
    return list;
}

Json ResultFixture::rank(int rows, const QString &marks, const QString &negative, int correct, int attempted)
{
    Json list = Json::array();
    static const char *const names[] = { "Karthik", "Meena", "Rahul", "Asha Raman", "Divya", "Arjun", "Sneha", "Gokul" };
    for (int i = 0; i < rows; ++i) {
        // The student stands at index 3, which is rank 4 as in my_detail; with fewer than four
        // rows the list has no row of their own.
        const bool own = i == 3;
        // Marks fall by 1.5 a row, so index 3 gets 20 - 4.5 = "15.5". The marks parameter goes to
        // my_detail alone. Names repeat after eight rows.
        list.push_back(Json { { "user_id", own ? 42 : 100 + i }, { "rank", i + 1 }, { "user_name", names[i % 8] },
            { "marks", QString::number(20 - i * 1.5).toStdString() } });
    }
    Json my { { "user_id", 42 }, { "total_attend_question", attempted }, { "total_not_answer_question", 3 },
        { "correct", correct }, { "in_correct", 2 }, { "marks", marks.toStdString() },
        { "negative_mark", negative.toStdString() }, { "total_join_user", 128 }, { "my_rank", 4 } };
    Json test { { "title", "Full Mock Test 1" }, { "no_of_question", 8 }, { "marks", "50" } };
    return Json { { "test_detail", test }, { "leaderboard", list }, { "my_detail", my } };
}

// The status goes into both the envelope and the HTTP reply, so routeRank(data, 500) fails at both
// levels.
void ResultFixture::routeRank(const Json &data, int status)
{
    backend.onJson("POST", QStringLiteral("/api/student-attend-test-series-rank-get"),
        envelope(status, data, QStringLiteral("Rank")), status == 200 ? 200 : status);
}

void ResultFixture::routeSolution(const Json &list)
{
    backend.onJson("POST", QStringLiteral("/api/student-attend-test-series-question-solution"),
        envelope(200, Json { { "all_question_list", list } }, QStringLiteral("Solution")));
}

// The reply is sent as given, without an envelope, so the caller builds the whole body.
void ResultFixture::routeSubmit(const Json &reply)
{
    backend.onJson("POST", QStringLiteral("/api/student-attend-test-series-store-data"), reply);
}

QList<RecordedRequest> ResultFixture::submissions() const
{
    return backend.requestsTo(QStringLiteral("/api/student-attend-test-series-store-data"));
}

ResultPage *ResultFixture::openResult(qint64 testId, const QString &title)
{
    // An empty page at the bottom gives the result page something to go back to.
    if (nav->depth() == 0)
        show(new QWidget, QStringLiteral("/below"));
    auto *page = new ResultPage(testId, 0, QString(), title);
    show(page, QStringLiteral("ResultPage"));
    auto *rank = find<TestRankResultController>();
    auto *solutions = find<SolutionController>();
    // Both loads have ended once the solution request was answered and neither controller loads.
    QElapsedTimer timer;
    timer.start();
    // Counted after the page is shown, so the loop below waits for a solution request beyond those
    // already recorded.
    const int asked = int(backend.requestsTo(QStringLiteral("/api/student-attend-test-series-question-solution")).size());
    while (timer.elapsed() < 5000
        && (rank->isLoading || solutions->isLoading
            || backend.requestsTo(QStringLiteral("/api/student-attend-test-series-question-solution")).size() <= asked))
        QTest::qWait(10);
    // Gives the page time to show the loaded data before its animations are run to their end.
    QTest::qWait(30);
    page->finishAnimations();
    return page;
}

ViewSolution *ResultFixture::openSolutions(qint64 testId, bool reattempt)
{
    if (nav->depth() == 0)
        show(new QWidget, QStringLiteral("/below"));
    auto *screen = new ViewSolution(testId, reattempt);
    show(screen, QStringLiteral("ViewSolution"));
    QElapsedTimer timer;
    timer.start();
    // Gives up after 5 s and returns the screen anyway, so a caller that depends on the data
    // should check isLoaded itself.
    while (!screen->isLoaded() && timer.elapsed() < 5000)
        QTest::qWait(10);
    QTest::qWait(20);
    return screen;
}

bool ResultFixture::clickText(const QString &text)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 3000) {
        // Looked up anew each round, since the button may appear late or be rebuilt. Text shown by
        // a widget that is not a button does not count, and after 3 s the result is false.
        if (auto *button = qobject_cast<QAbstractButton *>(findByText(root.get(), text)); button && button->isVisible()) {
            button->click();
            QTest::qWait(30);
            return true;
        }
        QTest::qWait(10);
    }
    return false;
}

QString ResultFixture::texts() const
{
    return visibleTexts(root.get()).join(QLatin1Char('|'));
}
