#include "alltestmodel.h"

#include "app/models/json_value_readers.h"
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

AllTestData AllTestData::fromJson(const Json &json)
{
    using namespace JsonRecord;
    AllTestData r;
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
    r.avg_rating = JsonValueReaders::textOrAbsent(field(json, "avg_rating"));
    r.total_review = getInt(json, "total_review");
    return r;
}

Json AllTestData::toJson() const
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
    json["avg_rating"] = orNull(avg_rating);
    json["total_review"] = orNull(total_review);
    return json;
}
