#pragma once

#include <QByteArray>
#include <QDBusConnection>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

// One notification as the app hands it over.
struct LocalNotification {
    int id = 0;
    QString title;
    QString body;
    // Given back to the tap handler as it was handed over.
    QString payload;
    // A picture to show large, when one was downloaded.
    QByteArray picture;
};

// Shows notifications on the desktop and reports taps on them.
class LocalNotifications
{
public:
    using TapHandler = std::function<void(const QString &payload)>;

    virtual ~LocalNotifications() = default;

    // Sets up the service with the handler of taps; false when there is no notification service.
    virtual bool initialize(TapHandler onTap) = 0;
    virtual void show(const LocalNotification &notification) = 0;
    // The payload of the notification that launched the app, if one did.
    virtual std::optional<QString> launchPayload() { return std::nullopt; }

    // The freedesktop service unless a test installed another (not owned; nullptr restores).
    static LocalNotifications &instance();
    static void setInstance(LocalNotifications *notifications);
};

// Notifications over the freedesktop notification service on the session bus. Without a session
// bus it shows nothing and says so once in the log.
class FreedesktopNotifications : public QObject, public LocalNotifications
{
    Q_OBJECT
public:
    // Talks over the given bus, or the session bus when none is given.
    explicit FreedesktopNotifications(
        QString appName, std::optional<QDBusConnection> bus = std::nullopt, QObject *parent = nullptr);
    ~FreedesktopNotifications() override;

    bool initialize(TapHandler onTap) override;
    void show(const LocalNotification &notification) override;

private slots:
    void onActionInvoked(uint serverId, const QString &actionKey);
    void onNotificationClosed(uint serverId, uint reason);

private:
    bool connectBus();
    QString writePicture(int id, const QByteArray &picture);

    QString m_appName;
    std::optional<QDBusConnection> m_bus;
    TapHandler m_onTap;
    bool m_connected = false;
    bool m_reportedMissingBus = false;
    // Server ids to our ids and payloads, for taps and for replacing a notification of the same id.
    QHash<uint, QString> m_payloads;
    QHash<int, uint> m_serverIds;
};

// Records what the app shows; taps are simulated with tap(). For tests.
class RecordingLocalNotifications : public LocalNotifications
{
public:
    bool initialize(TapHandler onTap) override
    {
        handler = std::move(onTap);
        ++initializeCount;
        return true;
    }
    void show(const LocalNotification &notification) override { shown.append(notification); }
    std::optional<QString> launchPayload() override { return launchedWith; }

    void tap(const QString &payload) const
    {
        if (handler)
            handler(payload);
    }

    TapHandler handler;
    int initializeCount = 0;
    QList<LocalNotification> shown;
    std::optional<QString> launchedWith;
};
