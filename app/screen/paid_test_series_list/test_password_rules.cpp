/*
 * Turns the backend's answer to a test password into a verified flag and a text to show; the
 * EnvelopeReply overload decodes the body and passes it to the other, so one rule serves both.
 */
#include "app/screen/paid_test_series_list/test_password_rules.h"

#include "app/models/json_value_readers.h"
#include "app/restapi/api_envelope.h"
#include "app/restapi/replies/reply_rules.h"
#include "platform/json/json.h"

namespace TestPasswordRules {

Reading readReply(const Json &decoded, int httpStatus)
{
    const Json body = decoded.is_object() ? decoded : Json::object();
    const qint64 status = ReplyRules::statusCodeAsInteger(body, httpStatus);
    const Json data = body.contains("data") && body.at("data").is_object() ? body.at("data") : Json::object();
    Reading reading;
    // Status 200 alone is not enough: a reply of 200 whose data says verified false is still a
    // refusal.
    reading.verified
        = status == 200 && JsonValueReaders::boolValue(data.contains("verified") ? data.at("verified") : Json());
    reading.message = reading.verified ? QStringLiteral("Password verified")
                                       : ReplyRules::messageTextOr(body, QStringLiteral("Invalid test password"));
    return reading;
}

Reading readReply(const EnvelopeReply &reply)
{
    return readReply(reply.decodeBody(), reply.statusCode);
}

} // namespace TestPasswordRules
