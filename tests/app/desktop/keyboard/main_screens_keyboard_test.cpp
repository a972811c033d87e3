// The desktop's main screens by keyboard: after the page change focus stands on a named control of the
// new page, and from the page's first control its main action is a few Tabs away.

#include "app_support.h"
#include "catalog_support.h"
#include "courses_support.h"
#include "dashboard_support.h"
#include "desktop_grab_scope.h"
#include "keyboard_walk.h"
#include "library_files_support.h"
#include "media_fixture_support.h"
#include "online_tests_support.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "app/app/app_startup.h"
#include "app/context/app_layout.h"
#include "app/desktop/auth/desktop_login_screen.h"
#include "app/desktop/course_detail/course_detail_parts.h"
#include "app/desktop/course_detail/desktop_course_detail.h"
#include "app/desktop/doubts/desktop_doubt_thread.h"
#include "app/desktop/media/desktop_native_media_player.h"
#include "app/desktop/media/desktop_pdf_viewer.h"
#include "app/desktop/media/desktop_video_player.h"
#include "app/desktop/notifications/desktop_notifications_screen.h"
#include "app/desktop/online_tests/desktop_test_attempt_screen.h"
#include "app/desktop/online_tests/desktop_test_detail_screen.h"
#include "app/desktop/online_tests/result/desktop_test_result_screen.h"
#include "app/desktop/reviews/desktop_reviews.h"
#include "app/desktop/shell/desktop_shell.h"
#include "app/theme/phone_palette.h"
#include "app/widget/focus_mark.h"
#include "app/widget/keyboard_keys.h"
#include "layout_checks.h"
#include "platform/navigation/focus_place.h"

#include <QAccessible>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QPainter>
#include <QPdfWriter>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QShortcut>
#include <QTest>

#include <algorithm>

#include <functional>
#include <memory>

namespace {

// Gives the name a screen reader would be told, falling back to the widget's own accessibleName
// when it has no accessibility interface. A null widget yields "(nothing)", which is not empty, so
// a check for a non-empty name must also check the pointer.
QString nameOf(const QWidget *widget)
{
    if (!widget)
        return QStringLiteral("(nothing)");
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(const_cast<QWidget *>(widget));
    return accessible ? accessible->text(QAccessible::Name) : widget->accessibleName();
}

// Runs the event loop until the condition holds and answers false on timeout. Several openers
// below drop that answer, so a page that never loads is not reported here but by the checks the
// test makes afterwards.
bool waitFor(const std::function<bool()> &condition, int timeoutMs = 10000)
{
    return QTest::qWaitFor(condition, timeoutMs);
}

// The shell's entry that chose the page last.
QString pressedEntry;

// A shell page, chosen by Space on its sidebar entry.
QWidget *shellPage(ShellFixture &f, const QString &entry)
{
    // Kept for mainActionWithinFifteenTabs, which compares it with the name of the focused control
    // once a shell page is open. It is set even when no such entry is found.
    pressedEntry = entry;
    // The primed name is also the accessible name of the sidebar entry for the profile: the
    // "profile" row and topBarTabOrder both ask for "Asha Raman", so the three must change
    // together.
    f.routePriming(QStringLiteral("Asha Raman"), QStringLiteral("9876543210"));
    CatalogFixtures::routeShowcase(f.backend);
    CoursesFixtures::PurchaseHistory history;
    CoursesFixtures::Purchase bought;
    bought.title = QStringLiteral("Banking Foundation");
    history.pages[1] = { bought };
    history.attach(f.backend);
    DesktopShell *shell = f.openShell();
    DashboardData::fillBelievable(f.backend);
    QWidget *tile = nullptr;
    // The loop does not stop at a match, so among several visible Tab stops of the same name the
    // last one found is used. Hidden widgets and ones that Tab cannot reach are passed over.
    for (QWidget *widget : shell->findChildren<QWidget *>()) {
        if ((widget->focusPolicy() & Qt::TabFocus) && nameOf(widget) == entry && widget->isVisible())
            tile = widget;
    }
    if (!tile)
        return nullptr;
    // The entry takes focus before the key is pressed, as it would for someone tabbing to it.
    // Pressing Space must leave focus there, and the first test relies on it.
    tile->setFocus(Qt::TabFocusReason);
    QTest::keyClick(tile, Qt::Key_Space);
    // The wait ends when the current page's key is something other than "0". Dashboard is left out
    // and returns the current page at once. On timeout the page current at that moment is
    // returned, so a null check by the caller does not prove the page changed.
    if (entry != QLatin1String("Dashboard"))
        waitFor(
            [shell] {
                return shell->currentPage()
                    && shell->currentPage()->property("pageKey").toString() != QLatin1String("0");
            },
            2000);
    return shell->currentPage();
}

// Builds a real PDF in memory, so the viewer can be fed without a file on disk.
QByteArray twoPagePdf()
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner block decides the order of the ending: the painter is destroyed first, which
        // finishes the document, then the writer, and only then are the bytes read. Reading them
        // inside the block could give an unfinished PDF.
        QPdfWriter writer(&buffer);
        QPainter painter(&writer);
        painter.drawText(QRect(0, 0, writer.width(), writer.height() / 3), Qt::AlignCenter, QStringLiteral("Page 1"));
        writer.newPage();
        painter.drawText(QRect(0, 0, writer.width(), writer.height() / 3), Qt::AlignCenter, QStringLiteral("Page 2"));
    }
    return buffer.data();
}

