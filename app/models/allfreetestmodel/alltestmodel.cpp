/*
 * Reads one free test package from JSON and writes it back under the same thirteen keys. A key
 * added to fromJson must also be added to toJson, or its value is lost on a round trip.
 */
#include "alltestmodel.h"

#include "app/models/json_value_readers.h"
#include "app/models/record_fields.h"
#include "platform/json/json_values.h"

using RecordFields::nullable;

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
    // The typed getters used for the other keys are strict about the JSON type. This one goes
    // through the text reader instead, so a rating sent as the number 4.5 is accepted just like
    // the text "4.5".
    r.avg_rating = JsonValueReaders::textOrAbsent(field(json, "avg_rating"));
    r.total_review = getInt(json, "total_review");
    return r;
}

Json AllTestData::toJson() const
{
    Json json = Json::object();
    json["id"] = nullable(id);
    json["sequence"] = nullable(sequence);
    json["title"] = nullable(title);
    json["short_desc"] = nullable(short_desc);
    json["desc"] = nullable(desc);
    json["image"] = nullable(image);
    json["price"] = nullable(price);
    json["offer_price"] = nullable(offer_price);
    json["category_name"] = nullable(category_name);
    json["total_assign_test"] = nullable(total_assign_test);
    json["purchase_or_not"] = nullable(purchase_or_not);
    json["avg_rating"] = nullable(avg_rating);
    json["total_review"] = nullable(total_review);
    return json;
}
