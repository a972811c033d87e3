// Every list and detail page of both layouts against a backend that cannot be reached, then answers
// a web page in place of its JSON, then answers well: each says its load failed and offers Retry
// (never its empty state), and Retry brings the content back.

#include "layout_checks.h"
#include "lesson_list_fixture.h"
#include "shell_fixture.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "app/controller/allcoursesvideocontroller/categorycontroller.h"
#include "app/controller/allcoursesvideocontroller/getvideocoursescontroller.h"
#include "app/controller/cmscontroller.h"
#include "app/controller/ebook_controller.h"
#include "app/controller/homecontroller/homecontroller.h"
#include "app/controller/purchase_video_controller.h"
#include "app/desktop/community/desktop_community.h"
#include "app/desktop/course_detail/desktop_course_detail.h"
#include "app/desktop/doubts/desktop_doubt_thread.h"
#include "app/desktop/online_tests/desktop_test_detail_screen.h"
#include "app/desktop/reviews/desktop_reviews.h"
#include "app/desktop/notifications/desktop_notifications_screen.h"
#include "app/desktop/kit/desktop_tiles.h"
#include "app/desktop/live_classes/desktop_live_classes.h"
#include "app/desktop/shell/dashboard/desktop_dashboard_page.h"
#include "app/desktop/shell/library/desktop_ebooks_page.h"
#include "app/desktop/shell/library/desktop_favorites_page.h"
#include "app/desktop/shell/search/desktop_search_results.h"
#include "app/desktop/shell/courses/desktop_courses_page.h"
#include "app/screen/chat/chat_detail_screen.h"
#include "app/screen/chat/chat_screen.h"
#include "app/screen/community/community_post_detail_screen.h"
#include "app/screen/community/community_screen.h"
#include "app/screen/content_library/content_library_screen.h"
#include "app/screen/doubts/doubt_thread_screen.h"
#include "app/screen/ebook/ebook_category.h"
#include "app/screen/ebook/my_purchases_ebook.h"
#include "app/controller/test_details_controller.h"
#include "app/screen/freetest/free_test_category.h"
#include "app/screen/freevideocourses/free_all_courses.h"
#include "app/screen/freevideocourses/free_details_courses.h"
#include "app/screen/leaderboard/leaderboard_screen.h"
#include "app/screen/live_classes/live_class_section.h"
#include "app/screen/notification/notification_page.h"
#include "app/screen/paid_courses/details_courses.h"
#include "app/screen/paid_courses/paid_courses.h"
#include "app/screen/paid_courses/subjectlist_data.h"
#include "app/screen/paid_courses/subject_list_details/subject_wise_video_list_paid_courses.h"
#include "app/screen/paid_test_series_list/test_category.h"
#include "app/screen/paid_test_series_list/test_series_details.h"
#include "app/screen/purchases_course_list/purchases_course.h"
#include "app/screen/search/search_page.h"
#include "app/screen/test_batch_courses/details_test_batch.h"
#include "app/screen/test_batch_courses/test_batch_category.h"
#include "app/restapi/replies/load_replies.h"
#include "app/theme/lms_theme.h"
#include "platform/state/controller_registry.h"
#include "platform/display/screen_scale.h"

#include <QAbstractButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTest>

#include <functional>

namespace {

// What a proxy or a captive portal answers in place of the backend.
const QByteArray kWebPage = "<!DOCTYPE html><html><body><h1>Sign in to the network</h1></body></html>";
// A reply cut off halfway through its JSON.
const QByteArray kCutJson = R"({"status":true,"status_code":200,"message":"ok","data":[{"id":1,"title":"Bank)";

// Wraps data as a successful reply, with code 200 and message "ok". The rows below use it for
// wrong-shaped answers too, so there the envelope reports success and only the data inside is at
// fault.
Json ok(const Json &data)
{
    return envelope(200, data, QStringLiteral("ok"));
}

// One entry of the category list. The icon is null, so a page that lists categories has to cope
// with one that has no picture.
Json category(qint64 id, const char *title)
{
    return Json { { "id", id }, { "title", title }, { "icon", nullptr } };
}

// One page under test: the good answers, how it opens, what it shows once loaded and what its
// empty state says. A page that keeps content opens loaded and fails on its own refresh.
struct Page {
    // Lays the good answers. The test may call it up to three times on the same backend: before a
    // refresh page opens, before wrongShape is laid over it, and before the last Retry. It must
    // therefore give the same result however often it runs.
    std::function<void(FakeBackend &)> routes;
    // Builds the page and sends whatever first requests the page does not send itself. For a page
    // without refresh it runs after the backend address has been cut off, so the first load is the
    // one that fails.
    std::function<QWidget *(ShellFixture &)> open;
    // Text that proves the page has loaded. It may not be left empty: shows() answers false for an
    // empty string, so the waits for content would run out.
    QString content;
    // Text that must stay off the screen while a failure shows. The match is case-sensitive ("No
    // Categories Found" and "No categories found" both occur below), and a misspelt text would let
    // the check pass unnoticed. An empty string switches the check off for pages with no empty
    // state to name.
    QString empty;
    // Receives the widget that open returned. Some rows ignore it and ask through the shared
    // controller instead, because the page shows whatever that controller holds.
    std::function<void(QWidget *)> refresh; // set: the page loads well first, then its refresh fails
    // Phone rows get a 375 by 812 screen and have the theme applied to the window. Desktop rows
    // must pass false, since the fields are filled by position and the default is true.
    bool phone = true;
    // Read only when phone is true. Desktop rows stay in the light theme that init() sets.
    bool dark = false;
    // Set: the part of the page whose failure is under test (another part may fail on its own).
    QString part;
    // Set: answers of the wrong shape (an object where a list is read, a list where an object is);
    // the page then also meets a JSON body cut in half and these, each a failure with Retry.
    std::function<void(FakeBackend &)> wrongShape;
    // Set: what else must hold while the failure shows (no figure read as zero).
    std::function<void(QWidget *)> whileFailed;
    // Set: the page says a failure in words of its own (the community's), not the transport's.
    bool ownWords = false;
};

// An address on loopback where nothing listens: every request is refused.
QString refusingApiBase()
{
    // Listening without naming a port lets the system pick a free one. The number has to be read
    // before close(), because a closed server reports port 0. Once it is closed, a connection to
    // that port is refused at once, so the test need not wait for a timeout.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("http://127.0.0.1:%1/api/").arg(port);
}

// The failure panel or strip on screen (the one visible widget that carries the property).
QWidget *shownFailure(const QWidget *root, const QString &part = QString())
{
    // With a part named, the search starts at that widget and calls itself once without a part, so
    // it goes no deeper than one extra call. A part not built yet gives null, which the polling
    // callers treat as "not shown so far". The part itself is not examined, only the widgets
    // inside it.
    if (!part.isEmpty()) {
        const QWidget *scope = root->findChild<QWidget *>(part);
        return scope ? shownFailure(scope) : nullptr;
    }
    // isVisible() is true only when every parent is visible too, so a failure inside a hidden tab
    // or a hidden page does not count. If several are visible, the first one found is returned,
    // which is why pages with more than one failing request name a part.
    for (QWidget *widget : root->findChildren<QWidget *>()) {
        // A widget that never set the property returns an invalid QVariant, which toBool() reads
        // as false, so ordinary widgets drop out here.
        if (widget->property("loadFailure").toBool() && widget->isVisible())
            return widget;
    }
    return nullptr;
}

// Finds the button a student could press to try again, or null. A hidden button does not count, so
// a failure that keeps its Retry out of sight fails the test.
QAbstractButton *retryIn(const QWidget *failure)
{
    for (QAbstractButton *button : failure->findChildren<QAbstractButton *>()) {
        // The accessible name is accepted as well as the text, so a Retry that shows no text of
        // its own is still found.
        if (button->isVisible() && (button->text() == QLatin1String("Retry") || button->accessibleName() == QLatin1String("Retry")))
            return button;
    }
    return nullptr;
}

