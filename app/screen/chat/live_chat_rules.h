#pragma once

#include "app/models/other/profilemodel.h"

#include <QColor>
#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <optional>

// The rules of the live chat that depend on nothing but their inputs: which conversation a student
// has, whether it has started, and how its messages are labelled.
namespace LiveChatRules {

// Size limit of a picture (5 MiB, the limit itself accepted) and its refusal text.
inline constexpr qint64 maxPictureBytes = 5'242'880;

// The student's id in the conversation: mobile, else e-mail (trimmed), else the clock's
// milliseconds; every character outside letters, digits and "_@.-" replaced by "_".
QString userId(const std::optional<Profile> &profile, qint64 nowMs);
// The conversation document's id: "user_" and the student's id.
QString chatId(const QString &userId);

// Whether a conversation document shows that the chat has started (none: no document).
bool _hasStartedChat(const std::optional<QVariantMap> &data);

// The day label above the messages of a day: "Today", "Yesterday" or "5 Mar 2025" (local days).
QString _dayLabel(const QDateTime &date, const QDateTime &now);

// The clock time of a message in the UI's locale ("3:05 PM" in English); empty without a time.
QString _formatTime(const std::optional<QDateTime> &timestamp);

// The delivery tick of an own message.
struct StatusTick {
    bool doubleTick = false;
    QColor color;
};
StatusTick _statusTick(const QString &status);

// Where a picture is stored and how it is described.
struct PictureUpload {
    QString baseName; // the file's name, as picked
    QString extension; // lower case
    QString objectPath; // "chat_uploads/<chat id>/<ms>_<name>"
    QString contentType; // "image/<extension>"
};
PictureUpload pictureUpload(const QString &pickedPath, const QString &chatId, qint64 nowMs);

} // namespace LiveChatRules
