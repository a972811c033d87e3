// Stalls of the window's thread in the desktop layout, measured with a 1 ms timer (StallMonitor):
//  (a) from the sign-in screen, the shell and dashboard built as the sign-in's start-up replies arrive
//      (recording fake backend with a believable home feed), under the phone style sheet the program
//      puts on its root view; once without and once with the accessibility bridge on
//      (QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1, as for a screen-reader user), each in a process of its own
//      on a private session bus with the accessibility bus up (a11y_session.sh). The bridge needs a
//      window system: run with DISPLAY set (and QT_QPA_PLATFORM=xcb) for the figure with it on;
//  (b) My Courses with 2,000 purchases: shown at once, and arriving 50 at a time, each watched for 2 s
//      afterwards while the rows around the view are made;
//  (c) styling 1,000 widgets in a desktop theme scope beside the same widgets without it, with the
//      program's fonts loaded as at start-up.
#include "a11y_counter.h"
#include "dashboard_support.h"
#include "polling_reader.h"
#include "shell_fixture.h"
#include "stall_monitor.h"
#include "window_bench.h"

#include "app/app/app_hooks.h"
#include "app/controller/purchase_video_controller.h"
#include "app/desktop/auth/desktop_login_screen.h"
#include "app/desktop/kit/desktop_theme.h"
#include "app/desktop/shell/dashboard/desktop_dashboard_page.h"
#include "app/desktop/shell/desktop_shell.h"
#include "app/theme/app_fonts.h"
#include "app/theme/lms_theme.h"
#include "platform/media/media_module.h"
#include "platform/state/controller_registry.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QStringListModel>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Called once per turn of the event loop in the "a-turns" run: under
// `valgrind --tool=callgrind --dump-before=kestovarBenchTurn` each turn's instructions land in a dump of
// their own, a figure that does not depend on the machine's load (bench/ui/turns.sh reads them).
extern "C" Q_DECL_EXPORT __attribute__((noinline)) void kestovarBenchTurn(int turn)
{
    asm volatile("" : : "r"(turn) : "memory");
}

// How the dashboard run is watched.
enum class Watch { gaps, a11yCounts, turns };

void benchDashboard(Watch watch, bool withReader)
{
    const bool count = watch == Watch::a11yCounts;
    std::unique_ptr<PollingReader> reader;
    if (withReader) {
        const QString bus = PollingReader::busAddress();
        if (bus.isEmpty() || !QAccessible::isActive()) {
            std::printf(
                "(a) no accessibility bus or bridge: run on a display with QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1\n");
            return;
        }
        reader = std::make_unique<PollingReader>(bus);
    }
    ShellFixture f;
    dressLikeTheProgram(f.root.get());
    f.routePriming(QStringLiteral("Asha Raman"), QStringLiteral("9876543210"));
    DashboardData::servePictures(f.backend);
    // The student signs in from the sign-in screen: the window is on screen and has painted once.
    // Under valgrind everything runs some 50 times slower: the waits follow the page, not the clock.
    const int slower = watch == Watch::turns ? 60 : 1;
    f.show(new DesktopLoginScreen, QStringLiteral("/DesktopLoginScreen"));
    QTest::qWait(300 * slower);
    if (reader) {
        // The reader has walked the sign-in screen before the student signs in.
        reader->start();
        QElapsedTimer waited;
        waited.start();
        while (reader->answers().walks < 1 && waited.elapsed() < 20000)
            runEventLoop(20);
        reader->resetAnswers();
    }

    std::unique_ptr<A11yCounter> counter;
    if (count) {
        counter = std::make_unique<A11yCounter>();
        counter->start();
    }
    StallMonitor monitor;
    monitor.start();
    QTimer turns;
    int turn = 0;
    if (watch == Watch::turns) {
        turns.setInterval(1);
        turns.setTimerType(Qt::PreciseTimer);
        QObject::connect(&turns, &QTimer::timeout, &turns, [&turn] { kestovarBenchTurn(++turn); });
        turns.start();
    }
    // As a finished sign-in does: the shell replaces every screen, loads, then the replies fill it.
    auto *shell = new DesktopShell;
    f.nav->replaceAll(shell, QStringLiteral("/DesktopShell"));
    QElapsedTimer timer;
    timer.start();
    while (shell->isLoading() && timer.elapsed() < 5000 * slower)
        runEventLoop(10);
    runEventLoop(10 * slower);
    // The replies arrive as events of their own, as from the network: straight after the wait they would
    // share a turn with whatever the wait's last pass ran (the page the shell builds once it is ready).
    QTimer::singleShot(0, &f.backend, [&f] { DashboardData::fillBelievable(f.backend); });
    if (watch == Watch::turns) {
        // Until the page has taken the replies in and settled, then as long again as the fill took.
        runEventLoop(100);
        auto *page = shell->findChild<DesktopDashboardPage *>();
        timer.restart();
        while (page && page->rebuildPending() && timer.elapsed() < 600000)
            runEventLoop(10);
        runEventLoop(int(std::max<qint64>(2000, timer.elapsed())));
    } else {
        runEventLoop(1500);
    }
    monitor.stop();
    turns.stop();
    if (watch == Watch::turns)
        std::printf("(a) %d turns marked\n", turn);
    if (counter)
        counter->stop();
    const PollingReader::Answers filling = reader ? reader->answers() : PollingReader::Answers {};
    const qint64 fillGap = monitor.longestGapMs();
    // The floor: the same window idle for as long, the reader still walking it.
    if (reader)
        reader->resetAnswers();
    monitor.start();
    runEventLoop(1500);
    monitor.stop();
    const PollingReader::Answers idle = reader ? reader->answers() : PollingReader::Answers {};
    std::printf(
        "(a) sign-in -> dashboard, accessibility bridge %s%s (%s): longest GUI-thread gap %lld ms (target <= 50; "
        "idle window after it %lld ms)\n",
        QAccessible::isActive() ? "on" : "off", reader ? ", polling reader" : "",
        qPrintable(QGuiApplication::platformName()), static_cast<long long>(fillGap),
        static_cast<long long>(monitor.longestGapMs()));
    if (reader) {
        reader->stopWalking();
        reader->wait();
        std::printf(
            "(a) polling reader: longest answer %.1f ms (target <= 50) over %lld requests in %lld walks, to %s; "
            "idle window after it %.1f ms over %lld requests\n",
            filling.longestNs / 1e6, static_cast<long long>(filling.requests), static_cast<long long>(filling.walks),
            qPrintable(filling.longestRequest), idle.longestNs / 1e6, static_cast<long long>(idle.requests));
    }
    if (counter)
        counter->print(stdout);
}

