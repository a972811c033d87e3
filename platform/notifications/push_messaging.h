#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

// Push messaging is not available on this platform: a layer that never delivers a message.
class PushMessaging
{
public:
    static QCoro::Task<> initializeApp();
    static QCoro::Task<std::optional<QString>> getInitialMessage();
};
