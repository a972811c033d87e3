/*
 * Converts the two kinds of catalogue search hit, SearchModel and VideoCourse, between JSON and
 * structs. Each reader fills a default record key by key, and each writer puts the fields back
 * under the same names. The two types share most keys but no code, so a change to a common key
 * touches four functions. Most values stay optional all the way through, while the PDF count and
 * the restriction flag are settled to plain values on reading.
 */
#include "app/models/other/searchmodel.h"

#include "app/models/json_value_readers.h"
#include "app/models/record_fields.h"

using JsonRecord::field;
using JsonRecord::getBool;
using JsonRecord::getInt;
using JsonRecord::getString;
using RecordFields::nullable;

SearchModel SearchModel::fromJson(const Json &json)
{
    JsonRecord::requireObject(json, "SearchModel");
    SearchModel hit;
    hit.id = getInt(json, "id");
    hit.sequence = getInt(json, "sequence");
    hit.title = getString(json, "title");
    hit.short_desc = getString(json, "short_desc");
    hit.desc = getString(json, "desc");
    hit.image = getString(json, "image");
    hit.price = getString(json, "price");
    hit.offer_price = getString(json, "offer_price");
    hit.category_name = getString(json, "category_name");
    hit.total_assign_test = getInt(json, "total_assign_test");
    // Takes the whole record and not one field, unlike the neighbouring readers. The result is a
    // plain number, so a hit has a count even when the record names none.
    hit.total_pdf = JsonValueReaders::pdfCount(json);
    // The rating is kept as text, so code that sorts or averages ratings has to convert it first.
    hit.avg_rating = JsonValueReaders::textOrAbsent(field(json, "avg_rating"));
    hit.total_review = getInt(json, "total_review");
    // Stays optional, so a hit has three states: true, false and not stated. The restriction flag
    // below is reduced to two.
    hit.purchase_or_not = getBool(json, "purchase_or_not");
    hit.purchase_restricted = JsonValueReaders::boolValue(field(json, "purchase_restricted"));
    hit.purchase_restriction_message = getString(json, "purchase_restriction_message");
    return hit;
}

// Assigns every key, including those whose field is absent, so the output has the same keys for
// every hit.
Json SearchModel::toJson() const
{
    Json out = Json::object();
    out["id"] = nullable(id);
    out["sequence"] = nullable(sequence);
    out["title"] = nullable(title);
    out["short_desc"] = nullable(short_desc);
    out["desc"] = nullable(desc);
    out["image"] = nullable(image);
    out["price"] = nullable(price);
    out["offer_price"] = nullable(offer_price);
    out["category_name"] = nullable(category_name);
    out["total_assign_test"] = nullable(total_assign_test);
    // Written directly, since the count is never absent; the same holds for purchase_restricted
    // further down.
    out["total_pdf"] = total_pdf;
    out["avg_rating"] = nullable(avg_rating);
    out["total_review"] = nullable(total_review);
    out["purchase_or_not"] = nullable(purchase_or_not);
    out["purchase_restricted"] = purchase_restricted;
    out["purchase_restriction_message"] = nullable(purchase_restriction_message);
    return out;
}

// Follows SearchModel::fromJson, with total_assign_video in place of total_assign_test and with
// payment_status and expiry_days added.
VideoCourse VideoCourse::fromJson(const Json &json)
{
    JsonRecord::requireObject(json, "VideoCourse");
    VideoCourse course;
    course.id = getInt(json, "id");
    course.sequence = getInt(json, "sequence");
    course.title = getString(json, "title");
    course.short_desc = getString(json, "short_desc");
    course.desc = getString(json, "desc");
    course.image = getString(json, "image");
    course.price = getString(json, "price");
    course.offer_price = getString(json, "offer_price");
    course.payment_status = getString(json, "payment_status");
    // Optional, so a course with no stated expiry is distinct from one with 0 days.
    course.expiry_days = getInt(json, "expiry_days");
    course.category_name = getString(json, "category_name");
    course.total_assign_video = getInt(json, "total_assign_video");
    course.total_pdf = JsonValueReaders::pdfCount(json);
    course.avg_rating = JsonValueReaders::textOrAbsent(field(json, "avg_rating"));
    course.total_review = getInt(json, "total_review");
    course.purchase_or_not = getBool(json, "purchase_or_not");
    // Read on its own; nothing here ties it to the message below, so a message can be present
    // while the flag is false, and the flag can be true with no message.
    course.purchase_restricted = JsonValueReaders::boolValue(field(json, "purchase_restricted"));
    course.purchase_restriction_message = getString(json, "purchase_restriction_message");
    return course;
}

// Writes every field that fromJson fills, expiry_days included, whereas
// categorymodel::VideoPackage::toJson leaves that key out. The two outputs are therefore not
// interchangeable, although their other keys largely match.
Json VideoCourse::toJson() const
{
    Json out = Json::object();
    out["id"] = nullable(id);
    out["sequence"] = nullable(sequence);
    out["title"] = nullable(title);
    out["short_desc"] = nullable(short_desc);
    out["desc"] = nullable(desc);
    out["image"] = nullable(image);
    out["price"] = nullable(price);
    out["offer_price"] = nullable(offer_price);
    out["payment_status"] = nullable(payment_status);
    out["expiry_days"] = nullable(expiry_days);
    out["category_name"] = nullable(category_name);
    out["total_assign_video"] = nullable(total_assign_video);
    out["total_pdf"] = total_pdf;
    out["avg_rating"] = nullable(avg_rating);
    out["total_review"] = nullable(total_review);
    out["purchase_or_not"] = nullable(purchase_or_not);
    out["purchase_restricted"] = purchase_restricted;
    out["purchase_restriction_message"] = nullable(purchase_restriction_message);
    return out;
}
