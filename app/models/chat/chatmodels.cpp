/*
 * Converts the thread rows and messages of the support chat from and to JSON. Plain values pass
 * through wholeNumber or text into optionals, and toJson passes those through nullable.
 * Attachments take a longer route: _firstNonEmpty picks path, address and type from several
 * possible keys, and the path found serves as the last candidate for the address. The address is
 * stored resolved, so toJson writes the resolved form and not the received one.
 */
#include "chatmodels.h"

#include "app/models/json_value_readers.h"
#include "app/models/record_fields.h"
#include "app/restapi/api_url.h"
#include "platform/json/json_values.h"

using RecordFields::nullable;
using RecordFields::wholeNumber;

namespace {

using JsonRecord::field;

std::optional<QString> text(const Json &value)
{
    return JsonValueReaders::textOrAbsent(value);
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
    json["ref_id"] = nullable(ref_id);
    json["name"] = nullable(name);
    json["context_title"] = nullable(context_title);
    json["participant_name"] = nullable(participant_name);
    json["profile_image"] = nullable(profile_image);
    json["last_message"] = nullable(last_message);
    json["time"] = nullable(time);
    json["created_at"] = nullable(created_at);
    json["unread_count"] = nullable(unread_count);
    json["type"] = nullable(type);
    return json;
}

std::optional<QString> ChatDetailModel::_firstNonEmpty(std::initializer_list<const Json *> candidates)
{
    // The order of the candidates is their priority. Given null, "  " and " a.png ", the result is
    // "a.png", so a blank value under one key does not hide a filled one under a later key.
    for (const Json *candidate : candidates) {
        // Null is skipped before the conversion, so that its text form cannot be taken for a real
        // value.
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
    // The candidates are addresses of values inside json and are used only during the call, so
    // nothing is copied and no pointer is kept.
    r.attachment_path
        = _firstNonEmpty({ &field(json, "attachment_path"), &field(json, "media_path"), &field(json, "file_path") });
    // The path is wrapped as Json because the candidates are Json pointers. It has to be a named
    // local, since its address is taken below, and it is null without a path, which makes
    // _firstNonEmpty skip it.
    const Json path = r.attachment_path ? Json(r.attachment_path->toStdString()) : Json();
    // The path must be read before this step. With only "media_path": "a/b.png" sent, the six keys
    // give nothing and "a/b.png" goes on to be resolved; a filled address key takes precedence
    // over it.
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
    json["id"] = nullable(id);
    json["message"] = nullable(message);
    json["sender_id"] = nullable(sender_id);
    json["receiver_id"] = nullable(receiver_id);
    json["ref_id"] = nullable(ref_id);
    json["type"] = nullable(type);
    json["is_read"] = nullable(is_read);
    json["is_mine"] = is_mine;
    json["attachment_path"] = nullable(attachment_path);
    // The address is a plain string, so a message without an attachment writes an empty text here,
    // while the optional fields around it go through nullable.
    json["attachment_url"] = attachment_url.toStdString();
    json["attachment_type"] = nullable(attachment_type);
    json["created_at"] = nullable(created_at);
    json["updated_at"] = nullable(updated_at);
    return json;
}
