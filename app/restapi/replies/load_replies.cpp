#include "app/restapi/replies/load_replies.h"

#include "app/restapi/api_client.h"
#include "app/restapi/replies/reply_rules.h"

#include "platform/json/json.h"
#include "platform/json/json_values.h"

namespace LoadReplies {

namespace {

bool sameMessage(const Json &envelope, const ApiEnvelope &made)
{
    return JsonRecord::field(envelope, "message") == JsonRecord::field(made, "message");
}

// The envelope the transport makes when no reply arrived (no connection, a time-out, a failed
// handshake): never one the backend sent.
bool isNoReply(const Json &envelope)
{
    for (const NetworkErrorKind kind :
        { NetworkErrorKind::Connection, NetworkErrorKind::Timeout, NetworkErrorKind::Tls, NetworkErrorKind::Other }) {
        if (sameMessage(envelope, ApiClient::_networkErrorPayload(kind)))
            return true;
    }
    return false;
}

// The envelope the transport makes for a reply it could not read.
bool isUnreadableReply(const Json &envelope)
{
    return sameMessage(envelope, ApiClient::_unreadableReplyPayload());
}

} // namespace

QString unreachableText()
{
    return QStringLiteral("The academy could not be reached. Check your connection and try again.");
}

QString unreadableText()
{
    return QStringLiteral("The server sent a reply that could not be read. Please try again.");
}

QString busyText()
{
    return QStringLiteral("The academy is busy right now. Please try again in a moment.");
}

std::optional<QString> failure(const Json &envelope)
{
    if (!envelope.is_object())
        return unreadableText();
    const std::optional<qint64> code = jsonInteger(JsonRecord::field(envelope, "status_code"));
    if (!code || *code < 500)
        return std::nullopt;
    if (isNoReply(envelope))
        return unreachableText();
    if (isUnreadableReply(envelope))
        return unreadableText();
    return busyText();
}

std::optional<QString> storedCopyFailure(const Json &envelope)
{
    const Json &value = JsonRecord::field(envelope, kStoredCopyAfterFailure);
    if (!value.is_string())
        return std::nullopt;
    return QString::fromStdString(value.get<std::string>());
}

std::optional<Json> listIn(const Json &envelope, const char *key)
{
    if (failure(envelope))
        return std::nullopt;
    const Json &value = JsonRecord::field(envelope, key);
    if (value.is_null())
        return Json::array();
    if (!value.is_array())
        return std::nullopt;
    return value;
}

QString messageFor(const Json &envelope)
{
    if (const std::optional<QString> why = failure(envelope))
        return *why;
    return ReplyRules::messageText(envelope);
}

} // namespace LoadReplies