// Answers for the test detail and the result page, which share one series. The routes must be set
// before either page is made, since the pages ask for them while loading.
void routeTestSeries(ShellFixture &f)
{
    Json tests = Json::array();
    // Gives tests 70, 71 and 72, titled "Mock 1" to "Mock 3". For i = 2 the id is 72 and attend is
    // true, so the third is the one already taken, and it is the one the "result" row opens.
    for (int i = 0; i < 3; ++i)
        tests.push_back(Json { { "id", 70 + i }, { "title", "Mock " + std::to_string(i + 1) }, { "no_of_question", 10 },
            { "marks", 10 }, { "time", 10 }, { "negative_mark", "0.25" }, { "is_start", true }, { "attend", i == 2 },
            { "short_desc", "<p>Reasoning and aptitude, one mark each.</p>" } });
    f.backend.onJson("POST", QStringLiteral("/api/test-package-detail-get"),
        envelope(200,
            Json { { "package_detail", Json { { "title", "SBI PO Mock Test Series" }, { "purchase_or_not", true } } },
                { "test_series", tests } },
            QStringLiteral("ok")));
    f.backend.onJson("POST", QStringLiteral("/api/leaderboard/test-series"), envelope(200, Json::object()));
    f.backend.onJson("POST", QStringLiteral("/api/live-classes"), envelope(200, Json::array()));
    f.backend.onJson("POST", QStringLiteral("/api/student-attend-test-series-rank-get"),
        envelope(200,
            Json { { "my_detail",
                       Json { { "marks", "2" }, { "negative_mark", 0 }, { "my_rank", 1 }, { "total_students", 4 } } },
                { "test_detail", Json { { "marks", 3 }, { "title", "Mock 3" } } },
                { "leaderboard",
                    Json::array(
                        { Json { { "rank", 1 }, { "user_id", 42 }, { "name", "Asha" }, { "marks", 2 } } }) } }));
}

using Fixture = std::shared_ptr<ShellFixture>;

// One row of the table. The fixture and the opening are separate steps because the test has work
// to do between them: it installs the keyboard handling and activates the window before any page
// appears, so the page change itself is under test.
struct Screen {
    const char *row;
    // Compared as the beginning of the accessible name, so "Open course" also accepts a name that
    // goes on with the course's title.
    QString action; // the name of the page's main action
    std::function<Fixture()> fixture;
    std::function<QWidget *(ShellFixture &)> open; // the page, loaded
};

// The token is stored before any page is opened, so the pages of these rows start with a session
// in place.
Fixture signedIn()
{
    auto f = std::make_shared<ShellFixture>();
    f->storeToken(QStringLiteral("tok-1"));
    return f;
}

// The pointer is held as a ShellFixture, but the object is an OnlineTestsFixture. The "attempt"
// row casts it back, so that row must keep this fixture function.
Fixture forTests()
{
    return std::make_shared<OnlineTestsFixture>();
}

// Shows the page under a route named after its class, such as "/DesktopLoginScreen", and waits for
// it when a condition is given. Without one it returns at once, which suits a page with nothing to
// load or a caller that does its own waiting.
QWidget *pushed(ShellFixture &f, QWidget *page, const std::function<bool()> &loaded = {})
{
    f.show(page, QStringLiteral("/") + QString::fromLatin1(page->metaObject()->className()));
    if (loaded)
        waitFor(loaded);
    return page;
}

// Opens lesson 7 on the native player. It needs the media fixtures, so tests using this row check
// first that they are available and skip otherwise.
QWidget *player(ShellFixture &f)
{
    f.backend.onJson(
        "POST", QStringLiteral("/api/video-progress/update"), Json { { "status", true }, { "status_code", 200 } });
    f.backend.onJson("POST", QStringLiteral("/api/video-progress/resume"),
        Json { { "status", true }, { "data", { { "watched_seconds", 0 } } } });
    MediaFixtures::instance().serve(f.backend);
    // A plain page goes in first, so the player is opened on top of something, as it is when a
    // lesson is chosen.
    f.show(new QWidget, QStringLiteral("lessons"));
    auto *router = new DesktopVideoPlayerScreen(lessonWithLink(7, f.backend.url("media/long.mp4")), 3, 4, 0);
    pushed(f, router);
    // The native player is a part found through the router screen, and the wait is for its
    // picture, not just for the screen. The row's main action is "Pause", which belongs to a video
    // that is already playing.
    PlayerFixture::waitForPicture(PlayerFixture::nativeOf(router));
    return router;
}

