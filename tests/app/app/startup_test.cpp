/*
 * Drives the startup sequence against a fixture whose clock is moved by hand, so limits of seconds
 * or minutes are checked without real waiting. A test builds the fixture first, then swaps hooks
 * on the shared AppStartup steps or the DesktopUpdater singleton, starts the app and advances the
 * clock so that suspended work can go on. Results are read from shared state: the root app, the
 * navigator, the controller registry and the widgets under the fixture's root. Hooks have to be in
 * place before the start call, because the first steps run right away.
 */
#include "app_support.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "app/app/get_dependency.h"
#include "app/app/my_app.h"
#include "app/controller/app_theme_controller.h"
#include "app/controller/homecontroller/usercontroller.h"
#include "app/desktop/media/downloads/downloaded_courses_controller.h"
#include "app/services/app_analytics_service.h"
#include "app/widget/notices.h"
#include "platform/async/timeout.h"
#include "platform/navigation/navigator.h"
#include "platform/navigation/scaffold_messenger.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QTest>
#include <QVBoxLayout>

#include <stdexcept>

namespace {

// Stands in for a step that hangs: it waits 24 hours, far beyond the 13 seconds the test advances,
// so only the caller's own time limit can move the sequence on.
QCoro::Task<> neverEnding()
{
    auto delayTask = delay(std::chrono::hours(24));
    co_await std::move(delayTask);
}

// The same hang for a step that must answer a bool; the true is never reached within the test, so
// the caller has to go on without an answer.
QCoro::Task<bool> neverAnswering()
{
    auto delayTask = delay(std::chrono::hours(24));
    co_await std::move(delayTask);
    co_return true;
}

} // namespace

class StartupTest : public QObject
{
    Q_OBJECT
private slots:
    // Two of the three steps hang, which makes their limits visible. Protection is given up at
    // 3000 ms and the cloud step 10000 ms after that, so the root app appears at 13000 ms. Each
    // limit is probed one millisecond early and then exactly on time.
    void stepsRunInOrderWithTheirTimeLimits()
    {
        AppFixture f;
        QStringList order;
        auto &steps = AppStartup::steps();
        // The outer lambda is a plain function that notes the call, and the inner one is the
        // coroutine. The inner closure dies with the return statement, so it captures nothing; a
        // coroutine that suspended would otherwise be left with dangling captures.
        steps.initializeMediaEngine = [&]() -> QCoro::Task<> {
            order << "media";
            return []() -> QCoro::Task<> { co_return; }();
        };
        steps.enableScreenProtection = [&] {
            order << "protection";
            return neverAnswering();
        };
        steps.initializeCloudBackend = [&] {
            order << "cloud";
            return neverEnding();
        };
        steps.onRootApp = [&](MyApp *) { order << "root"; };

        AppStartup::main();
        f.clock.advance(2999);
        QCOMPARE(order, (QStringList { "media", "protection" }));
        f.clock.advance(1);
        QCOMPARE(order, (QStringList { "media", "protection", "cloud" }));
        f.clock.advance(9999);
        // The clock stands at 12999 ms here, one short of the cloud step's limit.
        QVERIFY(!AppStartup::rootApp());
        f.clock.advance(1);
        QCOMPARE(order, (QStringList { "media", "protection", "cloud", "root" }));
        QVERIFY(AppStartup::rootApp());
        QVERIFY(ControllerRegistry::instance().isBuilt<AppThemeController>());
    }

    // An exception from the media or cloud step is swallowed by the sequence, and the app still
    // opens on its first route with no time having passed.
    void failingStepsDoNotStopTheApp()
    {
        AppFixture f;
        auto &steps = AppStartup::steps();
        steps.initializeMediaEngine = []() -> QCoro::Task<> {
            return []() -> QCoro::Task<> {
                throw std::runtime_error("no media backend");
                // Unreachable, but its presence makes the lambda a coroutine. The exception is
                // then held in the task and surfaces where the step is awaited, not at the call
                // itself.
                co_return;
            }();
        };
        steps.initializeCloudBackend = []() -> QCoro::Task<> {
            return []() -> QCoro::Task<> {
                throw std::runtime_error("bad options");
                co_return;
            }();
        };
        AppStartup::main();
        // Advancing by zero runs what is already due without using up any time limit, so the root
        // app cannot owe its existence to a timeout.
        f.clock.advance(0);
        // No screen-protection channel here: the client answers false at once.
        QVERIFY(AppStartup::rootApp());
        QCOMPARE(Navigator::instance()->currentRouteName(), QStringLiteral("/"));
    }

