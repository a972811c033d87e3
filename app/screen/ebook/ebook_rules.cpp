/*
 * Turns the reply to a favourite toggle into yes, no or no answer, so that its callers need not
 * parse JSON.
 */
#include "app/screen/ebook/ebook_rules.h"

#include "app/restapi/http_reply.h"
#include "app/restapi/replies/reply_rules.h"
#include "platform/json/json.h"

namespace EbookRules {

std::optional<bool> favouriteToggled(const HttpReply &reply)
{
    const std::optional<Json> body = reply.json();
    if (!body || !body->is_object())
        return std::nullopt;
    return ReplyRules::statusCodeIs200(*body);
}

} // namespace EbookRules
