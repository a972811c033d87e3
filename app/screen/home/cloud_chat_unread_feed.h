#pragma once

#include "app/screen/home/chat_unread_feed.h"

#include <QCoroTask>
#include <QPointer>
#include <QVariant>

#include <chrono>
#include <memory>

// The live-chat figure from the cloud document database. The database client has no streaming
// channel here, so the document is read once when a watcher starts and then every 10 s while it
// lives; a failed read keeps the last figure. Without a set-up client nothing is read.
class CloudChatUnreadFeed : public ChatUnreadFeed
{
public:
    static constexpr std::chrono::milliseconds pollInterval { 10000 };

    void watch(const QString &collection, const QString &documentId, const QString &field, QObject *context,
        Listener listener) override;

    // A field value of the database as the shell reads it: whole numbers, reals and texts; else none.
    static std::optional<Json> jsonOf(const QVariant &value);

private:
    static QCoro::Task<> _read(
        QString path, QString field, QPointer<QObject> context, std::shared_ptr<Listener> listener);
};
