#pragma once

#include "platform/json/json.h"

#include <QCoroTask>
#include <QString>

#include <optional>

// A tap payload: string keys, JSON values; see NotificationService for the members it reads.
using NotificationTapPayload = Json;

// Shows local notifications and opens the screen a tapped notification (or a row of the notification
// list) is about. Taps made before the dashboard is ready wait there; only the latest one is kept.
class NotificationService
{
public:
    NotificationService() = delete;

    // A message of the push service as the router needs it.
    struct RemoteMessage {
        Json data = Json::object();
        std::optional<QString> title;
        std::optional<QString> body;
        // The image address of the message's notification part.
        std::optional<QString> imageUrl;
    };

    // Sets up local notifications with the tap handler, then routes the notification that launched the app.
    static QCoro::Task<> initialize();
    // Shows one notification whose payload is data as JSON text. Completes once it was handed over.
    static QCoro::Task<> showNotification(QString title, QString body, NotificationTapPayload data);
    static void openFromRemoteMessage(const RemoteMessage &message);
    static void openFromNotificationTap(const NotificationTapPayload &payload);
    static void onDashboardReady();
    // Reports the notification opened and routes it.
    static void openFromPayload(const NotificationTapPayload &payload);

    // The parsed members of a payload (exposed for the notification list and for checks).
    struct Destination {
        std::optional<qint64> notificationId;
        QString kind;
        std::optional<qint64> id;
        std::optional<qint64> refId;
        std::optional<qint64> testId;
        QString event;
        QString url;
        QString purchaseType;
        QString doubtType;
        QString title;
    };
    static Destination _readPayload(const NotificationTapPayload &payload);

    // The picture address of a data map (image, image_url or picture), kept only when it is http(s).
    static QString _pictureAddress(const NotificationTapPayload &data);
    // The next notification id of this process.
    static int _nextNotificationId();

    // Back to the start state (dashboard not ready, nothing pending); for tests.
    static void _resetForTests();

private:
    static void _handleTapText(const QString &payloadText);
    static void _route(const Destination &destination);
    static void _openUrl(const QString &address);
    static QCoro::Task<QByteArray> _downloadPicture(QString address);
};
