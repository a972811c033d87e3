#pragma once

#include "app/models/other/profilemodel.h"
#include "platform/json/json_fwd.h"

#include <QString>
#include <QVariant>

#include <optional>

// The small rules of the phone shell, apart so they can be checked on their own.
namespace DashboradRules {

// The live-chat document of a student: "user_" and the trimmed mobile number, else the trimmed
// e-mail address, with every character outside [a-zA-Z0-9_@.-] replaced by "_"; none without either.
std::optional<QString> liveChatDocumentId(const std::optional<Profile> &profile);
// A field value of the cloud database as the shell reads it: whole numbers, reals and texts; else none.
std::optional<Json> cloudFieldJson(const QVariant &value);
// The live-chat figure of the document's unread field: a whole number, or text holding one; else 0.
int liveChatFigure(const std::optional<Json> &field);
// A figure of the unread summary: the value as text read as a whole number; 0 when absent or not whole.
int summaryFigure(const std::optional<Json> &summary, const char *key);
// The chat badge: nothing below 1, the number up to 9, "9+" from 10.
QString chatBadgeText(int total);

} // namespace DashboradRules
