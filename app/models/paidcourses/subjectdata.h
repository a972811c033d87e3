/*
 * Plain value records for what a package page lists: its subjects, its teachers and its feature
 * icons. Each is filled by its static fromJson and turned back into JSON by toJson. An empty
 * optional stands for a key that was absent or null.
 */
#pragma once

#include "platform/json/json_fwd.h"

#include <QString>

#include <optional>

// One subject (topic) of a package.
struct CategoryWiseData {
    std::optional<qint64> id;
    std::optional<QString> slug;
    std::optional<QString> title;
    std::optional<QString> notice;
    std::optional<QString> notice_color;
    std::optional<QString> icon;
    // Always holds text, so callers cannot tell a missing status from an empty one.
    QString status;
    // None means that no count was given, which is different from a count of 0.
    std::optional<qint64> total_pdf;
    std::optional<qint64> total_video;

    static CategoryWiseData fromJson(const Json &json);
    Json toJson() const;
};

// One teacher of a package.
struct Faculty {
    std::optional<qint64> id;
    std::optional<QString> name;
    std::optional<QString> image;
    std::optional<QString> subject;
    std::optional<QString> video_package_id;

    static Faculty fromJson(const Json &json);
    Json toJson() const;
};

// One feature icon of a package.
struct CourseIcon {
    std::optional<qint64> id;
    std::optional<QString> title;
    std::optional<QString> image;
    std::optional<QString> description;
    std::optional<QString> video_package_id;

    static CourseIcon fromJson(const Json &json);
    Json toJson() const;
};
