/*
 * Reads a sub-topic from JSON, writes it back and words a short summary of its content. fromJson
 * settles the two counts first, because the coming-soon flag is worked out from them.
 * contentSummary then relies on both the counts and that flag, so code that fills the members by
 * hand has to set the flag itself.
 */
#include "app/models/paidcourses/subtopicmodel.h"

#include "app/models/json_value_readers.h"
#include "app/models/record_fields.h"

#include <QStringList>

using JsonRecord::field;
using JsonRecord::getInt;
using JsonRecord::getString;
using RecordFields::firstKey;
using RecordFields::nullable;

qint64 SubTopicModel::_parseCount(const Json &value)
{
    return JsonValueReaders::parseCount(value);
}

SubTopicModel SubTopicModel::fromJson(const Json &json)
{
    JsonRecord::requireObject(json, "SubTopicModel");
    SubTopicModel topic;
    topic.id = getInt(json, "id");
    topic.slug = getString(json, "slug");
    // The alternate name is tried only when topic_id is absent or null; toJson writes the result
    // as topic_id whichever key supplied it.
    topic.topic_id = getInt(json, firstKey(json, { "topic_id", "test_series_topic_id" }));
    topic.title = getString(json, "title");
    topic.notice = JsonValueReaders::textOrAbsent(field(json, "notice"));
    topic.notice_color = JsonValueReaders::textOrAbsent(field(json, "notice_color"));
    topic.icon = getString(json, "icon");
    topic.pdf_file = getString(json, "pdf_file");
    // The counts are plain numbers with no "none" state, and they come from the first listed key
    // that holds a value. With {"video_count": 3} and no total_video the result is 3.
    topic.total_video
        = _parseCount(JsonRecord::firstPresent(json, { "total_video", "video_count", "total_assign_video" }));
    topic.total_pdf = _parseCount(JsonRecord::firstPresent(json, { "total_pdf", "pdf_count", "total_assign_pdf" }));
    // A sub-topic with nothing in it yet is shown as coming soon even when the backend does not say so.
    topic.is_coming_soon = JsonValueReaders::flagValue(field(json, "is_coming_soon"))
        || (topic.total_video == 0 && topic.total_pdf == 0);
    topic.is_direct_content = JsonValueReaders::flagValue(field(json, "is_direct_content"));
    return topic;
}

Json SubTopicModel::toJson() const
{
    Json out = Json::object();
    out["id"] = nullable(id);
    out["slug"] = nullable(slug);
    out["topic_id"] = nullable(topic_id);
    out["title"] = nullable(title);
    out["notice"] = nullable(notice);
    out["notice_color"] = nullable(notice_color);
    out["icon"] = nullable(icon);
    out["pdf_file"] = nullable(pdf_file);
    out["total_video"] = total_video;
    out["total_pdf"] = total_pdf;
    // This is the worked-out flag, not the one received: a topic read with both counts at 0 is
    // written as true even if the backend sent false.
    out["is_coming_soon"] = is_coming_soon;
    out["is_direct_content"] = is_direct_content;
    return out;
}

// Counts win over the flag: 2 videos on a topic marked as coming soon still give "2 videos". A
// count of zero adds no part, so 1 video and 0 PDFs give "1 video" without a separator.
QString SubTopicModel::contentSummary() const
{
    QStringList parts;
    if (total_video > 0)
        parts << (total_video == 1 ? QStringLiteral("1 video")
                                   : QString::number(total_video) + QStringLiteral(" videos"));
    if (total_pdf > 0)
        parts << (total_pdf == 1 ? QStringLiteral("1 PDF") : QString::number(total_pdf) + QStringLiteral(" PDF"));
    if (!parts.isEmpty())
        return parts.join(QStringLiteral(" • "));
    // Reached only when neither count is above zero. A record read with both at 0 has the flag set
    // and gives "Coming soon"; the empty text is for records built with the flag left false.
    return is_coming_soon ? QStringLiteral("Coming soon") : QString();
}
