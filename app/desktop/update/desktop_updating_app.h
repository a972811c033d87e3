#pragma once

#include "desktop_updater.h"

#include <QWidget>

#include <functional>

// The small root app shown instead of the normal one while a pending installer starts. After its
// first frame it waits 1200 ms and launches the installer; when that fails it calls the
// continuation, which brings up the normal app.
class DesktopUpdatingApp : public QWidget
{
    Q_OBJECT
public:
    static constexpr int launchDelayMs = 1200;

    DesktopUpdatingApp(DesktopPendingUpdate update, std::function<void()> continuation, QWidget *parent = nullptr);

    // Called after the first frame.
    void start();

private:
    QCoro::Task<> _launch();

    DesktopPendingUpdate m_update;
    std::function<void()> m_continuation;
    bool m_started = false;
};
