/*
 * Turns the two backend replies of the live class panel into plain values the panel can act on.
 * Both readers decode the body and let the status rule say whether the backend accepted. Missing
 * values get defaults, so the panel needs no JSON of its own.
 */
#include "app/desktop/live_classes/desktop_live_class_rules.h"

#include "app/models/json_value_readers.h"
#include "app/restapi/api_envelope.h"
#include "app/restapi/replies/load_replies.h"
#include "app/restapi/replies/reply_rules.h"
#include "platform/json/json.h"
#include "platform/json/json_values.h"

_LiveClass _LiveClass::fromJson(const Json &json)
{
    _LiveClass result;
    // An id that is missing or unreadable becomes 0, which readClasses then drops because it keeps
    // only ids above 0.
    result.id = JsonValueReaders::notifyAsInt(JsonRecord::field(json, "id")).value_or(0);
    const QString title = JsonValueReaders::textOrAbsent(JsonRecord::field(json, "title")).value_or(QString()).trimmed();
    result.title = title.isEmpty() ? QStringLiteral("Live class") : title;
    result.startsAt = JsonValueReaders::localDateTimeValue(JsonRecord::field(json, "starts_at"));
    result.durationMinutes
        = int(JsonValueReaders::notifyAsInt(JsonRecord::field(json, "duration_minutes")).value_or(60));
    // The is_boolean test has to come first, since get<bool> throws on another type. Only a JSON
    // true counts: 1 or "true" reads as false.
    const Json &live = JsonRecord::field(json, "is_live_now");
    result.liveNow = live.is_boolean() && live.get<bool>();
    const Json &join = JsonRecord::field(json, "can_join");
    result.canJoin = join.is_boolean() && join.get<bool>();
    return result;
}

namespace DesktopLiveClassReplies {

ClassList readClasses(const EnvelopeReply &reply)
{
    ClassList read;
    const Json &body = reply.decodeBody();
    read.failure = LoadReplies::failure(body);
    if (read.failure)
        return read;
    // A refusal of the academy's (no status_code 200) holds no classes and hides the panel.
    if (!ReplyRules::statusCodeTextOrHttpIs200(body, reply.statusCode))
        return read;
    // A missing or null list is no class; a list of another shape is a failed load with Retry, never a
    // panel that vanishes with a class live now in it.
    const Json *list = LoadReplies::listAt(body, "data");
    if (!list) {
        read.failure = LoadReplies::unreadableText();
        return read;
    }
    for (const Json &item : *list) {
        // An entry that is not an object is passed over alone, so the other classes still show.
        if (!item.is_object())
            continue;
        const _LiveClass liveClass = _LiveClass::fromJson(item);
        if (liveClass.id > 0)
            read.classes.append(liveClass);
    }
    return read;
}

Join readJoin(const EnvelopeReply &reply, const QString &fallback)
{
    Join join;
    const Json &body = reply.decodeBody();
    if (body.is_object()) {
        join.accepted = ReplyRules::statusCodeTextOrHttpIs200(body, reply.statusCode);
        const Json &data = JsonRecord::field(body, "data");
        if (data.is_object()) {
            const Json &url = JsonRecord::field(data, "join_url");
            join.address = url.is_null() ? QString() : jsonTextForm(url);
        }
    }
    // An accepted reply without an address has nothing to open, so it carries a message too. A
    // caller must test both accepted and address.
    if (!join.accepted || join.address.isEmpty()) {
        const Json &message = body.is_object() ? JsonRecord::field(body, "message") : Json();
        join.message = message.is_null() ? fallback : jsonTextForm(message);
    }
    return join;
}

} // namespace DesktopLiveClassReplies
