#include "desktop_updater.h"

#include "platform/async/clock.h"

#include <QCoreApplication>
#include <QDebug>

DesktopUpdater &DesktopUpdater::instance()
{
    static DesktopUpdater updater;
    return updater;
}

QCoro::Task<std::optional<DesktopPendingUpdate>> DesktopUpdater::pendingInstallAtLaunch()
{
    try {
        if (pendingProvider)
            co_return pendingProvider();
    } catch (const std::exception &error) {
        qDebug().noquote() << "Update at launch skipped: " + QString::fromUtf8(error.what());
    }
    co_return std::nullopt;
}

QCoro::Task<bool> DesktopUpdater::launchInstaller(const DesktopPendingUpdate &update)
{
    if (launcher)
        co_return launcher(update);
    co_return false;
}

void DesktopUpdater::checkAfterLaunch()
{
    if (m_checksScheduled > 0)
        return;
    ++m_checksScheduled;
    callLater(std::chrono::seconds(5), QCoreApplication::instance(), [this] {
        ++m_checksRun;
        qDebug().noquote() << "[DesktopUpdater] update check: no update source in this build";
    });
}

void DesktopUpdater::resetForTest()
{
    pendingProvider = nullptr;
    launcher = nullptr;
    exitProcess = nullptr;
    m_checksScheduled = 0;
    m_checksRun = 0;
}
