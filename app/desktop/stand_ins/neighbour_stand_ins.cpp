#include "neighbour_stand_ins.h"

#include <QDebug>

QCoro::Task<> UserController::fetchSplash()
{
    ++splashFetches;
    co_return;
}

AppAnalyticsService &AppAnalyticsService::instance()
{
    static AppAnalyticsService service;
    return service;
}

void AppAnalyticsService::trackScreen(const QString &screenName, const std::optional<QString> &)
{
    trackedScreens << screenName;
}

void AppAnalyticsService::startHeartbeat(const QString &) { }

QCoro::Task<> NotificationService::initialize()
{
    co_return;
}

QCoro::Task<> DownloadTrackingService::initialize()
{
    co_return;
}

QCoro::Task<> PushMessaging::initializeApp()
{
    co_return;
}

QCoro::Task<std::optional<QString>> PushMessaging::getInitialMessage()
{
    co_return std::nullopt;
}
