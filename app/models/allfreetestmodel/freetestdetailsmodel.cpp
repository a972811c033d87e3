/*
 * Builds a test package and its tests from a reply envelope. FreeTestDetailsModel::fromJson takes
 * "data" out of the envelope, Data::fromJson splits it into package and test list, and
 * PackageDetail and TestSeries read the single values. Package values go through lenient readers,
 * while many test values go through getters that throw. Nothing here catches, so one badly typed
 * test fails the whole reply, package included.
 */
#include "freetestdetailsmodel.h"

#include "app/models/json_value_readers.h"
#include "app/models/record_fields.h"
#include "platform/json/json_values.h"

using RecordFields::nullable;

PackageDetail PackageDetail::fromJson(const Json &json)
{
    using JsonRecord::field;
    using JsonRecord::firstPresent;
    namespace R = JsonValueReaders;
    // Leniency covers the values, not the record itself: the package has to be a JSON object, and
    // that is checked before the first key is looked up.
    JsonRecord::requireObject(json, "PackageDetail");
    PackageDetail r;
    r.id = R::intValue(field(json, "id"));
    r.sequence = R::intValue(field(json, "sequence"));
    r.title = R::freeTestStringValue(field(json, "title"));
    // Where a key has two names, the one listed first wins. toJson writes just that first name, so
    // a text read from "short_description" is written as "short_desc" and can be read again.
    r.short_desc = R::freeTestStringValue(firstPresent(json, { "short_desc", "short_description" }));
    r.desc = R::freeTestStringValue(firstPresent(json, { "desc", "description" }));
    r.image = R::freeTestStringValue(field(json, "image"));
    r.schedule = R::freeTestStringValue(field(json, "schedule"));
    r.price = R::freeTestStringValue(field(json, "price"));
    r.offer_price = R::freeTestStringValue(field(json, "offer_price"));
    r.category_name = R::freeTestStringValue(field(json, "category_name"));
    r.total_assign_test = R::intValue(firstPresent(json, { "total_assign_test", "total_assign_video" }));
    r.show_price = R::intValue(field(json, "show_price"));
    r.payment_status = R::textOrAbsent(field(json, "payment_status"));
    // Going through the text form lets both 90 and "90" give 90. A missing key or a text that is
    // not an integer gives 60, which must match the default in the struct.
    r.minutes_per_test = parseIntegerText(jsonTextForm(field(json, "minutes_per_test"))).value_or(60);
    r.purchase_or_not = R::boolValue(field(json, "purchase_or_not"));
    r.purchase_restricted = R::boolValue(field(json, "purchase_restricted"));
    r.purchase_restriction_message = R::freeTestStringValue(field(json, "purchase_restriction_message"));
    return r;
}

Json PackageDetail::toJson() const
{
    Json json = Json::object();
    json["id"] = nullable(id);
    json["sequence"] = nullable(sequence);
    json["title"] = nullable(title);
    json["short_desc"] = nullable(short_desc);
    json["desc"] = nullable(desc);
    json["image"] = nullable(image);
    json["schedule"] = nullable(schedule);
    json["price"] = nullable(price);
    json["offer_price"] = nullable(offer_price);
    json["category_name"] = nullable(category_name);
    json["total_assign_test"] = nullable(total_assign_test);
    json["show_price"] = nullable(show_price);
    json["payment_status"] = nullable(payment_status);
    // This number and the two flags below are plain members with defaults, so they are written
    // directly. The optional fields need nullable to stand for a missing value.
    json["minutes_per_test"] = minutes_per_test;
    json["purchase_or_not"] = purchase_or_not;
    json["purchase_restricted"] = purchase_restricted;
    json["purchase_restriction_message"] = nullable(purchase_restriction_message);
    return json;
}

TestSeries TestSeries::fromJson(const Json &json)
{
    using namespace JsonRecord;
    namespace R = JsonValueReaders;
    TestSeries r;
    r.id = getInt(json, "id");
    // The value is not stored, but the call still checks the type. Here and in the other calls
    // whose result is dropped, a wrong JSON type fails the test, so removing such a call would
    // change which replies are accepted.
    getInt(json, "test_category_id");
    r.slug = getString(json, "slug");
    r.title = getString(json, "title");
    r.short_desc = getString(json, "short_desc");
    r.no_of_question = getInt(json, "no_of_question");
    r.marks = getInt(json, "marks");
    r.time = getInt(json, "time");
    getString(json, "purchase_type");
    // Marks go through a lenient reader, so a value of an unexpected type does not throw here as
    // it would in the getters around it.
    r.per_question_mark = R::doubleValue(field(json, "per_question_mark"));
    getString(json, "status");
    r.negative_mark = getString(json, "negative_mark");
    getString(json, "sequence"); // a text here, unlike the package records
    r.syllabus = getString(json, "syllabus");
    r.start_date_time = getString(json, "start_date_time");
    getInt(json, "package_id");
    r.max_attend_time = getString(json, "max_attend_time");
    getString(json, "syllabus_button_title");
    getString(json, "math_demo_video_title");
    r.video_url = getString(json, "video_url");
    getString(json, "reasoning_demo_video_title");
    getString(json, "reasoning_demo_video_url");
    r.user_attend_time = getInt(json, "user_attend_time");
    r.is_start = getBool(json, "is_start");
    r.attend = getBool(json, "attend");
    r.attend_status = getString(json, "attend_status");
    r.password_required = R::boolValue(field(json, "password_required"));
    r.is_free_preview = R::boolValue(field(json, "is_free_preview"));
    getString(json, "language");
    r.total_attend_user = getInt(json, "total_attend_user");
    r.my_marks = R::doubleValue(field(json, "my_marks"));
    r.my_rank = R::intValue(field(json, "my_rank"));
    r.my_attempted_at = R::textOrAbsent(field(json, "my_attempted_at"));
    return r;
}

namespace freetestdetailsmodel {

Data Data::fromJson(const Json &json)
{
    Data r;
    // Without this key the optional stays empty, so callers can tell a missing package from one
    // whose fields are all unset.
    if (const auto detail = JsonRecord::getObject(json, "package_detail"))
        r.package_detail = PackageDetail::fromJson(*detail);
    if (const auto tests = JsonRecord::getObjectList(json, "test_series")) {
        QList<TestSeries> list;
        list.reserve(static_cast<qsizetype>(tests->size()));
        for (const Json &element : *tests)
            list.append(TestSeries::fromJson(element));
        // Assigned even when the loop added nothing, so "test_series": [] gives a present but
        // empty list. The move hands the list over without copying it.
        r.test_series = std::move(list);
    }
    return r;
}

} // namespace freetestdetailsmodel

FreeTestDetailsModel FreeTestDetailsModel::fromJson(const Json &json)
{
    FreeTestDetailsModel r;
    // The status code is checked for its type but neither kept nor evaluated. A reply that reports
    // an error is still read, and callers see only whether data is there.
    JsonRecord::getInt(json, "status_code");
    if (const auto data = JsonRecord::getObject(json, "data"))
        r.data = freetestdetailsmodel::Data::fromJson(*data);
    JsonRecord::getString(json, "message");
    return r;
}
