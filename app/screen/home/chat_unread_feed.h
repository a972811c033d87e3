#pragma once

#include "platform/json/json.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

// Where the shell's chat badge reads the live-chat unread figure: one field of one document of the
// cloud document database, followed while a watcher lives. The app installs the cloud-backed feed at
// start-up; without one no figure ever arrives (the badge then counts the backend's figure alone).
class ChatUnreadFeed
{
public:
    // The field's raw value on every change (nullopt: no document, no field or no answer yet).
    using Listener = std::function<void(const std::optional<Json> &value)>;

    virtual ~ChatUnreadFeed() = default;

    // Follows collection/documentId's field while context lives; the first call may come at once.
    virtual void watch(
        const QString &collection, const QString &documentId, const QString &field, QObject *context, Listener listener)
        = 0;

    // The installed feed, or null (not owned).
    static ChatUnreadFeed *instance();
    static void install(ChatUnreadFeed *feed);
};
