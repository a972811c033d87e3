/*
 * Turns the loosely typed field maps of stored messages and of the conversation document into
 * plain values, and words the admin's presence for the screen. Both fromFields functions read
 * through two small helpers, so a missing or null field ends in a default rather than an error.
 * The presence texts depend on nothing but the two flags read there, and typing wins over online.
 */
#include "app/screen/chat/live_chat_records.h"

namespace {

QString textOf(const QVariantMap &fields, const char *key)
{
    const QVariant value = fields.value(QString::fromLatin1(key));
    if (!value.isValid() || value.isNull())
        return QString();
    return value.toString();
}

bool isTrue(const QVariantMap &fields, const char *key)
{
    const QVariant value = fields.value(QString::fromLatin1(key));
    // The type is tested first because QVariant converts: the text "true" or the number 1 would
    // otherwise count as true.
    return value.typeId() == QMetaType::Bool && value.toBool();
}

} // namespace

LiveChatMessage LiveChatMessage::fromFields(const QString &id, const QVariantMap &fields)
{
    LiveChatMessage message;
    message.id = id;
    // Only an absent field gives "text"; one stored as null gives an empty type. The status below
    // follows the same rule.
    message.type = fields.contains(QStringLiteral("type")) ? textOf(fields, "type") : QStringLiteral("text");
    message.text = textOf(fields, "text");
    message.mediaUrl = textOf(fields, "media_url");
    message.mediaPath = textOf(fields, "media_path");
    message.fileName = textOf(fields, "file_name");
    message.sender = textOf(fields, "sender");
    message.status = fields.contains(QStringLiteral("status")) ? textOf(fields, "status") : QStringLiteral("sent");
    // A value of another type, or an invalid date, leaves the timestamp unset.
    const QVariant timestamp = fields.value(QStringLiteral("timestamp"));
    if (timestamp.typeId() == QMetaType::QDateTime && timestamp.toDateTime().isValid())
        message.timestamp = timestamp.toDateTime();
    message.deliveredAt = fields.value(QStringLiteral("delivered_at"));
    message.read = isTrue(fields, "read");
    return message;
}

bool LiveChatMessage::sameContent(const LiveChatMessage &other) const
{
    // A change in mediaPath, deliveredAt or read alone also counts as the same content.
    return id == other.id && type == other.type && text == other.text && mediaUrl == other.mediaUrl
        && fileName == other.fileName && sender == other.sender && timestamp == other.timestamp;
}

LiveChatPresence LiveChatPresence::fromFields(const std::optional<QVariantMap> &fields)
{
    LiveChatPresence presence;
    if (!fields)
        return presence;
    presence.adminTyping = isTrue(*fields, "admin_typing");
    presence.adminOnline = isTrue(*fields, "admin_zudevu");
    return presence;
}

QString LiveChatPresence::stripText() const
{
    if (adminTyping)
        return QStringLiteral("Admin is typing…");
    if (adminOnline)
        return QStringLiteral("Admin is online");
    return QStringLiteral("Admin support · we reply soon");
}

QString LiveChatPresence::appBarText() const
{
    if (adminTyping)
        return QStringLiteral("typing…");
    if (adminOnline)
        return QStringLiteral("Zudevu");
    return QStringLiteral("We reply soon");
}
