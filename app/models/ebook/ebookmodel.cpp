/*
 * Converts one e-book record between decoded JSON and a struct of optional fields. Both directions
 * spell the keys out by hand, so a key renamed in one must be renamed in the other or its value is
 * lost on a round trip.
 */
#include "ebookmodel.h"

#include "app/models/record_fields.h"
#include "platform/json/json_values.h"

using RecordFields::nullable;

EbookModel EbookModel::fromJson(const Json &json)
{
    using namespace JsonRecord;
    EbookModel r;
    r.id = getInt(json, "id");
    r.slug = getString(json, "slug");
    r.short_desc = getString(json, "short_desc");
    r.desc = getString(json, "desc");
    r.image = getString(json, "image");
    r.price = getString(json, "price");
    r.offer_price = getString(json, "offer_price");
    r.status = getString(json, "status");
    r.payment_status = getString(json, "payment_status");
    r.subject = getString(json, "subject");
    // Read strictly like the rest: the number 1 or the text "true" throws instead of counting as
    // true.
    r.purchase_or_not = getBool(json, "purchase_or_not");
    return r;
}

// Writes each key even when its optional holds nothing, so the object has the same set of keys for
// every e-book.
Json EbookModel::toJson() const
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
    json["payment_status"] = nullable(payment_status);
    json["subject"] = nullable(subject);
    json["purchase_or_not"] = nullable(purchase_or_not);
    return json;
}
