#include "app_startup.h"

#include "app/app/app_hooks.h"
#include "app/app/cloud_backend.h"
#include "app/app/my_app.h"
#include "app/context/app_engine.h"
#include "app/context/app_layout.h"
#include "app/controller/app_theme_controller.h"
#include "app/desktop/media/desktop_screen_protection.h"
#include "app/desktop/media/downloads/download_tracking_service.h"
#include "app/desktop/update/desktop_updater.h"
#include "app/desktop/update/desktop_updating_app.h"
#include "app/services/notification_service.h"
#include "app/theme/app_fonts.h"
#include "app/widget/focus_mark.h"
#include "app/widget/keyboard_keys.h"
#include "platform/async/timeout.h"
#include "platform/notifications/push_messaging.h"
#include "platform/state/controller_registry.h"

#include <QDebug>
#include <QPointer>
#include <QTimer>

namespace {

QPointer<QWidget> g_root;
QPointer<MyApp> g_app;

QString describe(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}

// One group of the phone start path: stops at its first error or time-out, logs one line.
QCoro::Task<> runGroup(const char *logText, std::function<QCoro::Task<bool>()> group)
{
    try {
        auto running = group();
        if (!co_await std::move(running))
            qDebug().noquote() << QString::fromLatin1(logText) + QStringLiteral("timed out");
    } catch (...) {
        qDebug().noquote() << QString::fromLatin1(logText) + describe(std::current_exception());
    }
}

} // namespace

AppStartup::Steps &AppStartup::steps()
{
    static Steps steps;
    return steps;
}

QWidget *AppStartup::rootView()
{
    if (g_root)
        return g_root;
    engine::Engine *engine = appEngine();
    return engine ? engine->rootView() : nullptr;
}

void AppStartup::setRootView(QWidget *root)
{
    g_root = root;
}

MyApp *AppStartup::rootApp()
{
    return g_app;
}

void AppStartup::resetForTest()
{
    delete g_app.data();
    ControllerRegistry::instance().reset();
    steps() = Steps {};
}

QCoro::Task<> AppStartup::main()
{
    prepareAppEnvironment();
    installAppHooks();
    // The UI binding is the engine, already running when the entry is called.
    auto asking = DesktopUpdater::instance().pendingInstallAtLaunch();
    const std::optional<DesktopPendingUpdate> pending = co_await std::move(asking);
    if (!pending) {
        auto starting = _startApp(isDesktopLayout());
        co_await std::move(starting);
        co_return;
    }
    QWidget *root = rootView();
    if (!root) {
        auto starting = _startApp(isDesktopLayout());
        co_await std::move(starting);
        co_return;
    }
    // The continuation brings up the normal app without waiting for it.
    auto holder = std::make_shared<QPointer<DesktopUpdatingApp>>();
    auto continuation = [holder] {
        if (*holder)
            (*holder)->deleteLater();
        _startApp(isDesktopLayout());
    };
    AppFonts::load();
    auto *updating = new DesktopUpdatingApp(*pending, continuation, root);
    *holder = updating;
    const QPointer<DesktopUpdatingApp> guard(updating);
    updating->setGeometry(root->rect());
    updating->show();
    requestFrame();
    afterNextFrame([guard] {
        if (guard)
            guard->start();
    });
}

