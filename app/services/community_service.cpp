/*
 * Talks to the community endpoints: two list loads, one post load and three actions that return a
 * sentence to show. Each call builds a request with a token asked for at that moment, sends it
 * through OwnRequest, and turns the answer into one reply object with _decode, so the later checks
 * look at status_code, message and data whatever the server sent. A reply that fails those checks
 * becomes an exception carrying its message or a fixed fallback; transport errors pass through
 * untouched. No state is kept between calls.
 */
#include "app/services/community_service.h"

#include "app/restapi/api_client.h"
#include "app/restapi/api_envelope.h"
#include "app/restapi/api_url.h"
#include "app/restapi/own_request.h"
#include "app/restapi/replies/load_replies.h"
#include "app/restapi/replies/reply_rules.h"
#include "app/restapi/token_source.h"
#include "platform/json/json.h"
#include "platform/json/json_values.h"

#include <QNetworkRequest>
#include <QUrl>

namespace {

// Sets only the exchange limit, to 12000 ms, and leaves the other limits at their defaults.
// request() reads the token before OwnRequest starts, so that wait is not covered by this limit.
OwnRequest::Limits limits()
{
    OwnRequest::Limits result;
    result.exchange = CommunityService::kTimeout;
    return result;
}

// The address is taken by value, as in the other coroutines here: a reference parameter could
// dangle once the coroutine suspends and its caller's string is gone.
QCoro::Task<QNetworkRequest> request(QString url)
{
    auto readOrNoneTask = TokenSource::readOrNone();
    const std::optional<QString> token = co_await std::move(readOrNoneTask);
    QNetworkRequest result { QUrl(url) };
    for (const auto &[name, value] : CommunityService::_headers(token))
        result.setRawHeader(name, value);
    co_return result;
}

// Hands back the undecoded reply because postDetail needs the HTTP status and the raw body; _get
// is the variant that decodes.
QCoro::Task<HttpReply> fetch(QString url)
{
    auto requestTask = request(url);
    const QNetworkRequest built = co_await std::move(requestTask);
    auto getTask = OwnRequest::get(built, limits());
    const HttpReply reply = co_await std::move(getTask);
    co_return reply;
}

// The reply's message in text form when it has one, else fallback.
QString messageOr(const Json &reply, const char *fallback)
{
    return ReplyRules::messageTextOr(reply, QString::fromUtf8(fallback));
}

// Never returns, so code after a failed check can rely on the shape that was checked.
[[noreturn]] void fail(const Json &reply, const char *fallback)
{
    throw CommunityServiceError(messageOr(reply, fallback).toStdString());
}

// The JSON objects of a list, in order; other elements are skipped.
template <class T> QList<T> objectsOf(const Json &list)
{
    // Callers have already checked that the list is an array. For example, two objects with a null
    // between them give two entries, and an empty array gives an empty list, not an error.
    QList<T> result;
    for (const Json &element : list) {
        if (element.is_object())
            result.append(T::fromJson(element));
    }
    return result;
}

} // namespace

QList<QPair<QByteArray, QByteArray>> CommunityService::_headers(const std::optional<QString> &token)
{
    QList<QPair<QByteArray, QByteArray>> headers
        = { { "accept", "application/json" }, { "content-type", "application/json" } };
    // An empty token counts as signed out: without this check the header would be sent as a bare
    // "Bearer ".
    if (token && !token->isEmpty())
        headers.append({ "authorization", "Bearer " + token->toUtf8() });
    return headers;
}

Json CommunityService::_decode(int httpStatus, const QByteArray &body)
{
    // The body is tried before the HTTP status, so a JSON object sent with an error status keeps
    // the backend's own message.
    const std::optional<Json> decoded = parseJson(body);
    if (decoded && decoded->is_object())
        return *decoded;
    // A success whose body is not a JSON object (a proxy's or a captive portal's web page, a list, a
    // bare value) is not the backend's answer: it reads as the transport's unreadable reply, so nothing
    // counts as done: no join, no leave, no comment.
    if (httpStatus >= 200 && httpStatus <= 299 && !body.trimmed().isEmpty())
        return ApiClient::_unreadableReplyPayload();
    // Gives callers the same three members as a backend reply. A 502 with an HTML page becomes
    // status_code 502 with null data, which the loads' array and object checks also refuse.
    Json reply = Json::object();
    reply["status_code"] = httpStatus;
    reply["message"] = "Unable to connect to community";
    reply["data"] = nullptr;
    return reply;
}

QCoro::Task<Json> CommunityService::_get(QString url)
{
    auto fetchTask = fetch(url);
    const HttpReply reply = co_await std::move(fetchTask);
    co_return _decode(reply.statusCode, reply.body);
}

QCoro::Task<Json> CommunityService::_post(QString url, Json body)
{
    auto requestTask = request(url);
    const QNetworkRequest built = co_await std::move(requestTask);
    // The body is serialized here, so callers pass a Json object and never its text.
    const QByteArray text = QByteArray::fromStdString(dumpJson(body));
    auto postTask = OwnRequest::post(built, text, limits());
    const HttpReply reply = co_await std::move(postTask);
    co_return _decode(reply.statusCode, reply.body);
}

