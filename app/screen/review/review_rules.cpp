/*
 * Reads the backend's answer to a sent review, taking the verdict and the message from one decoded
 * body.
 */
#include "app/screen/review/review_rules.h"

#include "app/restapi/api_envelope.h"
#include "app/restapi/replies/reply_rules.h"
#include "platform/json/json.h"
#include "platform/json/json_values.h"

#include <string>

namespace ReviewRules {

Submitted readSubmitted(const EnvelopeReply &reply)
{
    const Json &body = reply.decodeBody();
    if (!body.is_object())
        throw RecordReadError(std::string("The reply holds ") + body.type_name() + " where an object was expected.");
    // Read first: a message that is not text throws even with status 200.
    const QString message = ReplyRules::messageTextOrThrow(body);
    return { ReplyRules::statusCodeIsNumber200(body), message };
}

} // namespace ReviewRules
