#pragma once

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <optional>

// Fills the response cache in the background once the signed-in student reaches the dashboard, so the
// next screens open from it. The results of the calls are ignored; their cache entries are the point.
class AppDataWarmupService
{
public:
    static constexpr std::chrono::milliseconds kStartPause { 2000 };
    static constexpr std::chrono::milliseconds kGroupPause { 900 };
    static constexpr std::chrono::milliseconds kCallLimit { 12000 };
    static constexpr std::chrono::milliseconds kCallPause { 250 };
    static constexpr std::chrono::seconds kMinimumInterval { 120 };

    AppDataWarmupService() = default;
    AppDataWarmupService(const AppDataWarmupService &) = delete;
    AppDataWarmupService &operator=(const AppDataWarmupService &) = delete;

    static AppDataWarmupService &instance();

    // Starts a run unless one runs or the last one started less than 120 s ago; returns at once.
    void warmUpAfterDashboard();

    bool running() const { return m_running; }
    // When the last run started (monotonic clock ms), if one did.
    std::optional<qint64> lastStart() const { return m_lastStart; }

private:
    using Call = std::function<QCoro::Task<>()>;
    QCoro::Task<> _runWarmup();
    static QCoro::Task<> _runSequential(std::vector<Call> calls);

    bool m_running = false;
    std::optional<qint64> m_lastStart;
};
