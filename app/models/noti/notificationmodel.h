#pragma once

#include "platform/json/json.h"

#include <QString>

#include <optional>

// One item of the backend's notification list.
struct NotifyModel {
    std::optional<qint64> id;
    std::optional<QString> image;
    std::optional<QString> title;
    std::optional<QString> shortDesc;
    std::optional<QString> dateTime;
    std::optional<QString> actionType;
    std::optional<qint64> actionId;
    std::optional<QString> actionUrl;
    Json metadata = Json::object();
    std::optional<QString> readAt;
    std::optional<QString> openedAt;
    qint64 openCount = 0;
    bool isRead = false;

    static NotifyModel fromJson(const Json &json);
    Json toJson() const;

    // The tap payload the notification router reads: the metadata plus the routing keys.
    Json toNotificationPayload() const;

    static std::optional<qint64> _asInt(const Json &value);

    bool operator==(const NotifyModel &) const = default;
};
