#pragma once

#include "platform/json/json_fwd.h"

#include <QString>

#include <optional>

// One e-book of the catalogue. Strict: a wrong JSON type throws RecordReadError.
struct EbookModel {
    std::optional<qint64> id;
    std::optional<QString> slug;
    std::optional<QString> short_desc;
    std::optional<QString> desc;
    std::optional<QString> image;
    std::optional<QString> price;
    std::optional<QString> offer_price;
    std::optional<QString> status;
    std::optional<QString> payment_status;
    std::optional<QString> subject;
    // Set to true after reading when the e-book is among the student's purchased e-books.
    std::optional<bool> purchase_or_not;

    static EbookModel fromJson(const Json &json);
    Json toJson() const;
};
