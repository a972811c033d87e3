/*
 * Turns the JSON of one lesson into a record the player can use. Several values may arrive under
 * alternate names, so fromJson picks the first key that holds a value and reads it with a strict
 * getter. The video platform is worked out after the link, since an empty platform is guessed from
 * that link. A last group of keys is read only so that a wrong type fails the lesson.
 * hasPersonalizedPdf later combines the watermark flag with the PDF path.
 */
#include "app/models/paidcourses/videocoursesmodel.h"

#include "app/models/json_value_readers.h"
#include "app/models/record_fields.h"

using JsonRecord::field;
using JsonRecord::getBool;
using JsonRecord::getInt;
using JsonRecord::getString;
using RecordFields::firstKey;

namespace videocoursesmodel {

namespace {

// The player to use when the backend leaves the platform empty, guessed from the address.
std::optional<QString> derivedPlatform(const std::optional<QString> &given, const std::optional<QString> &link)
{
    // A platform the backend names is kept as it is, even when the link points to another one.
    if (given && !given->isEmpty())
        return given;
    if (link) {
        // The match is case-sensitive and looks anywhere in the link. The order decides when
        // several words occur: a link holding both "youtube" and "vimeo" gives "youtube".
        if (link->contains(QLatin1String("youtube")) || link->contains(QLatin1String("youtu.be")))
            return QStringLiteral("youtube");
        if (link->contains(QLatin1String("vimeo")))
            return QStringLiteral("vimeo");
        if (link->contains(QLatin1String("bunny")))
            return QStringLiteral("bunny");
    }
    // With no link or no known word in it, the input comes back unchanged, so absent stays absent
    // and empty stays empty.
    return given;
}

} // namespace

Data Data::fromJson(const Json &json)
{
    JsonRecord::requireObject(json, "Data");
    Data lesson;
    lesson.id = getInt(json, "id");
    lesson.slug = getString(json, "slug");
    lesson.sub_topic_id = getInt(json, firstKey(json, { "sub_topic_id", "test_series_sub_topic_id" }));
    lesson.title = getString(json, "title");
    lesson.notice = JsonValueReaders::textOrAbsent(field(json, "notice"));
    lesson.notice_color = JsonValueReaders::textOrAbsent(field(json, "notice_color"));
    lesson.watermark_enabled = JsonValueReaders::flagValue(field(json, "watermark_enabled"));
    // This link and first_p_video below search the same three keys in a different order. If only
    // one of the keys is filled, both members get its value; if video_link and first_p_video are
    // both filled, each member keeps its own. Empty text counts as filled and ends the search.
    lesson.video_link = getString(json, firstKey(json, { "video_link", "first_p_video", "first_video_link" }));
    lesson.video_link_download
        = getString(json, firstKey(json, { "video_link_download", "first_download_video_link" }));
    lesson.second_p_video_download
        = getString(json, firstKey(json, { "second_p_video_download", "second_download_video_link" }));
    lesson.third_p_video_download
        = getString(json, firstKey(json, { "third_p_video_download", "third_download_video_link" }));
    lesson.for_p_video_download
        = getString(json, firstKey(json, { "for_p_video_download", "four_download_video_link" }));
    lesson.five_p_video_download
        = getString(json, firstKey(json, { "five_p_video_download", "five_download_video_link" }));
    lesson.six_p_video_download
        = getString(json, firstKey(json, { "six_p_video_download", "six_download_video_link" }));
    lesson.pdf_file = getString(json, "pdf_file");
    lesson.thumbnail = getString(json, "thumbnail");
    lesson.time = getString(json, "time");
    // The duration is consulted only when time is absent or null; an empty time is kept. The
    // fallback uses the lenient text reader, so duration need not be a JSON string.
    if (!lesson.time)
        lesson.time = JsonValueReaders::textOrAbsent(field(json, "duration"));
    lesson.url = getString(json, "url");
    lesson.first_p_video = getString(json, firstKey(json, { "first_p_video", "video_link", "first_video_link" }));
    lesson.purchase_or_not = getBool(json, "purchase_or_not");
    lesson.button_name = getString(json, "button_name");
    lesson.content_type = JsonValueReaders::textOrAbsent(field(json, "content_type"));
    lesson.is_coming_soon = JsonValueReaders::flagValue(field(json, "is_coming_soon"));
    // Has to come after video_link is set, because the guess reads it.
    lesson.video_platform = derivedPlatform(getString(json, "video_platform"), lesson.video_link);

    // Not kept, but a wrong type here still means the lesson is not what the player expects.
    getInt(json, "sequence");
    getInt(json, "topic_id");
    getInt(json, "test_series_topic_id");
    // Only the key that would have been taken is checked: second_video_link is looked at when
    // second_p_video is absent or null, and otherwise its type does not matter. The pairs below
    // work the same way.
    getString(json, firstKey(json, { "second_p_video", "second_video_link" }));
    getString(json, firstKey(json, { "third_p_video", "third_video_link" }));
    getString(json, firstKey(json, { "for_p_video", "four_video_link" }));
    getString(json, firstKey(json, { "five_p_video", "five_video_link" }));
    getString(json, firstKey(json, { "six_p_video", "six_video_link" }));
    getString(json, "topic_title");
    getString(json, "sub_topic_title");
    return lesson;
}

bool Data::hasPersonalizedPdf() const
{
    // All three conditions are needed: a marked lesson without a PDF, or with one stored under
    // another path, is not personalized. The presence test must stay ahead of the dereference.
    return watermark_enabled && pdf_file && pdf_file->contains(QLatin1String("/curriculum/watermarked-pdf/"));
}

} // namespace videocoursesmodel
