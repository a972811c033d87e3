#pragma once

#include "platform/json/json_fwd.h"

#include <QString>

#include <optional>

namespace videocoursesmodel {

// One lesson (video, PDF or link) of a sub-topic. Also built directly from field values, for example
// to play a saved file.
struct Data {
    std::optional<qint64> id;
    std::optional<QString> slug;
    std::optional<qint64> sub_topic_id;
    std::optional<QString> title;
    std::optional<QString> notice;
    std::optional<QString> notice_color;
    bool watermark_enabled = false;
    std::optional<QString> video_link;
    std::optional<QString> video_link_download;
    std::optional<QString> second_p_video_download;
    std::optional<QString> third_p_video_download;
    std::optional<QString> for_p_video_download;
    std::optional<QString> five_p_video_download;
    std::optional<QString> six_p_video_download;
    std::optional<QString> pdf_file;
    std::optional<QString> thumbnail;
    std::optional<QString> time;
    std::optional<QString> video_platform;
    std::optional<QString> url;
    std::optional<QString> first_p_video;
    std::optional<bool> purchase_or_not;
    std::optional<QString> button_name;
    std::optional<QString> content_type;
    bool is_coming_soon = false;

    static Data fromJson(const Json &json);

    // The PDF is stamped for this student and must be fetched with the student's session.
    bool hasPersonalizedPdf() const;
};

} // namespace videocoursesmodel
