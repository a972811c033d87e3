#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <optional>

// One message of the conversation ("chats/<chat id>/messages/<id>"), as the client reads it.
// `sender` decides only how a message is drawn: it is written by whoever wrote the message and
// carries no authority.
struct LiveChatMessage {
    QString id;
    QString type; // "text" when absent
    QString text;
    QString mediaUrl;
    QString mediaPath;
    QString fileName;
    QString sender;
    QString status; // "sent" when absent
    std::optional<QDateTime> timestamp; // none until the server has set it
    QVariant deliveredAt; // as stored (null when not delivered)
    bool read = false;

    static LiveChatMessage fromFields(const QString &id, const QVariantMap &fields);
    bool mine() const { return sender == QLatin1String("user"); }
    bool fromAdmin() const { return sender == QLatin1String("admin"); }
    // Whether two readings would draw the same bubble content (status aside).
    bool sameContent(const LiveChatMessage &other) const;
    bool operator==(const LiveChatMessage &other) const = default;
};

// The staff's presence on the conversation document: only the boolean true counts.
struct LiveChatPresence {
    bool adminTyping = false;
    bool adminOnline = false;

    static LiveChatPresence fromFields(const std::optional<QVariantMap> &fields);
    bool active() const { return adminTyping || adminOnline; }
    // "Admin is typing…", "Admin is online" or "Admin support · we reply soon".
    QString stripText() const;
    // "typing…", "Zudevu" or "We reply soon".
    QString appBarText() const;
    bool operator==(const LiveChatPresence &other) const = default;
};
