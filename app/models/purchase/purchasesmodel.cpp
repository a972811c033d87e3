#include "purchasesmodel.h"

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

// The backend sends these counts as numbers or as text; a value that is not a whole number is none.
std::optional<qint64> wholeNumber(const Json &value)
{
    if (value.is_null())
        return std::nullopt;
    return parseIntegerText(jsonTextForm(value));
}

std::optional<double> realNumber(const Json &value)
{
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
    r.completed_items = wholeNumber(field(json, "completed_items"));
    r.total_items = wholeNumber(field(json, "total_items"));
    r.total_assign_video = wholeNumber(field(json, "total_assign_video"));
    r.total_assign_pdf = wholeNumber(firstPresent(json, { "total_assign_pdf", "total_pdf" }));
    r.total_assign_test = wholeNumber(field(json, "total_assign_test"));
    return r;
}

Json PurchasesModel::toJson() const
{
    Json json = Json::object();
    json["id"] = orNull(id);
    json["user_id"] = orNull(user_id);
    json["slug"] = orNull(slug);
    json["coupon_code"] = orNull(coupon_code);
    json["total_amount"] = orNull(total_amount);
    json["amount"] = orNull(amount);
    json["order_id"] = orNull(order_id);
    json["paying_id"] = orNull(paying_id);
    json["paying_status"] = orNull(paying_status);
    json["method"] = orNull(method);
    json["test_video_id"] = orNull(test_video_id);
    json["purchase_type"] = orNull(purchase_type);
    json["expiry_date"] = orNull(expiry_date);
    json["created_at"] = orNull(created_at);
    json["updated_at"] = orNull(updated_at);
    json["start_date"] = orNull(start_date);
    json["day_diff"] = orNull(day_diff);
    json["title"] = orNull(title);
    json["image"] = orNull(image);
    json["description"] = orNull(description);
    json["short_desc"] = orNull(short_desc);
    json["pdf_file"] = orNull(pdf_file);
    json["progress"] = orNull(progress);
    json["completed_items"] = orNull(completed_items);
    json["total_items"] = orNull(total_items);
    json["total_assign_video"] = orNull(total_assign_video);
    json["total_assign_pdf"] = orNull(total_assign_pdf);
    json["total_assign_test"] = orNull(total_assign_test);
    return json;
}
