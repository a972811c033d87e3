#include "app/app/app_hooks.h"

#include "app/restapi/notice_sink.h"
#include "app/restapi/request_observer.h"
#include "app/restapi/token_source.h"
#include "app/services/app_analytics_service.h"
#include "app/services/secure_storage_service.h"
#include "app/widget/notices.h"

namespace {

class AnalyticsRequestObserver : public RequestObserver
{
public:
    void requestFinished(const FinishedRequest &request) override
    {
        AppAnalyticsService::instance().trackApiRequest(
            request.durationMs, request.errorText, request.method, request.statusCode, request.success, request.url);
    }
};

class NoticeHostSink : public NoticeSink
{
public:
    void errorNotice(const QString &text) override { ::errorToast(text); }
    void closeProgressDialog() override { ::closeProgress(); } // completes by itself
};

} // namespace

void installAppHooks()
{
    static AnalyticsRequestObserver observer;
    static NoticeHostSink notices;
    RequestObserver::install(&observer);
    NoticeSink::install(&notices);
    TokenSource::install(&SecureStorageService::tokenSource());
}