QCoro::Task<QList<CommunityChannel>> CommunityService::channels()
{
    const QString url = ApiUrl::endpoint(ApiPath::communityChannels);
    auto getTask = _get(url);
    const Json reply = co_await std::move(getTask);
    const Json &data = JsonRecord::field(reply, "data");
    // Both conditions are needed: a status of 200 alone does not prove that data is a list to
    // iterate.
    if (!ReplyRules::statusCodeIs200(reply) || !data.is_array())
        fail(reply, "Unable to load community");
    co_return objectsOf<CommunityChannel>(data);
}

QCoro::Task<QList<CommunityPost>> CommunityService::posts(std::optional<qint64> channelId)
{
    QString url = ApiUrl::endpoint(ApiPath::communityPosts);
    // Without a channel the query is left off altogether; channel 7 adds "?channel_id=7".
    if (channelId)
        url += QStringLiteral("?channel_id=%1").arg(*channelId);
    auto getTask = _get(url);
    const Json reply = co_await std::move(getTask);
    const Json &data = JsonRecord::field(reply, "data");
    // The posts sit one level deeper than the channels, in data.items, so data must be an object
    // before items is looked up.
    if (!ReplyRules::statusCodeIs200(reply) || !data.is_object() || !JsonRecord::field(data, "items").is_array())
        fail(reply, "Unable to load posts");
    co_return objectsOf<CommunityPost>(JsonRecord::field(data, "items"));
}

QCoro::Task<CommunityPost> CommunityService::postDetail(qint64 postId)
{
    const QString url = ApiUrl::communityPostDetail(postId);
    auto fetchTask = fetch(url);
    const HttpReply http = co_await std::move(fetchTask);
    const Json reply = _decode(http.statusCode, http.body);
    const Json &data = JsonRecord::field(reply, "data");
    // Parsed again from the raw body because _decode has replaced anything that is not an object
    // with an object of its own, which hides the difference this check needs. A 404 with an HTML
    // page throws CommunityLoadError here.
    const std::optional<Json> decoded = parseJson(http.body);
    if (!decoded || !decoded->is_object() || http.statusCode >= 500 || LoadReplies::failure(reply))
        throw CommunityLoadError(messageOr(reply, "Unable to load post").toStdString());
    // Must follow the load check: CommunityLoadError derives from CommunityServiceError, and only
    // the earlier throw lets a page tell a failed load from a refusal.
    if (!ReplyRules::statusCodeIs200(reply) || !data.is_object())
        fail(reply, "Unable to load post");
    co_return CommunityPost::fromJson(data);
}

// Shared by join, leave and comment. The success and failure texts are fallbacks: a message in the
// reply wins over either.
QCoro::Task<QString> CommunityService::_action(QString path, Json body, QString success, QString failure)
{
    const QString url = ApiUrl::base() + path;
    auto postTask = _post(url, std::move(body));
    const Json reply = co_await std::move(postTask);
    // Only the status is checked, since an action needs nothing from data. The temporary UTF-8
    // bytes live until the whole call expression ends, long enough for fail() to copy them.
    if (!ReplyRules::statusCodeIs200(reply))
        fail(reply, failure.toUtf8().constData());
    co_return messageOr(reply, success.toUtf8().constData());
}

QCoro::Task<QString> CommunityService::join(qint64 channelId)
{
    Json body = Json::object();
    body["channel_id"] = channelId;
    const QString path = QString::fromLatin1(ApiPath::communityChannelJoin);
    const QString success = QStringLiteral("Joined community channel");
    const QString failure = QStringLiteral("Unable to join channel");
    auto actionTask = _action(path, std::move(body), success, failure);
    co_return co_await std::move(actionTask);
}

// Sends the same body as join; the path and the two fallback texts make the difference.
QCoro::Task<QString> CommunityService::leave(qint64 channelId)
{
    Json body = Json::object();
    body["channel_id"] = channelId;
    const QString path = QString::fromLatin1(ApiPath::communityChannelLeave);
    const QString success = QStringLiteral("Community channel muted");
    const QString failure = QStringLiteral("Unable to leave channel");
    auto actionTask = _action(path, std::move(body), success, failure);
    co_return co_await std::move(actionTask);
}

QCoro::Task<QString> CommunityService::comment(qint64 postId, QString comment)
{
    Json body = Json::object();
    body["post_id"] = postId;
    // toStdString gives UTF-8, the encoding JSON text needs, so non-Latin comments survive. The
    // text is sent as given, without trimming or an empty check.
    body["comment"] = comment.toStdString();
    const QString path = QString::fromLatin1(ApiPath::communityComments);
    const QString success = QStringLiteral("Comment submitted");
    const QString failure = QStringLiteral("Unable to submit comment");
    auto actionTask = _action(path, std::move(body), success, failure);
    co_return co_await std::move(actionTask);
}
