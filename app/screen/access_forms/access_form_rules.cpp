/*
 * Turns the raw reply to a submitted form into a verdict, a message and the permission to go on; a
 * body without a JSON object throws, which leads the form screen into its failure path.
 */
#include "app/screen/access_forms/access_form_rules.h"

#include "app/models/json_value_readers.h"
#include "app/restapi/replies/api_replies.h"
#include "app/restapi/replies/reply_rules.h"
#include "platform/json/json.h"
#include "platform/json/json_values.h"

#include <stdexcept>

namespace AccessFormRules {

Submitted readSubmitted(const QByteArray &bytes, int httpStatus)
{
    const std::optional<Json> envelope = ApiReplies::objectIn(bytes);
    if (!envelope)
        throw std::runtime_error("the reply is not a JSON object");
    const Json &body = *envelope;
    Submitted read;
    read.accepted = ReplyRules::statusCodeAsInteger(body, httpStatus) == 200;
    read.message = ReplyRules::messageTextIfPresent(body);
    // Read for accepted replies only: a refusal that carries can_continue true still leaves
    // canContinue false.
    if (read.accepted) {
        const Json data = JsonValueReaders::mapValue(JsonRecord::field(body, "data"));
        read.canContinue = JsonValueReaders::boolValue(JsonRecord::field(data, "can_continue"));
    }
    return read;
}

} // namespace AccessFormRules
