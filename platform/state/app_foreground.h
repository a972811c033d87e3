#pragma once

#include <QObject>

// Tells when the application comes back to the foreground (its window active again after the
// student was in another application).
class AppForeground : public QObject
{
    Q_OBJECT
public:
    static AppForeground &instance();

    // Reports a return to the foreground (the application's state watcher and tests call it).
    void notifyResumed() { emit resumed(); }

signals:
    void resumed();

private:
    AppForeground();
};
