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
    co_await ApiServices::homePage();
}

QCoro::Task<> warmSettings()
{
    co_await ApiServices::getAppSetting();
}

// The same call as the phone drawer's own loader, so it fills the same cache entry.
QCoro::Task<> warmDrawerMenus()
{
    co_await ApiClient::getDataCached(ApiUrl::endpoint(ApiPath::appDrawerMenus), std::chrono::seconds(900));
}

QCoro::Task<> warmCategories(QString kind)
{
    co_await ApiServices::getCategoryList(kind);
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
    if (m_lastStart && now - *m_lastStart < std::chrono::milliseconds(kMinimumInterval).count())
        return;
    m_running = true;
    m_lastStart = now;
    _runWarmup(); // runs on by itself
}

QCoro::Task<> AppDataWarmupService::_runWarmup()
{
    try {
        const auto token = co_await TokenSource::read();
        if (token && !token->isEmpty()) {
            co_await delay(kStartPause);
            std::vector<Call> first;
            first.push_back(warmHome);
            first.push_back(warmSettings);
            first.push_back(warmDrawerMenus);
            co_await _runSequential(std::move(first));
            co_await delay(kGroupPause);
            std::vector<Call> second;
            for (const char *kind : { "paid_video_course", "paid_test_series", "paid_test_batch" }) {
                const QString name = QString::fromLatin1(kind);
                second.push_back([name] { return warmCategories(name); });
            }
            co_await _runSequential(std::move(second));
        }
    } catch (const std::exception &error) {
        qDebug().noquote() << QStringLiteral("App warmup skipped: ") + QString::fromUtf8(error.what());
    }
    m_running = false;
}

QCoro::Task<> AppDataWarmupService::_runSequential(std::vector<Call> calls)
{
    for (const Call &call : calls) {
        try {
            // A call that runs out of time goes on by itself and may still fill the cache later.
            co_await withTimeout(call(), kCallLimit);
        } catch (const std::exception &error) {
            qDebug().noquote() << QStringLiteral("[AppDataWarmup] call failed: ") + QString::fromUtf8(error.what());
        }
        co_await delay(kCallPause);
    }
}
