#pragma once

#include "platform/json/json_fwd.h"

#include <QString>

#include <optional>

// One sub-topic of a subject.
struct SubTopicModel {
    std::optional<qint64> id;
    std::optional<QString> slug;
    std::optional<qint64> topic_id;
    std::optional<QString> title;
    std::optional<QString> notice;
    std::optional<QString> notice_color;
    std::optional<QString> icon;
    std::optional<QString> pdf_file;
    qint64 total_video = 0;
    qint64 total_pdf = 0;
    bool is_coming_soon = false;
    bool is_direct_content = false;

    static SubTopicModel fromJson(const Json &json);
    Json toJson() const;

    // One-line summary such as "5 videos • 1 PDF" or "Coming soon".
    QString contentSummary() const;

    static qint64 _parseCount(const Json &value);
};
