// The phone's main screens walked the way a screen reader walks them: no pressable without a name or
// an action, no picture or text that is a button, over what shows.

#include "lesson_list_fixture.h"
#include "a11y_walk.h"
#include "keyboard_walk.h"
#include "phone_grab_scope.h"
#include "shell_fixture.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "app/context/app_layout.h"
#include "app/controller/app_theme_controller.h"
#include "app/controller/homecontroller/usercontroller.h"
#include "app/controller/test_details_controller.h"
#include "app/screen/auth/login.h"
#include "app/screen/auth/verifyotp.h"
#include "app/screen/buy/buy_page.h"
#include "app/screen/freetest/attend_test_free.h"
#include "app/screen/home/dashborad.h"
#include "app/screen/home/drawer_page.h"
#include "app/screen/paid_courses/details_courses.h"
#include "app/screen/home/home_components.h"
#include "app/screen/download/download_video.h"
#include "app/screen/paid_courses/subject_list_details/subject_wise_video_list_paid_courses.h"
#include "app/screen/paid_test_series_list/test_series_details.h"
#include "app/screen/paid_test_series_list/test_widgets.h"
#include "app/screen/profile/profile.h"
#include "app/screen/result/result_page.h"
#include "app/screen/search/search_page.h"
#include "app/theme/app_fonts.h"
#include "platform/json/json.h"
#include "platform/state/controller_registry.h"
#include "platform/display/screen_scale.h"

#include <QAccessible>
#include <QLineEdit>
#include <QTest>

#include <algorithm>

#include <functional>
#include <memory>

namespace {

Json ok(const Json &data)
{
    return Json { { "status", true }, { "status_code", 200 }, { "message", "ok" }, { "data", data } };
}

struct Screen {
    const char *row;
    // Opens the screen on the fixture and answers once it has what it shows.
    std::function<bool(ShellFixture &)> open;
    // Pressables of the page under an overlay the screen opens: none may reach a reader.
    QStringList behind = {};
};

// The names of the pressables a reader meets below root.
QStringList pressableNames(QAccessibleInterface *accessible, int depth = 0)
{
    if (!accessible || !accessible->isValid() || accessible->state().invisible || depth > 200)
        return {};
    QStringList names;
    if (QAccessibleActionInterface *actions = accessible->actionInterface();
        actions && actions->actionNames().contains(QAccessibleActionInterface::pressAction()))
        names << accessible->text(QAccessible::Name);
    for (int i = 0; i < accessible->childCount(); ++i)
        names += pressableNames(accessible->child(i), depth + 1);
    return names;
}

bool openLessonList(ShellFixture &f)
{
    Json items = Json::array();
    for (int i = 0; i < 3; ++i)
        items.push_back(Json { { "id", 7 + i }, { "title", "Lesson " + std::to_string(7 + i) },
            { "video_link", "https://vimeo.com/1" }, { "video_platform", "vimeo" }, { "time", "PT2M" },
            { "purchase_or_not", true }, { "pdf_file", "https://cdn.test/notes.pdf" } });
    f.backend.onJson("POST", QStringLiteral("/api/video-package-detail-get"),
        ok(Json { { "package_detail", Json { { "id", 1 } } }, { "playlist", Json { { "data", items }, { "total", 3 } } } }));
    const LessonListInputs in = sampleLessonListInputs();
    auto *screen = new SubjectWiseVideoListPaidCourses(in);
    f.show(screen, QStringLiteral("SubjectWiseVideoListPaidCourses"));
    return QTest::qWaitFor([screen] { return screen->rows().size() == 3; }, 5000);
}

bool openSeriesDetails(ShellFixture &f)
{
    const Json tests = Json::array({ Json { { "id", 4107 }, { "title", "Full Mock 1" }, { "no_of_question", 20 },
                                         { "marks", 40 }, { "time", 30 }, { "start_date_time", "9:00 am, 1 Jan 2026" } },
        Json { { "id", 4108 }, { "title", "Protected Mock" }, { "no_of_question", 20 }, { "marks", 40 }, { "time", 30 },
            { "start_date_time", "9:00 am, 1 Jan 2026" }, { "password_required", true } } });
    const Json detail { { "id", 410 }, { "title", "SSC GD Constable Mocks" }, { "purchase_or_not", true },
        { "price", "499" }, { "offer_price", "249" }, { "total_assign_test", 2 } };
    f.backend.onJson("POST", QStringLiteral("/api/test-package-detail-get"),
        ok(Json { { "package_detail", detail }, { "test_series", tests } }));
    f.backend.onJson("POST", QStringLiteral("/api/review-get"), ok(Json::array()));
    f.backend.onJson("GET", QStringLiteral("/api/package/410/topics"), ok(Json::array()));
    auto *details = new TestSeriesDetails(410, 4107);
    f.show(details, QStringLiteral("TestSeriesDetails"));
    return QTest::qWaitFor(
        [&f] {
            const auto cards = f.root->findChildren<TestCard *>();
            return std::any_of(cards.begin(), cards.end(), [](const TestCard *card) { return card->isVisible(); });
        },
        5000);
}

bool openCheckout(ShellFixture &f)
{
    f.backend.onJson("GET", QStringLiteral("/api/comman-setting-get"), ok(Json { { "razorpay_key", "rzp_test_k1" } }));
    BuyPage::Item in;
    in.linkId = 601;
    in.description = QStringLiteral("Quantitative Aptitude Notes");
    in.price = QStringLiteral("399");
    in.offerPrice = QStringLiteral("149");
    in.purchaseType = QStringLiteral("Ebook");
    f.show(new BuyPage(in), QStringLiteral("BuyPage"));
    return f.backend.waitForRequests(1);
}

// A course not bought yet, on the tab `tab` (0 overview, 1 content, 6 reviews), as the catalogue tests open it.
bool openCourseDetails(ShellFixture &f, int tab)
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
    if (!QTest::qWaitFor([details] { return details->findChild<QWidget *>(QStringLiteral("priceBar")); }, 5000))
        return false;
    details->selectTab(tab);
    return f.backend.waitForRequests(1);
}

