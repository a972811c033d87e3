#include "app/models/paidcourses/package_video_details.h"

#include "app/models/record_fields.h"

PackageVideoDetails PackageVideoDetails::fromJson(const Json &json)
{
    JsonRecord::requireObject(json, "PackageVideoDetails");
    PackageVideoDetails details;
    details.title = JsonRecord::getString(json, "title");
    // The other package fields are not kept, but a header of the wrong shape is not trusted. The
    // lenient ones (PDF count, rating, restriction flag) cannot fail and are not read.
    for (std::string_view key : { "id", "show_case_id", "sequence", "expiry_days", "package_id", "show_price",
             "total_assign_video", "total_review" })
        JsonRecord::getInt(json, key);
    for (std::string_view key : { "short_desc", "desc", "image", "price", "offer_price", "payment_status",
             "category_name", "purchase_restriction_message" })
        JsonRecord::getString(json, key);
    JsonRecord::getBool(json, "purchase_or_not");
    return details;
}
