#pragma once

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

// A downloaded and verified installer waiting to run.
struct DesktopPendingUpdate {
    QString version;
    QString installerPath;
};

// The self-updater as start-up sees it. Stand-in until the updater lands: nothing is ever
// pending and the check after launch finds nothing; tests can offer a pending installer.
class DesktopUpdater
{
public:
    static DesktopUpdater &instance();

    // The installer to run now, or none. Never fails.
    QCoro::Task<std::optional<DesktopPendingUpdate>> pendingInstallAtLaunch();
    // Starts the installer; true when it started (the process should then end).
    QCoro::Task<bool> launchInstaller(const DesktopPendingUpdate &update);
    // The first call schedules the update check 5 s later; later calls do nothing.
    void checkAfterLaunch();
    int scheduledChecks() const { return m_checksScheduled; }
    int checksRun() const { return m_checksRun; }

    // Test hooks.
    std::function<std::optional<DesktopPendingUpdate>()> pendingProvider;
    std::function<bool(const DesktopPendingUpdate &)> launcher;
    // Ends the process after a started installer (QCoreApplication::exit by default).
    std::function<void()> exitProcess;
    void resetForTest();

private:
    int m_checksScheduled = 0;
    int m_checksRun = 0;
};
