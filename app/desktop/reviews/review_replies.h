#pragma once

#include "app/models/review/reviewmodel.h"

#include <QList>
#include <QString>

#include <optional>

class EnvelopeReply;

// The readers of the desktop reviews screen's replies.
namespace ReviewReplies {

// The reviews of a list reply, or why the load failed (no connection, a server error, a web page, a
// refusal): a failure never reads as "no reviews".
struct ReviewList {
    std::optional<QString> failure;
    QList<ReviewModel> reviews;
};
ReviewList readReviews(const EnvelopeReply &reply);

// A review sent: accepted when status_code is the integer 200; the backend's message, else the
// fallback that fits the outcome.
struct Submitted {
    bool accepted = false;
    QString message;
};
Submitted readSubmitted(const EnvelopeReply &reply);

} // namespace ReviewReplies