bool shows(const QWidget *root, const QString &text)
{
    // The guard matters because contains() with an empty string is true: without it each row that
    // leaves its empty text blank would seem to show its empty state. Joining with line breaks
    // keeps a phrase from matching across the end of one widget's text and the start of the next.
    // A part of a text is enough, so "No notifications yet" also matches "No notifications yet."
    return !text.isEmpty() && visibleTexts(root).join(QLatin1Char('\n')).contains(text);
}

// Builds the table of pages, keyed by the name the test row carries. It is built anew for the list
// of names and again for each row run, so building it must send nothing and open nothing: all work
// sits inside the functions stored in the rows.
QMap<QString, Page> pages()
{
    // A map keeps one entry per name, so a second insert with the same name would silently replace
    // the first and drop a page from the test. The functions outlive this call, so those that use
    // another local, such as course using reviews, capture it by value and not by reference.
    QMap<QString, Page> rows;
    // Shared by the phone pages that list categories. They post to the same address, so one answer
    // serves them all and only the page and its empty text differ between rows.
    const auto categories = [](FakeBackend &b) {
        b.onJson("POST", "/api/category-get-ac-package", ok(Json::array({ category(1, "Banking Exams") })));
    };
    // The community needs two answers, the channels and then the posts, and the posts sit one
    // level down under "items". The text the rows wait for comes from the post, so both requests
    // must have succeeded before it can show.
    const auto channels = [](FakeBackend &b) {
        b.onJson("GET", "/api/community/channels",
            ok(Json::array({ Json { { "id", 1 }, { "name", "Announcements" }, { "posts_count", 1 } } })));
        b.onJson("GET", "/api/community/posts",
            ok(Json { { "items",
                Json::array({ Json { { "id", 5 }, { "channel_name", "Announcements" }, { "title", "Mock test on Sunday" },
                    { "body", "<p>Be ready.</p>" }, { "published_at", "12 Dec 2026" } } }) } }));
    };
    const auto thread = [](FakeBackend &b) {
        b.onJson("POST", "/api/doubts/thread",
            ok(Json { { "messages", Json::array({ Json { { "message", "Why is option C right?" }, { "sender_id", 42 } } }) } }));
    };
    const auto notifications = [](FakeBackend &b) {
        b.onJson("GET", "/api/notification-get",
            ok(Json { { "data", Json::array({ Json { { "id", 3 }, { "title", "Results are out" }, { "short_desc", "See them" } } }) },
                { "next_page_url", nullptr } }));
    };
    const auto reviews = [](FakeBackend &b) {
        b.onJson("POST", "/api/review-get",
            ok(Json::array({ Json { { "id", 1 }, { "rating", 4 }, { "review", "Clear lessons." },
                { "user", Json { { "name", "Karthik" } } } } })));
        b.onJson("POST", "/api/my-review-status", ok(Json { { "status", "Approved" } }));
    };
    // A single purchase that serves the courses page, the dashboard, the desktop search and the
    // phone's purchases page. The list sits under "data" inside the envelope's own data, which is
    // the level the dashboard row later replaces with an object.
    const auto purchases = [](FakeBackend &b) {
        b.onJson("GET", "/api/all-purchase-history",
            ok(Json { { "data", Json::array({ Json { { "id", 9001 }, { "test_video_id", 1 }, { "purchase_type", "Video Package" },
                                     { "title", "SBI PO Complete Course" } } }) },
                { "total", 1 } }));
    };

    // ---- Desktop ----
    rows.insert(QStringLiteral("desktop reviews"),
        { reviews, [](ShellFixture &) { return new DesktopReviewsScreen(118, QStringLiteral("Video Package"), QStringLiteral("CTET")); },
            QStringLiteral("Clear lessons."), QStringLiteral("No reviews yet. Be the first student to share feedback."), {}, false });
    // The same page as the row before, but loaded well first and then reloaded while nothing
    // answers. The cast in the refresh function is valid because it receives the very widget that
    // open returned.
    rows.insert(QStringLiteral("desktop reviews, refresh"),
        { reviews, [](ShellFixture &) { return new DesktopReviewsScreen(118, QStringLiteral("Video Package"), QStringLiteral("CTET")); },
            QStringLiteral("Clear lessons."), QStringLiteral("No reviews yet. Be the first student to share feedback."),
            [](QWidget *page) { static_cast<DesktopReviewsScreen *>(page)->_load(); }, false });
    // The course keeps its contents; the failed reviews fetch must not read as a course without reviews.
    const auto course = [reviews](FakeBackend &b) {
        // The reviews are answered along with the topics, so that with good routes laid the topics
        // are the only part a wrong-shaped answer can break. The list of sub-topics is empty on
        // purpose here: the course rows look for the topic's title, not for lessons.
        reviews(b);
        b.onJson("POST", "/api/topic-get", ok(Json::array({ Json { { "id", 40 }, { "title", "Quantitative Aptitude" } } })));
        b.onJson("POST", "/api/sub-topic-get", ok(Json::array()));
    };
    // The text waited for follows from the one review in the answers: a single rating of 4
    // averages 4 / 1 = 4.0 over one review. The empty text is left blank, so this row rests on
    // that figure staying on screen while the failure shows.
    rows.insert(QStringLiteral("desktop course detail reviews, refresh"),
        { course,
            [](ShellFixture &) {
                PurchasesModel purchase;
                purchase.test_video_id = 118;
                purchase.title = QStringLiteral("CTET Paper 1 Complete");
                return new DesktopCourseDetailScreen(purchase, false, QStringLiteral("paid"));
            },
            QStringLiteral("4.0 (1 review)"), QString(),
            [](QWidget *) {
                // The refresh goes to the controller the page shares, with the id and type of the
                // course that is open. Only the reviews are asked for again, so the course
                // contents are not touched by this failure.
                ControllerRegistry::instance().find<GetVideoCoursesController>()->fetchReviews(
                    118, QStringLiteral("Video Package"));
            },
            false });
    // Opens the course that the answers above describe. The two contents rows share it and differ
    // only in whether the first load or a later choice of topic fails.
    const auto openCourse = [](ShellFixture &) {
        PurchasesModel purchase;
        purchase.test_video_id = 118;
        purchase.title = QStringLiteral("CTET Paper 1 Complete");
        return new DesktopCourseDetailScreen(purchase, false, QStringLiteral("paid"));
    };
    // The data is one topic as an object where the page reads a list of topics. The id and title
    // are real ones, so a page that quietly read the object as an empty list would show its empty
    // text and fail the row.
    const auto topicsOfWrongShape = [](FakeBackend &b) {
        b.onJson("POST", "/api/topic-get", ok(Json { { "id", 40 }, { "title", "Quantitative Aptitude" } }));
    };
    // While nothing answers, the reviews of this page fail as well. Naming the contents area keeps
    // the test from finding the reviews' failure and pressing the Retry that belongs to it.
    rows.insert(QStringLiteral("desktop course detail contents"),
        { course, openCourse, QStringLiteral("Quantitative Aptitude"), QStringLiteral("No lessons yet"), {}, false, false,
            QStringLiteral("courseContentsArea"), topicsOfWrongShape });
    // Here the failing request is the one for a topic's sub-topics, sent when the topic is chosen.
    // The good answer to it is an empty list, so the empty text is correct after the last Retry;
    // the final check therefore looks only for the topic's title and for the failure being gone.
    rows.insert(QStringLiteral("desktop course detail contents, refresh"),
        { course, openCourse, QStringLiteral("Quantitative Aptitude"), QStringLiteral("No topics in this subject yet."),
            [](QWidget *page) {
                auto *screen = static_cast<DesktopCourseDetailScreen *>(page);
                auto choosing = screen->_selectTopic(CategoryWiseData::fromJson(Json { { "id", 40 }, { "title", "Quantitative Aptitude" } }));
            },
            false, false, QStringLiteral("courseLessonsPane"),
            [](FakeBackend &b) { b.onJson("POST", "/api/sub-topic-get", ok(Json { { "id", 9 } })); } });
    // The series and its leaderboard come from two addresses, so either can fail without the
    // other. The rows below use the test's title as the sign of the first and the ranked student's
    // name as the sign of the second.
    const auto series = [](FakeBackend &b) {
        b.onJson("POST", "/api/test-package-detail-get",
            ok(Json { { "package_detail", Json { { "id", 8 }, { "title", "Bank Mock Series" }, { "purchase_or_not", 1 } } },
                { "test_series", Json::array({ Json { { "id", 81 }, { "title", "First Mock" }, { "is_start", true } } }) } }));
        b.onJson("POST", "/api/leaderboard/test-series",
            ok(Json { { "leaderboard",
                Json::array({ Json { { "rank", 1 }, { "name", "Meera Iyer" }, { "total_score", 48 }, { "user_id", 7 } } }) } }));
    };
    // Only the leaderboard is asked for again, so the failure is looked for inside that section.
    // The window is given its size here because the test sets one only for phone rows.
    rows.insert(QStringLiteral("desktop test leaderboard, refresh"),
        { series,
            [](ShellFixture &f) {
                f.root->resize(1280, 1100);
                return new DesktopTestDetailScreen(8);
            },
            QStringLiteral("Meera Iyer"), QStringLiteral("Rankings appear once students take the tests."),
            [](QWidget *page) { static_cast<DesktopTestDetailScreen *>(page)->_loadLeaderboard(); }, false, false,
            QStringLiteral("testDetailLeaderboard") });
    // The package itself is well formed and only its list of tests is an object. A page that
    // checked the package alone would go on to say that the series has no tests.
    const auto seriesOfWrongShape = [](FakeBackend &b) {
        b.onJson("POST", "/api/test-package-detail-get",
            ok(Json { { "package_detail", Json { { "id", 8 }, { "title", "Bank Mock Series" } } },
                { "test_series", Json { { "id", 81 }, { "title", "First Mock" } } } }));
    };
    rows.insert(QStringLiteral("desktop test detail"),
        { series,
            [](ShellFixture &f) {
                f.root->resize(1280, 1100);
                return new DesktopTestDetailScreen(8);
            },
            QStringLiteral("First Mock"), QStringLiteral("No tests have been added to this series yet."), {}, false, false,
            QString(), seriesOfWrongShape });
    // The text waited for comes from the leaderboard, which appears only after its own request has
    // been answered, so the page has fully loaded before the connection is cut. The last function
    // checks separately that the tests stay visible under the strip.
    rows.insert(QStringLiteral("desktop test detail, refresh"),
        { series,
            [](ShellFixture &f) {
                f.root->resize(1280, 1100);
                return new DesktopTestDetailScreen(8);
            },
            QStringLiteral("Meera Iyer"), QStringLiteral("No tests have been added to this series yet."),
            [](QWidget *page) { auto loading = static_cast<DesktopTestDetailScreen *>(page)->_load(); }, false, false,
            QString(), seriesOfWrongShape,
            [](QWidget *root) { QVERIFY2(shows(root, QStringLiteral("First Mock")), "the tests stay under the strip"); } });
    // The live classes of a course: a list of the wrong shape is a failure with Retry, never a panel
    // that vanishes with a class live now in it.
    rows.insert(QStringLiteral("desktop live classes"),
        { [](FakeBackend &b) {
             // The class is marked live now and open to join. Its panel has no empty text to look
             // for, so this row rests on a failure being visible at each stage.
             b.onJson("POST", "/api/live-classes",
                 ok(Json::array({ Json { { "id", 7 }, { "title", "Quant live now" }, { "is_live_now", true }, { "can_join", true } } })));
         },
            [](ShellFixture &) {
                return new DesktopLiveClassesPanel(QMargins(0, 16, 0, 0), QStringLiteral("video_course"), 118);
            },
            QStringLiteral("Quant live now"), QString(), {}, false, false, QString(),
            [](FakeBackend &b) {
                b.onJson("POST", "/api/live-classes", ok(Json { { "id", 7 }, { "title", "Quant live now" } }));
            } });
    rows.insert(QStringLiteral("desktop notifications"),
        { notifications, [](ShellFixture &) { return new DesktopNotificationsScreen; }, QStringLiteral("Results are out"),
            QStringLiteral("No notifications yet."), {}, false });
    // The last value sets ownWords, so the 502 stage asks for a failure with Retry but not for the
    // transport's busy wording. The empty braces before it leave out the wrong-shape stages and
    // the extra check.
    rows.insert(QStringLiteral("desktop community"),
        { channels, [](ShellFixture &) { return new DesktopCommunityPage; }, QStringLiteral("Mock test on Sunday"),
            QStringLiteral("No channels found"), {}, false, false, QString(), {}, {}, true });
    rows.insert(QStringLiteral("desktop doubt thread"),
        { thread, [](ShellFixture &) { return new DesktopDoubtThreadScreen(118, QStringLiteral("video_course"), QStringLiteral("CTET")); },
            QStringLiteral("Why is option C right?"), QStringLiteral("Start your doubt thread"), {}, false, false, QString(),
            [](FakeBackend &b) {
                b.onJson("POST", "/api/doubts/thread", ok(Json { { "messages", Json { { "message", "Why?" } } } }));
            } });
    // The page is built first, then the purchases are asked for through the shared controller. The
    // refresh presses the page's own button, so the row also covers the path from that button to
    // the request.
    rows.insert(QStringLiteral("desktop my courses, refresh"),
        { purchases,
            [](ShellFixture &) {
                auto *page = new DesktopCoursesPage([](const PurchasesModel &) { });
                ControllerRegistry::instance().find<PurchaseVideoController>()->fetchPurchaseEbookList(1, true);
                return page;
            },
            QStringLiteral("SBI PO Complete Course"), QStringLiteral("No courses yet"),
            [](QWidget *page) {
                // More than one button may carry this name, so only a visible one is pressed. If
                // none is visible no request goes out, and the test fails while waiting for the
                // failure to appear.
                for (QAbstractButton *button : page->findChildren<QAbstractButton *>(QStringLiteral("coursesRefresh")))
                    if (button->isVisible())
                        button->click();
            },
            false });

    // The wrong-shaped answer still claims a total of 1 while its "data" is an object. A page that
    // trusted the total, or took the object for an empty list, would draw figures, and the last
    // function looks for exactly those.
    rows.insert(QStringLiteral("desktop dashboard"),
        { purchases,
            [](ShellFixture &) {
                auto *page = new DesktopDashboardPage(DesktopDashboardPage::Callbacks {});
                ControllerRegistry::instance().find<PurchaseVideoController>()->fetchPurchaseEbookList(1, true);
                return page;
            },
            QStringLiteral("SBI PO Complete Course"), QStringLiteral("Nothing here yet"), {}, false, false, QString(),
            [](FakeBackend &b) {
                b.onJson("GET", "/api/all-purchase-history", ok(Json { { "data", Json { { "id", 9001 } } }, { "total", 1 } }));
            },
            [](QWidget *root) {
                // The purchases did not load: no figure reads zero.
                const QWidget *stats = root->findChild<QWidget *>(QStringLiteral("dashboardStats"));
                QVERIFY(stats);
                const QList<DesktopFigureLine *> figures = stats->findChildren<DesktopFigureLine *>();
                // Without this check the loop below would pass on a dashboard that drew no figures
                // at all. The loop then refuses a text such as "0 courses", while "10 courses"
                // would pass because only the first character is looked at.
                QVERIFY(!figures.isEmpty());
                for (const DesktopFigureLine *figure : figures)
                    QVERIFY2(!figure->text().startsWith(QLatin1Char('0')), qPrintable(figure->text()));
                QVERIFY(!shows(stats, QStringLiteral("0%")));
            } });
    // The dashboard's feed (notice, banners, rails) is a request of its own: its failure is said above
    // the welcome, and its Retry asks for the feed again.
    rows.insert(QStringLiteral("desktop dashboard feed"),
        { [purchases](FakeBackend &b) {
             // The purchases are answered too, so that once the good routes are laid the feed is
             // the dashboard's only concern. While nothing answers both requests fail, which is
             // why the row names the feed's own area.
             purchases(b);
             b.onJson("GET", "/api/home-page",
                 ok(Json { { "banner", Json::array() }, { "announcement", Json { { "id", 4 }, { "name", "Exam week timetable" } } },
                     { "video_package", Json::array() }, { "test_package", Json::array() } }));
         },
            [](ShellFixture &) {
                auto *page = new DesktopDashboardPage(DesktopDashboardPage::Callbacks {});
                ControllerRegistry::instance().find<PurchaseVideoController>()->fetchPurchaseEbookList(1, true);
                auto feed = ControllerRegistry::instance().find<HomeController>()->fetchHome(true);
                return page;
            },
            QStringLiteral("Exam week timetable"), QString(), {}, false, false, QStringLiteral("dashboardFeed") });
    // The query "SBI" matches the title of the one purchase, so results can appear only once the
    // purchases have loaded. With the load failed, the page must not claim that nothing matched.
    rows.insert(QStringLiteral("desktop search results"),
        { purchases,
            [](ShellFixture &) {
                auto *page = new DesktopSearchResults(QStringLiteral("SBI"), {}, {}, {});
                ControllerRegistry::instance().find<PurchaseVideoController>()->fetchPurchaseEbookList(1, true);
                return page;
            },
            QStringLiteral("SBI PO Complete Course"), QStringLiteral("No matches"), {}, false });
    const auto favourites = [](FakeBackend &b) {
        // One address serves several kinds of favourites, so the answer is chosen by the "type" in
        // the request body. Only the video courses hold an entry, ebooks get their list one level
        // deeper under "data", and another or missing type gets an empty list because the lookup
        // falls back to an empty string.
        b.onHandler("POST", QStringLiteral("/api/favourite-list"), [](const RecordedRequest &request) {
            if (request.json().value("type", std::string()) == "video_course")
                return FakeResponse::json(ok(Json::array({ Json { { "id", 118 }, { "title", "CTET Paper 1 Complete" },
                    { "purchase_or_not", true } } })));
            if (request.json().value("type", std::string()) == "ebook")
                return FakeResponse::json(ok(Json { { "data", Json::array() } }));
            return FakeResponse::json(ok(Json::array()));
        });
    };
    rows.insert(QStringLiteral("desktop favourites"),
        { favourites, [](ShellFixture &) { return new DesktopFavoritesPage({}); }, QStringLiteral("CTET Paper 1 Complete"),
            QStringLiteral("No saved video courses yet."), {}, false });
    rows.insert(QStringLiteral("desktop favourites, refresh"),
        { favourites, [](ShellFixture &) { return new DesktopFavoritesPage({}); }, QStringLiteral("CTET Paper 1 Complete"),
            QStringLiteral("No saved video courses yet."),
            [](QWidget *page) { static_cast<DesktopFavoritesPage *>(page)->_load(); }, false });

    // ---- Phone ----
    rows.insert(QStringLiteral("phone notifications"),
        { notifications, [](ShellFixture &) { return new NotificationPage; }, QStringLiteral("Results are out"),
            QStringLiteral("No notifications yet"), {} });
    // Reopened or refreshed while the academy fails: the list shown stays under a lasting strip.
    rows.insert(QStringLiteral("phone notifications, refresh"),
        { notifications, [](ShellFixture &) { return new NotificationPage; }, QStringLiteral("Results are out"),
            QStringLiteral("No notifications yet"),
            [](QWidget *) { auto loading = ControllerRegistry::instance().find<CmsController>()->getNotification(1); } });
    // The list of tests is empty even in the good answer, so the sign of a loaded page is the
    // package's title.
    rows.insert(QStringLiteral("phone test series details"),
        { [](FakeBackend &b) {
             b.onJson("POST", "/api/test-package-detail-get",
                 ok(Json { { "package_detail", Json { { "id", 410 }, { "title", "SSC GD Constable Mocks" }, { "purchase_or_not", true } } },
                     { "test_series", Json::array() } }));
         },
            [](ShellFixture &) { return new TestSeriesDetails(410); }, QStringLiteral("SSC GD Constable Mocks"),
            QStringLiteral("No data available"), {} });
    // The "Test content" tab reads the series' topics, a request of their own: their failure is said in
    // the tab, and its Retry asks for the topics again.
    const auto seriesAndTopics = [](FakeBackend &b) {
        // The package answers with no tests, so the text this row waits for can come only from the
        // topics request.
        b.onJson("POST", "/api/test-package-detail-get",
            ok(Json { { "package_detail", Json { { "id", 410 }, { "title", "SSC GD Constable Mocks" }, { "purchase_or_not", true } } },
                { "test_series", Json::array() } }));
        b.onJson("GET", "/api/package/410/topics",
            ok(Json::array({ Json { { "id", 61 }, { "title", "General Awareness PDFs" }, { "status", "active" } } })));
    };
    rows.insert(QStringLiteral("phone test series content"),
        { seriesAndTopics,
            [](ShellFixture &) {
                // The tab is chosen before the page is shown. The checks count visible widgets
                // only, so on another tab neither the topics nor their failure would be found. The
                // other rows that call selectTab do it for the same reason.
                auto *series = new TestSeriesDetails(410);
                series->selectTab(3);
                return series;
            },
            QStringLiteral("General Awareness PDFs"), QStringLiteral("No content available"), {}, true, false, QString(),
            [](FakeBackend &b) { b.onJson("GET", "/api/package/410/topics", ok(Json { { "id", 61 } })); } });
    rows.insert(QStringLiteral("phone community"),
        { channels, [](ShellFixture &) { return new CommunityScreen; }, QStringLiteral("Mock test on Sunday"),
            QStringLiteral("No posts yet"), {}, true, false, QString(), {}, {}, true });
    // Kept as one function so that the light and dark refresh rows reload the page in the same way
    // and differ only in their theme.
    const auto communityRefresh = [](QWidget *page) { static_cast<CommunityScreen *>(page)->_load(); };
    rows.insert(QStringLiteral("phone community, refresh"),
        { channels, [](ShellFixture &) { return new CommunityScreen; }, QStringLiteral("Mock test on Sunday"),
            QStringLiteral("No posts yet"), communityRefresh, true, false, QString(), {}, {}, true });
    // The same two in the dark theme, for the look of the panel and the strip there.
    rows.insert(QStringLiteral("phone community, dark"),
        { channels, [](ShellFixture &) { return new CommunityScreen; }, QStringLiteral("Mock test on Sunday"),
            QStringLiteral("No posts yet"), {}, true, true, QString(), {}, {}, true });
    rows.insert(QStringLiteral("phone community, refresh, dark"),
        { channels, [](ShellFixture &) { return new CommunityScreen; }, QStringLiteral("Mock test on Sunday"),
            QStringLiteral("No posts yet"), communityRefresh, true, true, QString(), {}, {}, true });
    rows.insert(QStringLiteral("phone doubt thread"),
        { thread, [](ShellFixture &) { return new DoubtThreadScreen(118, QStringLiteral("video_course"), QStringLiteral("CTET")); },
            QStringLiteral("Why is option C right?"), QStringLiteral("Ask your doubt"), {} });
    // Like the community rows this one sets ownWords through its last value, so after the 502 any
    // failure with Retry is enough, whatever its wording.
    rows.insert(QStringLiteral("phone live classes"),
        { [](FakeBackend &b) {
             b.onJson("POST", "/api/live-classes",
                 ok(Json::array({ Json { { "id", 7 }, { "title", "Doubt clearing: Quant" }, { "status", "scheduled" } } })));
         },
            [](ShellFixture &) { return new LiveClassSection(QStringLiteral("video_course"), 118); },
            QStringLiteral("Doubt clearing: Quant"), QStringLiteral("No live classes scheduled"), {}, true, false, QString(), {},
            {}, true });
    // A list of the wrong shape is a failure; the free courses' stored copy of it must not answer the Retry.
    const auto categoriesOfWrongShape = [](FakeBackend &b) {
        b.onJson("POST", "/api/category-get-ac-package", ok(Json { { "id", 1 }, { "title", "Banking Exams" } }));
    };
    rows.insert(QStringLiteral("phone free courses"),
        { categories, [](ShellFixture &) { return new FreeAllCourses; }, QStringLiteral("Banking Exams"),
            QStringLiteral("No Categories Found"), {}, true, false, QString(), categoriesOfWrongShape });
    // This row and the category rows after it leave wrongShape out, so they go through the
    // refused, web page and 502 stages and then straight to the good answer.
    rows.insert(QStringLiteral("phone course categories"),
        { categories, [](ShellFixture &) { return new PaidCourses; }, QStringLiteral("Banking Exams"),
            QStringLiteral("No categories found"), {} });
    rows.insert(QStringLiteral("phone test categories"),
        { categories, [](ShellFixture &) { return new TestCategory; }, QStringLiteral("Banking Exams"),
            QStringLiteral("No categories found"), {} });
    rows.insert(QStringLiteral("phone free test categories"),
        { categories, [](ShellFixture &) { return new FreeTestCategory; }, QStringLiteral("Banking Exams"),
            QStringLiteral("No categories found"), {} });
    rows.insert(QStringLiteral("phone test batch categories"),
        { categories, [](ShellFixture &) { return new TestBatchCategory; }, QStringLiteral("Banking Exams"),
            QStringLiteral("No categories found"), {} });
    rows.insert(QStringLiteral("phone e-book categories"),
        { categories, [](ShellFixture &) { return new EbookCategory; }, QStringLiteral("Banking Exams"),
            QStringLiteral("No categories found"), {} });
    // Three lists are answered, two of them empty, so the ebook is the only thing that can put
    // content on the page. Its entry carries no title, and the rows wait for the text of
    // "short_desc" instead.
    const auto ebookRoutes = [](FakeBackend &b) {
        b.onJson("GET", "/api/purchase-ebook-list", ok(Json { { "data", Json::array() }, { "total", 0 } }));
        b.onJson("POST", "/api/ebook-list",
            ok(Json { { "data", Json::array({ Json { { "id", 601 }, { "short_desc", "Aptitude Notes" }, { "price", "399" } } }) },
                { "total", 1 } }));
        b.onJson("POST", "/api/favourite-list", ok(Json { { "data", Json::array() } }));
    };
    rows.insert(QStringLiteral("phone e-book list"),
        { ebookRoutes, [](ShellFixture &) { return new EBookList(4, QStringLiteral("Banking Exams")); },
            QStringLiteral("Aptitude Notes"), QStringLiteral("No books found"), {} });
    // A failed Refresh keeps the ebooks under a lasting strip, never only a passing notice.
    rows.insert(QStringLiteral("desktop ebooks, refresh"),
        { ebookRoutes,
            [](ShellFixture &) {
                // The page is built before the list is asked for, and the request runs through the
                // shared controller. The refresh then presses the page's own button. If that
                // button were missing nothing would be sent, and the wait for a failure would run
                // out.
                auto *page = new DesktopEbooksPage;
                auto loading = ControllerRegistry::instance().find<EbookController>()->getEbookList(1);
                return page;
            },
            QStringLiteral("Aptitude Notes"), QStringLiteral("No ebooks loaded"),
            [](QWidget *page) {
                if (auto *refresh = page->findChild<QAbstractButton *>(QStringLiteral("ebooksRefresh")))
                    refresh->click();
            },
            false });
    rows.insert(QStringLiteral("phone test series list"),
        { [](FakeBackend &b) {
             b.onJson("POST", "/api/all-paid-test-series-package",
                 ok(Json::array({ Json { { "id", 1 }, { "title", "IBPS PO Mock Series" }, { "price", "999" } } })));
         },
            [](ShellFixture &) { return new TestSeriesList(1, QStringLiteral("Banking Exams")); },
            QStringLiteral("IBPS PO Mock Series"), QStringLiteral("No tests available"), {} });
    rows.insert(QStringLiteral("phone sub-topics"),
        { [](FakeBackend &b) {
             b.onJson("POST", "/api/sub-topic-get",
                 ok(Json::array({ Json { { "id", 9 }, { "title", "Percentages" }, { "total_video", 2 } },
                     Json { { "id", 10 }, { "title", "Ratios" }, { "total_video", 1 } } })));
         },
            [](ShellFixture &) { return new SubjectListData(2, 1, QStringLiteral("Numbers"), QStringLiteral("Maths")); },
            QStringLiteral("Percentages"), QStringLiteral("Content coming soon"), {} });
    // Repeats the sub-topics page in the dark theme with one entry; the last two values are phone
    // and dark.
    rows.insert(QStringLiteral("phone sub-topics, dark"),
        { [](FakeBackend &b) {
             b.onJson("POST", "/api/sub-topic-get",
                 ok(Json::array({ Json { { "id", 9 }, { "title", "Percentages" }, { "total_video", 2 } } })));
         },
            [](ShellFixture &) { return new SubjectListData(2, 1, QStringLiteral("Numbers"), QStringLiteral("Maths")); },
            QStringLiteral("Percentages"), QStringLiteral("Content coming soon"), {}, true, true });
    rows.insert(QStringLiteral("phone course details, reviews"),
        { reviews,
            [](ShellFixture &) {
                PackageDetailsInputs in;
                in.id = 118;
                in.title = QStringLiteral("CTET Paper 1 Complete");
                auto *details = new DetailsCourses(in);
                details->selectTab(6);
                return details;
            },
            QStringLiteral("Clear lessons."), QStringLiteral("No reviews yet"), {} });
    // The free packages of a category: their stored copy (30 s) of a list of the wrong shape is a
    // cacheable success, so Retry must ask the academy first.
    rows.insert(QStringLiteral("phone free course list"),
        { [](FakeBackend &b) {
             b.onJson("POST", "/api/all-free-video-package",
                 ok(Json { { "video_package_free", Json::array({ Json { { "id", 5 }, { "title", "IBPS Free Starter" } } }) } }));
         },
            [](ShellFixture &) { return new FreeCoursesDetails(1, QStringLiteral("Banking Exams")); },
            QStringLiteral("IBPS Free Starter"), QStringLiteral("No Courses Available"), {}, true, false, QString(),
            [](FakeBackend &b) {
                b.onJson("POST", "/api/all-free-video-package",
                    ok(Json { { "video_package_free", Json { { "id", 5 }, { "title", "IBPS Free Starter" } } } }));
            } });
    // The text waited for is the short description given to the page when it opens, not something
    // from the reply. What proves that the topics came back is therefore the other half of the
    // final check, the failure leaving the screen.
    rows.insert(QStringLiteral("phone free course details"),
        { [](FakeBackend &b) {
             b.onJson("*", "/api/topic-get",
                 ok(Json::array({ Json { { "id", 21 }, { "title", "Basics" }, { "status", "active" }, { "total_video", 4 } } })));
         },
            [](ShellFixture &) {
                PackageDetailsInputs in;
                in.id = 201;
                in.title = QStringLiteral("Banking Awareness Basics");
                in.shortDesc = QStringLiteral("Start from the ground up.");
                return new FreeDetailsCourses(in);
            },
            QStringLiteral("Start from the ground up."), QStringLiteral("No Courses Data Found"), {} });
    // The score is the string "48" here, while the desktop series above sends the number 48, so
    // between them the rows cover both forms.
    const auto testBoard = [](FakeBackend &b) {
        b.onJson("POST", "/api/leaderboard/test-series",
            ok(Json { { "leaderboard",
                Json::array({ Json { { "rank", 1 }, { "name", "Meera Iyer" }, { "total_score", "48" }, { "user_id", 7 } } }) } }));
    };
    rows.insert(QStringLiteral("phone test series leaderboard"),
        { testBoard, [](ShellFixture &) { return new LeaderboardScreen(31, QStringLiteral("SBI PO Mocks"), QStringLiteral("test")); },
            QStringLiteral("Meera Iyer"), QStringLiteral("No test ranks yet"), {} });
    rows.insert(QStringLiteral("phone test series leaderboard, dark"),
        { testBoard, [](ShellFixture &) { return new LeaderboardScreen(31, QStringLiteral("SBI PO Mocks"), QStringLiteral("test")); },
            QStringLiteral("Meera Iyer"), QStringLiteral("No test ranks yet"), {}, true, true });
    // The wrong shape keeps the entry itself intact but files it under the key "1" in an object,
    // where the page reads a list. The extra count of 9 participants must not lead the page to say
    // that nobody has finished the course.
    rows.insert(QStringLiteral("phone course leaderboard"),
        { [](FakeBackend &b) {
             b.onJson("POST", "/api/leaderboard/course",
                 ok(Json { { "total_videos", 4 },
                     { "leaderboard", Json::array({ Json { { "rank", 1 }, { "name", "Arun Kumar" }, { "completed_videos", 4 } } }) } }));
         },
            [](ShellFixture &) { return new LeaderboardScreen(118, QStringLiteral("CTET"), QStringLiteral("course")); },
            QStringLiteral("Arun Kumar"), QStringLiteral("No course finishers yet"), {}, true, false, QString(),
            [](FakeBackend &b) {
                b.onJson("POST", "/api/leaderboard/course",
                    ok(Json { { "total_participants", 9 },
                        { "leaderboard", Json { { "1", Json { { "rank", 1 }, { "name", "Arun Kumar" } } } } } }));
            } });
    rows.insert(QStringLiteral("phone course details, content"),
        { [](FakeBackend &b) {
             b.onJson("*", "/api/topic-get",
                 ok(Json::array({ Json { { "id", 21 }, { "title", "Child Development" }, { "status", "active" }, { "total_video", 4 } } })));
         },
            [](ShellFixture &) {
                PackageDetailsInputs in;
                in.id = 118;
                in.title = QStringLiteral("CTET Paper 1 Complete");
                auto *details = new DetailsCourses(in);
                details->selectTab(1);
                return details;
            },
            QStringLiteral("Child Development"), QStringLiteral("No course content available yet"), {} });
    rows.insert(QStringLiteral("phone test batch details"),
        { [](FakeBackend &b) {
             b.onJson("*", "/api/test-batch-topic-get",
                 ok(Json::array({ Json { { "id", 31 }, { "title", "Prelims mocks" }, { "status", "active" }, { "total_video", 4 } } })));
         },
            [](ShellFixture &) {
                PackageDetailsInputs in;
                in.id = 301;
                in.title = QStringLiteral("SBI PO Prelims Test Batch");
                auto *details = new DetailsTestBatch(in);
                details->selectTab(1);
                return details;
            },
            QStringLiteral("Prelims mocks"), QStringLiteral("No Courses Data Found"), {} });
    // The post has comments switched off and an empty list of them, so its title is the text to
    // wait for. The id 7 in the address is the one the rows open the page with.
    const auto post = [](FakeBackend &b) {
        b.onJson("GET", "/api/community/posts/7",
            ok(Json { { "id", 7 }, { "channel_name", "CTET Preparation" }, { "title", "Revision plan" },
                { "body", "<p>Week 1</p>" }, { "allow_comments", false }, { "comments", Json::array() } }));
    };
    const auto postRefresh = [](QWidget *page) { auto loading = static_cast<CommunityPostDetailScreen *>(page)->_load(); };
    rows.insert(QStringLiteral("phone community post"),
        { post, [](ShellFixture &) { return new CommunityPostDetailScreen(7); }, QStringLiteral("Revision plan"),
            QStringLiteral("Post not found"), {}, true, false, QString(), {}, {}, true });
    rows.insert(QStringLiteral("phone community post, refresh, dark"),
        { post, [](ShellFixture &) { return new CommunityPostDetailScreen(7); }, QStringLiteral("Revision plan"),
            QStringLiteral("Post not found"), postRefresh, true, true, QString(), {}, {}, true });
    // The message's "ref_id" of 12 and the "12" the screen is opened with name the same thread.
    // Change them together.
    const auto thread12 = [](FakeBackend &b) {
        b.onJson("POST", "/api/get-support-ticket", ok(Json::array({ Json { { "message", "Staff answer" }, { "ref_id", 12 } } })));
    };
    const auto openThread = [](ShellFixture &) {
        return new ChatDetailScreen(QStringLiteral("12"), QStringLiteral("Support"), QStringLiteral("Refund"));
    };
    rows.insert(QStringLiteral("phone chat thread"),
        { thread12, openThread, QStringLiteral("Staff answer"), QStringLiteral("No messages yet"), {} });
    rows.insert(QStringLiteral("phone chat thread, refresh"),
        { thread12, openThread, QStringLiteral("Staff answer"), QStringLiteral("No messages yet"),
            [](QWidget *page) { auto loading = static_cast<ChatDetailScreen *>(page)->_loadMessages(); } });
    // The short name "gk" is part of the address, so the answer is found only when the page is
    // opened with the same name. The library holds one folder and no items, so the folder alone
    // must keep the page from its empty text.
    const auto library = [](FakeBackend &b) {
        b.onJson("GET", "/api/content-libraries/gk",
            ok(Json { { "library", Json { { "title", "GK Notes" } } },
                { "folders", Json::array({ Json { { "id", 71 }, { "title", "Current Affairs" } } }) }, { "items", Json::array() } }));
    };
    const auto openLibrary = [](ShellFixture &) { return new ContentLibraryScreen(QStringLiteral("gk"), QStringLiteral("Notes")); };
    rows.insert(QStringLiteral("phone content library"),
        { library, openLibrary, QStringLiteral("Current Affairs"), QStringLiteral("Nothing here yet"), {} });
    // Reloads through the page's controller with the same short name and no second value, which
    // asks for what the page already shows.
    rows.insert(QStringLiteral("phone content library, refresh"),
        { library, openLibrary, QStringLiteral("Current Affairs"), QStringLiteral("Nothing here yet"),
            [](QWidget *page) { static_cast<ContentLibraryScreen *>(page)->controller()->load(QStringLiteral("gk"), std::nullopt); } });
    rows.insert(QStringLiteral("phone lessons"),
        { [](FakeBackend &b) {
             b.onJson("POST", "/api/video-package-detail-get",
                 ok(Json { { "package_detail", Json { { "id", 1 } } },
                     { "playlist", Json { { "data", Json::array({ Json { { "id", 51 }, { "title", "Linear equations" },
                                                  { "video_link", "https://vimeo.com/1" }, { "video_platform", "vimeo" },
                                                  { "purchase_or_not", true } } }) },
                                         { "total", 1 } } } }));
         },
            [](ShellFixture &) { return new SubjectWiseVideoListPaidCourses(sampleLessonListInputs()); },
            QStringLiteral("Linear equations"), QStringLiteral("Content coming soon"), {} });
    // The page is handed its controller, which is taken from the registry when open runs. The
    // reviews are answered with an empty list, so that no unanswered request is left once the good
    // routes are laid.
    rows.insert(QStringLiteral("phone free tests"),
        { [](FakeBackend &b) {
             b.onJson("POST", "/api/all-free-test-series-package",
                 ok(Json::array({ Json { { "id", 1 }, { "title", "RRB NTPC Free Mock" }, { "avg_rating", "4.0" }, { "total_review", 2 } } })));
             b.onJson("POST", "/api/review-get", ok(Json::array()));
         },
            [](ShellFixture &) {
                return new FreeTestPage(ControllerRegistry::instance().find<AllTestFreePackageController>(), 1,
                    QStringLiteral("Railway Exams"));
            },
            QStringLiteral("RRB NTPC Free Mock"), QStringLiteral("No free tests yet"), {} });
    rows.insert(QStringLiteral("phone search"),
        { [](FakeBackend &b) {
             // The courses are put beside "data" in the envelope and not inside it, so the reply
             // is built first and then given the extra key. They are empty, which leaves the test
             // series as the only hit.
             Json hits = ok(Json::array({ Json { { "id", 9 }, { "title", "SBI Clerk Mock Series" }, { "price", "0" } } }));
             hits["video_course"] = Json::array();
             b.onJson("POST", "/api/test-series-list-filter", hits);
         },
            [](ShellFixture &) {
                auto *page = new SearchPage;
                // The search is started directly and not by typing, so the request goes out while
                // open runs and meets whichever backend address is set at that moment.
                page->_doSearch(QStringLiteral("SBI"));
                return page;
            },
            QStringLiteral("SBI Clerk Mock Series"), QStringLiteral("No results found"), {} });
    rows.insert(QStringLiteral("phone my purchases"),
        { purchases, [](ShellFixture &) { return new PurchasesCourse; }, QStringLiteral("SBI PO Complete Course"),
            QStringLiteral("No courses yet"), {} });
    return rows;
}