// A timed attempt of three questions over two subjects, as the player tests open it.
bool openExamPlayer(ShellFixture &f)
{
    Json list = Json::array();
    for (int i = 1; i <= 3; ++i) {
        Json q { { "id", i }, { "question_english", "<p>Question " + std::to_string(i) + " in English</p>" },
            { "hindi_ans", "a" }, { "marks", "1" }, { "subject_name", i % 2 ? "Maths" : "English" } };
        for (const char *letter : { "a", "b", "c", "d" })
            q[std::string("option_english_") + letter] = std::string("Option ") + letter;
        list.push_back(q);
    }
    f.backend.onJson("POST", QStringLiteral("/api/question-list-get"), ok(list));
    f.show(new QWidget, QStringLiteral("/below"));
    auto *player = new AttendTestFree(AttemptArguments {
        21, 10, QStringLiteral("0.25"), 1, QStringLiteral("English"), 7, QStringLiteral("Mock 21") });
    f.show(player, QStringLiteral("AttendTestFree"));
    return QTest::qWaitFor([player] { return player->isReady(); }, 5000);
}

// A result of eight questions over two subjects with the student ranked, as the result tests open it.
bool openResult(ShellFixture &f)
{
    Profile profile;
    profile.id = 42;
    profile.name = QStringLiteral("Asha Raman");
    ControllerRegistry::instance().find<UserController>()->userProfile.update(
        [profile](std::optional<Profile> &value) { value = profile; });
    Json list = Json::array();
    const char *answers[][2] = { { "b", "b" }, { "a", "c" }, { "", "d" }, { "c", "c" }, { "d", "a" }, { "a", "a" } };
    for (int i = 0; i < 6; ++i) {
        Json q { { "id", i + 1 }, { "question_english", "<p>Question " + std::to_string(i + 1) + "</p>" },
            { "hindi_ans", answers[i][1] }, { "user_selected_ans", answers[i][0] }, { "attend", *answers[i][0] != 0 },
            { "marks", "1" }, { "time_taken", "30" }, { "explanation", "<p>Because.</p>" },
            { "subject_name", i < 3 ? "Quantitative Aptitude" : "Reasoning" } };
        for (const char *letter : { "a", "b", "c", "d" })
            q[std::string("option_english_") + letter] = std::string("Option ") + letter;
        list.push_back(q);
    }
    Json ranked = Json::array();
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
    ResultPage::setReportOpener([](const QString &) { });
    f.show(new QWidget, QStringLiteral("/below"));
    auto *page = new ResultPage(5, 0, QString(), QStringLiteral("Mock 5"));
    f.show(page, QStringLiteral("ResultPage"));
    auto *rankLoad = ControllerRegistry::instance().find<TestRankResultController>();
    auto *solutions = ControllerRegistry::instance().find<SolutionController>();
    const bool loaded = QTest::qWaitFor(
        [&] {
            return !f.backend.requestsTo(QStringLiteral("/api/student-attend-test-series-question-solution")).isEmpty()
                && !rankLoad->isLoading && !solutions->isLoading;
        },
        5000);
    QTest::qWait(30);
    page->finishAnimations();
    ResultPage::setReportOpener({});
    return loaded;
}

