/*
 * Turns decoded home-feed JSON into records and, for tiles, banners, pop-ups and announcements,
 * back into JSON. Each fromJson first requires an object, then fills a local record and returns
 * it. Two ways of reading are mixed field by field: the JsonRecord getters insist on the JSON
 * type, while the JsonValueReaders take a value looked up with field() and convert what they can.
 * Choosing the other way for a field changes which replies are accepted. A showcase reads its
 * cards as a nested list.
 */
#include "app/models/home/home_model.h"

#include "app/models/json_value_readers.h"
#include "app/models/record_fields.h"

using JsonRecord::field;
using JsonRecord::getBool;
using JsonRecord::getInt;
using JsonRecord::getString;
using JsonValueReaders::readInt;
using JsonValueReaders::readNullableInt;
using JsonValueReaders::textOrAbsent;
using RecordFields::nullable;

// Strict for each field: an id sent as the text "7" is a wrong type here, although Banner would
// accept it.
HomePageCategory HomePageCategory::fromJson(const Json &json)
{
    JsonRecord::requireObject(json, "HomePageCategory");
    HomePageCategory tile;
    tile.id = getInt(json, "id");
    tile.slug = getString(json, "slug");
    tile.title = getString(json, "title");
    tile.icon = getString(json, "icon");
    tile.sequence = getInt(json, "sequence");
    tile.status = getString(json, "status");
    tile.redirectUrl = getString(json, "redirect_url");
    return tile;
}

Json HomePageCategory::toJson() const
{
    Json out = Json::object();
    out["id"] = nullable(id);
    out["slug"] = nullable(slug);
    out["title"] = nullable(title);
    out["icon"] = nullable(icon);
    out["sequence"] = nullable(sequence);
    out["status"] = nullable(status);
    // The JSON key is written with an underscore while the member is not; fromJson uses the same
    // pair of names.
    out["redirect_url"] = nullable(redirectUrl);
    return out;
}

// Lenient for each field: the id may come as 7, "7" or 7.9 and is 7 in all three cases, and an id
// that cannot be read is absent instead of failing the banner.
Banner Banner::fromJson(const Json &json)
{
    JsonRecord::requireObject(json, "Banner");
    Banner banner;
    banner.id = readNullableInt(field(json, "id"));
    banner.image = textOrAbsent(field(json, "image"));
    banner.linkType = textOrAbsent(field(json, "link_type"));
    banner.linkId = readNullableInt(field(json, "link_id"));
    banner.linkUrl = textOrAbsent(field(json, "link_url"));
    return banner;
}

// Writes the converted values, not the JSON types that were received: a link_id read from the text
// "12" goes out as an integer.
Json Banner::toJson() const
{
    Json out = Json::object();
    out["id"] = nullable(id);
    out["image"] = nullable(image);
    out["link_type"] = nullable(linkType);
    out["link_id"] = nullable(linkId);
    out["link_url"] = nullable(linkUrl);
    return out;
}

// Reads the link fields by the same lenient rules as Banner, but has no id to read.
HomePopup HomePopup::fromJson(const Json &json)
{
    JsonRecord::requireObject(json, "HomePopup");
    HomePopup popup;
    popup.image = textOrAbsent(field(json, "image"));
    popup.linkType = textOrAbsent(field(json, "link_type"));
    popup.linkId = readNullableInt(field(json, "link_id"));
    popup.linkUrl = textOrAbsent(field(json, "link_url"));
    return popup;
}

Json HomePopup::toJson() const
{
    Json out = Json::object();
    out["image"] = nullable(image);
    out["link_type"] = nullable(linkType);
    out["link_id"] = nullable(linkId);
    out["link_url"] = nullable(linkUrl);
    return out;
}

bool HomePopup::hasImage() const
{
    // Blank text survives textOrAbsent, so a set optional alone does not prove that there is an
    // image; " " counts as none.
    return image && !image->trimmed().isEmpty();
}

// Joins the four fields in a fixed order. The image "a.png" with link type "course", link id 5 and
// no URL gives "a.png|course|5|". The bars stay even when a field is absent, so a value keeps its
// position and cannot pass for its neighbour. Absent and empty text give the same key.
QString HomePopup::displayKey() const
{
    const QChar bar(u'|');
    return image.value_or(QString()) + bar + linkType.value_or(QString()) + bar
        + (linkId ? QString::number(*linkId) : QString()) + bar + linkUrl.value_or(QString());
}

// Strict for each field; both time stamps are kept as text without parsing.
Announcement Announcement::fromJson(const Json &json)
{
    JsonRecord::requireObject(json, "Announcement");
    Announcement announcement;
    announcement.id = getInt(json, "id");
    announcement.slug = getString(json, "slug");
    announcement.name = getString(json, "name");
    announcement.status = getString(json, "status");
    announcement.createdAt = getString(json, "created_at");
    announcement.updatedAt = getString(json, "updated_at");
    return announcement;
}

Json Announcement::toJson() const
{
    Json out = Json::object();
    out["id"] = nullable(id);
    out["slug"] = nullable(slug);
    out["name"] = nullable(name);
    out["status"] = nullable(status);
    out["created_at"] = nullable(createdAt);
    out["updated_at"] = nullable(updatedAt);
    return out;
}

