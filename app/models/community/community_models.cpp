/*
 * Turns community JSON into channel, post and comment records; there is no way back to JSON.
 * CommunityPost::fromJson passes the objects of its "comments" list to CommunityComment::fromJson,
 * so one call gives the post with its comments.
 */
#include "community_models.h"

#include "app/models/json_value_readers.h"
#include "platform/json/json.h"
#include "platform/json/json_values.h"

namespace {

using JsonRecord::field;
namespace R = JsonValueReaders;

// The text form of a value, or the given default for a missing key or null (an empty text stays).
QString textOr(const Json &value, const QString &fallback)
{
    // A missing key reaches this test as null too, so one check covers both cases.
    return value.is_null() ? fallback : jsonTextForm(value);
}

} // namespace

CommunityChannel CommunityChannel::fromJson(const Json &json)
{
    CommunityChannel r;
    r.id = R::readInt(field(json, "id"));
    r.name = R::textOrEmpty(field(json, "name"));
    r.description = R::textOrEmpty(field(json, "description"));
    r.is_joined = R::toBool(field(json, "is_joined"));
    r.members_count = R::readInt(field(json, "members_count"));
    r.posts_count = R::readInt(field(json, "posts_count"));
    return r;
}

CommunityComment CommunityComment::fromJson(const Json &json)
{
    CommunityComment r;
    r.comment = R::textOrEmpty(field(json, "comment"));
    r.user_name = textOr(field(json, "user_name"), QStringLiteral("Student"));
    r.created_at = R::textOrEmpty(field(json, "created_at"));
    return r;
}

CommunityPost CommunityPost::fromJson(const Json &json)
{
    CommunityPost r;
    r.id = R::readInt(field(json, "id"));
    r.channel_name = R::textOrEmpty(field(json, "channel_name"));
    r.title = R::textOrEmpty(field(json, "title"));
    r.body = R::textOrEmpty(field(json, "body"));
    r.image = R::textOrEmpty(field(json, "image"));
    r.attachment = R::textOrEmpty(field(json, "attachment"));
    r.allow_comments = R::toBool(field(json, "allow_comments"));
    r.is_pinned = R::toBool(field(json, "is_pinned"));
    // Read from its own key and not derived from the list below, so the two may differ: a count of
    // 12 can come with 3 comments.
    r.comments_count = R::readInt(field(json, "comments_count"));
    r.published_at = R::textOrEmpty(field(json, "published_at"));
    const Json &comments = field(json, "comments");
    // Without a list the post is still valid and simply has no comments. Those that are read keep
    // the order of the reply.
    if (comments.is_array()) {
        for (const Json &element : comments) {
            if (element.is_object())
                r.comments.append(CommunityComment::fromJson(element));
        }
    }
    return r;
}
