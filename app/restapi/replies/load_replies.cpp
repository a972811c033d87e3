#include "app/restapi/replies/load_replies.h"

#include "app/restapi/api_client.h"
#include "app/restapi/replies/reply_rules.h"

#include "platform/json/json.h"
#include "platform/json/json_values.h"

namespace LoadReplies {

QString unreadableText()
{
    return QStringLiteral("The server sent a reply that could not be read. Please try again.");
}

std::optional<QString> failure(const Json &envelope)
{
    // The transport's unreadable reply (a web page in place of the JSON, a body cut short) reads as
    // the page's own words for a reply that could not be read.
    if (!envelope.is_object() || envelope == ApiClient::_unreadableReplyPayload())
        return unreadableText();
    const std::optional<qint64> code = jsonInteger(JsonRecord::field(envelope, "status_code"));
    if (code && *code >= 500)
        return ReplyRules::trimmedMessageOr(envelope, QStringLiteral("Something went wrong. Please try again."));
    return std::nullopt;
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

} // namespace LoadReplies
