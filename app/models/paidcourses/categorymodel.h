#pragma once

#include "platform/json/json_fwd.h"

#include <QList>
#include <QString>

#include <optional>

// One exam category of a catalogue kind.
struct CategoryData {
    std::optional<qint64> id;
    std::optional<QString> title;
    std::optional<QString> icon;

    static CategoryData fromJson(const Json &json);
    Json toJson() const;
    bool operator==(const CategoryData &other) const = default;
};

// One category as listed inside a package reply.
struct Category {
    std::optional<qint64> id;
    std::optional<QString> title;
    std::optional<QString> icon;

    static Category fromJson(const Json &json);
    Json toJson() const;
};

namespace categorymodel {

// One course package or test batch of a category.
struct VideoPackage {
    std::optional<qint64> id;
    std::optional<qint64> sequence;
    std::optional<QString> title;
    std::optional<QString> short_desc;
    std::optional<QString> desc;
    QString image = QStringLiteral("null");
    std::optional<QString> price;
    std::optional<QString> offer_price;
    std::optional<QString> payment_status;
    std::optional<qint64> show_price;
    std::optional<QString> category_name;
    std::optional<qint64> total_assign_video;
    qint64 total_pdf = 0;
    std::optional<QString> avg_rating;
    std::optional<qint64> total_review;
    std::optional<bool> purchase_or_not;
    bool purchase_restricted = false;
    std::optional<QString> purchase_restriction_message;
    std::optional<qint64> expiry_days;
    std::optional<qint64> package_id;

    static VideoPackage fromJson(const Json &json);
    // Leaves out expiry_days and package_id.
    Json toJson() const;
    bool operator==(const VideoPackage &other) const = default;
};

// The data object of the package replies of paid video courses and test batches.
struct Data {
    std::optional<QList<Category>> category;
    std::optional<QList<VideoPackage>> video_package;

    static Data fromJson(const Json &json);
    Json toJson() const;
};

} // namespace categorymodel