// (a) in a process of its own, with the bridge on or off.
void runDashboardApart(bool bridge)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (bridge)
        environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    else
        environment.remove(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"));
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(QStringLiteral(KESTOVAR_BENCH_A11Y_SESSION),
        { QCoreApplication::applicationFilePath(), QStringLiteral("a-alone") });
    if (!process.waitForFinished(120000) || process.exitCode() != 0)
        std::printf("(a) bridge %s: the run failed\n", bridge ? "on" : "off");
}

QList<PurchasesModel> purchases(int from, int count)
{
    QList<PurchasesModel> list;
    for (int i = from; i < from + count; ++i) {
        PurchasesModel item = DashboardData::purchase(
            QStringLiteral("video"), QStringLiteral("Lesson pack %1").arg(i + 1), i % 12, 12, (i % 12) / 12.0);
        item.test_video_id = 1000 + i;
        list << item;
    }
    return list;
}

// How long (b) watches the window after the list shows.
constexpr int kWatchMs = 2000;

// The floor of My Courses' first page: a bare QListView of the same titles where the page is, shown
// the same way (laid out and painted).
double bareListMs(QWidget *root, QWidget *where, const QStringList &titles)
{
    QStringListModel model;
    QListView view(where);
    view.setGeometry(where->rect());
    view.setModel(&model);
    view.show();
    view.raise();
    runEventLoop(30);
    QElapsedTimer timer;
    timer.start();
    model.setStringList(titles);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // A view lays its items out on a timer of its own: here at once, as the page does.
    view.doItemsLayout();
    root->repaint();
    const double ms = msSince(timer);

    model.setStringList({});
    runEventLoop(30);
    return ms;
}

// What (b) runs: everything, or only the first page taken again and again ("b-first"; "b-turns" marks
// each first page's turn for callgrind, as "a-turns" does).
enum class ListParts { all, firstPage, firstPageTurns };

