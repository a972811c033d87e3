#include "platform/state/app_foreground.h"

#include <QGuiApplication>

AppForeground &AppForeground::instance()
{
    static AppForeground foreground;
    return foreground;
}

AppForeground::AppForeground()
{
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (!app)
        return;
    // Active after inactive or hidden is a return; the first activation at start-up is not.
    connect(app, &QGuiApplication::applicationStateChanged, this, [this, last = app->applicationState()](Qt::ApplicationState state) mutable {
        const bool returned = state == Qt::ApplicationActive && last != Qt::ApplicationActive;
        last = state;
        if (returned)
            notifyResumed();
    });
}
