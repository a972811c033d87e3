/*
 * Reads one purchase row from JSON and writes it back. Identity, payment and text values go
 * through strict getters that throw on a wrong type. Progress and the item counts may come as
 * numbers or as text, so they are first turned into text and then parsed, and end up as none when
 * that fails. toJson writes the parsed values, so its output can differ in form from the row that
 * was read.
 */
#include "purchasesmodel.h"

#include "app/models/record_fields.h"
#include "platform/json/json_values.h"

using RecordFields::nullable;
using RecordFields::wholeNumber;

namespace {

// Going through the text form lets one parser serve both shapes: the number 45.5 and the text
// "45.5" both give 45.5. Text that is not a number gives none, so a bad progress value does not
// cost the whole row.
std::optional<double> realNumber(const Json &value)
{
    // Null is settled before the conversion, so a missing value never reaches the parser.
    if (value.is_null())
        return std::nullopt;
    return parseRealText(jsonTextForm(value));
}

} // namespace

PurchasesModel PurchasesModel::fromJson(const Json &json)
{
    using namespace JsonRecord;
    PurchasesModel r;
    r.id = getInt(json, "id");
    r.user_id = getInt(json, "user_id");
    r.slug = getString(json, "slug");
    r.coupon_code = getString(json, "coupon_code");
    r.total_amount = getString(json, "total_amount");
    r.amount = getString(json, "amount");
    r.order_id = getString(json, "order_id");
    r.paying_id = getString(json, "paying_id");
    r.paying_status = getString(json, "paying_status");
    r.method = getString(json, "method");
    r.test_video_id = getInt(json, "test_video_id");
    r.purchase_type = getString(json, "purchase_type");
    r.expiry_date = getString(json, "expiry_date");
    r.created_at = getString(json, "created_at");
    r.updated_at = getString(json, "updated_at");
    r.start_date = getString(json, "start_date");
    r.day_diff = getInt(json, "day_diff");
    r.title = getString(json, "title");
    r.image = getString(json, "image");
    r.description = getString(json, "description");
    r.short_desc = getString(json, "short_desc");
    r.pdf_file = getString(json, "pdf_file");
    r.progress = realNumber(field(json, "progress"));
    // A missing count stays none and does not become 0, so a caller can tell "not sent" from
    // "nothing completed". The text "3" and the number 3 both give 3.
    r.completed_items = wholeNumber(field(json, "completed_items"));
    r.total_items = wholeNumber(field(json, "total_items"));
    r.total_assign_video = wholeNumber(field(json, "total_assign_video"));
    // The choice is made on presence, not on readability: if total_assign_pdf holds text that does
    // not parse, the result is none and total_pdf is not tried.
    r.total_assign_pdf = wholeNumber(firstPresent(json, { "total_assign_pdf", "total_pdf" }));
    r.total_assign_test = wholeNumber(field(json, "total_assign_test"));
    return r;
}

// Every member gets its key, with null for none, so the set of keys is the same for each row.
Json PurchasesModel::toJson() const
{
    Json json = Json::object();
    json["id"] = nullable(id);
    json["user_id"] = nullable(user_id);
    json["slug"] = nullable(slug);
    json["coupon_code"] = nullable(coupon_code);
    json["total_amount"] = nullable(total_amount);
    json["amount"] = nullable(amount);
    json["order_id"] = nullable(order_id);
    json["paying_id"] = nullable(paying_id);
    json["paying_status"] = nullable(paying_status);
    json["method"] = nullable(method);
    json["test_video_id"] = nullable(test_video_id);
    json["purchase_type"] = nullable(purchase_type);
    json["expiry_date"] = nullable(expiry_date);
    json["created_at"] = nullable(created_at);
    json["updated_at"] = nullable(updated_at);
    json["start_date"] = nullable(start_date);
    json["day_diff"] = nullable(day_diff);
    json["title"] = nullable(title);
    json["image"] = nullable(image);
    json["description"] = nullable(description);
    json["short_desc"] = nullable(short_desc);
    json["pdf_file"] = nullable(pdf_file);
    json["progress"] = nullable(progress);
    // Counts leave as JSON numbers even if they came as text: "3" is written as 3.
    json["completed_items"] = nullable(completed_items);
    json["total_items"] = nullable(total_items);
    json["total_assign_video"] = nullable(total_assign_video);
    // A count that was read from total_pdf is also written under this name, which fromJson tries
    // first.
    json["total_assign_pdf"] = nullable(total_assign_pdf);
    json["total_assign_test"] = nullable(total_assign_test);
    return json;
}