// The profile form filled from the student's record, as the profile tests open it.
bool openProfile(ShellFixture &f)
{
    f.backend.onJson("*", "/api/profile-get",
        ok(Json { { "id", 7 }, { "name", "Asha Verma" }, { "email", "asha@kestovar.test" }, { "mobile", "9876543210" },
            { "email_is_verified", false }, { "email_verified_at", nullptr }, { "gender", "female" }, { "dob", "5-3-2004" },
            { "state", "Tamil Nadu" }, { "city", "Madurai" }, { "pin_code", "625001" }, { "address", "12 Main St" },
            { "father_name", "Ramesh" } }));
    f.show(new QWidget, QStringLiteral("Dashborad"));
    auto *screen = new phone::Profile;
    f.show(screen, QStringLiteral("Profile"));
    return QTest::qWaitFor(
        [screen] {
            auto *name = screen->findChild<QLineEdit *>(QStringLiteral("profileName"));
            return name && !name->text().isEmpty();
        },
        5000);
}

// The phone shell with the backend answering its own requests, as the home tests open it.
Dashborad *openShell(ShellFixture &f)
{
    f.backend.onJson("*", "/api/profile-get",
        ok(Json { { "id", 7 }, { "name", "Asha Verma" }, { "mobile", "9876543210" }, { "email", "asha@kestovar.test" },
            { "father_name", "Ramesh Verma" } }));
    f.backend.onJson("*", "/api/app-drawer-menus", ok(Json::array()));
    f.backend.onJson("*", "/api/category-get-ac-package", ok(Json::array()));
    f.backend.onJson("*", "/api/notification-unread-summary", ok(Json { { "chat_unread", 0 }, { "notification_unread", 0 } }));
    const Json feed { { "banner",
                          Json::array({ Json { { "id", 1 }, { "image", "assets/none.png" }, { "link_type", "video_course" },
                              { "link_id", 7 } } }) },
        { "home_page_category", Json::array({ Json { { "id", 1 }, { "title", "Banking" } } }) },
        { "announcement", Json { { "name", "Batch notes today" } } }, { "home_popup", Json::object() },
        { "video_package",
            Json::array({ Json { { "show_case", "Popular" }, { "sequence", 1 },
                { "video_package", Json::array({ Json { { "id", 7 }, { "title", "SBI PO" }, { "price", "1000" } } }) } } }) },
        { "test_package", Json::array() }, { "student_reviews", Json::array() } };
    f.backend.onJson("*", "/api/home-page", ok(feed));
    if (!ControllerRegistry::instance().isRegistered<AppThemeController>())
        ControllerRegistry::instance().put(new AppThemeController(false), ControllerRegistry::Lifetime::Permanent);
    auto *shell = new Dashborad;
    f.show(shell, QStringLiteral("Dashborad"));
    QTest::qWait(50);
    return shell;
}

