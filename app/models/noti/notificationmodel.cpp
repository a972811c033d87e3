/*
 * Reads one notification record from JSON into a NotifyModel and writes it back out in two shapes.
 * fromJson settles alternative key names, metadata that may be encoded as text, and the read
 * state, so the rest of the struct holds one settled form. toJson writes that form under a single
 * set of keys, while toNotificationPayload merges the metadata with routing values for a tap.
 */
#include "app/models/noti/notificationmodel.h"

#include "app/models/json_value_readers.h"
#include "app/models/record_fields.h"

using JsonRecord::field;
using JsonRecord::getString;
using RecordFields::firstKey;
using RecordFields::nullable;

namespace {

// Metadata arrives as an object or as the JSON text of one; anything else carries no metadata.
Json readMetadata(const Json &value)
{
    if (value.is_object())
        return value;
    if (value.is_string()) {
        const std::string &text = value.get_ref<const std::string &>();
        // The view borrows the string's bytes, which stay alive through value. Text such as [1]
        // parses but is no object, so it falls through to the empty object below.
        if (auto decoded = parseJson(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
            decoded && decoded->is_object())
            return *decoded;
    }
    return Json::object();
}

// Keeps zero apart from absent: 0 gives "0", no value gives the empty text.
QString decimalOrEmpty(const std::optional<qint64> &value)
{
    return value ? QString::number(*value) : QString();
}

} // namespace

std::optional<qint64> NotifyModel::_asInt(const Json &value)
{
    return JsonValueReaders::notifyAsInt(value);
}

NotifyModel NotifyModel::fromJson(const Json &json)
{
    JsonRecord::requireObject(json, "NotifyModel");
    NotifyModel item;
    item.id = _asInt(field(json, "id"));
    item.image = getString(json, "image");
    item.title = getString(json, "title");
    item.shortDesc = getString(json, "short_desc");
    item.dateTime = getString(json, "date_time");
    // Three key names are accepted here, but toJson writes only action_type, so a record read from
    // "screen" changes its key on the way out.
    item.actionType = getString(json, firstKey(json, { "action_type", "type", "screen" }));
    item.actionId = _asInt(field(json, "action_id"));
    item.actionUrl = getString(json, firstKey(json, { "action_url", "url" }));
    item.metadata = readMetadata(field(json, "metadata"));
    item.readAt = JsonValueReaders::textOrAbsent(field(json, "read_at"));
    item.openedAt = JsonValueReaders::textOrAbsent(field(json, "opened_at"));
    item.openCount = _asInt(field(json, "open_count")).value_or(0);
    // Needs readAt to be set already. A record whose is_read flag is unset still counts as read
    // when read_at holds real text; the empty text and the literal text "null" don't count.
    item.isRead = JsonValueReaders::flagValue(field(json, "is_read"))
        || (item.readAt && !item.readAt->isEmpty() && *item.readAt != QLatin1String("null"));
    return item;
}

Json NotifyModel::toJson() const
{
    Json out = Json::object();
    out["id"] = nullable(id);
    out["image"] = nullable(image);
    out["title"] = nullable(title);
    out["short_desc"] = nullable(shortDesc);
    out["date_time"] = nullable(dateTime);
    out["action_type"] = nullable(actionType);
    out["action_id"] = nullable(actionId);
    out["action_url"] = nullable(actionUrl);
    out["metadata"] = metadata;
    out["is_read"] = isRead;
    out["read_at"] = nullable(readAt);
    out["opened_at"] = nullable(openedAt);
    out["open_count"] = openCount;
    return out;
}

Json NotifyModel::toNotificationPayload() const
{
    // Works on a copy, so the model's metadata stays unchanged. The routing keys are set
    // afterwards and replace metadata entries of the same name.
    Json payload = metadata.is_object() ? metadata : Json::object();
    const std::string kind = actionType ? actionType->toStdString() : std::string("notification");
    payload["type"] = kind;
    payload["screen"] = kind;
    // The two ids swap roles here: id 7 with actionId 42 gives "id" = "42" and "notification_id" =
    // "7", both as text.
    payload["id"] = decimalOrEmpty(actionId).toStdString();
    payload["notification_id"] = decimalOrEmpty(id).toStdString();
    payload["image"] = image.value_or(QString()).toStdString();
    payload["url"] = actionUrl.value_or(QString()).toStdString();
    return payload;
}
