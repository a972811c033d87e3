/*
 * Reads and writes student reviews with their authors, and interprets the answer about the
 * student's own review. The review and author readers are strict and throw on a wrong shape,
 * except that a rating may also be text. MyReviewStatus takes the opposite approach and reports an
 * unusable answer through its known flag.
 */
#include "app/models/review/reviewmodel.h"

#include "app/models/record_fields.h"

using JsonRecord::getInt;
using JsonRecord::getString;
using RecordFields::nullable;

namespace {

// A rating arrives as a number or as its digits; text that is not an integer is no rating.
std::optional<qint64> readRating(const Json &object)
{
    const Json &value = JsonRecord::field(object, "rating");
    // Text is handled apart so that it cannot fail the review: "4" gives 4 and "good" gives none.
    // Anything else goes to the strict getter, which still rejects types it does not accept.
    if (value.is_string())
        return parseIntegerText(toQString(value.get_ref<const std::string &>()));
    return getInt(object, "rating");
}

} // namespace

ReviewUser ReviewUser::fromJson(const Json &json)
{
    JsonRecord::requireObject(json, "ReviewUser");
    ReviewUser user;
    user.id = getInt(json, "id");
    user.name = getString(json, "name");
    return user;
}

Json ReviewUser::toJson() const
{
    Json out = Json::object();
    out["id"] = nullable(id);
    out["name"] = nullable(name);
    return out;
}

ReviewModel ReviewModel::fromJson(const Json &json)
{
    JsonRecord::requireObject(json, "ReviewModel");
    ReviewModel review;
    review.id = getInt(json, "id");
    review.user_id = getInt(json, "user_id");
    review.ref_id = getInt(json, "ref_id");
    review.type = getString(json, "type");
    review.rating = readRating(json);
    review.review = getString(json, "review");
    review.status = getString(json, "status");
    review.created_at = getString(json, "created_at");
    review.updated_at = getString(json, "updated_at");
    // A review without an author is valid and leaves user empty. When there is one, its own reader
    // runs, so a badly typed author id fails the whole review.
    if (auto user = JsonRecord::getObject(json, "user"))
        review.user = ReviewUser::fromJson(*user);
    return review;
}

Json ReviewModel::toJson() const
{
    Json out = Json::object();
    out["id"] = nullable(id);
    out["user_id"] = nullable(user_id);
    out["ref_id"] = nullable(ref_id);
    out["type"] = nullable(type);
    out["rating"] = nullable(rating);
    out["review"] = nullable(review);
    out["status"] = nullable(status);
    out["created_at"] = nullable(created_at);
    out["updated_at"] = nullable(updated_at);
    // Unlike the other members, a missing author leaves the key out instead of writing null.
    if (user)
        out["user"] = user->toJson();
    return out;
}

MyReviewStatus MyReviewStatus::fromAnswer(const std::optional<Json> &answer)
{
    MyReviewStatus read;
    // Covers both no answer at all and an answer of another kind, such as a list; known then stays
    // false.
    if (!answer || !answer->is_object())
        return read;
    // Set before the status is looked at, so an empty object gives known with no status. Callers
    // need both members to tell "no status" from "could not find out".
    read.known = true;
    const Json &value = JsonRecord::field(*answer, "status");
    if (!value.is_null())
        read.status = jsonTextForm(value);
    return read;
}