StudentReview StudentReview::fromJson(const Json &json)
{
    // id and package_type are read leniently and never fail, so they need no reading at all.
    JsonRecord::requireObject(json, "StudentReview");
    StudentReview review;
    review.studentName = textOrAbsent(field(json, "student_name"));
    review.studentPhoto = textOrAbsent(field(json, "student_photo"));
    review.courseTitle = textOrAbsent(field(json, "course_title"));
    // A rating of 4.8 sent as a number is cut to 4, not rounded, and an absent one gives 0.
    review.rating = readInt(field(json, "rating"));
    review.review = textOrAbsent(field(json, "review"));
    review.verifiedLabel = textOrAbsent(field(json, "verified_label"));
    return review;
}

// Mixes both ways of reading, so a card can fail on a badly typed price yet accept a rating or
// review count of varying type.
VideoPackageList VideoPackageList::fromJson(const Json &json)
{
    JsonRecord::requireObject(json, "VideoPackageList");
    VideoPackageList card;
    card.id = getInt(json, "id");
    // The result is dropped on purpose: the call only keeps the type check, so a card with a badly
    // typed show_case_id still throws. Removing it would let such cards through.
    getInt(json, "show_case_id");
    card.sequence = getInt(json, "sequence");
    card.title = getString(json, "title");
    card.shortDesc = getString(json, "short_desc");
    card.desc = getString(json, "desc");
    card.image = getString(json, "image");
    card.price = getString(json, "price");
    card.offerPrice = getString(json, "offer_price");
    card.paymentStatus = getString(json, "payment_status");
    // Checked for its type only, like show_case_id.
    getInt(json, "expiry_days");
    card.showPrice = getInt(json, "show_price");
    card.categoryName = getString(json, "category_name");
    card.totalAssignVideo = getInt(json, "total_assign_video");
    // Takes the whole record rather than one value because the count may stand under either of two
    // keys.
    card.totalPdf = JsonValueReaders::pdfCount(json);
    card.avgRating = textOrAbsent(field(json, "avg_rating"));
    card.totalReview = readInt(field(json, "total_review"));
    // Strict, unlike purchase_restricted below: 1 throws here, but sets the restriction there.
    card.purchaseOrNot = getBool(json, "purchase_or_not");
    card.purchaseRestricted = JsonValueReaders::boolValue(field(json, "purchase_restricted"));
    card.purchaseRestrictionMessage = getString(json, "purchase_restriction_message");
    return card;
}

// Checks the same keys as a video card, plus schedule, but keeps fewer of them. The getters called
// without storing a result are there for their type check, so a field this struct lacks can still
// fail the card.
TestPackageList TestPackageList::fromJson(const Json &json)
{
    JsonRecord::requireObject(json, "TestPackageList");
    TestPackageList card;
    card.id = getInt(json, "id");
    getInt(json, "show_case_id");
    card.sequence = getInt(json, "sequence");
    card.title = getString(json, "title");
    getString(json, "short_desc");
    getString(json, "desc");
    card.image = getString(json, "image");
    getString(json, "schedule");
    card.price = getString(json, "price");
    card.offerPrice = getString(json, "offer_price");
    getString(json, "payment_status");
    getInt(json, "expiry_days");
    card.showPrice = getInt(json, "show_price");
    card.categoryName = getString(json, "category_name");
    card.totalAssignTest = getInt(json, "total_assign_test");
    card.totalPdf = JsonValueReaders::pdfCount(json);
    card.avgRating = textOrAbsent(field(json, "avg_rating"));
    // Lenient count: "25" gives 25, and an absent or unreadable value gives 0.
    card.totalReview = readInt(field(json, "total_review"));
    card.purchaseOrNot = getBool(json, "purchase_or_not");
    card.purchaseRestricted = JsonValueReaders::boolValue(field(json, "purchase_restricted"));
    // Only checked here, while VideoPackageList stores the message.
    getString(json, "purchase_restriction_message");
    return card;
}

namespace home_model {

VideoPackage VideoPackage::fromJson(const Json &json)
{
    JsonRecord::requireObject(json, "VideoPackage");
    VideoPackage showcase;
    // Neither id is stored; both are read so that a wrong type is still refused.
    getInt(json, "id");
    getInt(json, "show_case_id");
    showcase.showCase = getString(json, "show_case");
    // Read leniently, unlike the sequence of the cards inside: "3" gives 3, and an absent value
    // gives 0 instead of staying absent.
    showcase.sequence = readInt(field(json, "sequence"));
    showcase.videoPackage = RecordFields::objectList<VideoPackageList>(json, "video_package");
    return showcase;
}

} // namespace home_model

// Follows the same steps as home_model::VideoPackage, with the cards under test_package; keep the
// two in step when a rule changes.
TestPackage TestPackage::fromJson(const Json &json)
{
    JsonRecord::requireObject(json, "TestPackage");
    TestPackage showcase;
    getInt(json, "id");
    getInt(json, "show_case_id");
    showcase.showCase = getString(json, "show_case");
    showcase.sequence = readInt(field(json, "sequence"));
    showcase.testPackage = RecordFields::objectList<TestPackageList>(json, "test_package");
    return showcase;
}
