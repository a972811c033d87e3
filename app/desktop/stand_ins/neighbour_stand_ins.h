#pragma once

// Stand-ins for services that start-up calls before their own code lands. Each owner replaces its
// class here with the real one (delete it here). The real controllers and services are included so
// the callers keep one include.

#include "app/controller/homecontroller/usercontroller.h"
#include "app/desktop/media/downloads/download_tracking_service.h"
#include "app/desktop/media/downloads/downloaded_courses_controller.h"
#include "app/services/app_analytics_service.h"
#include "app/services/notification_service.h"
#include "platform/state/controller.h"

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
