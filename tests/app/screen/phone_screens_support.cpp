/*
 * Opens single phone screens on a ShellFixture for tests to inspect, with answers scripted on the
 * fixture's fake backend. An opener that needs data registers its answers first, then creates the
 * page, shows it under a route name and polls until a sign of its content appears. It returns the
 * page, or nullptr if that sign doesn't come in time, so callers must check the result. Sign-in,
 * code, downloads and search need no data and return at once. Home, its popup and the drawer share
 * one shell builder.
 */
#include "phone_screens_support.h"

#include "lesson_list_fixture.h"
#include "shell_fixture.h"

#include "app/controller/app_theme_controller.h"
#include "app/controller/homecontroller/usercontroller.h"
#include "app/controller/test_details_controller.h"
#include "app/screen/auth/login.h"
#include "app/screen/auth/verifyotp.h"
#include "app/screen/buy/buy_page.h"
#include "app/screen/download/download_video.h"
#include "app/screen/freetest/attend_test_free.h"
#include "app/screen/home/dashborad.h"
#include "app/screen/home/drawer_page.h"
#include "app/screen/home/home_components.h"
#include "app/screen/paid_courses/details_courses.h"
#include "app/screen/paid_courses/subject_list_details/subject_wise_video_list_paid_courses.h"
#include "app/screen/paid_test_series_list/test_series_details.h"
#include "app/screen/paid_test_series_list/test_widgets.h"
#include "app/screen/profile/profile.h"
#include "app/screen/result/result_page.h"
#include "app/screen/search/search_page.h"
#include "platform/json/json.h"
#include "platform/state/controller_registry.h"

#include <QLineEdit>
#include <QTest>

#include <algorithm>

