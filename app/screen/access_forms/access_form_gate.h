#pragma once

#include "platform/json/json_fwd.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <functional>

// Asks the backend whether the student may open a package's content and, when a form blocks the way,
// shows it; goes on only when the student may.
class AccessFormGate
{
public:
    // Calls onAllowed at most once. A package id of 0 or less cannot be checked and is refused. The texts
    // are taken by value: the coroutine outlives its caller's temporaries.
    static QCoro::Task<> openIfAllowed(std::function<void()> onAllowed, qint64 packageId, QString packageType,
        QString triggerScope = QStringLiteral("package"));

    // A JSON object as decoded from text; anything else (other values, unreadable text) an empty object.
    static Json _decodedMap(const QByteArray &text);
    // An integer read leniently (numbers truncated, numeric text parsed); fallback for null or text
    // that does not parse.
    static qint64 _intValue(const Json &value, qint64 fallback);

    static constexpr auto unableToVerify = "Unable to verify required details. Please try again.";
};
