// Memory over a long day and with very long lists, in both layouts, against the recording fake backend
// (an in-memory token store, so the keyring plays no part).
//  rounds [desktop|phone]: opens and closes the heaviest screens of a layout round after round (the
//      desktop: every page of the shell's side bar; the phone: the home, the category grids, a package
//      list, the test series, the free tests, the e-book categories, the notifications) and prints the
//      resident set (VmRSS), the C library's heap (mallinfo2: in use, and held free) and the widgets
//      alive after rounds 0, 50, 100 and 200 (BENCH_MEMORY_ROUNDS sets the last). Growth from round 50
//      on is what a long day adds; the first rounds fill caches (fonts, shaped texts, pictures).
//  size [N] [desktop|phone]: every list of every reply N long (100,000 by default): each screen opened
//      once, with the resident set after it, the widgets made for it (cards, chips, tiles, rows), and
//      the window's longest gap while it opened beside the same window idle (target: floor + 16 ms).
//      The fake answers on a thread of its own here, as the program's server is another process.
//      Words after N keep only the screens whose names hold one of them ("notifications").
// Run: bench_memory rounds | bench_memory size 100000 phone [notifications]
#include "shell_fixture.h"
#include "stall_monitor.h"
#include "window_bench.h"

#include "app/app/app_hooks.h"
#include "app/context/app_layout.h"
#include "app/controller/test_details_controller.h"
#include "app/desktop/shell/desktop_shell.h"
#include "app/screen/ebook/ebook_category.h"
#include "app/screen/freetest/free_test_category.h"
#include "app/screen/freevideocourses/free_all_courses.h"
#include "app/screen/home/home_screen.h"
#include "app/screen/notification/notification_page.h"
#include "app/screen/paid_courses/category_product_list.h"
#include "app/screen/paid_courses/paid_courses.h"
#include "app/screen/paid_test_series_list/test_category.h"
#include "app/screen/test_batch_courses/test_batch_category.h"
#include "app/theme/app_fonts.h"
#include "platform/state/controller_registry.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QStyle>
#include <QThread>
#include <QWidget>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

constexpr QSize kPhone(375, 812);
constexpr QSize kDesktop(1280, 720);

double residentMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QRegularExpression rss(QStringLiteral("^VmRSS:\\s+(\\d+) kB"), QRegularExpression::MultilineOption);
    const auto match = rss.match(QString::fromLatin1(status.readAll()));
    return match.hasMatch() ? match.captured(1).toDouble() / 1024.0 : -1;
}

struct Reading {
    double rss = 0;
    double heapInUse = 0; // mallinfo2 uordblks + hblkhd
    double heapFree = 0; // fordblks: held by the allocator, not in use
    qsizetype widgets = 0;
};

Reading readNow()
{
    const struct mallinfo2 heap = mallinfo2();
    Reading reading;
    reading.rss = residentMiB();
    reading.heapInUse = double(heap.uordblks + heap.hblkhd) / (1024.0 * 1024.0);
    reading.heapFree = double(heap.fordblks) / (1024.0 * 1024.0);
    reading.widgets = QApplication::allWidgets().size();
    return reading;
}

