#pragma once

#include "platform/json/json_fwd.h"

#include <QList>
#include <QString>

#include <initializer_list>
#include <optional>

// One message of a phone doubt thread, read once as the thread shows it.
struct DoubtMessage {
    bool own = false;
    QString text;
    QString link; // the attachment's address, resolved; empty: none
    QString kind; // the attachment's kind; empty: none
    QString time; // the time line; empty: none

    static DoubtMessage fromJson(const Json &message);
};

namespace DoubtThreadRules {

// The messages (objects) of a thread answer; an empty list when it holds none.
QList<DoubtMessage> messagesOf(const std::optional<Json> &thread);

// Readings of one message.
// The student's own: is_mine as a flag (true, 1, "1", "true"); without it, every sender but the academy (1).
bool isOwnMessage(const Json &message);
QString linkOf(const Json &message);
QString kindOf(const Json &message);
QString timeOf(const Json &message);
// The first of keys whose text form, trimmed, is not empty.
std::optional<QString> firstNonEmpty(const Json &message, std::initializer_list<const char *> keys);

} // namespace DoubtThreadRules
