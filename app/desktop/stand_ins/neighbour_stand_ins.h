#pragma once

// Stand-ins for services and controllers that start-up, the splash and the root app call before
// their own code lands. Each owner replaces its class here with the real one (delete it here).

#include "app/services/app_analytics_service.h"
#include "platform/state/controller.h"

#include <QCoroTask>
#include <QString>

#include <optional>

// Loads the splash slides; the stand-in has nothing to load.
class UserController : public Controller
{
    Q_OBJECT
public:
    QCoro::Task<> fetchSplash();
    int splashFetches = 0;
};

class NotificationService
{
public:
    static QCoro::Task<> initialize();
};

// Built at once and kept for the process; starts no file or network work.
class DownloadedCoursesController : public Controller
{
    Q_OBJECT
};

class DownloadTrackingService
{
public:
    static QCoro::Task<> initialize();
};

// Push messaging is not available on this platform: a layer that never delivers a message.
class PushMessaging
{
public:
    static QCoro::Task<> initializeApp();
    static QCoro::Task<std::optional<QString>> getInitialMessage();
};