// Every list reply the screens below ask for, n items long, in the shape each route has.
void routeLists(FakeBackend &backend, int n)
{
    Json items = Json::array();
    for (int i = 0; i < n; ++i)
        items.push_back(Json { { "id", i + 1 }, { "title", "Exam category " + std::to_string(i + 1) }, { "icon", "" },
            { "sequence", i + 1 }, { "price", "1000" }, { "offer_price", "799" }, { "show_price", 1 },
            { "total_assign_video", 12 }, { "total_assign_test", 20 }, { "avg_rating", "4.5" }, { "total_review", 12 },
            { "purchase_or_not", i % 2 == 0 } });
    const auto list = [&backend](const char *path, const Json &data) {
        backend.onJson("*", QString::fromLatin1(path), envelope(200, data));
    };
    // Pictures: a few dozen small PNGs, each at an address of its own, as a catalogue's covers are.
    constexpr int pictureCount = 40;
    for (int i = 0; i < pictureCount; ++i) {
        QImage image(480, 216, QImage::Format_RGB32);
        image.fill(QColor::fromHsv(i * 360 / pictureCount, 120, 200));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        backend.on("GET", QStringLiteral("/media/picture%1.png").arg(i), FakeResponse::text(png, 200, "image/png"));
    }
    const auto picture = [&backend](int i) {
        return backend.url(QStringLiteral("/media/picture%1.png").arg(i % pictureCount)).toStdString();
    };
    // A page of a paged list holding all n items.
    const auto paged = [n](const Json &items) {
        return Json { { "current_page", 1 }, { "data", items }, { "last_page", 1 }, { "next_page_url", nullptr },
            { "per_page", n }, { "total", n } };
    };
    list("/api/category-get-ac-package", items);
    list("/api/all-video-package", Json { { "video_package", items } });
    list("/api/all-free-video-package", Json { { "video_package_free", items } });
    list("/api/all-test-batch-video-package", Json { { "video_package", items } });
    list("/api/all-paid-test-series-package", items);
    list("/api/all-free-test-series-package", items);
    // No review counts: each free test series asks for its own as its row is made.
    backend.onJson("*", QStringLiteral("/api/review-get"), envelope(500, nullptr));

    Json notifications = Json::array();
    const QDate today = QDate::currentDate();
    for (int i = 0; i < n; ++i)
        notifications.push_back(Json { { "id", i + 1 }, { "title", "Notice " + std::to_string(i + 1) },
            { "short_desc", "<p>Your test series has a new test.</p>" },
            { "date_time", (today.addDays(-i / 4).toString(Qt::ISODate) + QStringLiteral(" 09:30:00")).toStdString() },
            { "is_read", i % 5 == 0 } });
    list("/api/notification-get", Json { { "data", notifications }, { "next_page_url", nullptr } });

    Json cards = Json::array();
    for (int i = 0; i < n; ++i)
        cards.push_back(Json { { "id", i + 1 }, { "title", "Course " + std::to_string(i + 1) }, { "price", "1000" },
            { "offer_price", "799" }, { "show_price", 1 } });
    Json rails = Json::array();
    for (int rail = 0; rail < 3; ++rail)
        rails.push_back(Json { { "show_case", "Showcase " + std::to_string(rail + 1) }, { "sequence", rail + 1 },
            { "video_package", cards } });
    Json tests = Json::array();
    tests.push_back(Json { { "show_case", "Test series" }, { "sequence", 1 }, { "test_package", cards } });
    Json reviews = Json::array();
    for (int i = 0; i < n; ++i)
        reviews.push_back(Json { { "student_name", "Student " + std::to_string(i) }, { "rating", 5 },
            { "review", "Clear lessons and good tests." } });
    Json banners = Json::array();
    for (int i = 0; i < n; ++i)
        banners.push_back(
            Json { { "id", i + 1 }, { "image", picture(i) }, { "link_type", "video_course" }, { "link_id", 7 } });
    Json tiles = Json::array();
    for (int i = 0; i < n; ++i)
        tiles.push_back(Json { { "id", i + 1 }, { "title", "Category " + std::to_string(i + 1) }, { "icon", "" } });
    // The e-book library and the e-books bought (every second, with two files), the purchases and the
    // favourites: the Ebooks, Favourites and dashboard pages read them.
    Json ebooks = Json::array();
    Json bought = Json::array();
    Json purchases = Json::array();
    Json savedCourses = Json::array();
    for (int i = 0; i < n; ++i) {
        const std::string number = std::to_string(i + 1);
        ebooks.push_back(Json { { "id", i + 1 }, { "title", "E-book " + number }, { "slug", "e-book-" + number },
            { "subject", "Subject " + number }, { "short_desc", "Formulae and solved examples, 180 pages." },
            { "desc", "<p>Every chapter, with solved examples.</p>" }, { "image", picture(i) }, { "price", "399" },
            { "offer_price", "199" }, { "purchase_or_not", i % 2 == 0 } });
        if (i % 2 == 0)
            bought.push_back(Json { { "id", i + 1 }, { "title", "E-book " + number }, { "image", picture(i) },
                { "short_desc", "Formulae and solved examples, 180 pages." },
                { "file_list",
                    Json::array({ Json { { "title", "Part 1" }, { "file", "/storage/e-book-" + number + "-1.pdf" } },
                        Json { { "title", "Part 2" }, { "file", "/storage/e-book-" + number + "-2.pdf" } } }) } });
        purchases.push_back(Json { { "id", i + 1 }, { "test_video_id", i + 1 }, { "purchase_type", "Video Package" },
            { "paying_status", "success" }, { "start_date", "2026-12-08" }, { "expiry_date", "2027-12-08" },
            { "day_diff", 359 }, { "title", "Course " + number }, { "image", picture(i) },
            { "description", "<p>Recorded lessons, notes and practice sets.</p>" }, { "total_assign_video", 12 } });
        savedCourses.push_back(Json { { "id", i + 1 }, { "sequence", i + 1 }, { "title", "Saved course " + number },
            { "image", picture(i) }, { "category_name", "SSC Exams" }, { "total_assign_video", 56 },
            { "total_assign_test", 20 }, { "purchase_or_not", i % 2 == 0 } });
    }
    list("/api/ebook-list", paged(ebooks));
    list("/api/purchase-ebook-list", paged(bought));
    list("/api/all-purchase-history", paged(purchases));
    // Courses and test series saved come as a list, e-books as a page.
    backend.onHandler("*", QStringLiteral("/api/favourite-list"),
        [savedCourses, ebooks, paged](const RecordedRequest &request) {
            const Json body = request.json();
            const std::string kind = body.is_object() ? body.value("type", std::string()) : std::string();
            return FakeResponse::json(envelope(200, kind == "ebook" ? paged(ebooks) : savedCourses));
        });

    list("/api/home-page",
        Json { { "banner", banners }, { "home_page_category", tiles },
            { "announcement", Json { { "name", "New batch starts on Monday" } } }, { "home_popup", Json::object() },
            { "video_package", rails }, { "test_package", tests }, { "student_reviews", reviews } });
}

