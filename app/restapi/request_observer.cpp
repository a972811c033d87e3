/*
 * Keeps one process-wide observer pointer and forwards finished requests to it directly, without a
 * lock.
 */
#include "app/restapi/request_observer.h"

namespace {

RequestObserver *g_observer = nullptr;

} // namespace

void RequestObserver::install(RequestObserver *observer)
{
    g_observer = observer;
}

void RequestObserver::report(const FinishedRequest &request)
{
    if (g_observer)
        g_observer->requestFinished(request);
}