// The table is built once and lives until the program ends, so references to its rows stay valid.
// Tests find "course detail", "native player" and "attempt" by these names, and renaming a row
// means changing those lookups too.
const QList<Screen> &screens()
{
    static const QList<Screen> table {
        { "sign-in", QStringLiteral("Sign in"), [] { return std::make_shared<ShellFixture>(); },
            [](ShellFixture &f) { return pushed(f, new DesktopLoginScreen); } },
        { "dashboard", QStringLiteral("Resume"), signedIn,
            [](ShellFixture &f) { return shellPage(f, QStringLiteral("Dashboard")); } },
        { "catalogue", QStringLiteral("Open course"), signedIn,
            [](ShellFixture &f) { return shellPage(f, QStringLiteral("Video Courses")); } },
        { "my courses", QStringLiteral("Continue"), signedIn,
            [](ShellFixture &f) { return shellPage(f, QStringLiteral("My Courses")); } },
        { "course detail", QStringLiteral("Play video"), signedIn,
            [](ShellFixture &f) {
                // The ids tie the answers together: every lesson below carries sub_topic_id 500,
                // the id of the one sub-topic given here.
                const Json topics
                    = envelope(200, Json::array({ Json { { "id", 40 }, { "title", "Quantitative Aptitude" } } }));
                const Json subTopics
                    = envelope(200, Json::array({ Json { { "id", 500 }, { "title", "Number System" } } }));
                f.backend.onJson("POST", "/api/topic-get", topics);
                f.backend.onJson("POST", "/api/sub-topic-get", subTopics);
                f.backend.onJson("POST", "/api/review-get", envelope(200, Json::array()));
                Json lessons = Json::array();
                for (int id = 1; id <= 30; ++id) // a list longer than the Tabs to the main action
                    lessons.push_back(
                        Json { { "id", id }, { "title", "Lesson " + std::to_string(id) }, { "sub_topic_id", 500 },
                            { "video_link", f.backend.url("/media/lesson.mp4").toStdString() }, { "time", "600" } });
                // The total agrees with the 30 lessons sent, so the list is complete in one page.
                // lessonListIsOneStop expects End to reach "Lesson 30", so the loop's bound, this
                // total and that test change together.
                f.backend.onJson("POST", "/api/video-package-detail-get",
                    envelope(200,
                        Json { { "package_detail", Json { { "id", 31 }, { "title", "Course" } } },
                            { "playlist", Json { { "data", lessons }, { "total", 30 } } } }));
                PurchasesModel purchase;
                // The same id as the package in the answer above.
                purchase.test_video_id = 31;
                purchase.title = QStringLiteral("SSC CGL Complete Course");
                auto *screen = new DesktopCourseDetailScreen(purchase, false, QStringLiteral("paid"));
                return pushed(f, screen, [screen] { return screen->loadFinished(); });
            } },
        { "native player", QStringLiteral("Pause"), signedIn, player },
        { "pdf viewer", QStringLiteral("Download PDF"), signedIn,
            [](ShellFixture &f) {
                f.backend.on(
                    "GET", QStringLiteral("/notes.pdf"), FakeResponse::text(twoPagePdf(), 200, "application/pdf"));
                auto *viewer = new DesktopPdfViewerScreen(QStringLiteral("Polity notes"), f.backend.url("/notes.pdf"),
                    QStringLiteral("Polity"), std::nullopt, QStringLiteral("General"));
                // The main action is looked for only after the document has loaded; the same kind
                // of wait is used by the other rows whose screens report isLoading.
                return pushed(f, viewer, [viewer] { return !viewer->isLoading(); });
            } },
        { "downloads", QStringLiteral("Indian Polity"), signedIn,
            [](ShellFixture &f) {
                // The file is saved before the page opens, so it is already there when the page
                // lists the downloads.
                saveOfflineFile(true, QStringLiteral("Indian Polity"), QStringLiteral("Constitution"),
                    QStringLiteral("Preamble"), QStringLiteral("Preamble explained"), QDateTime::currentDateTime());
                QWidget *page = shellPage(f, QStringLiteral("Downloads"));
                // Tolerates a null page: the condition then stays false, the full five seconds
                // pass, and null goes back to the test, which fails on it.
                waitFor([page] { return page && findByText(page, QStringLiteral("Indian Polity")); }, 5000);
                return page;
            } },
        { "test detail", QStringLiteral("Start test"), forTests,
            [](ShellFixture &f) {
                routeTestSeries(f);
                auto *detail = new DesktopTestDetailScreen(401);
                return pushed(f, detail, [detail] { return !detail->_loading; });
            } },
        { "attempt", QStringLiteral("Save & next"), forTests,
            [](ShellFixture &f) -> QWidget * {
                // This cast holds because the row's fixture is forTests; a row built with signedIn
                // would make it undefined behaviour.
                auto &tests = static_cast<OnlineTestsFixture &>(f);
                tests.routeQuestions(OnlineTestsFixture::questions(4));
                return tests.openAttempt(OnlineTestsFixture::test(70, 10));
            } },
        { "result", QStringLiteral("Review solutions"), forTests,
            [](ShellFixture &f) {
                routeTestSeries(f);
                // Test 72 is "Mock 3", the one routeTestSeries marks as attended.
                auto *result = new DesktopTestResultScreen(72, QStringLiteral("Mock 3"));
                return pushed(f, result, [result] { return !result->isLoading(); });
            } },
        { "notifications", QStringLiteral("Load more"), signedIn,
            [](ShellFixture &f) {
                Json items = Json::array();
                for (int i = 1; i <= 3; ++i)
                    items.push_back(Json { { "title", "Update " + std::to_string(i) },
                        { "short_desc", "New mock tests" }, { "date_time", "2 hours ago" } });
                // The answer names a further page, because the row's main action is "Load more".
                // With no next page there would be nothing for that control to fetch.
                f.backend.onJson("GET", "/api/notification-get",
                    envelope(200, Json { { "data", items }, { "next_page_url", "https://api.test/next" } }));
                auto *screen = new DesktopNotificationsScreen;
                return pushed(f, screen, [screen] { return !screen->isLoading(); });
            } },
        { "community", QStringLiteral("Join "), signedIn,
            [](ShellFixture &f) {
                // One channel is joined and one is not, so there is something left to join. The
                // action is "Join " with its space: the space keeps a control named "Joined" from
                // matching, since names are compared by their beginning.
                const auto channel = [](int id, const char *title, bool joined) {
                    return Json { { "id", id }, { "name", title }, { "description", "Updates" },
                        { "is_joined", joined } };
                };
                f.backend.onJson("GET", "/api/community/channels",
                    envelope(
                        200, Json::array({ channel(4, "Announcements", true), channel(9, "Study Circle", false) })));
                f.backend.onJson("GET", "/api/community/posts", envelope(200, Json { { "items", Json::array() } }));
                return shellPage(f, QStringLiteral("Community"));
            } },
        { "doubts", QStringLiteral("Send"), signedIn,
            [](ShellFixture &f) {
                f.backend.onJson("POST", "/api/doubts/thread",
                    envelope(200,
                        Json { { "messages",
                            Json::array({ Json { { "sender_id", 1 }, { "message", "It is 7 to 11 years." },
                                { "created_at", "2026-12-12 10:02:00" } } }) } }));
                auto *doubts = new DesktopDoubtThreadScreen(
                    118, QStringLiteral("Course Doubt"), QStringLiteral("CTET Paper 1 Complete Course"));
                // The thread holds one message, but the main action is in the composer, so the row
                // tests the way from the page's first control down to "Send".
                return pushed(f, doubts, [doubts] { return !doubts->isLoading(); });
            } },
        { "profile", QStringLiteral("Edit"), signedIn,
            [](ShellFixture &f) { return shellPage(f, QStringLiteral("Asha Raman")); } },
    };
    return table;
}