struct Screen {
    const char *name;
    std::function<void(ShellFixture &)> open; // opens it and lets it settle
    std::function<void(ShellFixture &)> close;
};

QList<Screen> phoneScreens(int settleMs)
{
    const auto pushed = [settleMs](const char *name, std::function<QWidget *()> make) {
        return Screen { name,
            [settleMs, make](ShellFixture &f) {
                f.nav->push(make(), QStringLiteral("page"));
                runEventLoop(settleMs);
            },
            [](ShellFixture &f) {
                f.nav->back();
                runEventLoop(60);
            } };
    };
    return {
        pushed("home", [] { return new HomeScreen; }),
        pushed("paid course categories", [] { return new PaidCourses; }),
        pushed("free course categories", [] { return new FreeAllCourses; }),
        pushed("test batch categories", [] { return new TestBatchCategory; }),
        pushed("paid courses of a category", [] { return new CategoryProductList(1, QStringLiteral("Banking")); }),
        pushed("test series of a category", [] { return new TestSeriesList(1, QStringLiteral("Banking")); }),
        pushed("free tests of a category",
            [] {
                return new FreeTestPage(ControllerRegistry::instance().find<AllTestFreePackageController>(), 1,
                    QStringLiteral("Banking"));
            }),
        pushed("e-book categories", [] { return new EbookCategory; }),
        pushed("notifications", [] { return new NotificationPage; }),
    };
}

QList<Screen> desktopScreens(int settleMs, DesktopShell *shell)
{
    QList<Screen> screens;
    const struct {
        ShellPageId index;
        const char *name;
    } pages[] = { { ShellPageId::myCourses, "My Courses" }, { ShellPageId::videoCourses, "Video Courses" },
        { ShellPageId::tests, "Tests" }, { ShellPageId::results, "Results" }, { ShellPageId::downloads, "Downloads" },
        { ShellPageId::ebooks, "E-books" }, { ShellPageId::favourites, "Favourites" },
        { ShellPageId::liveChat, "Live chat" }, { ShellPageId::community, "Community" },
        { ShellPageId::profile, "Profile" }, { ShellPageId::dashboard, "Dashboard" } };
    for (const auto &page : pages) {
        const ShellPageId index = page.index;
        screens.append(Screen { page.name,
            [settleMs, shell, index](ShellFixture &) {
                shell->_setIndex(index);
                runEventLoop(settleMs);
            },
            [](ShellFixture &) {} });
    }
    return screens;
}

void printReading(const char *layout, const QString &label, const Reading &r)
{
    std::printf("%s %s: RSS %.1f MiB, heap in use %.1f MiB, held free %.1f MiB, widgets %lld\n", layout,
        qPrintable(label), r.rss, r.heapInUse, r.heapFree, static_cast<long long>(r.widgets));
}

void dress(ShellFixture &f, bool desktop)
{
    setDesktopLayoutForTest(desktop);
    dressLikeTheProgram(f.root.get());
    f.root->resize(desktop ? kDesktop : kPhone);
    f.storeToken(QStringLiteral("tok"));
    f.routePriming();
}

void benchRounds(bool desktop)
{
    const char *layout = desktop ? "(rounds, desktop)" : "(rounds, phone)";
    const int last = qEnvironmentVariableIntValue("BENCH_MEMORY_ROUNDS") > 0
        ? qEnvironmentVariableIntValue("BENCH_MEMORY_ROUNDS")
        : 200;
    ShellFixture f;
    dress(f, desktop);
    routeLists(f.backend, 40);
    DesktopShell *shell = nullptr;
    if (desktop)
        shell = f.openShell();
    else
        f.nav->push(new QWidget, QStringLiteral("start"));
    runEventLoop(300);
    const QList<Screen> screens = desktop ? desktopScreens(120, shell) : phoneScreens(250);
    QElapsedTimer timer;
    timer.start();
    const Reading start = readNow();
    printReading(layout, QStringLiteral("before"), start);
    Reading at50;
    for (int round = 0; round <= last; ++round) {
        for (const Screen &screen : screens) {
            screen.open(f);
            screen.close(f);
        }
        // The fake backend records every request it serves; that record is the bench's, not the app's.
        f.backend.clearRequests();
        if (round == 0 || round % 50 == 0 || round == last) {
            runEventLoop(300);
            const Reading now = readNow();
            printReading(layout, QStringLiteral("after round %1 (%2 s)").arg(round).arg(timer.elapsed() / 1000), now);
            if (round == 50)
                at50 = now;
            if (round == last && last > 50)
                std::printf("%s from round 50 to %d: RSS %+.2f MiB, heap in use %+.2f MiB, widgets %+lld (target: RSS "
                            "<= +2 MiB)\n",
                    layout, last, now.rss - at50.rss, now.heapInUse - at50.heapInUse,
                    static_cast<long long>(now.widgets - at50.widgets));
        }
    }
    setDesktopLayoutForTest(true);
}