namespace PhoneScreens {

namespace {

// Wraps a payload in the success envelope that the scripted answers here share. The payload goes
// under "data", so ok(Json::array()) is a successful answer with an empty list, not a failure.
Json ok(const Json &data)
{
    return Json { { "status", true }, { "status_code", 200 }, { "message", "ok" }, { "data", data } };
}

// Builds the home shell with a small feed. It doesn't check that the feed has arrived, so each
// caller polls for the part it needs.
Dashborad *openShell(ShellFixture &f, bool popup = false)
{
    f.backend.onJson("*", "/api/profile-get",
        ok(Json { { "id", 7 }, { "name", "Asha Verma" }, { "mobile", "9876543210" }, { "email", "asha@kestovar.test" },
            { "father_name", "Ramesh Verma" } }));
    f.backend.onJson("*", "/api/app-drawer-menus", ok(Json::array()));
    f.backend.onJson("*", "/api/category-get-ac-package", ok(Json::array()));
    f.backend.onJson("*", "/api/notification-unread-summary", ok(Json { { "chat_unread", 0 }, { "notification_unread", 0 } }));
    // One category and one shelf with one course, enough for the tile and the rail that home()
    // waits for. The shelf's own "video_package" list sits inside an entry of the outer
    // "video_package". The title "SBI PO" is also among the names the reader walk expects to be
    // hidden behind the drawer; if it changes here, that check no longer looks for a real course.
    // Without a popup, "home_popup" is an empty object, not a missing key.
    const Json feed { { "banner",
                          Json::array({ Json { { "id", 1 }, { "image", "assets/none.png" }, { "link_type", "video_course" },
                              { "link_id", 7 } } }) },
        { "home_page_category", Json::array({ Json { { "id", 1 }, { "title", "Banking" } } }) },
        { "announcement", Json { { "name", "Batch notes today" } } }, { "home_popup", popup ? Json { { "image", "assets/images/exam_ssc.png" }, { "link_type", "" } } : Json::object() },
        { "video_package",
            Json::array({ Json { { "show_case", "Popular" }, { "sequence", 1 },
                { "video_package", Json::array({ Json { { "id", 7 }, { "title", "SBI PO" }, { "price", "1000" } } }) } } }) },
        { "test_package", Json::array() }, { "student_reviews", Json::array() } };
    f.backend.onJson("*", "/api/home-page", ok(feed));
    // The registry is a single shared instance, so the controller may still be there from an
    // earlier opening. The check keeps a second one from being put over it.
    if (!ControllerRegistry::instance().isRegistered<AppThemeController>())
        ControllerRegistry::instance().put(new AppThemeController(false), ControllerRegistry::Lifetime::Permanent);
    auto *shell = new Dashborad;
    f.show(shell, QStringLiteral("Dashborad"));
    // Lets the event loop run so that the first requests and answers can pass. It is a fixed pause
    // and proves nothing about what has loaded.
    QTest::qWait(50);
    return shell;
}

} // namespace

// The late argument holds back the lesson answer, so a test can look at the screen while it is
// still loading. The wait grows by the same amount: with a delay of 2000 ms the limit is 7000 ms,
// which leaves the usual five seconds after the answer.
QWidget *lessonList(ShellFixture &f, std::chrono::milliseconds late)
{
    Json items = Json::array();
    // Gives lessons with ids 7, 8 and 9, titled "Lesson 7" to "Lesson 9". The count of 3 appears
    // again in "total" and in the wait for rows, so the three must change together.
    for (int i = 0; i < 3; ++i)
        items.push_back(Json { { "id", 7 + i }, { "title", "Lesson " + std::to_string(7 + i) },
            { "video_link", "https://vimeo.com/1" }, { "video_platform", "vimeo" }, { "time", "PT2M" },
            { "purchase_or_not", true }, { "pdf_file", "https://cdn.test/notes.pdf" } });
    FakeResponse lessons = FakeResponse::json(
        ok(Json { { "package_detail", Json { { "id", 1 } } }, { "playlist", Json { { "data", items }, { "total", 3 } } } }));
    // The response is built by hand, not through onJson, because the delay has to be set on it
    // before it is registered.
    lessons.delay = late;
    f.backend.on("POST", QStringLiteral("/api/video-package-detail-get"), lessons);
    const LessonListInputs in = sampleLessonListInputs();
    auto *screen = new SubjectWiseVideoListPaidCourses(in);
    f.show(screen, QStringLiteral("SubjectWiseVideoListPaidCourses"));
    return QTest::qWaitFor([screen] { return screen->rows().size() == 3; }, 5000 + int(late.count())) ? screen : nullptr;
}

// Shows one test series, number 410, with one test, or with two if withPasswordTest is set.
QWidget *seriesDetails(ShellFixture &f, bool withPasswordTest)
{
    Json tests = Json::array({ Json { { "id", 4107 }, { "title", "Full Mock 1" }, { "no_of_question", 20 },
        { "marks", 40 }, { "time", 30 }, { "start_date_time", "9:00 am, 1 Jan 2026" } } });
    if (withPasswordTest)
        tests.push_back(Json { { "id", 4108 }, { "title", "Protected Mock" }, { "no_of_question", 20 }, { "marks", 40 },
            { "time", 30 }, { "start_date_time", "9:00 am, 1 Jan 2026" }, { "password_required", true } });
    // "total_assign_test" is taken from the list, so it stays right at 1 or 2 tests. This has to
    // come after the optional test is added.
    const Json detail { { "id", 410 }, { "title", "SSC GD Constable Mocks" }, { "purchase_or_not", true },
        { "price", "499" }, { "offer_price", "249" }, { "total_assign_test", tests.size() } };
    f.backend.onJson("POST", QStringLiteral("/api/test-package-detail-get"),
        ok(Json { { "package_detail", detail }, { "test_series", tests } }));
    f.backend.onJson("POST", QStringLiteral("/api/review-get"), ok(Json::array()));
    f.backend.onJson("GET", QStringLiteral("/api/package/410/topics"), ok(Json::array()));
    // These ids must agree with the answers above: 410 is the package and part of the topics path,
    // 4107 is the first test in the list.
    auto *details = new TestSeriesDetails(410, 4107);
    f.show(details, QStringLiteral("TestSeriesDetails"));
    const bool shown = QTest::qWaitFor(
        [&f] {
            // findChildren also returns hidden cards, hence the test for visibility. A single
            // visible card ends the wait, so with the password test the second card is not waited
            // for separately.
            const auto cards = f.root->findChildren<TestCard *>();
            return std::any_of(cards.begin(), cards.end(), [](const TestCard *card) { return card->isVisible(); });
        },
        5000);
    return shown ? details : nullptr;
}

// Opens the checkout for a book. The wait is for a request reaching the backend, not for anything
// the page shows, so a caller that needs the settled page must let the event loop run on.
QWidget *checkout(ShellFixture &f)
{
    f.backend.onJson("GET", QStringLiteral("/api/comman-setting-get"), ok(Json { { "razorpay_key", "rzp_test_k1" } }));
    BuyPage::Item in;
    in.linkId = 601;
    in.description = QStringLiteral("Quantitative Aptitude Notes");
    in.price = QStringLiteral("399");
    in.offerPrice = QStringLiteral("149");
    in.purchaseType = QStringLiteral("Ebook");
    auto *page = new BuyPage(in);
    f.show(page, QStringLiteral("BuyPage"));
    return f.backend.waitForRequests(1) ? page : nullptr;
}

// The tab is an index into the page's tabs; the reader walk uses 0 for details, 1 for content and
// 6 for reviews. Topics and reviews are both scripted whichever tab is asked for.
QWidget *courseDetails(ShellFixture &f, int tab)
{
    f.backend.onJson("*", QStringLiteral("/api/topic-get"),
        ok(Json::array({ Json { { "id", 21 }, { "title", "Quantitative Aptitude" }, { "status", "active" },
            { "total_video", 12 }, { "total_pdf", 3 } } })));
    f.backend.onJson("*", QStringLiteral("/api/review-get"),
        ok(Json::array({ Json { { "rating", 5 }, { "review", "Clear lessons and useful notes." },
            { "created_at", "2024-03-05T10:30:00Z" }, { "user", Json { { "name", "Meera Iyer" } } } } })));
    PackageDetailsInputs in;
    in.id = 11;
    in.title = QStringLiteral("SBI PO Complete Course");
    in.price = QStringLiteral("1000");
    in.offerPrice = QStringLiteral("750");
    in.showPrice = 1;
    in.purchased = false;
    in.desc = QStringLiteral("<p>Recorded lessons and notes.</p>");
    auto *details = new DetailsCourses(in);
    f.show(details, QStringLiteral("DetailsCourses"));
    // The tab is selected after the price bar exists, which serves as the sign that the page has
    // been built. The bar may still be hidden, as findChild doesn't look at visibility.
    if (!QTest::qWaitFor([details] { return details->findChild<QWidget *>(QStringLiteral("priceBar")); }, 5000))
        return nullptr;
    details->selectTab(tab);
    if (!f.backend.waitForRequests(1))
        return nullptr;
    // Loaded: the page with its tabs shows again in place of the spinner.
    const bool loaded = QTest::qWaitFor(
        [details] {
            // The pages are looked up afresh at each poll, so one created while waiting counts and
            // no pointer is kept from one poll to the next.
            const auto pages = details->findChildren<QWidget *>(QStringLiteral("detailsPage"));
            return std::any_of(pages.begin(), pages.end(), [](const QWidget *page) { return page->isVisible(); });
        },
        5000);
    return loaded ? details : nullptr;
}

QWidget *examPlayer(ShellFixture &f)
{
    Json list = Json::array();
    for (int i = 1; i <= 3; ++i) {
        // The subject follows the question number: 1 and 3 are Maths, 2 is English, so the player
        // gets more than one subject.
        Json q { { "id", i }, { "question_english", "<p>Question " + std::to_string(i) + " in English</p>" },
            { "hindi_ans", "a" }, { "marks", "1" }, { "subject_name", i % 2 ? "Maths" : "English" } };
        // Adds the keys "option_english_a" to "option_english_d", with texts "Option a" to "Option
        // d".
        for (const char *letter : { "a", "b", "c", "d" })
            q[std::string("option_english_") + letter] = std::string("Option ") + letter;
        list.push_back(q);
    }
    f.backend.onJson("POST", QStringLiteral("/api/question-list-get"), ok(list));
    // An empty page goes underneath first, so the player is not the bottom page of the stack.
    f.show(new QWidget, QStringLiteral("/below"));
    auto *player = new AttendTestFree(AttemptArguments {
        21, 10, QStringLiteral("0.25"), 1, QStringLiteral("English"), 7, QStringLiteral("Mock 21") });
    f.show(player, QStringLiteral("AttendTestFree"));
    return QTest::qWaitFor([player] { return player->isReady(); }, 5000) ? player : nullptr;
}

// Opens a finished attempt with its ranking and solutions. The student, the answers and the totals
// are written out separately and have to agree with each other.
QWidget *result(ShellFixture &f)
{
    Profile profile;
    profile.id = 42;
    profile.name = QStringLiteral("Asha Raman");
    // The signed-in student gets id 42, the same as in the leaderboard and "my_detail" below.
    // UserController must already be registered, because the pointer is used without a check.
    ControllerRegistry::instance().find<UserController>()->userProfile.update(
        [profile](std::optional<Profile> &value) { value = profile; });
    Json list = Json::array();
    // Each pair is the chosen answer, then the right one. Questions 1, 4 and 6 match, 2 and 5
    // differ, and 3 is blank: 3 correct, 2 wrong and 1 unanswered, the same figures as in
    // "my_detail". Change a pair and those totals must follow.
    const char *answers[][2] = { { "b", "b" }, { "a", "c" }, { "", "d" }, { "c", "c" }, { "d", "a" }, { "a", "a" } };
    for (int i = 0; i < 6; ++i) {
        // "attend" looks at the first character of the chosen answer, so the empty string of
        // question 3 gives false. The first three questions belong to one subject, the last three
        // to the other.
        Json q { { "id", i + 1 }, { "question_english", "<p>Question " + std::to_string(i + 1) + "</p>" },
            { "hindi_ans", answers[i][1] }, { "user_selected_ans", answers[i][0] }, { "attend", *answers[i][0] != 0 },
            { "marks", "1" }, { "time_taken", "30" }, { "explanation", "<p>Because.</p>" },
            { "subject_name", i < 3 ? "Quantitative Aptitude" : "Reasoning" } };
        for (const char *letter : { "a", "b", "c", "d" })
            q[std::string("option_english_") + letter] = std::string("Option ") + letter;
        list.push_back(q);
    }
    Json ranked = Json::array();
    // Six ranks with marks falling from 20 to 15. The fourth entry (i = 3) is the student with id
    // 42, which fits "my_rank" 4; the others get ids from 100 up, such as 104 for "Student 5".
    for (int i = 0; i < 6; ++i)
        ranked.push_back(Json { { "user_id", i == 3 ? 42 : 100 + i }, { "rank", i + 1 },
            { "user_name", i == 3 ? "Asha Raman" : "Student " + std::to_string(i + 1) }, { "marks", std::to_string(20 - i) } });
    const Json rank { { "test_detail", Json { { "title", "Full Mock Test 1" }, { "no_of_question", 6 }, { "marks", "50" } } },
        { "leaderboard", ranked },
        { "my_detail",
            Json { { "user_id", 42 }, { "total_attend_question", 5 }, { "total_not_answer_question", 1 }, { "correct", 3 },
                { "in_correct", 2 }, { "marks", "45.5" }, { "negative_mark", "2.5" }, { "total_join_user", 128 },
                { "my_rank", 4 } } } };
    f.backend.onJson("POST", QStringLiteral("/api/student-attend-test-series-rank-get"), ok(rank));
    f.backend.onJson("POST", QStringLiteral("/api/student-attend-test-series-question-solution"),
        ok(Json { { "all_question_list", list } }));
    // While the page loads, opening a report does nothing. The opener is static and outlives this
    // page, so it is reset below; there must be no return between the two calls.
    ResultPage::setReportOpener([](const QString &) { });
    f.show(new QWidget, QStringLiteral("/below"));
    auto *page = new ResultPage(5, 0, QString(), QStringLiteral("Mock 5"));
    f.show(page, QStringLiteral("ResultPage"));
    auto *rankLoad = ControllerRegistry::instance().find<TestRankResultController>();
    auto *solutions = ControllerRegistry::instance().find<SolutionController>();
    // The loading flags alone are not enough, since they may also be false before loading starts.
    // Asking for the solution request as well makes sure that load has begun.
    const bool loaded = QTest::qWaitFor(
        [&] {
            return !f.backend.requestsTo(QStringLiteral("/api/student-attend-test-series-question-solution")).isEmpty()
                && !rankLoad->isLoading && !solutions->isLoading;
        },
        5000);
    // Gives the page a moment to build from the answers before its animations are finished, so a
    // caller sees end values and not a frame halfway. Both steps run even after a timeout.
    QTest::qWait(30);
    page->finishAnimations();
    ResultPage::setReportOpener({});
    return loaded ? page : nullptr;
}

// Fills the profile form from a scripted answer in which the email is not verified.
QWidget *profile(ShellFixture &f)
{
    f.backend.onJson("*", "/api/profile-get",
        ok(Json { { "id", 7 }, { "name", "Asha Verma" }, { "email", "asha@kestovar.test" }, { "mobile", "9876543210" },
            { "email_is_verified", false }, { "email_verified_at", nullptr }, { "gender", "female" }, { "dob", "5-3-2004" },
            { "state", "Tamil Nadu" }, { "city", "Madurai" }, { "pin_code", "625001" }, { "address", "12 Main St" },
            { "father_name", "Ramesh" } }));
    // A bare widget takes the home route's name, so the profile has a page of that name beneath it
    // without the cost of loading the real shell.
    f.show(new QWidget, QStringLiteral("Dashborad"));
    auto *screen = new phone::Profile;
    f.show(screen, QStringLiteral("Profile"));
    const bool filled = QTest::qWaitFor(
        [screen] {
            // The field can exist before the answer is in, so the wait also asks for text in it
            // and for it to be visible.
            auto *name = screen->findChild<QLineEdit *>(QStringLiteral("profileName"));
            return name && !name->text().isEmpty() && name->isVisible();
        },
        5000);
    return filled ? screen : nullptr;
}

QWidget *signIn(ShellFixture &f)
{
    auto *page = new Login;
    f.show(page, QStringLiteral("Login"));
    return page;
}

// The page gets a phone number but no code is typed, so controls that need a complete code can
// still be disabled. The reader walk allows for that.
QWidget *code(ShellFixture &f)
{
    auto *page = new VerifyOtp(QStringLiteral("9876543210"));
    f.show(page, QStringLiteral("VerifyOtp"));
    return page;
}

// Waits for a category tile and a course rail together, as one may be visible before the other.
QWidget *home(ShellFixture &f)
{
    Dashborad *shell = openShell(f);
    const bool shown = QTest::qWaitFor(
        [shell] {
            const auto tiles = shell->findChildren<HomeCategoryTile *>();
            const auto rails = shell->findChildren<HomeCourseRail *>();
            return std::any_of(tiles.begin(), tiles.end(), [](const QWidget *w) { return w->isVisible(); })
                && std::any_of(rails.begin(), rails.end(), [](const QWidget *w) { return w->isVisible(); });
        },
        5000);
    return shown ? shell : nullptr;
}

// Returns the shell, not the popup. The route name is checked along with the open dialog, so some
// other dialog doesn't count as the popup.
QWidget *homePopup(ShellFixture &f)
{
    Dashborad *shell = openShell(f, true);
    const bool shown = QTest::qWaitFor(
        [&f] { return f.nav->isDialogOpen() && f.nav->currentRouteName() == QLatin1String("HomePopup"); }, 5000);
    return shown ? shell : nullptr;
}

// Returns the shell with the drawer open over it, which lets a caller check that the controls
// behind are out of reach. The drawer pointer is tested before its visibility because it may be
// null.
QWidget *drawer(ShellFixture &f)
{
    Dashborad *shell = openShell(f);
    shell->openDrawer();
    return QTest::qWaitFor([shell] { return shell->drawer() && shell->drawer()->isVisible(); }, 5000) ? shell : nullptr;
}

// No answers are scripted and nothing is waited for, so the caller has to let the page settle; the
// walks pause 50 ms after opening.
QWidget *downloads(ShellFixture &f)
{
    auto *page = new DownloadVideo;
    f.show(page, QStringLiteral("DownloadVideo"));
    return page;
}

// Opens the search page as it stands before anything has been typed.
QWidget *search(ShellFixture &f)
{
    auto *page = new SearchPage;
    f.show(page, QStringLiteral("SearchPage"));
    return page;
}

} // namespace PhoneScreens
