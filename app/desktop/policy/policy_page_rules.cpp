/*
 * Digs the description out of a page reply, stepping through the status, the data object and the
 * field, and returns an empty string at the first step that fails.
 */
#include "app/desktop/policy/policy_page_rules.h"

#include "app/restapi/api_envelope.h"
#include "app/restapi/replies/reply_rules.h"
#include "platform/json/json.h"

namespace PolicyPageRules {

QString readDescription(const EnvelopeReply &reply)
{
    const Json &body = reply.decodeBody();
    if (!ReplyRules::statusCodeTextIs200(body))
        return {};
    const auto data = body.find("data");
    if (data == body.end() || !data->is_object())
        return {};
    const auto text = data->find("description");
    if (text == data->end() || text->is_null())
        return {};
    // A number 42 comes back as "42".
    return text->is_string() ? QString::fromStdString(text->get<std::string>()) : QString::fromStdString(text->dump());
}

} // namespace PolicyPageRules
