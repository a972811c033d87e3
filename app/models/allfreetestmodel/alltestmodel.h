#pragma once

#include "platform/json/json_fwd.h"

#include <QString>

#include <optional>

// One free test package of a category list.
struct AllTestData {
    std::optional<qint64> id;
    std::optional<qint64> sequence; // position for sorting
    std::optional<QString> title;
    std::optional<QString> short_desc;
    std::optional<QString> desc;
    std::optional<QString> image;
    std::optional<QString> price;
    std::optional<QString> offer_price;
    std::optional<QString> category_name;
    std::optional<qint64> total_assign_test; // number of tests in the package
    std::optional<bool> purchase_or_not;
    std::optional<QString> avg_rating; // text form of whatever the backend sends
    std::optional<qint64> total_review;

    // Throws RecordReadError when a key holds a JSON type its field does not accept.
    static AllTestData fromJson(const Json &json);
    Json toJson() const;
};
