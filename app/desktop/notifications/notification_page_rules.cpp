/*
 * Turns one backend reply into either a failure text or a list of notifications with a flag for a
 * following page. Failures are settled first, so a failed page keeps its empty list and false
 * flag.
 */
#include "app/desktop/notifications/notification_page_rules.h"

#include "app/restapi/api_envelope.h"
#include "app/restapi/replies/load_replies.h"
#include "app/restapi/replies/reply_rules.h"
#include "platform/json/json.h"

#include <stdexcept>

namespace NotificationPageRules {

Page readPage(const EnvelopeReply &reply)
{
    Page page;
    const Json &envelope = reply.decodeBody();
    page.failure = LoadReplies::failure(envelope);
    // A failure found by LoadReplies wins; the envelope's own status code counts only without one.
    if (!page.failure && !ReplyRules::statusCodeIs200(envelope))
        page.failure = ReplyRules::trimmedMessageOr(envelope, LoadReplies::unreadableText());
    if (page.failure)
        return page;
    const Json data = envelope.contains("data") ? envelope["data"] : Json();
    // A missing or null list gives an empty page, not a failure.
    if (data.is_object() && data.contains("data") && !data["data"].is_null()) {
        const Json &list = data["data"];
        if (!list.is_array())
            throw std::runtime_error("notification list is not a list");
        for (const Json &item : list) {
            if (item.is_object())
                page.items.append(NotifyModel::fromJson(item));
        }
    }
    page.hasMore = data.is_object() && data.contains("next_page_url") && !data["next_page_url"].is_null();
    return page;
}

} // namespace NotificationPageRules