void benchList(ListParts parts)
{
    ShellFixture f;
    dressLikeTheProgram(f.root.get());
    f.routePriming(QStringLiteral("Asha Raman"), QStringLiteral("9876543210"));
    auto *controller = ControllerRegistry::instance().find<PurchaseVideoController>();
    if (!controller) {
        std::printf("(b) no purchases controller registered\n");
        return;
    }
    // In the shell, as the student sees it: the shell's scope styles the page and the side bar takes
    // its share of the width.
    DesktopShell *shell = f.openShell();
    shell->_setIndex(ShellPageId::myCourses);
    runEventLoop(50);
    if (!shell->currentPage() || !shell->currentPage()->findChild<QScrollArea *>(QStringLiteral("coursesScroll"))) {
        std::printf("(b) the shell shows no My Courses page\n");
        return;
    }
    controller->isLoading = false;
    controller->hasMore = true;
    controller->purchaseList.clear();
    emit controller->changed();
    runEventLoop(50);

    constexpr int total = 2000;
    constexpr int pageSize = 50;
    const QList<PurchasesModel> all = purchases(0, total);
    StallMonitor monitor;
    QElapsedTimer timer;
    if (parts == ListParts::all) {
        monitor.start();
        timer.start();
        controller->purchaseList = all;
        emit controller->changed();
        // Shown means laid out and painted: the layout requests the change posted come first.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        f.root->repaint();
        const double shownMs = msSince(timer);
        monitor.stop();
        const qint64 showGapMs = monitor.longestGapMs();
        // Then the rows around the view are made while the window keeps drawing.
        monitor.start();
        runEventLoop(kWatchMs);
        monitor.stop();
        std::printf("(b) My Courses, %d purchases at once: shown in %.1f ms (target <= 300, gap %lld ms); "
                    "longest gap over the next %d ms %lld ms (target <= 16)\n",
            total, shownMs, static_cast<long long>(showGapMs), kWatchMs,
            static_cast<long long>(monitor.longestGapMs()));

        controller->purchaseList.clear();
        emit controller->changed();
        QTest::qWait(50);
        double worstMs = 0;
        double sumMs = 0;
        double firstMs = 0;
        double worstFurtherMs = 0;
        monitor.start();
        for (int from = 0; from < total; from += pageSize) {
            // The page's purchases are made up before the clock starts: the reply's data, not the page's work.
            const QList<PurchasesModel> arriving = purchases(from, pageSize);
            timer.restart();
            controller->purchaseList.append(arriving);
            emit controller->changed();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            f.root->repaint();
            const double ms = msSince(timer);
            worstMs = std::max(worstMs, ms);
            sumMs += ms;
            if (from == 0)
                firstMs = ms;
            else
                worstFurtherMs = std::max(worstFurtherMs, ms);
            runEventLoop(5);
        }
        monitor.stop();
        const qint64 pagesGapMs = monitor.longestGapMs();
        monitor.start();
        runEventLoop(kWatchMs);
        monitor.stop();
        std::printf("(b) My Courses, %d purchases 50 at a time: worst page %.1f ms, mean %.1f ms (target <= 16), "
                    "longest gap %lld ms; over the next %d ms %lld ms\n",
            total, worstMs, sumMs / (total / pageSize), static_cast<long long>(pagesGapMs), kWatchMs,
            static_cast<long long>(monitor.longestGapMs()));
        // The first page replaces the empty state with the tabs and the grid; the others only add to it.
        std::printf("(b)   first page %.1f ms, worst further page %.1f ms\n", firstMs, worstFurtherMs);
    }

    // One run of the first page is at the mercy of whatever else the machine does in those 15 ms: it is
    // taken again from an empty list, and the median and the worst are printed, with the median's parts.
    const bool marks = parts == ListParts::firstPageTurns;
    const int firstRuns = marks ? 4 : 21;
    std::vector<double> builds;
    std::vector<double> paints;
    std::vector<double> wholes;
    std::vector<double> floors;
    // Without the list before it (b-first), the run starts where a student who opens My Courses does:
    // the program's fonts in use, the shell on screen.
    if (parts != ListParts::all) {
        controller->purchaseList = purchases(0, pageSize);
        emit controller->changed();
        runEventLoop(200);
    }
    QStringList titles;
    for (const PurchasesModel &purchase : purchases(0, pageSize))
        titles << purchase.title.value_or(QString());
    for (int run = 0; run < firstRuns; ++run) {
        controller->purchaseList.clear();
        emit controller->changed();
        runEventLoop(60);
        const QList<PurchasesModel> arriving = purchases(0, pageSize);
        if (marks)
            kestovarBenchTurn(2 * run + 1);
        timer.restart();
        controller->purchaseList.append(arriving);
        emit controller->changed();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const double buildMs = msSince(timer);
        f.root->repaint();
        const double wholeMs = msSince(timer);
        if (marks)
            kestovarBenchTurn(2 * run + 2);
        builds.push_back(buildMs);
        paints.push_back(wholeMs - buildMs);
        wholes.push_back(wholeMs);
        runEventLoop(30);
        // The floor, in turns with ours.
        controller->purchaseList.clear();
        emit controller->changed();
        runEventLoop(30);
        if (!marks)
            floors.push_back(bareListMs(f.root.get(), shell->currentPage(), titles));
    }
    const auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values.empty() ? 0.0 : values[values.size() / 2];
    };
    std::printf("(b)   first page, %d runs from an empty list: median %.1f ms (built %.1f, painted %.1f), "
                "worst %.1f ms (target <= 16); floor (a bare QListView of the same %d titles there) median %.1f ms\n",
        firstRuns, median(wholes), median(builds), median(paints), *std::max_element(wholes.begin(), wholes.end()),
        pageSize, median(floors));
}

