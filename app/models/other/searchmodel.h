/*
 * Declares the two record types for search hits, one for test series and one for video packages.
 * They are independent structs with no common base, so code that handles both needs an overload or
 * a template. Member names match the JSON keys exactly.
 */
#pragma once

#include "platform/json/json_fwd.h"

#include <QString>

#include <optional>

// One test series found by the catalogue search.
struct SearchModel {
    std::optional<qint64> id;
    std::optional<qint64> sequence;
    std::optional<QString> title;
    std::optional<QString> short_desc;
    std::optional<QString> desc;
    std::optional<QString> image;
    // Prices are text, so comparing two of them as they stand orders "1000" before "200".
    std::optional<QString> price;
    std::optional<QString> offer_price;
    std::optional<QString> category_name;
    std::optional<qint64> total_assign_test;
    // Zero stands for no PDFs as well as for a record not yet filled.
    qint64 total_pdf = 0;
    std::optional<QString> avg_rating;
    std::optional<qint64> total_review;
    // Check for a value before reading it: a present false makes the optional itself test true.
    std::optional<bool> purchase_or_not;
    bool purchase_restricted = false;
    std::optional<QString> purchase_restriction_message;

    static SearchModel fromJson(const Json &json);
    Json toJson() const;
};

// One video package found by the catalogue search.
struct VideoCourse {
    std::optional<qint64> id;
    std::optional<qint64> sequence;
    std::optional<QString> title;
    std::optional<QString> short_desc;
    std::optional<QString> desc;
    std::optional<QString> image;
    std::optional<QString> price;
    std::optional<QString> offer_price;
    std::optional<QString> payment_status;
    std::optional<qint64> expiry_days;
    std::optional<QString> category_name;
    // The counterpart of total_assign_test in SearchModel.
    std::optional<qint64> total_assign_video;
    qint64 total_pdf = 0;
    std::optional<QString> avg_rating;
    std::optional<qint64> total_review;
    std::optional<bool> purchase_or_not;
    bool purchase_restricted = false;
    std::optional<QString> purchase_restriction_message;

    static VideoCourse fromJson(const Json &json);
    Json toJson() const;
};
