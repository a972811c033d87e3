/*
 * Renders the test result and solution screens with canned data and saves them as PNG files. All
 * the work runs in one slot: it signs in a student, registers replies on the fixture's fake
 * backend, shows each screen in the shell and grabs the root widget at chosen sizes. The replies
 * must be registered before a screen is shown, because showing it starts the requests. The numbers
 * in the two replies are kept in step with each other, so the pictures look like one real attempt.
 * Apart from the waits and the saving of files, nothing about the look is asserted.
 */
#include "desktop_grab_scope.h"
#include "layout_checks.h"
#include "shell_fixture.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "app/controller/homecontroller/usercontroller.h"
#include "app/desktop/online_tests/result/desktop_test_result_screen.h"
#include "app/desktop/online_tests/result/desktop_test_solution_screen.h"
#include "app/widget/kit/spinner.h"
#include "platform/state/controller_registry.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <algorithm>

// Pictures of the result and solution screens for a look by eye: set KESTOVAR_GRAB_DIR to a folder.
class ResultGrabTest : public QObject
{
    Q_OBJECT
private slots:
    void grabScreens()
    {
        // The folder decides whether the test runs at all: without one it is skipped before any
        // window is built, so ordinary test runs write no files.
        const QString folder = grabFolder();
        if (folder.isEmpty())
            QSKIP("KESTOVAR_GRAB_DIR not set");
        ShellFixture f;
        DesktopGrabScope dressed(f.root.get());
        f.storeToken(QStringLiteral("t"));
        // Id 7 is the link to the leaderboard below, where the fourth row carries the same user_id
        // and so belongs to the signed-in student.
        find<UserController>()->userProfile.update([](std::optional<Profile> &value) {
            Profile profile;
            profile.id = 7;
            profile.name = QStringLiteral("Asha Raman");
            value = profile;
        });
        Json board = Json::array();
        const char *names[] = { "Karthik Subramanian", "Meena Lakshmi", "Rahul Verma", "Asha Raman", "Divya Nair",
            "Arjun Pillai", "Sneha Iyer", "Vignesh Kumar", "Fathima Begum", "Gokul Raj", "Priya Dharshini" };
        // Eleven rows, one more than the ten the leaderboard shows. Marks fall by half a point a
        // row, from 9.75 at rank 1 to 8.25 at rank 4 and 4.75 at rank 11. The bound 11 must match
        // the length of names.
        for (int i = 0; i < 11; ++i)
            board.push_back(Json { { "rank", i + 1 }, { "user_id", i == 3 ? 7 : 100 + i }, { "user_name", names[i] },
                { "marks", 9.75 - i * 0.5 } });
        // These counts agree with the question list further down: 7 correct, 2 wrong and 1
        // unanswered make 10. The score to expect in the picture is 7 - 0.50 = 6.5 out of 10, and
        // my_rank 4 matches the student's own row.
        f.backend.onJson("POST", "/api/student-attend-test-series-rank-get",
            envelope(200,
                Json { { "my_detail",
                           Json { { "marks", "7" }, { "negative_mark", "0.50" }, { "my_rank", 4 },
                               { "total_students", 128 }, { "correct", 7 }, { "in_correct", 2 },
                               { "total_not_answer_question", 1 }, { "time", "6" }, { "attend_time", 320 } } },
                    { "test_detail",
                        Json { { "title", "Full Mock Test 1" }, { "no_of_question", 10 }, { "marks", 10 } } },
                    { "leaderboard", board } }));
        Json questions = Json::array();
        const char *subjects[] = { "Quantitative Aptitude", "Reasoning", "General Awareness" };
        for (int i = 0; i < 10; ++i) {
            // Index 4 is skipped, 2 and 5 are wrong, and the other seven are correct. A change
            // here needs the same change in the counts of both replies.
            const bool skipped = i == 4;
            const bool wrong = i == 2 || i == 5;
            // Subjects rotate by i % 3, so both wrong answers (2 and 5) fall in General Awareness
            // and the skipped one (4) in Reasoning. The Tamil text goes into the fields named
            // hindi, and hindi_ans holds the right letter for either language.
            questions.push_back(Json { { "subject_name", subjects[i % 3] },
                { "question_english",
                    "<p>A train covers 180 km in 3 hours. What is its speed? (" + std::to_string(i + 1) + ")</p>" },
                { "question_hindi", "<p>ஒரு ரயில் 3 மணி நேரத்தில் 180 கி.மீ. செல்கிறது. அதன் வேகம் என்ன?</p>" },
                { "option_english_a", "50 km/h" }, { "option_english_b", "55 km/h" }, { "option_english_c", "60 km/h" },
                { "option_english_d", "65 km/h" }, { "option_hindi_a", "50 கி.மீ./மணி" },
                { "option_hindi_b", "55 கி.மீ./மணி" }, { "option_hindi_c", "60 கி.மீ./மணி" },
                { "option_hindi_d", "65 கி.மீ./மணி" }, { "hindi_ans", "c" },
                { "user_selected_ans", skipped ? "" : (wrong ? "a" : "c") }, { "attend", !skipped },
                { "time_taken", std::to_string(20 + i * 7) },
                { "explanation", "<p>Speed = distance &divide; time = 180 &divide; 3 = <b>60 km/h</b>.</p>" } });
        }
        // The shown question carries a diagram, and its explanation a worked figure.
        f.backend.on("GET", QStringLiteral("/diagram.png"),
            FakeResponse::text(gradientPng(QSize(360, 160), QColor(0x2E3B8D), QColor(0x7DD3FC)), 200, "image/png"));
        f.backend.on("GET", QStringLiteral("/working.png"),
            FakeResponse::text(gradientPng(QSize(280, 90), QColor(0x16A34A), QColor(0xFDE68A)), 200, "image/png"));
        // Index 2 is the question selected later for the picture. The address is built from the
        // backend's own url so that the image request reaches the reply registered above.
        questions[2]["question_english"] = "<p>The figure shows the train&#039;s route. What is its speed?</p><img src=\""
            + f.backend.url(QStringLiteral("diagram.png")).toStdString() + "\">";
        questions[2]["explanation"] = "<p>Speed = 180 &divide; 3 = <b>60 km/h</b>.</p><img src=\""
            + f.backend.url(QStringLiteral("working.png")).toStdString() + "\">";
        // Registered only after questions[2] has been edited: the envelope takes a copy of the
        // list, so a later edit would not reach the screen.
        f.backend.onJson("POST", "/api/student-attend-test-series-question-solution",
            envelope(200,
                Json { { "attend_detail",
                           Json { { "marks", "7" }, { "negative_mark", "0.50" }, { "correct", 7 }, { "in_correct", 2 },
                               { "total_attend_question", 9 }, { "total_not_answer_question", 1 },
                               { "attend_time", 320 } } },
                    { "all_question_list", questions } }));

        // Each picture once the page stands still: its sections, and the scroll range they bring, come
        // in later turns, and a scroll made before them lands elsewhere.
        const auto shoot = [&](const QString &name) {
            // A failed check here marks the test as failed but returns only from this lambda, so
            // the shots that follow are still attempted.
            QVERIFY(LayoutChecks::settle(f.root.get()));
            QVERIFY(f.root->grab().save(folder + QLatin1Char('/') + name));
        };
        auto *result = new DesktopTestResultScreen(31, QStringLiteral("Full Mock Test 1"));
        f.show(result, QStringLiteral("/DesktopTestResultScreen"));
        QTRY_VERIFY(!result->isLoading());
        shoot(QStringLiteral("result_1280x720.png"));
        // The page is taller than the window, so a second shot from the bottom of the scroll range
        // shows the sections the first one cuts off.
        if (auto *scroll = result->findChild<QScrollArea *>()) {
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
            shoot(QStringLiteral("result_end_1280x720.png"));
        }
        // The same screen is laid out again at a narrower width. The size is put back afterwards
        // because the solution pictures are meant to be 1280 wide.
        f.root->resize(1024, 720);
        shoot(QStringLiteral("result_1024x720.png"));
        f.root->resize(1280, 720);

        const QString solutionsPath = QStringLiteral("/api/student-attend-test-series-question-solution");
        // The result screen posts to this path too, for its section figures, so the count taken
        // here is the baseline that tells the solution screen's own request from earlier ones.
        const qsizetype asked = f.backend.requestsTo(solutionsPath).size();
        auto *solution = new DesktopTestSolutionScreen(31, QStringLiteral("Full Mock Test 1"));
        f.show(solution, QStringLiteral("/DesktopTestSolutionScreen"));
        // Its own load has been answered and its questions are shown (the spinner gone): a question
        // chosen before is reset by the load.
        QTRY_VERIFY(f.backend.requestsTo(solutionsPath).size() > asked);
        QTRY_COMPARE(solution->questions().size(), 10);
        const auto spinning = [solution] {
            const QList<Spinner *> spinners = solution->findChildren<Spinner *>();
            return std::any_of(
                spinners.cbegin(), spinners.cend(), [](const Spinner *spinner) { return spinner->isVisible(); });
        };
        QTRY_VERIFY(!spinning());
        // Positions count from 0, so this is the third question: the one with both pictures,
        // answered a where the key is c.
        solution->setSelectedPosition(2);
        // The chosen question's views shown (a view not shown yet is not asked for its pictures), then
        // the diagram and the worked figure in each.
        const auto shownNaming = [solution](const char *picture) {
            const QList<DesktopHtmlView *> views = solution->findChildren<DesktopHtmlView *>();
            return std::any_of(views.cbegin(), views.cend(), [picture](const DesktopHtmlView *view) {
                return view->isVisible() && view->document()->toHtml().contains(QLatin1String(picture));
            });
        };
        QTRY_VERIFY(shownNaming("diagram.png") && shownNaming("working.png"));
        // Naming a picture is not the same as having it, so this second wait covers the download
        // and decoding. Without it the grab could catch empty picture frames.
        QTRY_VERIFY(desktopHtmlPicturesShown(solution));
        shoot(QStringLiteral("solution_1280x720.png"));
        solution->setLanguage(QStringLiteral("tamil"));
        shoot(QStringLiteral("solution_tamil_1280x720.png"));
    }
};

// Q_OBJECT is used in a .cpp file, so the moc output has to be included here, after the class, for
// the meta-object code to be built.
KESTOVAR_TEST(ResultGrabTest)
#include "result_grab_test.moc"
