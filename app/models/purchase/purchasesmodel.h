#pragma once

#include "platform/json/json_fwd.h"

#include <QString>

#include <optional>

// One row of the purchase history (video packages, test series, test batches and e-books).
// Strict keys throw RecordReadError on a wrong JSON type; the progress and count fields never do.
struct PurchasesModel {
    std::optional<qint64> id;
    std::optional<qint64> user_id;
    std::optional<QString> slug;
    std::optional<QString> coupon_code;
    std::optional<QString> total_amount;
    std::optional<QString> amount;
    std::optional<QString> order_id;
    std::optional<QString> paying_id;
    std::optional<QString> paying_status;
    std::optional<QString> method;
    std::optional<qint64> test_video_id; // id of the purchased package, series, batch or e-book
    std::optional<QString> purchase_type;
    std::optional<QString> expiry_date;
    std::optional<QString> created_at;
    std::optional<QString> updated_at;
    std::optional<QString> start_date;
    std::optional<qint64> day_diff;
    std::optional<QString> title;
    std::optional<QString> image;
    std::optional<QString> description;
    std::optional<QString> short_desc;
    std::optional<QString> pdf_file;
    std::optional<double> progress; // real text or number; none when unreadable
    std::optional<qint64> completed_items; // whole-number text or integer; none otherwise
    std::optional<qint64> total_items;
    std::optional<qint64> total_assign_video;
    std::optional<qint64> total_assign_pdf; // or "total_pdf" when absent or null
    std::optional<qint64> total_assign_test;

    static PurchasesModel fromJson(const Json &json);
    Json toJson() const;

    bool operator==(const PurchasesModel &) const = default;
};
