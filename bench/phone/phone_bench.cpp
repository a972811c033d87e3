// Stalls of the window's thread in the phone layout, measured with a 1 ms timer (StallMonitor), each
// beside its floor measured in the same run:
//  (h) the home with 1,000 and 3,000 categories (and a believable feed of 12): the fill as the reply
//      arrives (first page, then the longest gap after it while the rest joins), a fling from top to
//      bottom, and the same for the cached reply at the next open. Floor: the same window idle.
//  (p) My Purchase paging through 2,000 purchases 20 at a time (each page's longest gap), then
//      reopened with all 2,000 loaded (shown in, then the longest gap) and flung from top to bottom.
//      Floor: a bare QListView of the same 2,000 titles, shown and flung the same way.
//  (l) the notification list with 2,000 notifications in one reply: the first page shown in (from the
//      push to the first rows painted, so it holds the fake backend's serving, the transfer, and the
//      decoding and reading of the reply on pool threads), printed beside when the request reached
//      the backend and when the reply reached the page; then what the window does: its longest gap
//      while the first page comes in, and the time from the reply reaching the page to its first rows
//      painted; then the longest gap after it, and a fling to the end. Floor: the same bare QListView.
// Wall-clock gaps follow the machine's load; `bench_phone turns [h|p|l]` marks the measured turns for
// callgrind instead (`valgrind --tool=callgrind --dump-instr=no --separate-threads=yes`): each
// turn's instructions land in a dump named after its phase, a figure independent of the load
// (bench/phone/turns.sh runs it and prints the costliest turns per phase).
//  (d) the phone Downloads screen with 2,000 saved videos in 2,000 courses: shown in, and the longest
//      gap of the opening. Floor: the same window idle.
//  (c) the catalogue grids and lists with 3,000 items in one reply (category grid, e-book category
//      grid, package list, test series list, free test list): the opening (first open, with the fetch,
//      and the next, from what the controller holds) and a fling, beside the same window idle.
// Pages are pushed on the navigator of the tests' root view, dressed with the program's style sheet,
// 375 x 812 as a phone. Run: bench_phone [turns] [h] [p] [l] [d] [c | cg ce cp ct cf cs cl cr cb cv]
#include "shell_fixture.h"
#include "stall_monitor.h"
#include "window_bench.h"

#include "app/app/app_hooks.h"
#include "app/context/app_layout.h"
#include "app/controller/cmscontroller.h"
#include "app/controller/purchase_video_controller.h"
#include "app/controller/test_details_controller.h"
#include "app/screen/all_pdf_screen/ebook_file_list.h"
#include "app/screen/content_library/content_library_screen.h"
#include "app/screen/download/download_video.h"
#include "app/screen/ebook/ebook_category.h"
#include "app/screen/freetest/free_test_category.h"
#include "app/screen/home/home_screen.h"
#include "app/screen/live_classes/live_class_section.h"
#include "app/screen/paid_courses/category_product_list.h"
#include "app/screen/paid_courses/paid_courses.h"
#include "app/screen/paid_courses/subjectlist_data.h"
#include "app/screen/paid_test_series_list/test_category.h"
#include "app/screen/notification/notification_page.h"
#include "app/screen/common/phone_pages.h"
#include "app/screen/purchases_course_list/purchases_course.h"
#include "app/theme/app_fonts.h"
#include "app/theme/lms_theme.h"
#include "platform/state/controller_registry.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QListView>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringListModel>
#include <QTimer>
#include <QUrlQuery>

#include <valgrind/callgrind.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

// Under callgrind, while a phase is marked, each turn of the event loop ends in a dump of its own
// named "<phase> turn <n>"; what runs between phases lands in dumps named "idle". Nothing without
// callgrind or without `turns`.
class TurnMarks
{
public:
    static TurnMarks &instance()
    {
        static TurnMarks marks;
        return marks;
    }
    bool on = false;
    void begin(const char *phase)
    {
        if (!on)
            return;
        CALLGRIND_DUMP_STATS_AT("idle");
        m_phase = QByteArray(phase);
        m_turn = 0;
        if (!m_timer) {
            m_timer = new QTimer;
            m_timer->setTimerType(Qt::PreciseTimer);
            m_timer->setInterval(0);
            QObject::connect(m_timer, &QTimer::timeout, [this] {
                const QByteArray label = m_phase + " turn " + QByteArray::number(++m_turn);
                CALLGRIND_DUMP_STATS_AT(label.constData());
            });
        }
        m_timer->start();
    }
    void end()
    {
        if (!on || !m_timer)
            return;
        const QByteArray label = m_phase + " turn " + QByteArray::number(++m_turn);
        CALLGRIND_DUMP_STATS_AT(label.constData());
        m_timer->stop();
    }

