/*
 * Runs a fixed set of API calls one after another, in two groups with pauses between them.
 * warmUpAfterDashboard decides whether a run may start, _runWarmup checks for a token and lines up
 * the groups, and _runSequential works through each. A failed or slow call is logged and the next
 * one still runs.
 */
#include "app/services/app_data_warmup_service.h"

#include "app/restapi/api_client.h"
#include "app/restapi/api_services.h"
#include "app/restapi/api_url.h"
#include "app/restapi/token_source.h"
#include "platform/async/clock.h"
#include "platform/async/timeout.h"

#include <QDebug>

#include <exception>

namespace {

QCoro::Task<> warmHome()
{
    auto homePageTask = ApiServices::homePage();
    co_await std::move(homePageTask);
}

QCoro::Task<> warmSettings()
{
    auto getAppSettingTask = ApiServices::getAppSetting();
    co_await std::move(getAppSettingTask);
}

// The same call as the phone drawer's own loader, so it fills the same cache entry.
QCoro::Task<> warmDrawerMenus()
{
    auto getDataCachedTask
        = ApiClient::getDataCached(ApiUrl::endpoint(ApiPath::appDrawerMenus), std::chrono::seconds(900));
    co_await std::move(getDataCachedTask);
}

// Taken by value: the coroutine may go on after its caller has given up waiting.
QCoro::Task<> warmCategories(QString kind)
{
    auto getCategoryListTask = ApiServices::getCategoryList(kind);
    co_await std::move(getCategoryListTask);
}

} // namespace

AppDataWarmupService &AppDataWarmupService::instance()
{
    static AppDataWarmupService service;
    return service;
}

void AppDataWarmupService::warmUpAfterDashboard()
{
    if (m_running)
        return;
    const qint64 now = Clock::instance().monotonicMs();
    // Measured from start to start: after a run begun at 0 s, a call at 119 s is ignored and one
    // at 120 s may run. A run that found no token counts too.
    if (m_lastStart && now - *m_lastStart < std::chrono::milliseconds(kMinimumInterval).count())
        return;
    // Set before the call, because the coroutine starts at once and may finish without suspending;
    // set afterwards, the flag would stay true.
    m_running = true;
    m_lastStart = now;
    _runWarmup(); // runs on by itself
}

QCoro::Task<> AppDataWarmupService::_runWarmup()
{
    try {
        auto readTask = TokenSource::read();
        const auto token = co_await std::move(readTask);
        if (token && !token->isEmpty()) {
            auto delayTask = delay(kStartPause);
            co_await std::move(delayTask);
            std::vector<Call> first;
            first.push_back(warmHome);
            first.push_back(warmSettings);
            first.push_back(warmDrawerMenus);
            auto runSequentialTask = _runSequential(std::move(first));
            co_await std::move(runSequentialTask);
            auto delayTask2 = delay(kGroupPause);
            co_await std::move(delayTask2);
            std::vector<Call> second;
            for (const char *kind : { "paid_video_course", "paid_test_series", "paid_test_batch" }) {
                const QString name = QString::fromLatin1(kind);
                // The lambda only starts the coroutine, which holds its own copy of the name, so a
                // call that overruns doesn't depend on this vector.
                second.push_back([name] { return warmCategories(name); });
            }
            auto runSequentialTask2 = _runSequential(std::move(second));
            co_await std::move(runSequentialTask2);
        }
    } catch (const std::exception &error) {
        qDebug().noquote() << QStringLiteral("App warmup skipped: ") + QString::fromUtf8(error.what());
    }
    // Reached after a caught error as well, so a failed token read doesn't block later runs.
    m_running = false;
}

// Owns the list, so the reference to each call stays valid across the waits.
QCoro::Task<> AppDataWarmupService::_runSequential(std::vector<Call> calls)
{
    for (const Call &call : calls) {
        try {
            // A call that runs out of time goes on by itself and may still fill the cache later.
            auto withTimeoutTask = withTimeout(call(), kCallLimit);
            co_await std::move(withTimeoutTask);
        } catch (const std::exception &error) {
            qDebug().noquote() << QStringLiteral("[AppDataWarmup] call failed: ") + QString::fromUtf8(error.what());
        }
        // Also follows a failed call and the last one, so the groups are 250 + 900 = 1150 ms
        // apart.
        auto delayTask = delay(kCallPause);
        co_await std::move(delayTask);
    }
}