QCoro::Task<> AppStartup::_startApp(bool desktop)
{
    Steps &custom = steps();
    if (desktop) {
        // 1. The media engine; its failure must not keep the app from starting.
        try {
            auto init = custom.initializeMediaEngine ? custom.initializeMediaEngine() : MediaEngine::initialize();
            co_await std::move(init);
        } catch (...) {
            qDebug().noquote() << "[Startup] media engine start failed: " + describe(std::current_exception());
        }
        // 2. Keep the window out of screen captures before the first screen; the answer is not used.
        try {
            auto enable
                = custom.enableScreenProtection ? custom.enableScreenProtection() : DesktopScreenProtection::enable();
            auto limited = withTimeout(std::move(enable), screenProtectionLimit);
            co_await std::move(limited);
        } catch (...) {
            qDebug().noquote() << "[Startup] screen protection failed: " + describe(std::current_exception());
        }
        // 3. The cloud backend; a time-out lets start-up go on while it keeps initialising.
        try {
            auto init = custom.initializeCloudBackend ? custom.initializeCloudBackend() : _initializeWindowsFirebase();
            auto limited = withTimeout(std::move(init), cloudInitLimit);
            const bool inTime = co_await std::move(limited);
            if (!inTime)
                qDebug().noquote() << "[Startup] cloud backend still starting; going on";
        } catch (...) {
            qDebug().noquote() << "[Startup] cloud backend start failed: " + describe(std::current_exception());
        }
    } else {
        // Portrait only: nothing to do on a desktop window; kept for the phone layout's order.
        auto orientation = []() -> QCoro::Task<> { co_return; };
        auto limited = withTimeout(orientation(), orientationLimit);
        co_await std::move(limited);
        _initializeMobileServices();
    }
    // Both layouts mark the control the keyboard reached and share the keys of buttons and lists.
    installKeyboardKeys();
    if (QWidget *root = rootView())
        installKeyboardFocusMark(root);
    // 4. The theme controller, kept for the process; it loads the stored choice by itself.
    ControllerRegistry::instance().put(new AppThemeController(false), ControllerRegistry::Lifetime::Permanent);
    // 5. The root app.
    runRootApp();
}

void AppStartup::runRootApp()
{
    QWidget *root = rootView();
    if (!root) {
        qDebug().noquote() << "[Startup] no root view; the app cannot show";
        return;
    }
    // The fonts have loaded on a worker since the entry (else they load now): in the font database
    // before the first screen lays out its text.
    AppFonts::load();
    delete g_app.data();
    g_app = new MyApp(root, root);
    requestFrame();
    if (steps().onRootApp)
        steps().onRootApp(g_app);
}

QCoro::Task<> AppStartup::_initializeWindowsFirebase()
{
    if (CloudBackend::hasApp())
        co_return;
    auto init = CloudBackend::initializeApp(CloudBackendOptions::fromBuild());
    co_await std::move(init);
}

QCoro::Task<> AppStartup::_initializeMobileServices()
{
    using namespace std::chrono_literals;
    auto protection = runGroup("Screen protection startup failed: ", []() -> QCoro::Task<bool> {
        // Screenshot prevention and data-leakage protection: the phone platform's; none here.
        auto prevention = []() -> QCoro::Task<> { co_return; };
        auto first = withTimeout(prevention(), 3s);
        if (!co_await std::move(first))
            co_return false;
        auto second = withTimeout(prevention(), 3s);
        co_return co_await std::move(second);
    });
    co_await std::move(protection);

    // The cloud backend from the build's settings, as on the desktop: a phone reads them from its
    // platform files, which this program has none of. Only the live chat needs it, so a build without
    // them still starts its notifications below.
    try {
        auto init = steps().initializeCloudBackend ? steps().initializeCloudBackend() : _initializeWindowsFirebase();
        auto limited = withTimeout(std::move(init), 15s);
        if (!co_await std::move(limited))
            qDebug().noquote() << "[Startup] cloud backend still starting; going on";
    } catch (...) {
        qDebug().noquote() << QStringLiteral("Firebase/notification startup failed: ") + describe(std::current_exception());
    }

    auto cloud = runGroup("Firebase/notification startup failed: ", []() -> QCoro::Task<bool> {
        auto app = withTimeout(PushMessaging::initializeApp(), 15s);
        if (!co_await std::move(app))
            co_return false;
        auto notifications = withTimeout(NotificationService::initialize(), 10s);
        if (!co_await std::move(notifications))
            co_return false;
        // Push messages never arrive here: nothing to show in the foreground or to open.
        auto initial = withTimeout(PushMessaging::getInitialMessage(), 5s);
        const std::optional<std::optional<QString>> message = co_await std::move(initial);
        if (message && *message)
            _handleNotificationTap(**message);
        co_return true;
    });
    co_await std::move(cloud);

    auto downloads = runGroup("Downloader startup failed: ", []() -> QCoro::Task<bool> {
        auto tracking = withTimeout(DownloadTrackingService::instance().initialize(), 5s);
        co_return co_await std::move(tracking);
    });
    co_await std::move(downloads);
}

QCoro::Task<> AppStartup::_firebaseMessagingBackgroundHandler(QString)
{
    auto app = PushMessaging::initializeApp();
    co_await std::move(app);
}

void AppStartup::_handleNotificationTap(QString)
{
    // Routing of push messages belongs to the notification service; none arrive on this platform.
}
