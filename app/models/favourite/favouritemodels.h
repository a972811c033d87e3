/*
 * Declares plain value records for favourite videos, tests and e-books, each with a reader and a
 * writer for JSON. Fields are optional so that an absent value stays distinct from zero, false or
 * empty text. Nothing links the records to each other, and they hold their data by value.
 */
#pragma once

#include "platform/json/json_fwd.h"

#include <QString>

#include <optional>

// The three favourites lists. Strict: a wrong JSON type (also the number 1 for a flag) throws
// RecordReadError.

// One favourite video package.
struct VideoFavModel {
    std::optional<qint64> id;
    std::optional<qint64> sequence;
    std::optional<QString> title;
    std::optional<QString> short_desc;
    std::optional<QString> desc;
    std::optional<QString> image;
    std::optional<QString> price;
    std::optional<QString> offer_price;
    std::optional<QString> category_name;
    // Present only in this type; test series carry their count in total_assign_test.
    std::optional<qint64> total_assign_video;
    std::optional<bool> purchase_or_not;

    // Static, since it builds a new record; it never updates an existing one.
    static VideoFavModel fromJson(const Json &json);
    Json toJson() const;
};

// One favourite test series.
struct TestFavData {
    std::optional<qint64> id;
    std::optional<qint64> sequence;
    std::optional<QString> title;
    std::optional<QString> short_desc;
    std::optional<QString> desc;
    std::optional<QString> image;
    std::optional<QString> price;
    std::optional<QString> offer_price;
    std::optional<QString> category_name;
    std::optional<qint64> total_assign_test;
    std::optional<bool> purchase_or_not;

    static TestFavData fromJson(const Json &json);
    Json toJson() const;
};

// One favourite e-book.
struct EbookFavModel {
    std::optional<qint64> id;
    std::optional<QString> slug;
    std::optional<QString> short_desc;
    std::optional<QString> desc;
    std::optional<QString> image;
    std::optional<QString> price;
    std::optional<QString> offer_price;
    std::optional<QString> status;
    // Time stamps as received text; a caller that wants to compare or show them as times must
    // parse them first.
    std::optional<QString> created_at;
    std::optional<QString> updated_at;
    std::optional<QString> subject;
    // Three states: absent, false and true. Test the value, not just whether the optional is set.
    std::optional<bool> purchase_or_not;

    static EbookFavModel fromJson(const Json &json);
    Json toJson() const;
};
