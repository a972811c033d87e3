/*
 * Defines start-up coroutines that finish at once: fetchSplash only counts its calls, and
 * getInitialMessage yields no message.
 */
#include "neighbour_stand_ins.h"

#include <QDebug>

QCoro::Task<> UserController::fetchSplash()
{
    ++splashFetches;
    co_return;
}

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