// Whether the ring's colour is drawn 3 px out from the middle of each side of `control` (the normal
// ring), or 3 px in where the window leaves no room outside.
QStringList sidesWithoutRing(QWidget *root, const QRect &control)
{
    // One picture of the whole window is taken and all the sides are read from it, so they are
    // judged at the same moment. The ring must already be showing when this is called.
    const QImage with = root->grab().toImage();
    const auto ringAt = [&with](QPoint at) {
        // A point outside the picture counts as no ring. This is the usual case for the outer
        // point of a control that touches the window's edge.
        if (!with.rect().contains(at))
            return false;
        const QColor seen = with.pixelColor(at);
        const QColor ring = PhonePalette::brand;
        // The three channel differences are added and must stay below 48, which leaves room for
        // blended edges. A pixel 15 off in each channel gives 45 and passes; 16 off in each gives
        // 48 and does not.
        return std::abs(seen.red() - ring.red()) + std::abs(seen.green() - ring.green())
            + std::abs(seen.blue() - ring.blue()) < 48;
    };
    const QPoint middle = control.center();
    // A side is the middle point of one edge with a one-pixel step leading away from the control.
    struct Side {
        const char *name;
        QPoint edge;
        QPoint out;
    };
    // QRect's right() and bottom() are the last pixels inside the rectangle, not one past it. A
    // control from x = 0 with width 100 has its right edge at 99, so the points tried are 102
    // outside and 96 inside.
    const Side sides[] = { { "left", { control.left(), middle.y() }, { -1, 0 } },
        { "right", { control.right(), middle.y() }, { 1, 0 } }, { "top", { middle.x(), control.top() }, { 0, -1 } },
        { "bottom", { middle.x(), control.bottom() }, { 0, 1 } } };
    QStringList missing;
    for (const Side &side : sides) {
        // A side is reported only when both points fail. In a window 100 wide, 102 lies outside
        // the picture and 96 decides. An empty list therefore means a ring was seen on all four
        // sides.
        if (!ringAt(side.edge + side.out * 3) && !ringAt(side.edge - side.out * 3))
            missing << QString::fromLatin1(side.name);
    }
    return missing;
}

// The screens holding a multi-line text box; each answers the part that holds it once it is shown.
struct BoxScreen {
    const char *row;
    std::function<QWidget *(ShellFixture &)> open;
};

// The order matters: sendKeepsFocusInTheComposer takes the doubt composer by its index, 1. New
// rows belong at the end.
const QList<BoxScreen> &boxScreens()
{
    static const QList<BoxScreen> table {
        { "review dialog",
            [](ShellFixture &f) -> QWidget * {
                f.backend.onJson("POST", "/api/review-get", envelope(200, Json::array()));
                f.backend.onJson("POST", "/api/my-review-status", envelope(200, Json::object()));
                auto *screen = new DesktopReviewsScreen(118, QStringLiteral("Video Package"), QStringLiteral("CTET Paper 1"));
                pushed(f, screen, [screen] { return !screen->isLoading(); });
                // The dialog does not exist until it is asked for, so it is opened here and waited
                // for before the search. If it never opens, findChild gives null and the test
                // fails on its check of the part.
                screen->_openWriteReview();
                waitFor([&f] { return f.nav->isDialogOpen(); });
                // The search starts at the window's root and not at the screen, since the dialog
                // is shown by the navigator and need not be a child of the screen that asked for
                // it.
                return f.root->findChild<_WriteReviewDialog *>();
            } },
        { "doubt composer",
            [](ShellFixture &f) -> QWidget * {
                f.backend.onJson("POST", "/api/doubts/thread", envelope(200, Json { { "messages", Json::array() } }));
                auto *doubts = new DesktopDoubtThreadScreen(
                    118, QStringLiteral("Course Doubt"), QStringLiteral("CTET Paper 1 Complete Course"));
                return pushed(f, doubts, [doubts] { return !doubts->isLoading(); });
            } },
    };
    return table;
}

} // namespace

