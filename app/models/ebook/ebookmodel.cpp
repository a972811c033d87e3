#include "ebookmodel.h"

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
    r.purchase_or_not = getBool(json, "purchase_or_not");
    return r;
}

Json EbookModel::toJson() const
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
    json["payment_status"] = orNull(payment_status);
    json["subject"] = orNull(subject);
    json["purchase_or_not"] = orNull(purchase_or_not);
    return json;
}
