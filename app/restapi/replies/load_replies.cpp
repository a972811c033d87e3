#include "app/restapi/replies/load_replies.h"

#include "app/restapi/api_client.h"
#include "app/restapi/replies/reply_rules.h"

#include "platform/json/json.h"
#include "platform/json/json_values.h"

namespace LoadReplies {

QString unreadableText()
{
    return ReplyRules::messageText(ApiClient::_unreadableReplyPayload());
}

QString busyText()
{
    return ApiClient::_cleanMessage(QString(), 503, QString(), QString());
}

std::optional<QString> failure(const Json &envelope)
{
    if (!envelope.is_object())
        return unreadableText();
    const std::optional<qint64> code = jsonInteger(JsonRecord::field(envelope, "status_code"));
    if (!code || *code < 500)
        return std::nullopt;
    // The transport has put the words in already: its sentence for no reply or an unreadable one, the
    // cleaned message of an HTTP error (the busy text for 500, 502, 503 and 504 without a message).
    // What is left without words is a body the academy sent with a 2xx status.
    const QString words = ReplyRules::messageText(envelope).trimmed();
    if (!words.isEmpty())
        return words;
    return ApiClient::_cleanMessage(QString(), 0, QString(), QString());
}

std::optional<QString> storedCopyFailure(const Json &envelope)
{
    const Json &value = JsonRecord::field(envelope, kStoredCopyAfterFailure);
    if (!value.is_string())
        return std::nullopt;
    return QString::fromStdString(value.get<std::string>());
}

const Json *listAt(const Json &object, const char *key)
{
    static const Json empty = Json::array();
    if (object.is_null())
        return &empty;
    if (!object.is_object())
        return nullptr;
    const Json &value = JsonRecord::field(object, key);
    if (value.is_null())
        return &empty;
    return value.is_array() ? &value : nullptr;
}

std::optional<Json> listIn(const Json &envelope, const char *key)
{
    if (failure(envelope))
        return std::nullopt;
    const Json *list = listAt(envelope, key);
    if (!list)
        return std::nullopt;
    return *list;
}

QString messageFor(const Json &envelope)
{
    if (const std::optional<QString> why = failure(envelope))
        return *why;
    return ReplyRules::messageText(envelope);
}

} // namespace LoadReplies