// Each test builds its own fixture, so no page or route is carried from one to the next. They
// activate the window and wait for it before opening the page: Qt gives a widget real keyboard
// focus only in an active window, and without that the focus checks would read null.
class MainScreensKeyboardTest : public QObject
{
    Q_OBJECT
private slots:
    void mainActionWithinFifteenTabs_data()
    {
        // The row carries an index into screens(), and the screen's name serves as the label in
        // the test's output.
        QTest::addColumn<int>("at");
        for (int i = 0; i < screens().size(); ++i)
            QTest::newRow(screens()[i].row) << i;
    }
    void mainActionWithinFifteenTabs()
    {
        QFETCH(int, at);
        const Screen &screen = screens()[at];
        // The row is a plain C string, so it is wrapped in QByteArray to compare the text; a bare
        // == would compare addresses. The skip comes before the fixture is built.
        if (QByteArray(screen.row) == "native player" && !MediaFixtures::instance().available)
            QSKIP(qPrintable(MediaFixtures::instance().why));
        const Fixture f = screen.fixture();
        DesktopGrabScope dressed(f->root.get());
        installKeyboardKeys();
        installKeyboardFocusMark(f->root.get());
        f->root->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f->root.get()));
        QWidget *page = screen.open(*f);
        QVERIFY(page);
        QVERIFY(LayoutChecks::settle(f->root.get()));

        // Focus is on a named control: inside a pushed page, or on the sidebar entry that chose a shell page.
        QWidget *focus = QApplication::focusWidget();
        // The pointer is checked separately because nameOf(nullptr) is "(nothing)" and would pass
        // the test for a name.
        QVERIFY2(focus && focus->isVisible() && !nameOf(focus).isEmpty(), qPrintable(nameOf(focus)));
        // Tells the two kinds of page apart by walking up from the page to the window. A
        // DesktopShell on the way means the page was chosen in the sidebar, where focus has to
        // stay; otherwise focus has to have moved into the page.
        bool inShell = false;
        for (QWidget *at = page; at; at = at->parentWidget())
            inShell = inShell || qobject_cast<DesktopShell *>(at);
        if (inShell)
            QCOMPARE(nameOf(focus), pressedEntry);
        else
            QVERIFY2(focus == page || page->isAncestorOf(focus), qPrintable(nameOf(focus)));

        // Pictures are written only when a folder is set. Spaces in the row's name become
        // underscores, so "my courses" is saved as keyboard_my_courses.png.
        if (!grabFolder().isEmpty()) // where focus stands after the page change, for a look by eye
            QVERIFY(f->root->grab().save(
                QDir(grabFolder())
                    .filePath(QStringLiteral("keyboard_%1.png")
                                  .arg(QString::fromLatin1(screen.row).replace(QLatin1Char(' '), QLatin1Char('_'))))));

        // The page has what it shows (its cards can come a turn after the chips on a busy machine).
        const auto actionShown = [page, &screen] {
            // The children are listed afresh on every poll, so a card created while waiting is
            // found. The action must be visible and reachable by Tab as well as rightly named; a
            // label with the same text does not count.
            const auto widgets = page->findChildren<QWidget *>();
            return std::any_of(widgets.begin(), widgets.end(), [&screen](QWidget *widget) {
                return widget->isVisible() && (widget->focusPolicy() & Qt::TabFocus)
                    && nameOf(widget).startsWith(screen.action);
            });
        };
        QVERIFY2(QTest::qWaitFor(actionShown, 5000), qPrintable(screen.action));
        // Text that can only be selected is no stop on the way.
        const QStringList selectOnly = selectOnlyTabStops(page);
        QVERIFY2(selectOnly.isEmpty(), qPrintable(selectOnly.join(QStringLiteral(", "))));

        // The count starts inside the page, so for shell pages the stops of the sidebar and the
        // top bar are not part of the fifteen.
        QWidget *first = firstTabStop(page);
        QVERIFY(first);
        first->setFocus(Qt::TabFocusReason);
        QStringList seen;
        // The check comes before the key. With tabs = 0 the first control itself is tested, so a
        // page that begins with its main action passes without a Tab; with tabs = 15 the control
        // reached by the fifteenth Tab is tested. Finding the action returns from the test as
        // passed.
        for (int tabs = 0; tabs <= 15; ++tabs) {
            QWidget *now = QApplication::focusWidget();
            seen << nameOf(now);
            if (now && nameOf(now).startsWith(screen.action))
                return;
            // If focus is nowhere, the key goes to the window, so the walk goes on and "(nothing)"
            // stays in the list of names.
            QTest::keyClick(now ? now : f->root.get(), Qt::Key_Tab);
        }
        // The failure message is the whole route walked, which shows where the Tabs went instead
        // of to the action.
        QFAIL(qPrintable(seen.join(QStringLiteral(" → "))));
    }

    // The lessons are one Tab stop, a list a reader hears by name; the arrows move along it, and Tab
    // comes back to the lesson last chosen.
    void lessonListIsOneStop()
    {
        const auto found = std::find_if(screens().begin(), screens().end(),
            [](const Screen &screen) { return QByteArray(screen.row) == "course detail"; });
        const Fixture f = found->fixture();
        installKeyboardKeys();
        installKeyboardFocusMark(f->root.get());
        f->root->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f->root.get()));
        QWidget *page = found->open(*f);
        QVERIFY(page);
        // For a widget that is not a lesson row it gives a text no lesson has, so a failed
        // comparison names the control that held focus.
        const auto titleOf = [](QWidget *widget) {
            auto *row = qobject_cast<DesktopCourseDetail::LessonRow *>(widget);
            return row ? row->lesson().title.value_or(QString()) : QStringLiteral("(no lesson: %1)").arg(nameOf(widget));
        };
        DesktopCourseDetail::LessonRow *first = nullptr;
        // Lesson rows may still be on their way when the page reports itself loaded, so the first
        // lesson is polled for. It must be visible, as the keys below need a row that can take
        // focus.
        QVERIFY(waitFor([page, &first, &titleOf] {
            for (auto *row : page->findChildren<DesktopCourseDetail::LessonRow *>()) {
                if (row->isVisible() && titleOf(row) == QLatin1String("Lesson 1"))
                    first = row;
            }
            return first != nullptr;
        }));
        // The list a reader hears is the direct parent of the rows. Putting another widget between
        // the two would break this check and the one on leaving the list.
        QAccessibleInterface *list = QAccessible::queryAccessibleInterface(first->parentWidget());
        QVERIFY(list);
        QCOMPARE(list->role(), QAccessible::List);
        QCOMPARE(list->text(QAccessible::Name), QStringLiteral("Lessons"));

        // From Lesson 1 two Downs lead to Lesson 3, and End to Lesson 30. Each key goes to the
        // widget that has focus at that moment, because the previous one has moved it.
        first->setFocus(Qt::TabFocusReason);
        QTest::keyClick(first, Qt::Key_Down);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QCOMPARE(titleOf(QApplication::focusWidget()), QStringLiteral("Lesson 3"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
        QCOMPARE(titleOf(QApplication::focusWidget()), QStringLiteral("Lesson 30"));
        QWidget *chosen = QApplication::focusWidget();
        QTest::keyClick(chosen, Qt::Key_Tab);
        // Tab must leave the whole list. Landing on another row would mean that each lesson is a
        // stop of its own.
        QVERIFY2(!first->parentWidget()->isAncestorOf(QApplication::focusWidget()),
            qPrintable(nameOf(QApplication::focusWidget())));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
        // The very same widget is expected, Lesson 30. Coming back to the first lesson would lose
        // the reader's place.
        QCOMPARE(QApplication::focusWidget(), chosen);
    }

    void launchStartsOnANamedControl_data()
    {
        QTest::addColumn<bool>("desktop");
        QTest::newRow("desktop") << true;
        QTest::newRow("phone") << false;
    }

    // At launch, past the splash, a reader starts on a named control of the sign-in page, not on the
    // window or a page without a name.
    void launchStartsOnANamedControl()
    {
        QFETCH(bool, desktop);
        AppFixture f;
        setDesktopLayoutForTest(desktop);
        // The layout override outlives the test, and a failed QVERIFY returns early, so a guard
        // clears it on every way out. Otherwise the next test would run with this row's layout.
        const auto layoutBack = qScopeGuard([] { setDesktopLayoutForTest(std::nullopt); });
        installKeyboardKeys();
        f.root->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.root.get()));
        AppStartup::_startApp(desktop);
        f.clock.advance(0);
        f.clock.advance(1000); // the splash hands over to sign-in
        Navigator *nav = Navigator::instance();
        QVERIFY(nav);
        // The two layouts reach sign-in under different route names, and the handover may take
        // some turns of the event loop, so the name is polled.
        QTRY_COMPARE(nav->currentRouteName(), desktop ? QStringLiteral("/DesktopLoginScreen") : QStringLiteral("Login"));
        QWidget *page = nav->currentPage();
        QTRY_VERIFY(QApplication::focusWidget() && page->isAncestorOf(QApplication::focusWidget()));
        QWidget *focus = QApplication::focusWidget();
        // The message is the class name, since the accessible name is empty exactly when this
        // fails.
        QVERIFY2(!nameOf(focus).isEmpty(), focus->metaObject()->className());
        QVERIFY2(focus->focusPolicy() & Qt::TabFocus, qPrintable(nameOf(focus)));
    }

    void topBarTabOrder_data()
    {
        QTest::addColumn<QString>("entry");
        for (const char *entry : { "Dashboard", "Video Courses", "Downloads", "Asha Raman" })
            QTest::newRow(entry) << QString::fromLatin1(entry);
    }

    // The top bar keeps one place in the Tab order on every page: after the sidebar, before the page.
    void topBarTabOrder()
    {
        QFETCH(QString, entry);
        const Fixture f = signedIn();
        installKeyboardKeys();
        f->root->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f->root.get()));
        QWidget *page = shellPage(*f, entry);
        QVERIFY(page);
        QVERIFY(LayoutChecks::settle(f->root.get()));
        QWidget *sidebar = f->root->findChild<QWidget *>(QStringLiteral("desktopSidebar"));
        auto *search = f->root->findChild<QWidget *>(QStringLiteral("shellSearch"));
        QVERIFY(sidebar && search);
        // Checks that sidebar and search are neighbours in both directions: Shift+Tab from the
        // search lands in the sidebar, and one Tab from there comes back to the search. The order
        // then goes on through "Notifications" and "My profile" to the page.
        search->setFocus(Qt::TabFocusReason);
        QTest::keyClick(search, Qt::Key_Backtab);
        QVERIFY2(sidebar->isAncestorOf(QApplication::focusWidget()), qPrintable(nameOf(QApplication::focusWidget())));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), search);
        QStringList seen;
        for (int tab = 0; tab < 2; ++tab) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            seen << nameOf(QApplication::focusWidget());
        }
        QCOMPARE(seen, QStringList({ QStringLiteral("Notifications"), QStringLiteral("My profile") }));
        // The third Tab after the search must enter the page. A further control in the top bar
        // would stop here and fail, so the names above need to change with the bar.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY2(page->isAncestorOf(QApplication::focusWidget()), qPrintable(nameOf(QApplication::focusWidget())));
    }

    // The profile opened from the top bar's avatar starts on its own first control.
    void avatarOpensProfileOnItsFirstControl()
    {
        const Fixture f = signedIn();
        installKeyboardKeys();
        f->root->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f->root.get()));
        // Starts on another page, so that the profile is truly opened by the avatar and not
        // already there.
        QVERIFY(shellPage(*f, QStringLiteral("Dashboard")));
        QVERIFY(LayoutChecks::settle(f->root.get()));
        auto *avatar = f->root->findChild<QWidget *>(QStringLiteral("topBarAvatar"));
        QVERIFY(avatar && avatar->isVisible());
        avatar->setFocus(Qt::TabFocusReason);
        QTest::keyClick(avatar, Qt::Key_Space);
        auto *shell = f->root->findChild<DesktopShell *>();
        // Only the beginning of the key is compared. The dash after the number matters: without it
        // page 1 would also match page 10.
        QTRY_VERIFY(shell->currentPage() && shell->currentPage()->property("pageKey").toString().startsWith(
                        QStringLiteral("desktop-page-%1-").arg(int(ShellPageId::profile))));
        QWidget *focus = QApplication::focusWidget();
        QVERIFY2(focus && shell->currentPage()->isAncestorOf(focus) && !nameOf(focus).isEmpty(), qPrintable(nameOf(focus)));
        // Unlike a page chosen in the sidebar, where focus stays on the entry, this one must take
        // focus to its own first stop.
        QCOMPARE(focus, firstTabStop(shell->currentPage()));
    }

    // "Send" pressed by key leaves focus in the composer, ready for the next doubt.
    void sendKeepsFocusInTheComposer()
    {
        const Fixture f = signedIn();
        installKeyboardKeys();
        f->root->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f->root.get()));
        // Routed before anything is typed, so the request made by "Send" finds its answer.
        f->backend.onJson("POST", "/api/doubts/send", envelope(200, Json::object()));
        auto *doubts = qobject_cast<DesktopDoubtThreadScreen *>(boxScreens()[1].open(*f));
        QVERIFY(doubts);
        doubts->composer()->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(doubts->composer(), QStringLiteral("Is the answer 7?"));
        QTest::keyClick(doubts->composer(), Qt::Key_Tab);
        QCOMPARE(nameOf(QApplication::focusWidget()), QStringLiteral("Send"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // Both conditions are needed: exactly one request, so the key did not send twice, and
        // loading finished, so focus is judged after the screen has dealt with the answer.
        QTRY_VERIFY(f->backend.requestsTo(QStringLiteral("/api/doubts/send")).size() == 1 && !doubts->isLoading());
        QTRY_VERIFY(doubts->composer()->toPlainText().isEmpty());
        // Compared without waiting: by the time the box has been emptied, focus must already be
        // back in it.
        QCOMPARE(QApplication::focusWidget(), doubts->composer());
    }

    void leavingAPlayerGivesFocusBack_data()
    {
        QTest::addColumn<QString>("way");
        for (const char *way : { "Back by Space", "Back by Return", "Alt+Left", "Escape" })
            QTest::newRow(way) << QString::fromLatin1(way);
    }

    // However the student leaves the player, focus is back on the control that opened it.
    void leavingAPlayerGivesFocusBack()
    {
        QFETCH(QString, way);
        if (!MediaFixtures::instance().available)
            QSKIP(qPrintable(MediaFixtures::instance().why));
        const auto found = std::find_if(screens().begin(), screens().end(),
            [](const Screen &screen) { return QByteArray(screen.row) == "course detail"; });
        const Fixture f = found->fixture();
        // The course page opens the player itself here, so the routes that player() would set are
        // added by hand, before the page is opened.
        f->backend.onJson(
            "POST", QStringLiteral("/api/video-progress/update"), Json { { "status", true }, { "status_code", 200 } });
        f->backend.onJson("POST", QStringLiteral("/api/video-progress/resume"),
            Json { { "status", true }, { "data", { { "watched_seconds", 0 } } } });
        MediaFixtures::instance().serve(f->backend);
        installKeyboardKeys();
        installKeyboardFocusMark(f->root.get());
        // The program's back key, as the app installs it on its root.
        QShortcut back(QKeySequence::Back, f->root.get());
        connect(&back, &QShortcut::activated, f->nav.get(), [&f] { f->nav->back(); });
        f->root->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f->root.get()));
        QWidget *page = found->open(*f);
        QVERIFY(page);
        // A QPointer, because the page may replace its preview while loading; a deleted button
        // then reads as null instead of dangling. Each poll looks the button up again.
        QPointer<QWidget> play;
        QVERIFY(waitFor([page, &play] {
            play = page->findChild<QWidget *>(QStringLiteral("coursePlayVideo"));
            return play && play->isVisible();
        }));
        play->setFocus(Qt::TabFocusReason);
        QTest::keyClick(play, Qt::Key_Space);
        QTRY_COMPARE(f->nav->currentRouteName(), QStringLiteral("/DesktopVideoPlayerScreen"));
        auto *router = qobject_cast<DesktopVideoPlayerScreen *>(f->nav->currentPage());
        QVERIFY(router);
        // Focus must have moved into the player first, or finding it on the course page later
        // would prove nothing.
        QVERIFY(router->isAncestorOf(QApplication::focusWidget()));

        // The two button rows differ only in the key that presses it, since a button has to answer
        // both Space and Return. The other rows send their key to whatever holds focus in the
        // player.
        if (way.startsWith(QLatin1String("Back by"))) {
            auto *backButton = router->findChild<QAbstractButton *>(QStringLiteral("playerBack"));
            QVERIFY(backButton);
            backButton->setFocus(Qt::TabFocusReason);
            QTest::keyClick(backButton, way.endsWith(QLatin1String("Space")) ? Qt::Key_Space : Qt::Key_Return);
        } else if (way == QLatin1String("Alt+Left")) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Left, Qt::AltModifier);
        } else {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        }
        QTRY_COMPARE(f->nav->currentPage(), page);
        // The preview is built again as the page comes back: the place is found on the new button.
        QVERIFY(LayoutChecks::settle(f->root.get()));
        // The button is recognised by its object name and not by the earlier pointer, which may
        // belong to a button already deleted. It must also lie inside the same page.
        QTRY_VERIFY2(QApplication::focusWidget() && page->isAncestorOf(QApplication::focusWidget())
                && QApplication::focusWidget()->objectName() == QLatin1String("coursePlayVideo"),
            qPrintable(nameOf(QApplication::focusWidget())));
    }

    void markOnWholeWindowStops_data()
    {
        QTest::addColumn<QString>("row");
        QTest::newRow("native player") << QStringLiteral("native player");
        QTest::newRow("attempt") << QStringLiteral("attempt");
    }

    // A stop that fills the window (the player named after its lesson, the attempt page opening) shows
    // the whole ring: inside its edges, where the window cuts anything outside.
    void markOnWholeWindowStops()
    {
        QFETCH(QString, row);
        if (row == QLatin1String("native player") && !MediaFixtures::instance().available)
            QSKIP(qPrintable(MediaFixtures::instance().why));
        const auto found = std::find_if(screens().begin(), screens().end(),
            [&row](const Screen &screen) { return row == QLatin1String(screen.row); });
        QVERIFY(found != screens().end());
        const Fixture f = found->fixture();
        DesktopGrabScope dressed(f->root.get());
        installKeyboardKeys();
        installKeyboardFocusMark(f->root.get());
        f->root->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f->root.get()));
        QWidget *page = found->open(*f);
        QVERIFY(page);
        QWidget *stop = QApplication::focusWidget();
        QVERIFY(stop);
        // The ring is looked for in a picture of the whole window, so the control's rectangle is
        // first turned into the window's coordinates.
        const QRect control(stop->mapTo(f->root.get(), QPoint(0, 0)), stop->size());
        // bottom() is the last pixel inside: a control reaching the foot of a window 720 high has
        // bottom 719, hence the -1. The attempt page is not held to a size.
        if (row == QLatin1String("native player"))
            QVERIFY2(control.width() == f->root->width() && control.bottom() >= f->root->height() - 1,
                qPrintable(nameOf(stop)));
        // A key that moves focus says the keyboard is in use; Home moves nothing here.
        QTest::keyClick(f->root.get(), Qt::Key_Home);
        // Confirms that the key only woke the mark. Had focus moved, the rectangle measured above
        // would belong to another control.
        QCOMPARE(QApplication::focusWidget(), stop);
        // The mark is a direct child of the window, so its geometry can be compared with the
        // window's rectangle without any mapping.
        QWidget *mark = f->root->findChild<QWidget *>(QStringLiteral("keyboardFocusMark"), Qt::FindDirectChildrenOnly);
        QTRY_VERIFY(mark && mark->isVisible());
        QVERIFY(f->root->rect().contains(mark->geometry()));
        const QStringList missing = sidesWithoutRing(f->root.get(), control);
        // The picture is saved before the verdict, so it exists for a failed run too. The replace
        // changes row itself ("native player" becomes "native_player"), so nothing after this may
        // compare it.
        if (!grabFolder().isEmpty())
            QVERIFY(f->root->grab().save(QDir(grabFolder()).filePath(
                QStringLiteral("keyboard_mark_%1.png").arg(row.replace(QLatin1Char(' '), QLatin1Char('_'))))));
        QVERIFY2(missing.isEmpty(), qPrintable(nameOf(stop) + QStringLiteral(": no ring on ") + missing.join(QStringLiteral(", "))));
    }

    void tabLeavesEveryTextBox_data()
    {
        QTest::addColumn<int>("at");
        for (int i = 0; i < boxScreens().size(); ++i)
            QTest::newRow(boxScreens()[i].row) << i;
    }

    // Tab leaves a multi-line box for the next control instead of typing a tab character into it.
    void tabLeavesEveryTextBox()
    {
        const Fixture f = signedIn();
        installKeyboardKeys();
        f->root->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f->root.get()));
        QFETCH(int, at);
        // The answer is the dialog or the screen, and only boxes inside it are tried.
        QWidget *part = boxScreens()[at].open(*f);
        QVERIFY(part);
        int boxes = 0;
        for (QPlainTextEdit *box : part->findChildren<QPlainTextEdit *>()) {
            // Hidden and read-only boxes are not typed into and do not count towards the total
            // checked at the end.
            if (!box->isVisible() || box->isReadOnly())
                continue;
            ++boxes;
            box->setFocus(Qt::TabFocusReason);
            QTRY_VERIFY(box->hasFocus());
            QTest::keyClicks(box, QStringLiteral("ok"));
            // Read back after typing, since a box may already have held text. If Tab were typed
            // into the box, "ok" would become "ok" with a tab character and the comparison below
            // would fail.
            const QString typed = box->toPlainText();
            QTest::keyClick(box, Qt::Key_Tab);
            QWidget *now = QApplication::focusWidget();
            // A child of the box does not count as having left it.
            QVERIFY2(now && now != box && !box->isAncestorOf(now), qPrintable(nameOf(box)));
            QCOMPARE(box->toPlainText(), typed);
            // Shift+Tab has to come back to the same box, so the way out works in both directions.
            QTest::keyClick(now, Qt::Key_Backtab);
            QCOMPARE(QApplication::focusWidget(), box);
        }
        // Without this a part with no usable box would pass with nothing tested.
        QVERIFY(boxes > 0);
    }
};

// The class has Q_OBJECT and is defined in a .cpp, so its generated moc code has to be included
// here at the end, after the class is complete.
KESTOVAR_TEST(MainScreensKeyboardTest)
#include "main_screens_keyboard_test.moc"
