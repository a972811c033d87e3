#pragma once

#include "platform/json/json_fwd.h"

#include <QString>

#include <optional>

// One paid test package of a category list (read only).
struct AllPaidTestData {
    std::optional<qint64> id;
    std::optional<qint64> sequence;
    std::optional<QString> title;
    std::optional<QString> short_desc;
    std::optional<QString> desc;
    std::optional<QString> image;
    std::optional<QString> price;
    std::optional<QString> offer_price;
    std::optional<QString> schedule;
    std::optional<QString> category_name;
    std::optional<qint64> expiry_days;
    std::optional<qint64> total_assign_test;
    // Number of PDFs: "total_pdf", or "total_assign_pdf" when that is absent or null; 0 when unreadable.
    qint64 total_pdf = 0;
    std::optional<QString> avg_rating; // text form of whatever the backend sends
    std::optional<qint64> total_review;
    std::optional<bool> purchase_or_not;
    bool purchase_restricted = false;
    std::optional<qint64> show_price;

    // Throws RecordReadError when a key holds a JSON type its field does not accept (also for
    // "start_date", "expiry_date" and "purchase_restriction_message", which are checked but not kept).
    static AllPaidTestData fromJson(const Json &json);

    bool operator==(const AllPaidTestData &other) const = default;
};