    // With an installer pending, an updating screen shows for 1200 ms before the launch is tried.
    // A launcher that answers false means the installer did not start, so the process must stay
    // alive and go on to the root app.
    void pendingInstallerThatFailsLeadsToTheAppAfterTheDelay()
    {
        AppFixture f;
        int launches = 0;
        bool exited = false;
        auto &updater = DesktopUpdater::instance();
        updater.pendingProvider = [] { return DesktopPendingUpdate { .version = "1.6.0", .path = "/tmp/setup.exe" }; };
        updater.launcher = [&](const DesktopPendingUpdate &) {
            ++launches;
            return false;
        };
        updater.exitProcess = [&] { exited = true; };
        AppStartup::main();
        f.clock.advance(1199);
        // At 1199 ms the updating screen is up and nothing has been launched yet.
        QCOMPARE(launches, 0);
        QVERIFY(f.root->findChild<QWidget *>("desktopUpdatingApp"));
        f.clock.advance(1);
        QCOMPARE(launches, 1);
        QVERIFY(!exited);
        QVERIFY(AppStartup::rootApp());
    }

    void pendingInstallerThatStartsEndsTheProcess()
    {
        AppFixture f;
        bool exited = false;
        auto &updater = DesktopUpdater::instance();
        updater.pendingProvider = [] { return DesktopPendingUpdate { .version = "1.6.0", .path = "/tmp/setup.exe" }; };
        updater.launcher = [](const DesktopPendingUpdate &) { return true; };
        // The hook only sets a flag, so the code after it keeps running in the test. That is why
        // the missing root app is checked as well: startup must stop by itself after asking for
        // the exit.
        updater.exitProcess = [&] { exited = true; };
        AppStartup::main();
        f.clock.advance(1200);
        QVERIFY(exited);
        QVERIFY(!AppStartup::rootApp());
    }

    void rootAppReportsRoutesAndChecksForUpdatesOnce()
    {
        AppFixture f;
        AppAnalyticsService analytics;
        AppAnalyticsService::setInstance(&analytics);
        // The instance is a pointer to a local object, so it is cleared on every way out,
        // including the early return of a failed check. The guard is declared after the object and
        // therefore runs before it is destroyed.
        const auto restore = qScopeGuard([] { AppAnalyticsService::setInstance(nullptr); });
        AppStartup::main();
        f.clock.advance(0);
        MyApp *app = AppStartup::rootApp();
        QVERIFY(app);
        Navigator *nav = app->navigator();
        // The reported name loses its leading slash. The two later pushes, with an empty name and
        // a bare slash, must not replace it, which is why they come last.
        nav->push(new QWidget, "/DesktopShell");
        nav->push(new QWidget, "");
        nav->push(new QWidget, "/");
        QCOMPARE(analytics.currentScreen(), QStringLiteral("DesktopShell"));
        // Every page is wrapped in the update overlay.
        QCOMPARE(nav->currentPage()->parentWidget()->objectName(), QStringLiteral("desktopUpdateOverlay"));

        // Becoming active twice schedules a single check, and that check has run once 5000 ms have
        // passed.
        app->didChangeAppLifecycleState(Qt::ApplicationActive);
        app->didChangeAppLifecycleState(Qt::ApplicationInactive);
        app->didChangeAppLifecycleState(Qt::ApplicationActive);
        QCOMPARE(DesktopUpdater::instance().scheduledChecks(), 1);
        f.clock.advance(5000);
        QCOMPARE(DesktopUpdater::instance().checksRun(), 1);
    }

