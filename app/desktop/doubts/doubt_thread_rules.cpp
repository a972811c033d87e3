/*
 * Turns a thread's JSON answer into the messages shown on screen. messagesOf checks the shape of
 * the answer and hands each object in its list to DesktopDoubtMessage::fromJson, which reads one
 * message; neither keeps state between calls. An answer of the wrong shape gives nullopt, which a
 * caller can tell apart from a thread with no messages.
 */
#include "app/desktop/doubts/doubt_thread_rules.h"

#include "platform/json/json.h"
#include "platform/json/json_values.h"

DesktopDoubtMessage DesktopDoubtMessage::fromJson(const Json &message)
{
    DesktopDoubtMessage read;
    const std::optional<double> sender = jsonNumber(JsonRecord::field(message, "sender_id"));
    read.academy = sender && *sender == 1.0;
    const Json &text = JsonRecord::field(message, "message");
    read.text = text.is_null() ? QString() : jsonTextForm(text);
    const Json &time = JsonRecord::field(message, "created_at");
    read.time = time.is_null() ? QString() : jsonTextForm(time);
    return read;
}

namespace DesktopDoubtThreadRules {

std::optional<QList<DesktopDoubtMessage>> messagesOf(const std::optional<Json> &thread)
{
    if (!thread || !thread->is_object())
        return std::nullopt;
    const Json &list = JsonRecord::field(*thread, "messages");
    if (list.is_null())
        return QList<DesktopDoubtMessage>();
    if (!list.is_array())
        return std::nullopt;
    QList<DesktopDoubtMessage> messages;
    // An element that isn't an object is skipped without failing the rest: an object, a 5 and
    // another object give two messages, in list order.
    for (const Json &element : list) {
        if (element.is_object())
            messages.append(DesktopDoubtMessage::fromJson(element));
    }
    return messages;
}

} // namespace DesktopDoubtThreadRules
