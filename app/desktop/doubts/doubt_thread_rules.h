#pragma once

#include "platform/json/json_fwd.h"

#include <QList>
#include <QString>

#include <optional>

// One message of a doubt thread as the desktop thread shows it.
struct DesktopDoubtMessage {
    bool academy = false; // the academy's reply: its sender_id is the number 1 (1.0 too)
    QString text; // empty: none
    QString time; // the time line; empty: none

    static DesktopDoubtMessage fromJson(const Json &message);
    bool operator==(const DesktopDoubtMessage &other) const = default;
};

namespace DesktopDoubtThreadRules {

// The messages of a thread answer (its objects only): none when the answer is missing or holds no
// list, an empty list when its messages are null.
std::optional<QList<DesktopDoubtMessage>> messagesOf(const std::optional<Json> &thread);

} // namespace DesktopDoubtThreadRules