void benchSize(int n, bool desktop, const QStringList &only)
{
    const char *layout = desktop ? "(size, desktop)" : "(size, phone)";
    ShellFixture f;
    dress(f, desktop);
    QElapsedTimer made;
    made.start();
    routeLists(f.backend, n);
    std::printf("%s every list %d long (replies made in %lld ms)\n", layout, n, static_cast<long long>(made.elapsed()));
    // The fake writes its 30 MB answers on a thread of its own: the program's server is another process,
    // and writing them on the window's thread would count in the gaps below.
    QThread answering;
    answering.start();
    f.backend.answerOnThread(&answering);
    f.nav->push(new QWidget, QStringLiteral("start"));
    // Qt loads its image plugins once per process, at the first picture whose format it must guess. In
    // the program that is the first course picture, decoded on a pool thread; the fake's lists have
    // no pictures, so the first standard icon (a search field's clear button) would do it here.
    QApplication::style()->standardIcon(QStyle::SP_LineEditClearButton).pixmap(16);
    runEventLoop(300);
    StallMonitor idle;
    idle.start();
    runEventLoop(1500);
    idle.stop();
    const qint64 floor = idle.longestGapMs();
    const Reading before = readNow();
    printReading(layout, QStringLiteral("idle, floor %1 ms").arg(floor), before);
    DesktopShell *shell = nullptr;
    if (desktop) {
        StallMonitor monitor;
        monitor.start();
        shell = f.openShell();
        runEventLoop(3000);
        monitor.stop();
        printReading(layout, QStringLiteral("dashboard, longest gap %1 ms").arg(monitor.longestGapMs()), readNow());
    }
    const QList<Screen> screens = desktop ? desktopScreens(3000, shell) : phoneScreens(3000);
    for (const Screen &screen : screens) {
        const QString name = QLatin1String(screen.name);
        if (!only.isEmpty()
            && std::none_of(only.begin(), only.end(), [&name](const QString &word) { return name.contains(word); }))
            continue;
        const qsizetype widgetsBefore = QApplication::allWidgets().size();
        StallMonitor monitor;
        monitor.start();
        screen.open(f);
        monitor.stop();
        const Reading open = readNow();
        printReading(layout,
            QStringLiteral("%1 open: %2 widgets made, longest gap %3 ms (target <= %4)")
                .arg(QLatin1String(screen.name))
                .arg(open.widgets - widgetsBefore)
                .arg(monitor.longestGapMs())
                .arg(floor + 16),
            open);
        screen.close(f);
    }
    f.backend.answerOnThread(QThread::currentThread());
    answering.quit();
    answering.wait();
    setDesktopLayoutForTest(true);
}

} // namespace

int main(int argc, char **argv)
{
#ifdef M_ARENA_MAX
    // Two allocator arenas, as the program's host sets them (limitAllocatorArenas): the heap figures
    // are the program's, not those of one arena per pool thread.
    mallopt(M_ARENA_MAX, 2);
#endif
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "*.debug=false;qt.qpa.*=false");
    qputenv("KESTOVAR_CONNECTIVITY_HOST", "localhost");
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    installAppHooks();
    AppFonts::load();
    QStringList args = application.arguments().mid(1);
    const bool desktopOnly = args.removeAll(QStringLiteral("desktop")) > 0;
    const bool phoneOnly = args.removeAll(QStringLiteral("phone")) > 0;
    const bool desktop = desktopOnly || !phoneOnly;
    const bool phone = phoneOnly || !desktopOnly;
    if (args.value(0) == QLatin1String("size")) {
        const int n = args.size() > 1 ? args[1].toInt() : 100000;
        const QStringList only = args.mid(2);
        if (desktop)
            benchSize(n, true, only);
        if (phone)
            benchSize(n, false, only);
        return 0;
    }
    if (desktop)
        benchRounds(true);
    if (phone)
        benchRounds(false);
    return 0;
}