// Clicks the Retry of the failure on screen.
bool retry(QWidget *root, const QString &part)
{
    // The failure is looked up afresh at each call, because a page may replace its panel between
    // two stages and an older pointer could belong to a widget that is gone. False means that no
    // failure is visible or that it offers no Retry.
    QWidget *failure = shownFailure(root, part);
    QAbstractButton *button = failure ? retryIn(failure) : nullptr;
    if (!button)
        return false;
    // The click runs the page's handlers before it returns, and these may delete the panel along
    // with the button, so neither is touched afterwards.
    button->click();
    return true;
}

} // namespace

// Drives each page through a chain of failures on one open screen, then back to good content, and
// separately checks a first load that is merely slow. Each stage begins by pressing the Retry left
// by the stage before, so a stage that loses its failure or its button stops the row.
class LoadFailuresTest : public QObject
{
    Q_OBJECT
private slots:
    // The active theme is shared by the whole process. It is set before each row so that no row
    // depends on what ran earlier.
    void init() { LmsTheme::setActive(LmsTheme::light()); }
    // Runs after a failed row too, so a dark row that stops halfway does not leave its theme to
    // the next test.
    void cleanup() { LmsTheme::setActive(LmsTheme::light()); }

    // Only the name goes into the data table; the test looks its page up again by that name. The
    // rows therefore run in the map's alphabetical order, not in the order they were inserted. The
    // list from keys() is a copy, so it outlives the temporary map it came from.
    void failureIsNeverEmpty_data()
    {
        QTest::addColumn<QString>("name");
        for (const QString &name : pages().keys())
            QTest::newRow(qPrintable(name)) << name;
    }
    // The stages are a refused connection, a web page with status 200, a 502 page, then for rows
    // with wrongShape a cut-off body and a wrong shape, and at last the good answer. At each
    // failing stage the failure must be visible and the empty text absent.
    void failureIsNeverEmpty()
    {
        QFETCH(QString, name);
        const Page page = pages().value(name);
        ShellFixture f;
        f.storeToken(QStringLiteral("tok-1"));
        // The screen size is shared by the whole process, so the old value is kept before a phone
        // row changes it.
        const QSize previous = ScreenScale::instance().screenSize();
        if (page.phone) {
            ScreenScale::instance().setScreenSize(QSize(375, 812));
            f.root->resize(375, 812);
            LmsTheme::setActive(page.dark ? LmsTheme::dark() : LmsTheme::light());
            LmsTheme::applyTo(f.root.get(), page.dark ? LmsTheme::dark() : LmsTheme::light());
        }
        // A failed QVERIFY returns from the middle of the function, so the size is put back by a
        // guard and not by a last line that might never be reached.
        const auto restore = qScopeGuard([previous] { ScreenScale::instance().setScreenSize(previous); });
        // The working address is copied before the refusing one takes its place in the same
        // environment variable. The second stage restores it from here.
        const QByteArray apiBase = f.backend.apiBase().toUtf8();
        // Both halves are read at the same moment, so a page that shows its empty text beside the
        // failure does not pass. The waits below call this again and again until it holds.
        const auto failedAndNotEmpty = [&] {
            return shownFailure(f.root.get(), page.part) && !shows(f.root.get(), page.empty);
        };

        QWidget *screen = nullptr;
        // A refresh page has to show its content before the connection is cut; otherwise a later
        // check that the content stayed would have nothing to compare with.
        if (page.refresh) {
            page.routes(f.backend);
            screen = page.open(f);
            f.show(screen, name);
            QTRY_VERIFY2(shows(f.root.get(), page.content), qPrintable(visibleTexts(f.root.get()).join('|')));
        }
        // No connection.
        qputenv("KESTOVAR_API_BASE", refusingApiBase().toUtf8());
        // The page and its controllers may already exist here, so this step counts on the backend
        // address being read again for the new request and not kept from the first load.
        if (page.refresh) {
            page.refresh(screen);
        } else {
            // The page is opened only after the address has changed, because building it may
            // already send its first request.
            screen = page.open(f);
            f.show(screen, name);
        }
        QTRY_VERIFY2(failedAndNotEmpty(), qPrintable(visibleTexts(f.root.get()).join('|')));
        if (page.refresh)
            QVERIFY2(shows(f.root.get(), page.content), "content shown before stays under the strip");
        // Pictures are taken only when a folder is set, and the layout has to settle first so that
        // the picture does not catch a half-drawn page.
        if (!grabFolder().isEmpty()) {
            QVERIFY(LayoutChecks::settleForPicture(f.root.get()));
            QString file = name;
            // A whole run of other characters becomes a single underscore: "phone community,
            // refresh" gives "phone_community_refresh", and "phone e-book list" gives
            // "phone_e_book_list". Digits and capitals would be replaced as well, so row names
            // should differ in their small letters.
            file.replace(QRegularExpression(QStringLiteral("[^a-z]+")), QStringLiteral("_"));
            QVERIFY(f.root->grab().save(grabFolder() + QStringLiteral("/load_failure_") + file + QStringLiteral(".png")));
        }

        // A web page where the backend's JSON should be.
        qputenv("KESTOVAR_API_BASE", apiBase);
        // This answer replaces the routes for all addresses. Its status is 200, so the page can
        // tell that something is wrong only from the body.
        f.backend.answerEveryRequest(FakeResponse::text(kWebPage, 200, "text/html"));
        // The pointer turns null if the page deletes the old panel. A plain pointer would keep the
        // old address, and a new panel placed at that same address would then look like the old
        // one.
        QPointer<QWidget> before = shownFailure(f.root.get(), page.part);
        // Counted before the click. The failure from the last stage is still on screen, so only a
        // higher count shows that Retry sent something and that the checks after it concern a new
        // answer.
        const qsizetype asked = f.backend.requests().size();
        QVERIFY(retry(f.root.get(), page.part));
        QTRY_VERIFY(f.backend.requests().size() > asked);
        // Said afresh: a new panel, or the old one with the new reason.
        QTRY_VERIFY2(failedAndNotEmpty()
                && (shownFailure(f.root.get(), page.part) != before.data() || shows(f.root.get(), LoadReplies::unreadableText())),
            qPrintable(visibleTexts(f.root.get()).join('|')));

        if (page.whileFailed) {
            // A failed check inside this function returns only from the function itself, not from
            // the test. The flag is therefore read straight afterwards, so the row stops there and
            // does not go on with a failure already recorded.
            page.whileFailed(f.root.get());
            if (QTest::currentTestFailed())
                return;
        }

        // A proxy's 502 page: the transport's words for a busy server, with Retry.
        f.backend.answerEveryRequest(FakeResponse::text("<html><body>502 Bad Gateway</body></html>", 502, "text/html"));
        {
            const qsizetype asked = f.backend.requests().size();
            QVERIFY(retry(f.root.get(), page.part));
            QTRY_VERIFY(f.backend.requests().size() > asked);
            // The busy wording differs from what the stage before left on screen, so it proves
            // that the failure was said anew. Rows with words of their own skip that half and rest
            // on the request having gone out and the failure still being there.
            QTRY_VERIFY2(failedAndNotEmpty() && (page.ownWords || shows(f.root.get(), LoadReplies::busyText())),
                qPrintable(visibleTexts(f.root.get()).join('|')));
            if (page.refresh)
                QVERIFY2(shows(f.root.get(), page.content), "content shown before stays under the strip");
        }

        if (page.wrongShape) {
            // A JSON body cut in half, then JSON of the wrong shape: each a failure, never the empty state.
            const auto failsAgain = [&](const std::function<void()> &answer) {
                // The new answer is set and the requests are counted before Retry is pressed, so
                // the click can meet neither the old answer nor an old count. A failed check
                // leaves only this function, which is why each call is followed by a look at the
                // test's failed flag.
                answer();
                const qsizetype before = f.backend.requests().size();
                QVERIFY(retry(f.root.get(), page.part));
                QTRY_VERIFY(f.backend.requests().size() > before);
                QTRY_VERIFY2(failedAndNotEmpty() && shows(f.root.get(), LoadReplies::unreadableText()),
                    qPrintable(visibleTexts(f.root.get()).join('|')));
                if (page.refresh)
                    QVERIFY2(shows(f.root.get(), page.content), "content shown before stays under the strip");
                if (page.whileFailed)
                    page.whileFailed(f.root.get());
            };
            // The status is 200 and the type is JSON, so nothing but reading the body can show
            // that it is cut off.
            failsAgain([&] { f.backend.answerEveryRequest(FakeResponse::text(kCutJson, 200, "application/json")); });
            if (QTest::currentTestFailed())
                return;
            // The order matters. The answer for all requests is lifted first, or no route would be
            // reached. Then the good routes are laid, and last the wrong shape, which has to take
            // the place of the good answer at the same address. The other requests of the page now
            // succeed.
            failsAgain([&] {
                f.backend.answerEveryRequest(std::nullopt);
                page.routes(f.backend);
                page.wrongShape(f.backend);
            });
            if (QTest::currentTestFailed())
                return;
            // Here the other parts of the page answered: the failure shows where its part is shown.
            if (!grabFolder().isEmpty()) {
                // The name gets a suffix of its own so that this picture does not overwrite the
                // one taken at the refused stage.
                QVERIFY(LayoutChecks::settleForPicture(f.root.get()));
                QString file = name;
                file.replace(QRegularExpression(QStringLiteral("[^a-z]+")), QStringLiteral("_"));
                QVERIFY(f.root->grab().save(
                    grabFolder() + QStringLiteral("/load_failure_") + file + QStringLiteral("_wrong_shape.png")));
            }
        }

        // The backend answers again: Retry asks it (never a stored copy of the failed reply) and brings
        // the content back.
        f.backend.answerEveryRequest(std::nullopt);
        // A refresh page without a wrong shape still has the good routes laid at its start. Other
        // rows need them now: either none were laid so far, or a wrong shape has taken the place
        // of one of them.
        if (!page.refresh || page.wrongShape)
            page.routes(f.backend);
        // Counted again so that the check below can tell a real request from content brought back
        // out of a stored reply.
        const qsizetype askedBeforeGood = f.backend.requests().size();
        QVERIFY(retry(f.root.get(), page.part));
        QTRY_VERIFY2(f.backend.requests().size() > askedBeforeGood, "Retry sends a request");
        // For a refresh page the content has been visible all along, so there it is the missing
        // failure that proves success. For the others both halves are new.
        QTRY_VERIFY2(shows(f.root.get(), page.content) && !shownFailure(f.root.get(), page.part),
            qPrintable(visibleTexts(f.root.get()).join('|')));
    }

