#pragma once

#include "platform/json/json_fwd.h"

#include <QString>

#include <optional>

// Lenient readers of catalogue replies: the backend writes numbers as text, flags as "1" or "yes",
// and names as "null" often enough that the catalogue pages never trust a value's type.
namespace DesktopCatalog {

// An integer; other numbers are truncated; text is parsed; anything else gives the fallback.
qint64 asInt(const Json &value, qint64 fallback = 0);
// The object itself, or an empty object for anything else.
Json asMap(const Json &value);
// A boolean itself; missing is false; otherwise true for "true", "1" or "yes" in any case.
bool asBool(const Json &value);
// Status code 200 (number or numeric text) in status_code or status, or success true.
bool isApiOk(const Json &reply);
// The reply's trimmed message, or the fallback when it has none.
QString apiMessage(const Json &reply, const QString &fallback);
// The trimmed name, or the fallback for a missing, blank or "null" one.
QString cleanCategoryName(const std::optional<QString> &name, const QString &fallback);
// A backend text meant as one line of plain text that may carry HTML, read as both layouts read it
// (ServerText::removeHtmlTags), with white space (line breaks and no-break spaces included) run together.
QString plainText(const QString &text);

} // namespace DesktopCatalog
