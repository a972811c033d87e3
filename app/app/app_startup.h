#pragma once

#include <QCoroTask>
#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>

class MyApp;

// The app's start: the pending-update gate, the native services in a fixed order with a time
// limit each, the theme controller, then the root app.
class AppStartup
{
public:
    static constexpr std::chrono::milliseconds screenProtectionLimit { 3000 };
    static constexpr std::chrono::milliseconds cloudInitLimit { 10000 };
    static constexpr std::chrono::milliseconds orientationLimit { 3000 };

    // Replaceable steps (tests); an empty function runs the real step.
    struct Steps {
        std::function<QCoro::Task<>()> initializeMediaEngine;
        std::function<QCoro::Task<bool>()> enableScreenProtection;
        std::function<QCoro::Task<>()> initializeCloudBackend;
        // Called once the root app runs.
        std::function<void(MyApp *)> onRootApp;
    };
    static Steps &steps();

    // The view the app builds in: the engine's root view, or the one a test set.
    static QWidget *rootView();
    static void setRootView(QWidget *root);
    // The running root app, or null.
    static MyApp *rootApp();
    // Drops the root app and the registry (tests).
    static void resetForTest();

    static QCoro::Task<> main();
    static QCoro::Task<> _startApp(bool desktop);
    static QCoro::Task<> _initializeWindowsFirebase();
    static QCoro::Task<> _initializeMobileServices();
    static QCoro::Task<> _firebaseMessagingBackgroundHandler(QString message);
    static void _handleNotificationTap(QString message);

private:
    static void runRootApp();
};
