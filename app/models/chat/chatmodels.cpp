#include "chatmodels.h"

#include "app/models/json_value_readers.h"
#include "app/restapi/api_url.h"
#include "platform/json/json_values.h"

namespace {

using JsonRecord::field;

template <typename T> Json orNull(const std::optional<T> &value)
{
    if (!value)
        return nullptr;
    if constexpr (std::is_same_v<T, QString>)
        return value->toStdString();
    else
        return *value;
}

std::optional<QString> text(const Json &value)
{
    return JsonValueReaders::textOrAbsent(value);
}

// The value's text form read as a whole number; none for null or text that does not parse.
std::optional<qint64> wholeNumber(const Json &value)
{
    if (value.is_null())
        return std::nullopt;
    return parseIntegerText(jsonTextForm(value));
}

} // namespace

ChatListModel ChatListModel::fromJson(const Json &json)
{
    ChatListModel r;
    r.ref_id = wholeNumber(field(json, "ref_id"));
    r.name = text(field(json, "name"));
    r.context_title = text(field(json, "context_title"));
    r.participant_name = text(field(json, "participant_name"));
    r.profile_image = text(field(json, "profile_image"));
    r.last_message = text(field(json, "last_message"));
    r.time = text(field(json, "time"));
    r.created_at = text(field(json, "created_at"));
    r.unread_count = wholeNumber(field(json, "unread_count"));
    r.type = text(field(json, "type"));
    return r;
}

Json ChatListModel::toJson() const
{
    Json json = Json::object();
    json["ref_id"] = orNull(ref_id);
    json["name"] = orNull(name);
    json["context_title"] = orNull(context_title);
    json["participant_name"] = orNull(participant_name);
    json["profile_image"] = orNull(profile_image);
    json["last_message"] = orNull(last_message);
    json["time"] = orNull(time);
    json["created_at"] = orNull(created_at);
    json["unread_count"] = orNull(unread_count);
    json["type"] = orNull(type);
    return json;
}

std::optional<QString> ChatDetailModel::_firstNonEmpty(std::initializer_list<const Json *> candidates)
{
    for (const Json *candidate : candidates) {
        if (!candidate || candidate->is_null())
            continue;
        const QString trimmed = jsonTextForm(*candidate).trimmed();
        if (!trimmed.isEmpty())
            return trimmed;
    }
    return std::nullopt;
}

ChatDetailModel ChatDetailModel::fromJson(const Json &json)
{
    ChatDetailModel r;
    r.id = wholeNumber(field(json, "id"));
    r.message = text(field(json, "message"));
    r.sender_id = wholeNumber(field(json, "sender_id"));
    r.receiver_id = wholeNumber(field(json, "receiver_id"));
    r.ref_id = wholeNumber(field(json, "ref_id"));
    r.type = text(field(json, "type"));
    r.is_read = wholeNumber(field(json, "is_read"));
    r.is_mine = JsonValueReaders::flagValue(field(json, "is_mine"));
    r.attachment_path
        = _firstNonEmpty({ &field(json, "attachment_path"), &field(json, "media_path"), &field(json, "file_path") });
    const Json path = r.attachment_path ? Json(r.attachment_path->toStdString()) : Json();
    const std::optional<QString> url
        = _firstNonEmpty({ &field(json, "attachment_url"), &field(json, "media_url"), &field(json, "file_url"),
            &field(json, "image_url"), &field(json, "attachment"), &field(json, "image"), &path });
    r.attachment_url = ApiUrl::resolveMediaUrl(url);
    r.attachment_type = _firstNonEmpty({ &field(json, "attachment_type"), &field(json, "media_type") });
    r.created_at = text(field(json, "created_at"));
    r.updated_at = text(field(json, "updated_at"));
    return r;
}

Json ChatDetailModel::toJson() const
{
    Json json = Json::object();
    json["id"] = orNull(id);
    json["message"] = orNull(message);
    json["sender_id"] = orNull(sender_id);
    json["receiver_id"] = orNull(receiver_id);
    json["ref_id"] = orNull(ref_id);
    json["type"] = orNull(type);
    json["is_read"] = orNull(is_read);
    json["is_mine"] = is_mine;
    json["attachment_path"] = orNull(attachment_path);
    json["attachment_url"] = attachment_url.toStdString();
    json["attachment_type"] = orNull(attachment_type);
    json["created_at"] = orNull(created_at);
    json["updated_at"] = orNull(updated_at);
    return json;
}
