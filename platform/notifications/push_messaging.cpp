/*
 * Stands in for push messaging: both tasks finish without a message.
 */
#include "push_messaging.h"

QCoro::Task<> PushMessaging::initializeApp()
{
    co_return;
}

QCoro::Task<std::optional<QString>> PushMessaging::getInitialMessage()
{
    co_return std::nullopt;
}
