#pragma once

#include "app/models/noti/notificationmodel.h"

#include <QList>
#include <QString>

#include <optional>

class EnvelopeReply;

namespace NotificationPageRules {

// One page of the notifications page: its notifications and whether another page follows, or why it
// failed (no connection, a server error, a web page, the backend's refusal in its own words).
struct Page {
    std::optional<QString> failure;
    QList<NotifyModel> items;
    bool hasMore = false;
};
// Throws std::runtime_error when the page's list is there but is not a list.
Page readPage(const EnvelopeReply &reply);

} // namespace NotificationPageRules