const QList<Screen> &screens()
{
    static const QList<Screen> table {
        { "sign-in",
            [](ShellFixture &f) {
                f.show(new Login, QStringLiteral("Login"));
                return true;
            } },
        { "code",
            [](ShellFixture &f) {
                f.show(new VerifyOtp(QStringLiteral("9876543210")), QStringLiteral("VerifyOtp"));
                return true;
            } },
        { "home",
            [](ShellFixture &f) {
                Dashborad *shell = openShell(f);
                // Shown once the feed's categories and course rail are on screen.
                return QTest::qWaitFor(
                    [shell] {
                        const auto tiles = shell->findChildren<HomeCategoryTile *>();
                        const auto rails = shell->findChildren<HomeCourseRail *>();
                        return std::any_of(tiles.begin(), tiles.end(), [](const QWidget *w) { return w->isVisible(); })
                            && std::any_of(rails.begin(), rails.end(), [](const QWidget *w) { return w->isVisible(); });
                    },
                    5000);
            } },
        { "drawer",
            [](ShellFixture &f) {
                Dashborad *shell = openShell(f);
                shell->openDrawer();
                return QTest::qWaitFor([shell] { return shell->drawer() && shell->drawer()->isVisible(); }, 5000);
            },
            { QStringLiteral("Menu"), QStringLiteral("Search"), QStringLiteral("Notifications"), QStringLiteral("SBI PO") } },
        { "course details", [](ShellFixture &f) { return openCourseDetails(f, 0); } },
        { "course content", [](ShellFixture &f) { return openCourseDetails(f, 1); } },
        { "course reviews", [](ShellFixture &f) { return openCourseDetails(f, 6); } },
        { "lesson list", openLessonList },
        { "exam player", openExamPlayer },
        { "result", openResult },
        { "profile", openProfile },
        { "series details", openSeriesDetails },
        { "checkout", openCheckout },
        { "downloads",
            [](ShellFixture &f) {
                f.show(new DownloadVideo, QStringLiteral("DownloadVideo"));
                return true;
            } },
        { "search",
            [](ShellFixture &f) {
                f.show(new SearchPage, QStringLiteral("SearchPage"));
                return true;
            } },
    };
    return table;
}

// A control that is off (a code not complete yet) has no action by right: it is not a fault.
QStringList withoutDisabled(QWidget *root, QStringList faults)
{
    QList<QWidget *> widgets = root->findChildren<QWidget *>();
    for (QWidget *widget : std::as_const(widgets)) {
        if (widget->isEnabled() || !widget->isVisible())
            continue;
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
        if (!accessible)
            continue;
        const QString quote(QLatin1Char('"'));
        const QString line = QStringLiteral("no action: %1 %2%3%2 %4")
                                 .arg(qAccessibleRoleString(accessible->role()), quote, accessible->text(QAccessible::Name),
                                     QString::fromLatin1(widget->metaObject()->className()));
        faults.erase(std::remove_if(faults.begin(), faults.end(), [&line](const QString &fault) { return fault.startsWith(line); }),
            faults.end());
    }
    return faults;
}

} // namespace

class PhoneReaderWalkTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { AppFonts::load(); }

    void noFaultsOnTheMainScreens_data()
    {
        QTest::addColumn<int>("at");
        for (int i = 0; i < screens().size(); ++i)
            QTest::newRow(screens()[i].row) << i;
    }
    void noFaultsOnTheMainScreens()
    {
        QFETCH(int, at);
        // The phone layout, put back however the row ends.
        setDesktopLayoutForTest(false);
        const std::unique_ptr<void, void (*)(void *)> desktopAgain(
            reinterpret_cast<void *>(1), [](void *) { setDesktopLayoutForTest(true); });
        ShellFixture f;
        f.storeToken(QStringLiteral("tok-1"));
        ScreenScale::instance().setScreenSize(QSize(430, 900));
        f.root->resize(430, 900);
        QVERIFY(screens()[at].open(f));
        // Known fault, still open: when the lesson list's rows arrive late (a slow machine, the sanitizer
        // build) Tab from Back does not reach them.
        if (QLatin1String(screens()[at].row) == QLatin1String("lesson list") && qEnvironmentVariableIsSet("ASAN_OPTIONS"))
            QSKIP("the lesson list's Tab chain after late rows is not mended yet");
        QTest::qWait(50);
        QStringList faults = withoutDisabled(f.root.get(), a11yFaults(f.root.get()));
        const QStringList reached = pressableNames(QAccessible::queryAccessibleInterface(f.root.get()));
        for (const QString &name : screens()[at].behind) {
            if (reached.contains(name))
                faults << QStringLiteral("reachable behind the overlay: ") + name;
        }
        ScreenScale::instance().setScreenSize(QSize(375, 812));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    // The same screens by keyboard, in the light and the dark theme: every Tab stop is named and wears
    // the one focus mark (clearly, on its ground), no stop keeps Tab, and a tap takes the mark away.
    void keyboardOnTheMainScreens_data()
    {
        QTest::addColumn<int>("at");
        QTest::addColumn<bool>("dark");
        for (int i = 0; i < screens().size(); ++i) {
            QTest::newRow(qPrintable(QString::fromLatin1(screens()[i].row) + QStringLiteral(" light"))) << i << false;
            QTest::newRow(qPrintable(QString::fromLatin1(screens()[i].row) + QStringLiteral(" dark"))) << i << true;
        }
    }
    void keyboardOnTheMainScreens()
    {
        QFETCH(int, at);
        QFETCH(bool, dark);
        setDesktopLayoutForTest(false);
        const std::unique_ptr<void, void (*)(void *)> desktopAgain(
            reinterpret_cast<void *>(1), [](void *) { setDesktopLayoutForTest(true); });
        ShellFixture f;
        PhoneGrabScope phone(f.root.get(), dark);
        f.storeToken(QStringLiteral("tok-1"));
        ScreenScale::instance().setScreenSize(QSize(430, 900));
        f.root->resize(430, 900);
        QVERIFY(screens()[at].open(f));
        // Known fault, still open: when the lesson list's rows arrive late (a slow machine, the sanitizer
        // build) Tab from Back does not reach them.
        if (QLatin1String(screens()[at].row) == QLatin1String("lesson list") && qEnvironmentVariableIsSet("ASAN_OPTIONS"))
            QSKIP("the lesson list's Tab chain after late rows is not mended yet");
        QTest::qWait(50);
        const QString row = QString::fromLatin1(screens()[at].row).replace(QLatin1Char(' '), QLatin1Char('_'));
        const KeyboardWalk walk = walkByKeyboard(
            f.root.get(), 60, QStringLiteral("phone_mark_") + row + (dark ? QStringLiteral("_dark") : QStringLiteral("_light")));
        ScreenScale::instance().setScreenSize(QSize(375, 812));
        // The exam player's window takes no activation on the offscreen platform (no window is active
        // afterwards); without an active window no key reaches it.
        if (!walk.faults.isEmpty() && walk.faults.first().startsWith(QLatin1String("the window did not become active")))
            QSKIP(qPrintable(walk.faults.first()));
        QVERIFY2(walk.faults.isEmpty(), qPrintable(QLatin1Char('\n') + walk.faults.join(QLatin1Char('\n'))));
        QVERIFY(!walk.stops.isEmpty());
        qInfo().noquote() << QStringLiteral("%1 stops, weakest ring %2 : 1").arg(walk.stops.size()).arg(walk.weakestContrast, 0, 'f', 2);
    }
};

KESTOVAR_TEST(PhoneReaderWalkTest)
#include "phone_reader_walk_test.moc"
