/*
 * Reads the envelope of a reply into a plain value, in which a failed load or a refused submission
 * comes back as text beside the result.
 */
#include "app/desktop/reviews/review_replies.h"

#include "app/restapi/api_envelope.h"
#include "app/restapi/replies/load_replies.h"
#include "app/restapi/replies/reply_rules.h"
#include "platform/json/json.h"

#include <exception>

namespace ReviewReplies {

ReviewList readReviews(const EnvelopeReply &reply)
{
    ReviewList read;
    const Json envelope = reply.envelope();
    const std::optional<Json> list = LoadReplies::listIn(envelope);
    if (!list) {
        // Without a list the envelope's own failure text wins; the unreadable text covers an
        // envelope that reports no failure.
        read.failure = LoadReplies::failure(envelope).value_or(LoadReplies::unreadableText());
        return read;
    }
    try {
        for (const Json &item : *list) {
            // An item that is no object is skipped, while an object whose reading throws fails the
            // whole load.
            if (item.is_object())
                read.reviews.append(ReviewModel::fromJson(item));
        }
    } catch (const std::exception &) {
        // A review of the wrong shape: the list was not read, which is a failed load, not fewer reviews.
        read.reviews.clear();
        read.failure = LoadReplies::unreadableText();
    }
    return read;
}

Submitted readSubmitted(const EnvelopeReply &reply)
{
    const Json envelope = reply.envelope();
    if (ReplyRules::statusCodeIs200(envelope))
        return { true, ReplyRules::messageTextOr(envelope, QStringLiteral("Your review has been submitted successfully.")) };
    return { false, ReplyRules::messageTextOr(envelope, QStringLiteral("Please try again.")) };
}

} // namespace ReviewReplies
