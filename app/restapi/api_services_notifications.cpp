/*
 * Lists notifications, marks one or all of them as read, and fetches the unread summary. The list
 * goes through the shared token helper and lets exceptions through; the other calls stop early
 * without a token and turn exceptions into false or std::nullopt without logging.
 */
#include "app/restapi/api_services.h"

#include "app/restapi/api_services_requests.h"
#include "platform/json/json.h"

#include <QDateTime>
#include <QDebug>
#include <QHttpMultiPart>
#include <QNetworkRequest>
#include <QUrl>

using namespace ApiServicesRequests;

// ---- Notifications ----

QCoro::Task<EnvelopeReply> ApiServices::getNotification(int pageNumber)
{
    return getWithToken(page(ApiUrl::endpoint(ApiPath::notificationGet), pageNumber));
}

QCoro::Task<bool> ApiServices::markNotificationOpen(qint64 notificationId)
{
    // The work and the id check are done in _postNotificationState; this is the public entry to
    // it.
    return _postNotificationState(notificationId);
}

QCoro::Task<bool> ApiServices::_postNotificationState(qint64 notificationId)
{
    try {
        // Ids start at 1, so 0 or a negative value is refused before the token is read or anything
        // is sent.
        if (notificationId < 1)
            co_return false;
        auto tokenRead = TokenSource::readOrNone();
        const auto token = co_await std::move(tokenRead);
        if (!token)
            co_return false;
        Json body = Json::object();
        body["notification_id"] = notificationId;
        auto sending
            = ApiClient::postData(ApiUrl::endpoint(ApiPath::notificationOpen), tokenHeaders(token), text(body));
        auto result = co_await std::move(sending);
        // True means that the reply's status code was 200. A false does not say whether the id,
        // the token, the connection or the server was the cause.
        co_return ReplyRules::statusCodeIs200(std::move(result));
    } catch (const std::exception &) {
        co_return false;
    }
}

QCoro::Task<bool> ApiServices::markAllNotificationsRead()
{
    try {
        auto tokenRead = TokenSource::readOrNone();
        const auto token = co_await std::move(tokenRead);
        if (!token)
            co_return false;
        // The body is the literal text of an empty object, since there are no fields to send.
        auto sending = ApiClient::postData(
            ApiUrl::endpoint(ApiPath::notificationMarkAllRead), tokenHeaders(token), QStringLiteral("{}"));
        auto result = co_await std::move(sending);
        co_return ReplyRules::statusCodeIs200(std::move(result));
    } catch (const std::exception &) {
        co_return false;
    }
}

QCoro::Task<std::optional<Json>> ApiServices::getNotificationUnreadSummary()
{
    try {
        auto tokenRead = TokenSource::readOrNone();
        const auto token = co_await std::move(tokenRead);
        if (!token)
            co_return std::nullopt;
        auto sending = ApiClient::getData(ApiUrl::endpoint(ApiPath::notificationUnreadSummary), tokenHeaders(token));
        auto result = co_await std::move(sending);
        // An empty result can mean no token, an exception or a reply that dataObject found no
        // object in; callers should treat it as "not known" and not as zero unread.
        co_return ApiReplies::dataObject(std::move(result));
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
}
