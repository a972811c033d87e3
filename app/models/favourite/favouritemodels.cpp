#include "favouritemodels.h"

#include "platform/json/json_values.h"

namespace {

template <typename T> Json orNull(const std::optional<T> &value)
{
    if (!value)
        return nullptr;
    if constexpr (std::is_same_v<T, QString>)
        return value->toStdString();
    else
        return *value;
}

} // namespace

VideoFavModel VideoFavModel::fromJson(const Json &json)
{
    using namespace JsonRecord;
    VideoFavModel r;
    r.id = getInt(json, "id");
    r.sequence = getInt(json, "sequence");
    r.title = getString(json, "title");
    r.short_desc = getString(json, "short_desc");
    r.desc = getString(json, "desc");
    r.image = getString(json, "image");
    r.price = getString(json, "price");
    r.offer_price = getString(json, "offer_price");
    r.category_name = getString(json, "category_name");
    r.total_assign_video = getInt(json, "total_assign_video");
    r.purchase_or_not = getBool(json, "purchase_or_not");
    return r;
}

Json VideoFavModel::toJson() const
{
    Json json = Json::object();
    json["id"] = orNull(id);
    json["sequence"] = orNull(sequence);
    json["title"] = orNull(title);
    json["short_desc"] = orNull(short_desc);
    json["desc"] = orNull(desc);
    json["image"] = orNull(image);
    json["price"] = orNull(price);
    json["offer_price"] = orNull(offer_price);
    json["category_name"] = orNull(category_name);
    json["total_assign_video"] = orNull(total_assign_video);
    json["purchase_or_not"] = orNull(purchase_or_not);
    return json;
}

TestFavData TestFavData::fromJson(const Json &json)
{
    using namespace JsonRecord;
    TestFavData r;
    r.id = getInt(json, "id");
    r.sequence = getInt(json, "sequence");
    r.title = getString(json, "title");
    r.short_desc = getString(json, "short_desc");
    r.desc = getString(json, "desc");
    r.image = getString(json, "image");
    r.price = getString(json, "price");
    r.offer_price = getString(json, "offer_price");
    r.category_name = getString(json, "category_name");
    r.total_assign_test = getInt(json, "total_assign_test");
    r.purchase_or_not = getBool(json, "purchase_or_not");
    return r;
}

Json TestFavData::toJson() const
{
    Json json = Json::object();
    json["id"] = orNull(id);
    json["sequence"] = orNull(sequence);
    json["title"] = orNull(title);
    json["short_desc"] = orNull(short_desc);
    json["desc"] = orNull(desc);
    json["image"] = orNull(image);
    json["price"] = orNull(price);
    json["offer_price"] = orNull(offer_price);
    json["category_name"] = orNull(category_name);
    json["total_assign_test"] = orNull(total_assign_test);
    json["purchase_or_not"] = orNull(purchase_or_not);
    return json;
}

EbookFavModel EbookFavModel::fromJson(const Json &json)
{
    using namespace JsonRecord;
    EbookFavModel r;
    r.id = getInt(json, "id");
    r.slug = getString(json, "slug");
    r.short_desc = getString(json, "short_desc");
    r.desc = getString(json, "desc");
    r.image = getString(json, "image");
    r.price = getString(json, "price");
    r.offer_price = getString(json, "offer_price");
    r.status = getString(json, "status");
    r.created_at = getString(json, "created_at");
    r.updated_at = getString(json, "updated_at");
    r.subject = getString(json, "subject");
    r.purchase_or_not = getBool(json, "purchase_or_not");
    return r;
}

Json EbookFavModel::toJson() const
{
    Json json = Json::object();
    json["id"] = orNull(id);
    json["slug"] = orNull(slug);
    json["short_desc"] = orNull(short_desc);
    json["desc"] = orNull(desc);
    json["image"] = orNull(image);
    json["price"] = orNull(price);
    json["offer_price"] = orNull(offer_price);
    json["status"] = orNull(status);
    json["created_at"] = orNull(created_at);
    json["updated_at"] = orNull(updated_at);
    json["subject"] = orNull(subject);
    json["purchase_or_not"] = orNull(purchase_or_not);
    return json;
}
