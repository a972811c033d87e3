/*
 * Reads the subject, teacher and feature icon records of a package from JSON and writes them back.
 * Each fromJson first insists on an object, then fills a fresh record key by key; each toJson
 * emits a key for every member, with null where an optional holds nothing. The records share no
 * state, so they can be read and written in any order.
 */
#include "app/models/paidcourses/subjectdata.h"

#include "app/models/json_value_readers.h"
#include "app/models/record_fields.h"

using JsonRecord::field;
using JsonRecord::getInt;
using JsonRecord::getString;
using RecordFields::firstKey;
using RecordFields::nullable;

CategoryWiseData CategoryWiseData::fromJson(const Json &json)
{
    JsonRecord::requireObject(json, "CategoryWiseData");
    CategoryWiseData subject;
    subject.id = getInt(json, "id");
    subject.slug = getString(json, "slug");
    subject.title = getString(json, "title");
    // The notice and its colour use a lenient reader that gives text or none, while the strict
    // getters around them fail the whole record on a JSON type they do not accept.
    subject.notice = JsonValueReaders::textOrAbsent(field(json, "notice"));
    subject.notice_color = JsonValueReaders::textOrAbsent(field(json, "notice_color"));
    subject.icon = getString(json, "icon");
    subject.status = JsonValueReaders::textOrEmpty(field(json, "status"));
    // Zero counts as a value, so the search stops there: {"total_pdf": null, "pdf_count": 4} gives
    // 4, but {"total_pdf": 0, "pdf_count": 4} gives 0.
    subject.total_pdf = getInt(json, firstKey(json, { "total_pdf", "pdf_count" }));
    subject.total_video = getInt(json, firstKey(json, { "total_video", "video_count" }));
    return subject;
}

Json CategoryWiseData::toJson() const
{
    Json out = Json::object();
    out["id"] = nullable(id);
    out["slug"] = nullable(slug);
    out["title"] = nullable(title);
    out["notice"] = nullable(notice);
    out["notice_color"] = nullable(notice_color);
    out["icon"] = nullable(icon);
    // This member is not optional, so an unset status goes out as empty text and not as null.
    out["status"] = RecordFields::text(status);
    // Counts are written under the first name that fromJson tries, so a written record reads back
    // without the alternate names.
    out["total_pdf"] = nullable(total_pdf);
    out["total_video"] = nullable(total_video);
    return out;
}

Faculty Faculty::fromJson(const Json &json)
{
    JsonRecord::requireObject(json, "Faculty");
    Faculty faculty;
    faculty.id = getInt(json, "id");
    faculty.name = getString(json, "name");
    faculty.image = getString(json, "image");
    faculty.subject = getString(json, "subject");
    faculty.video_package_id = getString(json, "video_package_id");
    return faculty;
}

Json Faculty::toJson() const
{
    Json out = Json::object();
    out["id"] = nullable(id);
    out["name"] = nullable(name);
    out["image"] = nullable(image);
    out["subject"] = nullable(subject);
    out["video_package_id"] = nullable(video_package_id);
    return out;
}

CourseIcon CourseIcon::fromJson(const Json &json)
{
    JsonRecord::requireObject(json, "CourseIcon");
    CourseIcon icon;
    icon.id = getInt(json, "id");
    icon.title = getString(json, "title");
    icon.image = getString(json, "image");
    icon.description = getString(json, "description");
    icon.video_package_id = getString(json, "video_package_id");
    return icon;
}

Json CourseIcon::toJson() const
{
    Json out = Json::object();
    out["id"] = nullable(id);
    out["title"] = nullable(title);
    out["image"] = nullable(image);
    out["description"] = nullable(description);
    out["video_package_id"] = nullable(video_package_id);
    return out;
}