    // Waits stretched under callgrind, where a turn takes some fifty times as long.
    int slower() const { return on ? 40 : 1; }

private:
    QTimer *m_timer = nullptr;
    QByteArray m_phase;
    int m_turn = 0;
};

constexpr QSize kPhone(375, 812);

// Runs the event loop until done() holds or ms passed.
bool runUntil(const std::function<bool()> &done, int ms = 10000)
{
    QElapsedTimer waited;
    waited.start();
    while (!done()) {
        if (waited.elapsed() > ms)
            return false;
        runEventLoop(2);
    }
    return true;
}

// A fling: the view scrolled by step pixels every 16 ms from the top to the end. Answers the
// longest gap of the window meanwhile. The bar is asked for at every step: a page that rebuilds its
// body (a background refresh arriving) frees the bar it had, and the fling goes on with the new one;
// without a bar it ends.
qint64 fling(const std::function<QScrollBar *()> &barOf, const char *phase, int step = 160)
{
    if (QScrollBar *bar = barOf())
        bar->setValue(0);
    runEventLoop(50);
    // Under callgrind a fling's first stretch holds every kind of turn it has.
    const bool marked = TurnMarks::instance().on;
    int steps = 0;
    TurnMarks::instance().begin(phase);
    StallMonitor monitor;
    monitor.start();
    QEventLoop loop;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(16);
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        QScrollBar *bar = barOf();
        if (!bar || bar->value() >= bar->maximum() || (marked && ++steps > 150)) {
            loop.quit();
            return;
        }
        bar->setValue(bar->value() + step);
    });
    tick.start();
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
    runEventLoop(100 * TurnMarks::instance().slower());
    monitor.stop();
    TurnMarks::instance().end();
    return monitor.longestGapMs();
}

// A fling of a bar that lives as long as its view; should it go, the fling ends there.
qint64 fling(QScrollBar *bar, const char *phase, int step = 160)
{
    const QPointer<QScrollBar> held(bar);
    return fling([held] { return held.data(); }, phase, step);
}

// The vertical bar of the page's scroll area on screen now (a rebuilt body brings a new one).
QScrollBar *shownBarOf(const QPointer<QWidget> &page)
{
    if (!page)
        return nullptr;
    for (QScrollArea *scroll : page->findChildren<QScrollArea *>()) {
        if (scroll->isVisible())
            return scroll->verticalScrollBar();
    }
    return nullptr;
}

