/*
 * Reads and writes the three kinds of favourites as flat records, one JSON key per field. Each
 * fromJson fills a local record through the strict getters and returns it at the end, so a
 * throwing getter leaves the caller with no half-read record. Each toJson writes back the same
 * keys that its fromJson reads. The three types share no code, so a key common to them has to be
 * changed in each pair of methods.
 */
#include "favouritemodels.h"

#include "app/models/record_fields.h"
#include "platform/json/json_values.h"

using RecordFields::nullable;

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
    // Prices are text in these records: "499" is read, while the JSON number 499 is a wrong type
    // and throws.
    r.price = getString(json, "price");
    r.offer_price = getString(json, "offer_price");
    r.category_name = getString(json, "category_name");
    r.total_assign_video = getInt(json, "total_assign_video");
    r.purchase_or_not = getBool(json, "purchase_or_not");
    return r;
}

// Key names repeat those of fromJson exactly; a spelling that differs here would come back as an
// absent field at the next read.
Json VideoFavModel::toJson() const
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
    json["total_assign_video"] = nullable(total_assign_video);
    json["purchase_or_not"] = nullable(purchase_or_not);
    return json;
}

// Reads the same keys as VideoFavModel except for the count, which is total_assign_test here.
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

// Writes keys for absent fields too, so the set of keys does not depend on what was read.
Json TestFavData::toJson() const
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
    return json;
}

// Differs from the other two favourites: it has no title, sequence, category_name or count, and
// carries slug, status, subject and two time stamps instead.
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
    // The time stamps stay plain text and are not parsed, so toJson gives back the same characters
    // and an odd format cannot fail the read.
    r.created_at = getString(json, "created_at");
    r.updated_at = getString(json, "updated_at");
    r.subject = getString(json, "subject");
    r.purchase_or_not = getBool(json, "purchase_or_not");
    return r;
}

// Its keys are those of EbookModel without payment_status and with created_at and updated_at
// added.
Json EbookFavModel::toJson() const
{
    Json json = Json::object();
    json["id"] = nullable(id);
    json["slug"] = nullable(slug);
    json["short_desc"] = nullable(short_desc);
    json["desc"] = nullable(desc);
    json["image"] = nullable(image);
    json["price"] = nullable(price);
    json["offer_price"] = nullable(offer_price);
    json["status"] = nullable(status);
    json["created_at"] = nullable(created_at);
    json["updated_at"] = nullable(updated_at);
    json["subject"] = nullable(subject);
    json["purchase_or_not"] = nullable(purchase_or_not);
    return json;
}
