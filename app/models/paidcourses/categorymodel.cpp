/*
 * Converts catalogue categories and course packages between JSON and structs. CategoryData and
 * Category have the same JSON form, so both delegate to one pair of templates, while VideoPackage
 * has its own reader and writer. categorymodel::Data ties them together by reading a list of
 * categories and a list of packages from one object. Either list may be absent, and that state is
 * kept when the object is written again.
 */
#include "app/models/paidcourses/categorymodel.h"

#include "app/models/json_value_readers.h"
#include "app/models/record_fields.h"

using JsonRecord::field;
using JsonRecord::getBool;
using JsonRecord::getInt;
using JsonRecord::getString;
using RecordFields::nullable;

namespace {

// Works for any default-constructible type with optional id, title and icon members. The what
// argument names the concrete type for the object check, so a failure can be told apart although
// the code is shared.
template <class T> T readCategory(const Json &json, const char *what)
{
    JsonRecord::requireObject(json, what);
    T category;
    category.id = getInt(json, "id");
    category.title = getString(json, "title");
    category.icon = getString(json, "icon");
    return category;
}

// Must stay in step with readCategory: a key added to only one of them is lost for both category
// types at once.
template <class T> Json writeCategory(const T &category)
{
    Json out = Json::object();
    out["id"] = nullable(category.id);
    out["title"] = nullable(category.title);
    out["icon"] = nullable(category.icon);
    return out;
}

} // namespace

CategoryData CategoryData::fromJson(const Json &json)
{
    return readCategory<CategoryData>(json, "CategoryData");
}

Json CategoryData::toJson() const
{
    return writeCategory(*this);
}

Category Category::fromJson(const Json &json)
{
    return readCategory<Category>(json, "Category");
}

Json Category::toJson() const
{
    return writeCategory(*this);
}

namespace categorymodel {

// Every field is read separately, and image is the only text field that can't be absent.
VideoPackage VideoPackage::fromJson(const Json &json)
{
    JsonRecord::requireObject(json, "VideoPackage");
    VideoPackage package;
    package.id = getInt(json, "id");
    package.sequence = getInt(json, "sequence");
    package.title = getString(json, "title");
    package.short_desc = getString(json, "short_desc");
    package.desc = getString(json, "desc");
    // Any value as text; a missing image reads as the text "null", which the screens treat as no image.
    package.image = jsonTextForm(field(json, "image"));
    package.price = getString(json, "price");
    package.offer_price = getString(json, "offer_price");
    package.payment_status = getString(json, "payment_status");
    package.show_price = getInt(json, "show_price");
    package.category_name = getString(json, "category_name");
    package.total_assign_video = getInt(json, "total_assign_video");
    package.total_pdf = JsonValueReaders::pdfCount(json);
    package.avg_rating = JsonValueReaders::textOrAbsent(field(json, "avg_rating"));
    package.total_review = getInt(json, "total_review");
    package.purchase_or_not = getBool(json, "purchase_or_not");
    package.purchase_restricted = JsonValueReaders::boolValue(field(json, "purchase_restricted"));
    package.purchase_restriction_message = getString(json, "purchase_restriction_message");
    package.expiry_days = getInt(json, "expiry_days");
    package.package_id = getInt(json, "package_id");
    return package;
}

// A package with expiry_days 30 loses that value when it is written here and read back, so compare
// packages before writing them and not after such a round trip.
Json VideoPackage::toJson() const
{
    Json out = Json::object();
    out["id"] = nullable(id);
    out["sequence"] = nullable(sequence);
    out["title"] = nullable(title);
    out["short_desc"] = nullable(short_desc);
    out["desc"] = nullable(desc);
    // Uses text and not nullable because image is a plain string. A package without an image is
    // thus written with the four-letter text "null", not with a JSON null.
    out["image"] = RecordFields::text(image);
    out["price"] = nullable(price);
    out["show_price"] = nullable(show_price);
    out["payment_status"] = nullable(payment_status);
    out["offer_price"] = nullable(offer_price);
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

// A separate type from appdetailsmodel::Data, told apart only by its namespace.
Data Data::fromJson(const Json &json)
{
    JsonRecord::requireObject(json, "Data");
    Data data;
    // Category here is the global struct, as this namespace declares none of its own, while
    // VideoPackage on the next line is the one declared inside it.
    data.category = RecordFields::objectList<Category>(json, "category");
    data.video_package = RecordFields::objectList<VideoPackage>(json, "video_package");
    return data;
}

Json Data::toJson() const
{
    Json out = Json::object();
    // Tests whether the list exists, not whether it has entries: an empty list still writes its
    // key, and only an absent list leaves it out. The same applies to the packages below.
    if (category)
        out["category"] = RecordFields::list(*category);
    if (video_package)
        out["video_package"] = RecordFields::list(*video_package);
    return out;
}

} // namespace categorymodel