qint64 idleGap(int ms)
{
    StallMonitor monitor;
    monitor.start();
    runEventLoop(ms);
    monitor.stop();
    return monitor.longestGapMs();
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// ---- (h) home ----

Json homeReply(int categories)
{
    Json banner = Json::array();
    for (int i = 0; i < 3; ++i)
        banner.push_back(Json { { "id", i + 1 }, { "image", "" }, { "link_type", "video_course" }, { "link_id", 7 } });
    Json tiles = Json::array();
    for (int i = 0; i < categories; ++i)
        tiles.push_back(Json { { "id", i + 1 }, { "title", "Category " + std::to_string(i + 1) }, { "icon", "" } });
    Json videos = Json::array();
    for (int rail = 0; rail < 4; ++rail) {
        Json cards = Json::array();
        for (int i = 0; i < 8; ++i)
            cards.push_back(Json { { "id", rail * 100 + i }, { "title", "Course " + std::to_string(rail * 100 + i) },
                { "price", "1000" }, { "offer_price", "799" }, { "show_price", 1 } });
        videos.push_back(Json { { "show_case", "Showcase " + std::to_string(rail + 1) }, { "sequence", rail + 1 },
            { "video_package", cards } });
    }
    Json reviews = Json::array();
    for (int i = 0; i < 5; ++i)
        reviews.push_back(Json { { "student_name", "Student " + std::to_string(i) }, { "rating", 5 },
            { "review", "Clear lessons and good tests." } });
    return Json { { "banner", banner }, { "home_page_category", tiles },
        { "announcement", Json { { "name", "New batch starts on Monday" } } }, { "home_popup", Json::object() },
        { "video_package", videos }, { "test_package", Json::array() }, { "student_reviews", reviews } };
}

struct HomeFigures {
    qint64 fill = 0; // the whole fill, first page included
    qint64 afterFirst = 0; // after the first page showed
    double firstShownMs = 0;
    qint64 fling = 0;
};

// fade: the home takes every route's place with the fade the splash hands over with, as at start-up.
HomeFigures openHome(ShellFixture &f, const QByteArray &phase, bool fade = false)
{
    HomeFigures figures;
    TurnMarks::instance().begin((phase + " fill").constData());
    StallMonitor monitor;
    monitor.start();
    QElapsedTimer timer;
    timer.start();
    auto *home = new HomeScreen;
    if (fade)
        f.nav->replaceAll(home, QStringLiteral("HomeScreen"), Navigator::Transition::Fade);
    else
        f.nav->push(home, QStringLiteral("HomeScreen"));
    const auto feedShown = [home] {
        auto *feed = home->findChild<QWidget *>(QStringLiteral("homeFeed"));
        auto *grid = home->findChild<QWidget *>(QStringLiteral("homeCategoryGrid"));
        return feed && feed->isVisible() && grid && grid->isVisible();
    };
    runUntil(feedShown);
    f.root->repaint();
    figures.firstShownMs = msSince(timer);
    const qint64 untilFirst = monitor.longestGapMs();
    monitor.start();
    runEventLoop(1500 * TurnMarks::instance().slower());
    monitor.stop();
    figures.afterFirst = monitor.longestGapMs();
    figures.fill = std::max(untilFirst, figures.afterFirst);
    TurnMarks::instance().end();
    if (auto *feed = home->findChild<RefreshList *>(QStringLiteral("homeFeed")))
        figures.fling = fling(feed->verticalScrollBar(), (phase + " fling").constData());
    return figures;
}

void benchHome(int categories)
{
    ShellFixture f;
    setDesktopLayoutForTest(false);
    qputenv("KESTOVAR_CONNECTIVITY_HOST", "localhost");
    dressLikeTheProgram(f.root.get());
    f.root->resize(kPhone);
    f.storeToken(QStringLiteral("tok"));
    f.routePriming();
    f.backend.onJson("*", "/api/home-page", envelope(200, homeReply(categories)));
    f.nav->push(new QWidget, QStringLiteral("start"));
    runEventLoop(200);
    const qint64 floor = idleGap(1500);
    const QByteArray phase = "home " + QByteArray::number(categories);
    const HomeFigures first = openHome(f, phase);
    f.nav->back();
    runEventLoop(300);
    const HomeFigures again = openHome(f, phase + " cached");
    std::printf("(h) home, %d categories: floor (idle window) %lld ms\n", categories, static_cast<long long>(floor));
    const auto print = [](const char *label, const HomeFigures &h) {
        std::printf("(h)   %s: first page shown in %.1f ms; longest gap of the fill %lld ms, after the first page %lld "
                    "ms (target <= 16); fling to the end %lld ms\n",
            label, h.firstShownMs, static_cast<long long>(h.fill), static_cast<long long>(h.afterFirst),
            static_cast<long long>(h.fling));
    };
    print("reply", first);
    print("cached reply, next open", again);
    // The hand-over from the splash: the home replaces it with the fade, from the cached reply.
    f.nav->back();
    runEventLoop(300);
    const HomeFigures faded = openHome(f, phase + " faded", true);
    print("cached reply, shown with the splash's fade", faded);
    f.nav->replaceAll(new QWidget, QStringLiteral("start"), Navigator::Transition::None);
    runEventLoop(100);
    f.nav->back();
    runEventLoop(100);
    setDesktopLayoutForTest(true);
}

// ---- (p) My Purchase ----

constexpr int kPurchases = 2000;
constexpr int kPageSize = 20;

Json purchaseRow(int i)
{
    static const char *kinds[] = { "Video Package", "Test Package", "Test Batch", "Ebook" };
    return Json { { "id", i + 1 }, { "test_video_id", 5000 + i }, { "purchase_type", kinds[i % 4] },
        { "title", "Purchase " + std::to_string(i + 1) + ": complete course with notes" }, { "image", "" },
        { "expiry_date", "2030-01-01" }, { "total_assign_video", 24 }, { "total_assign_test", 6 },
        { "total_assign_pdf", 3 }, { "completed_items", i % 30 }, { "total_items", 33 } };
}

Json purchasePage(int page)
{
    Json rows = Json::array();
    for (int i = (page - 1) * kPageSize; i < std::min(kPurchases, page * kPageSize); ++i)
        rows.push_back(purchaseRow(i));
    return envelope(200, Json { { "data", rows }, { "total", kPurchases } });
}

void benchPurchases()
{
    ShellFixture f;
    setDesktopLayoutForTest(false);
    dressLikeTheProgram(f.root.get());
    f.root->resize(kPhone);
    f.storeToken(QStringLiteral("tok"));
    f.routePriming();
    f.backend.onHandler("GET", QStringLiteral("/api/all-purchase-history"), [](const RecordedRequest &r) {
        return FakeResponse::json(purchasePage(QUrlQuery(r.query).queryItemValue(QStringLiteral("page")).toInt()));
    });
    f.nav->push(new QWidget, QStringLiteral("start"));
    runEventLoop(200);
    auto *controller = ControllerRegistry::instance().find<PurchaseVideoController>();
    controller->purchaseList.clear();

    // Paging: each page asked by a scroll near the end, its longest gap from the ask to the rows shown.
    auto *screen = new PurchasesCourse;
    f.nav->push(screen, QStringLiteral("PurchasesCourse"));
    runUntil([controller] { return controller->purchaseList.size() >= kPageSize; });
    runUntil([screen] { return !screen->loadingMore(); });
    runEventLoop(100);
    std::vector<double> pageGaps;
    QElapsedTimer all;
    all.start();
    while (controller->hasMore && all.elapsed() < 120000) {
        const qsizetype before = controller->purchaseList.size();
        TurnMarks::instance().begin("purchases page");
        StallMonitor monitor;
        monitor.start();
        screen->_loadMore(0);
        runUntil([&] { return !screen->loadingMore(); });
        runEventLoop(20);
        monitor.stop();
        TurnMarks::instance().end();
        if (controller->purchaseList.size() > before)
            pageGaps.push_back(double(monitor.longestGapMs()));
    }
    // Under callgrind the paging stops at the time limit: a page still asked for would land in the
    // reopened list below and cut it short.
    runUntil([&] { return !screen->loadingMore(); }, 10000 * TurnMarks::instance().slower());
    std::printf("(p) My Purchase, %d purchases %d a page: %zu pages in %.1f s; longest gap per page: median %.0f ms, "
                "worst %.0f ms, last %.0f ms (target <= 16)\n",
        kPurchases, kPageSize, pageGaps.size(), all.elapsed() / 1000.0, median(pageGaps),
        pageGaps.empty() ? 0.0 : *std::max_element(pageGaps.begin(), pageGaps.end()),
        pageGaps.empty() ? 0.0 : pageGaps.back());
    const qint64 pagedFling = screen->list() ? fling(screen->list()->verticalScrollBar(), "purchases paged fling") : -1;
    std::printf("(p)   fling to the end with %lld loaded: longest gap %lld ms (target <= 16)\n",
        static_cast<long long>(controller->purchaseList.size()), static_cast<long long>(pagedFling));

    // Reopened with everything loaded: the list shows at once while page 1 is asked again (held back
    // here, so the 2,000 stay on screen for the fling).
    f.nav->back();
    runEventLoop(300);
    f.backend.onHandler("GET", QStringLiteral("/api/all-purchase-history"), [](const RecordedRequest &) {
        FakeResponse response = FakeResponse::json(purchasePage(1));
        response.hold = true;
        return response;
    });
    std::vector<double> shownMs;
    std::vector<double> afterGaps;
    qint64 reopenedFling = -1;
    qint64 flingMs = 0;
    const int runs = TurnMarks::instance().on ? 1 : 7;
    for (int run = 0; run < runs; ++run) {
        TurnMarks::instance().begin("purchases reopen");
        StallMonitor monitor;
        monitor.start();
        QElapsedTimer timer;
        timer.start();
        auto *again = new PurchasesCourse;
        f.nav->push(again, QStringLiteral("PurchasesCourse"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        f.root->repaint();
        shownMs.push_back(msSince(timer));
        monitor.start();
        // Under callgrind, short enough that the fling after it ends before the held request's
        // time-out (35 s): a failed page 1 would change the list under the fling.
        runEventLoop(std::min(1000 * TurnMarks::instance().slower(), 5000));
        monitor.stop();
        afterGaps.push_back(double(monitor.longestGapMs()));
        TurnMarks::instance().end();
        if (run == 0 && again->list()) {
            QElapsedTimer flung;
            flung.start();
            reopenedFling = fling(again->list()->verticalScrollBar(), "purchases reopened fling");
            flingMs = flung.elapsed();
        }
        f.nav->back();
        runEventLoop(200);
    }
    f.backend.releaseHeld();
    // The reopened fling walks 2,000 rows for some twenty seconds: the same window idle as long says
    // how long a gap the machine alone makes meanwhile (not under callgrind).
    const qint64 idleAsLong = TurnMarks::instance().on ? -1 : idleGap(int(flingMs));
    std::printf("(p)   reopened with %d loaded, %d runs: shown in median %.1f ms, worst %.1f ms (target <= 300); longest "
                "gap over the next second median %.0f ms; fling to the end %lld ms (target <= 16) over %.1f s, the "
                "idle window's longest gap over as long %lld ms\n",
        kPurchases, runs, median(shownMs), *std::max_element(shownMs.begin(), shownMs.end()), median(afterGaps),
        static_cast<long long>(reopenedFling), flingMs / 1000.0, static_cast<long long>(idleAsLong));

    // The floor: a bare list view of the same titles.
    QStringList titles;
    for (int i = 0; i < kPurchases; ++i)
        titles << QStringLiteral("Purchase %1: complete course with notes").arg(i + 1);
    QStringListModel model(titles);
    QElapsedTimer timer;
    timer.start();
    auto *view = new QListView;
    view->setModel(&model);
    f.nav->push(view, QStringLiteral("floor"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    f.root->repaint();
    const double floorShown = msSince(timer);
    runEventLoop(300);
    const qint64 floorFling = fling(view->verticalScrollBar(), "floor fling");
    std::printf("(p)   floor, bare QListView of %d rows: shown in %.1f ms; fling to the end %lld ms\n", kPurchases,
        floorShown, static_cast<long long>(floorFling));
    f.nav->back();
    runEventLoop(100);
    setDesktopLayoutForTest(true);
}

// ---- (l) a long phone list: notifications ----

constexpr int kNotifications = 2000;

// When an open's steps happened, in ms from the push: the request at the backend, the reply at the
// page (the controller's change) and the first paint of a row of the list.
class OpenTimeline : public QObject
{
public:
    double asked = -1;
    double replied = -1;
    double painted = -1;

    void start()
    {
        asked = replied = painted = -1;
        m_rows = nullptr;
        m_page = nullptr;
        m_clock.start();
        qApp->installEventFilter(this);
    }
    void stop() { qApp->removeEventFilter(this); }
    void mark(double &at)
    {
        if (at < 0)
            at = since();
    }
    double since() const { return msSince(m_clock); }
    void watchRowsOf(QWidget *page) { m_page = page; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint || painted >= 0 || !m_page)
            return false;
        if (!m_rows)
            m_rows = m_page->findChild<QWidget *>(QStringLiteral("notificationRows"));
        auto *widget = qobject_cast<QWidget *>(watched);
        if (m_rows && widget && widget != m_rows && m_rows->isAncestorOf(widget))
            mark(painted);
        return false;
    }

private:
    QElapsedTimer m_clock;
    QPointer<QWidget> m_page;
    QPointer<QWidget> m_rows;
};

void benchNotifications()
{
    ShellFixture f;
    setDesktopLayoutForTest(false);
    dressLikeTheProgram(f.root.get());
    f.root->resize(kPhone);
    f.storeToken(QStringLiteral("tok"));
    f.routePriming();
    Json items = Json::array();
    const QDate today = QDate::currentDate();
    for (int i = 0; i < kNotifications; ++i) {
        // A few a day, going back: the list has its day headings too.
        const QString when = today.addDays(-i / 4).toString(Qt::ISODate) + QStringLiteral(" 09:30:00");
        items.push_back(Json { { "id", i + 1 }, { "title", "Notice " + std::to_string(i + 1) + ": a new test is out" },
            { "short_desc", "<p>Your test series has a new test. Open it to start.</p>" },
            { "date_time", when.toStdString() }, { "action_type", i % 3 == 0 ? "test_series" : "" },
            { "is_read", i % 5 == 0 } });
    }
    // The body is made once; the handler notes when the request reached the backend.
    const FakeResponse reply
        = FakeResponse::json(envelope(200, Json { { "data", items }, { "next_page_url", nullptr } }));
    OpenTimeline timeline;
    f.backend.onHandler("GET", QStringLiteral("/api/notification-get"), [&timeline, &reply](const RecordedRequest &) {
        timeline.mark(timeline.asked);
        return reply;
    });
    f.nav->push(new QWidget, QStringLiteral("start"));
    runEventLoop(200);
    auto *cms = ControllerRegistry::instance().find<CmsController>();

    std::vector<double> shownMs, askedMs, replyMs, paintedMs, openGaps, afterGaps;
    qint64 listFling = -1;
    // Under callgrind one open is counted, after one not counted: the first open in the process also
    // loads the font files the rows use, once (the wall figures take the median of seven opens).
    const bool marked = TurnMarks::instance().on;
    const int runs = marked ? 2 : 7;
    for (int run = 0; run < runs; ++run) {
        const bool warmUp = marked && run == 0;
        TurnMarks::instance().on = marked && !warmUp;
        TurnMarks::instance().begin("notifications open");
        StallMonitor monitor;
        monitor.start();
        timeline.start();
        // Connected before the page's own: the reply is noted before the page draws it.
        const QMetaObject::Connection replied = QObject::connect(cms, &Controller::changed, [&timeline, cms] {
            if (!cms->isLoading)
                timeline.mark(timeline.replied);
        });
        auto *page = new NotificationPage;
        f.nav->push(page, QStringLiteral("NotificationPage"));
        timeline.watchRowsOf(page);
        runUntil([&timeline] { return timeline.painted >= 0; });
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        f.root->repaint();
        shownMs.push_back(timeline.since());
        openGaps.push_back(double(monitor.longestGapMs()));
        askedMs.push_back(timeline.asked);
        replyMs.push_back(timeline.replied);
        paintedMs.push_back(timeline.painted - timeline.replied);
        QObject::disconnect(replied);
        timeline.stop();
        monitor.start();
        runEventLoop(1000 * TurnMarks::instance().slower());
        monitor.stop();
        afterGaps.push_back(double(monitor.longestGapMs()));
        TurnMarks::instance().end();
        if (run == (marked ? 1 : 0))
            if (auto *list = page->findChild<RefreshList *>())
                listFling = fling(list->verticalScrollBar(), "notifications fling");
        f.nav->back();
        runEventLoop(200);
    }
    TurnMarks::instance().on = marked;
    if (marked) {
        for (auto *figures : { &shownMs, &askedMs, &replyMs, &paintedMs, &openGaps, &afterGaps })
            figures->erase(figures->begin());
    }
    std::printf("(l) notifications, %d in one reply, %d runs: first page shown in median %.1f ms, worst %.1f ms "
                "(from the push; the request reached the backend at %.1f ms, the reply the page at %.1f ms)\n",
        kNotifications, runs, median(shownMs), *std::max_element(shownMs.begin(), shownMs.end()), median(askedMs),
        median(replyMs));
    std::printf("(l)   the window: longest gap until the first page showed median %.0f ms, worst %.0f ms; first rows "
                "painted %.1f ms after the reply reached the page (worst %.1f ms) (targets <= 12)\n",
        median(openGaps), *std::max_element(openGaps.begin(), openGaps.end()), median(paintedMs),
        *std::max_element(paintedMs.begin(), paintedMs.end()));
    std::printf("(l)   longest gap over the next second median %.0f ms; fling to the end %lld ms (target <= 16)\n",
        median(afterGaps), static_cast<long long>(listFling));

    QStringList titles;
    for (int i = 0; i < kNotifications; ++i)
        titles << QStringLiteral("Notice %1: a new test is out").arg(i + 1);
    QStringListModel model(titles);
    QElapsedTimer timer;
    timer.start();
    auto *view = new QListView;
    view->setModel(&model);
    f.nav->push(view, QStringLiteral("floor"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    f.root->repaint();
    const double floorShown = msSince(timer);
    runEventLoop(300);
    const qint64 floorFling = fling(view->verticalScrollBar(), "floor fling");
    std::printf("(l)   floor, bare QListView of %d rows: shown in %.1f ms; fling to the end %lld ms\n", kNotifications,
        floorShown, static_cast<long long>(floorFling));
    f.nav->back();
    runEventLoop(100);
    setDesktopLayoutForTest(true);
}

// ---- (c) catalogue grids and lists ----

constexpr int kCatalogueItems = 3000;

Json catalogueItems()
{
    Json list = Json::array();
    for (int i = 0; i < kCatalogueItems; ++i)
        list.push_back(Json { { "id", i + 1 }, { "title", "Exam category " + std::to_string(i + 1) }, { "icon", "" },
            { "price", "1000" }, { "offer_price", "799" }, { "show_price", 1 }, { "total_assign_test", 20 },
            { "avg_rating", "4.5" }, { "total_review", 12 } });
    return list;
}

// The items a page shows for the catalogue: some tile or row named after an item is visible.
bool catalogueShown(QWidget *page)
{
    for (QWidget *widget : page->findChildren<QWidget *>()) {
        if (widget->isVisible() && widget->accessibleName().startsWith(QLatin1String("Exam category ")))
            return true;
    }
    return false;
}

void benchCatalogues(const QStringList &parts)
{
    ShellFixture f;
    setDesktopLayoutForTest(false);
    dressLikeTheProgram(f.root.get());
    f.root->resize(kPhone);
    f.storeToken(QStringLiteral("tok"));
    f.routePriming();
    const Json list = catalogueItems();
    f.backend.onJson("*", QStringLiteral("/api/category-get-ac-package"), envelope(200, list));
    f.backend.onJson("*", QStringLiteral("/api/all-video-package"), envelope(200, Json { { "video_package", list } }));
    f.backend.onJson("*", QStringLiteral("/api/all-paid-test-series-package"), envelope(200, list));
    f.backend.onJson("*", QStringLiteral("/api/all-free-test-series-package"), envelope(200, list));
    f.backend.onJson("*", QStringLiteral("/api/sub-topic-get"), envelope(200, list));
    f.backend.onJson("*", QStringLiteral("/api/live-classes"), envelope(200, list));
    Json resources = Json::array();
    for (const Json &item : list) {
        resources.push_back(Json { { "title", item["title"] },
            { "resources", Json::array({ Json { { "type", "link" }, { "title", "Notes" }, { "url", "https://example.com/" } } }) } });
    }
    f.backend.onJson("*", QStringLiteral("/api/content-libraries/folders"),
        envelope(200, Json { { "library", Json { { "title", "Notes" }, { "slug", "folders" } } }, { "folders", list } }));
    f.backend.onJson("*", QStringLiteral("/api/content-libraries/resources"),
        envelope(200, Json { { "library", Json { { "title", "Notes" }, { "slug", "resources" } } }, { "items", resources } }));
    // Review counts of free tests are asked per series shown; none answers here, so the rows are drawn once.
    f.backend.onJson("*", QStringLiteral("/api/review-get"), envelope(500, nullptr));
    f.nav->push(new QWidget, QStringLiteral("start"));
    runEventLoop(200);
    const qint64 floor = idleGap(1500);
    std::printf("(c) catalogues, %d items in one reply: floor (idle window) %lld ms\n", kCatalogueItems,
        static_cast<long long>(floor));
    struct Kind {
        const char *part;
        const char *label;
        std::function<QWidget *()> make;
    };
    const Kind kinds[] = {
        { "cg", "category grid (paid courses)", [] { return new PaidCourses; } },
        { "ce", "e-book category grid", [] { return new EbookCategory; } },
        { "cp", "package list (paid courses of a category)",
            [] { return new CategoryProductList(1, QStringLiteral("Banking")); } },
        { "ct", "test series list", [] { return new TestSeriesList(1, QStringLiteral("Banking")); } },
        { "cf", "free test list",
            [] {
                return new FreeTestPage(ControllerRegistry::instance().find<AllTestFreePackageController>(), 1,
                    QStringLiteral("Banking"));
            } },
        { "cs", "sub-topic list",
            [] { return new SubjectListData(1, 1, QStringLiteral("Polity"), QStringLiteral("Banking")); } },
        { "cl", "content library folders",
            [] { return new ContentLibraryScreen(QStringLiteral("folders"), QStringLiteral("Notes")); } },
        { "cr", "content library resources",
            [] { return new ContentLibraryScreen(QStringLiteral("resources"), QStringLiteral("Notes")); } },
        { "cb", "files of a book",
            [] {
                QList<FileList> files;
                for (int i = 0; i < kCatalogueItems; ++i)
                    files.append(FileList { QStringLiteral("Exam category %1").arg(i + 1), QStringLiteral("https://example.com/a.pdf") });
                return EbookFileList::fromArguments(EbookFileList::arguments(files, QStringLiteral("Polity")));
            } },
        { "cv", "live classes", [] { return LiveClassSection::hostPage(QStringLiteral("video_course"), 1); } },
    };
    qsizetype reviewsBefore = 0;
    for (const Kind &kind : kinds) {
        if (!parts.isEmpty() && !parts.contains(QLatin1String("c")) && !parts.contains(QLatin1String(kind.part)))
            continue;
        // The first open fetches; the second shows the list the controller holds, as a return does.
        for (const char *which : { "first open", "next open" }) {
            const QByteArray phase = QByteArray(kind.part) + " " + which;
            TurnMarks::instance().begin((phase + " open").constData());
            StallMonitor monitor;
            monitor.start();
            QElapsedTimer timer;
            timer.start();
            QWidget *page = kind.make();
            f.nav->push(page, QStringLiteral("catalogue"));
            runUntil([page] { return catalogueShown(page); });
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            f.root->repaint();
            const double shownMs = msSince(timer);
            const qint64 untilShown = monitor.longestGapMs();
            monitor.start();
            runEventLoop(1000 * TurnMarks::instance().slower());
            monitor.stop();
            TurnMarks::instance().end();
            const qint64 after = monitor.longestGapMs();
            const qsizetype reviewsOpened = f.backend.requestsTo(QStringLiteral("/api/review-get")).size();
            const QPointer<QWidget> shown(page);
            qint64 flung = -1;
            if (shownBarOf(shown))
                flung = fling([shown] { return shownBarOf(shown); }, (phase + " fling").constData(), 400);
            std::printf("(c)   %s, %s: shown in %.1f ms, longest gap of the opening %lld ms, over the next second "
                        "%lld ms; fling to the end %lld ms (target <= 16 + floor)\n",
                kind.label, which, shownMs, static_cast<long long>(std::max(untilShown, after)),
                static_cast<long long>(after), static_cast<long long>(flung));
            const qsizetype reviews = f.backend.requestsTo(QStringLiteral("/api/review-get")).size();
            if (reviews > reviewsBefore)
                std::printf("(c)     review requests (of %d series): %lld by the end of the opening, %lld with the "
                            "fling\n",
                    kCatalogueItems, static_cast<long long>(reviewsOpened - reviewsBefore),
                    static_cast<long long>(reviews - reviewsBefore));
            reviewsBefore = reviews;
            f.nav->back();
            runEventLoop(300);
        }
    }
    f.nav->back();
    runEventLoop(100);
    setDesktopLayoutForTest(true);
}

// ---- (d) the Downloads screen ----

constexpr int kSavedCourses = 2000;

// The downloads controller with a held library and loads that find nothing new.
class HeldDownloads : public DownloadsController
{
public:
    QCoro::Task<QString> startVideoDownload(
        QString, QString, QString, QString, QString, QString, QString, QString, QString) override
    {
        co_return QString();
    }
    QCoro::Task<> retryDownload(DownloadTaskView) override { co_return; }
    QCoro::Task<> cancelDownload(DownloadTaskView) override { co_return; }
    QCoro::Task<> removeDownloadTask(DownloadTaskView) override { co_return; }
    QCoro::Task<> deleteVideo(QString) override { co_return; }
    QCoro::Task<> deletePdf(QString) override { co_return; }
    QCoro::Task<> refreshDownloadTasks() override { co_return; }
    QCoro::Task<> loadDownloadedFiles() override { co_return; }
    QCoro::Task<> loadAllDownloadedPdfs() override { co_return; }
    QCoro::Task<> loadCourses() override { co_return; }
    QCoro::Task<> loadCoursesWithPdfs() override { co_return; }
    QCoro::Task<> calculateStorageUsed() override { co_return; }
};

void benchDownloads()
{
    ShellFixture f;
    setDesktopLayoutForTest(false);
    dressLikeTheProgram(f.root.get());
    f.root->resize(kPhone);
    HeldDownloads downloads;
    QList<OfflineFileMap> rows;
    // In UTC, as the library reads them from the files.
    const QDateTime start(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC);
    for (int i = 0; i < kSavedCourses; ++i) {
        OfflineFileMap row;
        row.path = QStringLiteral("/saved/video_%1.mp4").arg(i);
        row.title = QStringLiteral("Lesson %1 with notes").arg(i + 1);
        row.course = QStringLiteral("Course %1").arg(i + 1);
        row.topic = QStringLiteral("Topic %1").arg(i % 7);
        row.subTopic = QStringLiteral("Sub-topic %1").arg(i % 3);
        row.size = QStringLiteral("120.50 MB");
        row.modifiedAt = start.addSecs(qint64(i) * 60);
        rows << row;
    }
    downloads.downloadedFiles = rows;
    HeldDownloads *held = &downloads;
    DownloadsController::install([held] { return held; });
    f.nav->push(new QWidget, QStringLiteral("start"));
    runEventLoop(200);
    const qint64 floor = idleGap(1500);
    std::vector<double> openGaps, shownMs;
    const int runs = TurnMarks::instance().on ? 2 : 7;
    for (int run = 0; run < runs; ++run) {
        TurnMarks::instance().begin("downloads open");
        StallMonitor monitor;
        monitor.start();
        QElapsedTimer timer;
        timer.start();
        auto *page = new DownloadVideo;
        f.nav->push(page, QStringLiteral("DownloadVideo"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        f.root->repaint();
        shownMs.push_back(msSince(timer));
        runEventLoop(500 * TurnMarks::instance().slower());
        monitor.stop();
        TurnMarks::instance().end();
        openGaps.push_back(double(monitor.longestGapMs()));
        f.nav->back();
        runEventLoop(200);
    }
    std::printf("(d) Downloads, %d saved videos in %d courses, %d runs: floor (idle window) %lld ms; shown in median "
                "%.1f ms (worst %.1f); longest gap of the opening median %.0f ms, worst %.0f ms (target <= 16)\n",
        kSavedCourses, kSavedCourses, runs, static_cast<long long>(floor), median(shownMs),
        *std::max_element(shownMs.begin(), shownMs.end()), median(openGaps),
        *std::max_element(openGaps.begin(), openGaps.end()));
    f.nav->replaceAll(new QWidget, QStringLiteral("end"), Navigator::Transition::None);
    runEventLoop(100);
    DownloadsController::install({});
    setDesktopLayoutForTest(true);
}

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "*.debug=false;qt.qpa.*=false");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    installAppHooks();
    AppFonts::load();
    QStringList parts = application.arguments().mid(1);
    TurnMarks::instance().on = parts.removeAll(QStringLiteral("turns")) > 0;
    const auto wanted = [&](const char *part) { return parts.isEmpty() || parts.contains(QLatin1String(part)); };
    // "h" runs the three feeds; "h12", "h1000" or "h3000" one of them.
    for (const int categories : { 12, 1000, 3000 }) {
        if (wanted("h") || parts.contains(QStringLiteral("h%1").arg(categories)))
            benchHome(categories);
    }
    if (wanted("p"))
        benchPurchases();
    if (wanted("l"))
        benchNotifications();
    if (wanted("d"))
        benchDownloads();
    const QStringList catalogues = parts.filter(QRegularExpression(QStringLiteral("^c[gepftslrbv]?$")));
    if (parts.isEmpty() || !catalogues.isEmpty())
        benchCatalogues(catalogues);
    return 0;
}
