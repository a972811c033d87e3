#pragma once

#include <QDate>
#include <QString>

#include <optional>

// The expiry dates of purchases as the backend writes them; apart from the screen's rules so the
// reader builds and is checked on its own.
namespace PurchaseRules {

// ISO dates and date-times, or day-first d/m/y (two-digit years in 2000..2099); none otherwise.
std::optional<QDate> _parseDate(const QString &text);

} // namespace PurchaseRules