    // The e-book grid while its first load is slow and the shared category list holds another kind's
    // categories: loading, never "No categories found".
    void ebookGridWhileSlowFirstLoad()
    {
        // Covers the time before an answer arrives, which the table above does not: nothing has
        // failed here, the reply is only late.
        ShellFixture f;
        f.storeToken(QStringLiteral("tok-1"));
        const QSize previous = ScreenScale::instance().screenSize();
        ScreenScale::instance().setScreenSize(QSize(375, 812));
        const auto restore = qScopeGuard([previous] { ScreenScale::instance().setScreenSize(previous); });
        f.root->resize(375, 812);
        // Both kinds of category come from one address and are told apart by a field in the
        // request body. Only the ebook request is held back; another kind is answered at once with
        // a different title, so the two lists cannot be confused on screen.
        f.backend.onHandler("POST", QStringLiteral("/api/category-get-ac-package"), [](const RecordedRequest &request) {
            if (request.json().value("select_course_test_free_paid", std::string()) == "ebook") {
                FakeResponse held = FakeResponse::json(ok(Json::array({ category(4, "Banking Exams") })));
                // A held reply stays with the backend until releaseHeld(), so the slow load lasts
                // as long as the checks need and depends on no timer.
                held.hold = true;
                return held;
            }
            return FakeResponse::json(ok(Json::array({ category(1, "Railway Exams") })));
        });
        auto *categories = ControllerRegistry::instance().find<CategoryController>();
        auto courses = categories->fetchCategoryData(QStringLiteral("paid_video_course"), true);
        // Waits until the shared controller really holds the video courses' categories. If the
        // grid opened sooner, it would meet an empty list and the mix-up this test is about could
        // not occur.
        QTRY_COMPARE(categories->categoriesKind, std::optional<QString>(QStringLiteral("paid_video_course")));

        auto *grid = new EbookCategory;
        f.show(grid, QStringLiteral("ebook grid"));
        // One held request proves that the grid has asked for its own categories and is now
        // waiting for them. Checking before this point could pass simply because nothing had been
        // asked yet.
        QTRY_COMPARE(f.backend.heldCount(), 1);
        // Lets work that is already queued run, so that the texts are read after the grid has had
        // a chance to draw its waiting state.
        QCoreApplication::processEvents();
        QVERIFY2(!shows(f.root.get(), QStringLiteral("No categories found")), qPrintable(visibleTexts(f.root.get()).join('|')));
        // The other kind's category must not appear either: the grid may neither call the list
        // empty nor borrow what the shared controller holds for video courses.
        QVERIFY(!shows(f.root.get(), QStringLiteral("Railway Exams")));

        // Letting the reply go finishes the load, which shows that the grid was truly waiting and
        // had not merely drawn nothing.
        f.backend.releaseHeld();
        QTRY_VERIFY2(shows(f.root.get(), QStringLiteral("Banking Exams")), qPrintable(visibleTexts(f.root.get()).join('|')));
    }
};

KESTOVAR_TEST(LoadFailuresTest)

#include "load_failures_test.moc"
