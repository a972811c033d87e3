#pragma once

#include "platform/json/json_fwd.h"

#include <QString>

#include <optional>

// The author of a review.
struct ReviewUser {
    std::optional<qint64> id;
    std::optional<QString> name;

    static ReviewUser fromJson(const Json &json);
    Json toJson() const;
};

// One student review of a course package, test series or test batch.
struct ReviewModel {
    std::optional<qint64> id;
    std::optional<qint64> user_id;
    std::optional<qint64> ref_id;
    std::optional<QString> type;
    std::optional<qint64> rating;
    std::optional<QString> review;
    std::optional<QString> status;
    std::optional<QString> created_at;
    std::optional<QString> updated_at;
    std::optional<ReviewUser> user;

    static ReviewModel fromJson(const Json &json);
    Json toJson() const;
};

// What the student's own review status answer says: known only when the answer is an object; then
// the status's text form, or none when it has none.
struct MyReviewStatus {
    bool known = false;
    std::optional<QString> status;

    static MyReviewStatus fromAnswer(const std::optional<Json> &answer);
};
