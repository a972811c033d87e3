/*
 * Turns the JSON answer of a doubt thread into a list of DoubtMessage values. messagesOf picks out
 * the message objects, and DoubtMessage::fromJson fills each one through the single-field readers,
 * most of which rest on firstNonEmpty. Missing or oddly typed fields give empty strings or
 * defaults, so one incomplete message does not cost the rest of the thread.
 */
#include "app/screen/doubts/doubt_thread_rules.h"

#include "app/restapi/api_url.h"
#include "platform/json/json.h"
#include "platform/json/json_values.h"

DoubtMessage DoubtMessage::fromJson(const Json &message)
{
    DoubtMessage read;
    read.own = DoubtThreadRules::isOwnMessage(message);
    const Json &text = JsonRecord::field(message, "message");
    read.text = text.is_null() ? QString() : jsonTextForm(text);
    read.link = DoubtThreadRules::linkOf(message);
    read.kind = DoubtThreadRules::kindOf(message);
    read.time = DoubtThreadRules::timeOf(message);
    return read;
}

namespace DoubtThreadRules {

QList<DoubtMessage> messagesOf(const std::optional<Json> &thread)
{
    QList<DoubtMessage> list;
    if (!thread || !thread->is_object())
        return list;
    const Json &messages = JsonRecord::field(*thread, "messages");
    if (!messages.is_array())
        return list;
    for (const Json &entry : messages)
        if (entry.is_object())
            list.append(DoubtMessage::fromJson(entry));
    return list;
}

// The order of keys is their priority. A value of blanks counts as missing, so {"time": " ",
// "created_at": "10:30"} read with those two keys gives "10:30".
std::optional<QString> firstNonEmpty(const Json &message, std::initializer_list<const char *> keys)
{
    for (const char *key : keys) {
        const Json &value = JsonRecord::field(message, key);
        if (value.is_null())
            continue;
        const QString text = jsonTextForm(value).trimmed();
        if (!text.isEmpty())
            return text;
    }
    return std::nullopt;
}

bool isOwnMessage(const Json &message)
{
    const Json &mine = JsonRecord::field(message, "is_mine");
    if (mine.is_null()) {
        // Without the flag, everything not sent by the academy (sender 1) is the student's.
        const std::optional<double> sender = jsonNumber(JsonRecord::field(message, "sender_id"));
        // A missing or unreadable sender counts as 0 and so as the student's: 1 gives false, 7 and
        // no sender give true.
        return (sender ? qint64(*sender) : 0) != 1;
    }
    if (mine.is_boolean())
        return mine.get<bool>();
    if (mine.is_number())
        return jsonNumber(mine) == 1.0;
    if (mine.is_string()) {
        const QString text = jsonTextForm(mine);
        return text == QLatin1String("1") || text.toLower() == QLatin1String("true");
    }
    // An array or object as the flag reads as not own, without a look at the sender.
    return false;
}

QString linkOf(const Json &message)
{
    return ApiUrl::resolveMediaUrl(firstNonEmpty(message,
        { "attachment_url", "media_url", "file_url", "image_url", "attachment", "image", "attachment_path",
            "media_path", "file_path" }));
}

QString kindOf(const Json &message)
{
    return firstNonEmpty(message, { "attachment_type", "media_type" }).value_or(QString());
}

QString timeOf(const Json &message)
{
    return firstNonEmpty(message, { "created_at_human", "time", "created_at" }).value_or(QString());
}

} // namespace DoubtThreadRules