// Builds 1,000 widgets (labels, buttons, inputs, check boxes in rows) below parent and shows them.
double buildThousand(QWidget *host, bool themed)
{
    QElapsedTimer timer;
    timer.start();
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    for (int i = 0; i < 250; ++i) {
        auto *row = new QWidget;
        auto *line = new QHBoxLayout(row);
        line->addWidget(new QLabel(QStringLiteral("Lesson %1").arg(i)));
        line->addWidget(new QPushButton(QStringLiteral("Open")));
        line->addWidget(new QCheckBox(QStringLiteral("Done")));
        column->addWidget(row);
    }
    QWidget *top = themed ? static_cast<QWidget *>(new DesktopThemeScope(content)) : content;
    host->layout()->addWidget(top);
    top->show();
    host->repaint();
    const double ms = msSince(timer);
    delete top;
    return ms;
}

void benchStyling(bool underSheet)
{
    // The program registers its fonts at start-up. Without them the desktop's Latin face is missing and
    // every themed text run goes through font fallback, a cost the program never pays.
    AppFonts::load();
    QWidget host;
    host.resize(1280, 720);
    if (underSheet)
        dressLikeTheProgram(&host);
    new QVBoxLayout(&host);
    host.show();
    QTest::qWait(20);
    buildThousand(&host, true); // warm caches of fonts and styles once
    buildThousand(&host, false);
    constexpr int runs = 15;
    QList<double> themed;
    QList<double> plain;
    for (int i = 0; i < runs; ++i) {
        themed << buildThousand(&host, true);
        plain << buildThousand(&host, false);
    }
    std::sort(themed.begin(), themed.end());
    std::sort(plain.begin(), plain.end());
    const double t = themed[runs / 2];
    const double p = plain[runs / 2];
    std::printf("(c) 1,000 widgets%s: themed %.1f ms, without the theme %.1f ms, ratio %.2f (target <= 1.1)\n",
        underSheet ? " under the phone style sheet" : " without a style sheet", t, p, t / p);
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
    prepareAppEnvironment();
    MediaModule::setModulePath(QStringLiteral(KESTOVAR_BENCH_MEDIA_MODULE));
    // Arguments pick parts ("a", "b", "c"); none runs all three. "a-alone" is one run of (a) in this process;
    // "a-count" the same run counting what the accessibility layer does (its figures do not depend on load).
    const QStringList parts = application.arguments().mid(1);
    const bool countA11y = parts == QStringList { QStringLiteral("a-count") };
    const bool markTurns = parts == QStringList { QStringLiteral("a-turns") };
    const bool withReader = parts == QStringList { QStringLiteral("a-reader") }
        || (markTurns && qEnvironmentVariableIsSet("KESTOVAR_BENCH_READER"));
    if (countA11y || markTurns || withReader || parts == QStringList { QStringLiteral("a-alone") }) {
        // The bridge switches on once the accessibility bus answers.
        QElapsedTimer waited;
        waited.start();
        while (qEnvironmentVariableIsSet("QT_LINUX_ACCESSIBILITY_ALWAYS_ON") && !QAccessible::isActive()
            && waited.elapsed() < 3000)
            QTest::qWait(20);
        benchDashboard(countA11y ? Watch::a11yCounts : markTurns ? Watch::turns : Watch::gaps, withReader);
        return 0;
    }
    const auto wanted = [&](const char *part) { return parts.isEmpty() || parts.contains(QLatin1String(part)); };
    if (wanted("a")) {
        runDashboardApart(false);
        runDashboardApart(true);
    }
    if (wanted("b"))
        benchList(ListParts::all);
    if (parts.contains(QLatin1String("b-first")))
        benchList(ListParts::firstPage);
    if (parts.contains(QLatin1String("b-turns")))
        benchList(ListParts::firstPageTurns);
    if (wanted("c")) {
        benchStyling(true);
        benchStyling(false);
    }
    return 0;
}