    void darkModeRebuildsAtOnceAndNoticesStayOnTop()
    {
        AppFixture f;
        AppStartup::main();
        f.clock.advance(0);
        QCOMPARE(f.root->palette().color(QPalette::Window), QColor::fromRgba(0xFFF8FAFC));
        auto *theme = ControllerRegistry::instance().find<AppThemeController>();
        // The returned task is not awaited: the palette has to be dark by the time the call
        // returns, without waiting for the choice to be stored.
        theme->setDarkMode(true);
        QCOMPARE(f.root->palette().color(QPalette::Window), QColor::fromRgba(0xFF0B1020));

        errorToast("Could not load the slides");
        f.clock.advance(0);
        f.clock.advance(1000); // the splash hands over to sign-in while the notice shows
        QCOMPARE(Navigator::instance()->currentRouteName(), QStringLiteral("/DesktopLoginScreen"));
        // Qt keeps a raised widget last among its parent's children, so the last child is the one
        // drawn on top. The route change just before could have put the new page above the notice.
        QWidget *top = qobject_cast<QWidget *>(f.root->children().constLast());
        QCOMPARE(top, AppStartup::rootApp()->messenger());
        QVERIFY(top->isVisible());
    }

    // A tap on a bare area releases a field's focus; a tap inside a multi-line field, which lands on its
    // viewport, gives that field the focus and keeps it.
    void tapOutsideReleasesFocusButTapInsideKeepsIt()
    {
        AppFixture f;
        AppStartup::main();
        f.clock.advance(0);
        f.clock.advance(1000); // the splash has handed over
        auto *page = new QWidget;
        auto *column = new QVBoxLayout(page);
        auto *line = new QLineEdit;
        auto *lines = new QPlainTextEdit;
        auto *bare = new QWidget;
        // An empty widget asks for no space of its own; the minimum height gives the click a real
        // area to land on.
        bare->setMinimumHeight(80);
        column->addWidget(line);
        column->addWidget(lines);
        column->addWidget(bare);
        Navigator::instance()->push(page, "/Form");
        QVERIFY(QTest::qWaitForWindowExposed(f.root.get()));
        QTRY_VERIFY(lines->viewport()->isVisible());

        // Focus starts in the other field, so the click has to move it and not merely leave it
        // where it was.
        line->setFocus();
        QTest::mouseClick(lines->viewport(), Qt::LeftButton, {}, lines->viewport()->rect().center());
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(lines));
        QTest::keyClicks(lines, QStringLiteral("kept"));
        QCOMPARE(lines->toPlainText(), QStringLiteral("kept"));

        QTest::mouseClick(bare, Qt::LeftButton);
        QVERIFY(!lines->hasFocus());
    }

    // Enters below main() with the desktop flag off, so none of the desktop steps or their limits
    // come into play.
    void phonePathAlsoEndsInTheRootApp()
    {
        AppFixture f;
        AppStartup::_startApp(false);
        f.clock.advance(0);
        QVERIFY(AppStartup::rootApp());
        QVERIFY(ControllerRegistry::instance().isBuilt<AppThemeController>());
    }

    // Registering only records how to build the user controller, while the downloads controller is
    // built at once.
    void registrationBuildsNoLazyController()
    {
        AppFixture f;
        GetDependency::dependencies();
        auto &registry = ControllerRegistry::instance();
        QVERIFY(registry.isRegistered<UserController>());
        QVERIFY(!registry.isBuilt<UserController>());
        QVERIFY(registry.isBuilt<DownloadedCoursesController>());
    }

    void bindingBuildsOnlyTheDownloadsController()
    {
        AppFixture f;
        AppStartup::main();
        f.clock.advance(0);
        auto &registry = ControllerRegistry::instance();
        QVERIFY(registry.isBuilt<DownloadedCoursesController>());
        // The splash looked up the user controller, and it outlives the splash route.
        QVERIFY(registry.isBuilt<UserController>());
        // The pointer is kept across the route change; finding the same address afterwards shows
        // that the controller was neither dropped nor built anew.
        UserController *user = registry.find<UserController>();
        f.clock.advance(2000);
        QVERIFY(Navigator::instance()->currentRouteName() != QLatin1String("/"));
        QCOMPARE(registry.find<UserController>(), user);
    }
};

KESTOVAR_TEST(StartupTest)

#include "startup_test.moc"
