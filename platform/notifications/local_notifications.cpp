/*
 * Shows desktop notifications over D-Bus and hands the payload of a clicked one back to the app.
 * show() sends the request without waiting, and the reply brings the server's id for the
 * notification. The payload is kept under that id, and the next notification with the same app id
 * names it as the one to replace. The service's signals come back with the server id: a click
 * looks the payload up, a close drops it. Both initialize() and show() connect the bus when
 * needed, but clicks go nowhere until initialize() has set a handler.
 */
#include "platform/notifications/local_notifications.h"

#include "platform/storage/standard_folders.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDebug>
#include <QDir>
#include <QPointer>
#include <QSaveFile>
#include <QUrl>
#include <QVariantMap>

namespace {

const char *const kService = "org.freedesktop.Notifications";
const char *const kPath = "/org/freedesktop/Notifications";
const char *const kInterface = "org.freedesktop.Notifications";
const char *const kDefaultAction = "default";

LocalNotifications *g_installed = nullptr;

} // namespace

LocalNotifications &LocalNotifications::instance()
{
    if (g_installed)
        return *g_installed;
    // Made on the first call that finds no other instance installed, then kept for the life of the
    // process.
    static FreedesktopNotifications system(QStringLiteral("Kestovar Training Academy"));
    return system;
}

void LocalNotifications::setInstance(LocalNotifications *notifications)
{
    g_installed = notifications;
}

FreedesktopNotifications::FreedesktopNotifications(QString appName, std::optional<QDBusConnection> bus, QObject *parent)
    : QObject(parent)
    , m_appName(std::move(appName))
    , m_bus(std::move(bus))
{ }

FreedesktopNotifications::~FreedesktopNotifications() = default;

// A successful connection is remembered, because connecting the signals twice would run each slot
// twice per signal. A failed one is not: the next call tries again, and just the log line is
// limited to once.
bool FreedesktopNotifications::connectBus()
{
    if (m_connected)
        return true;
    QDBusConnection bus = m_bus ? *m_bus : QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        if (!m_reportedMissingBus) {
            m_reportedMissingBus = true;
            qDebug().noquote() << "[LocalNotifications] no session bus; notifications are not shown";
        }
        return false;
    }
    bus.connect(QString::fromLatin1(kService), QString::fromLatin1(kPath), QString::fromLatin1(kInterface),
        QStringLiteral("ActionInvoked"), this, SLOT(onActionInvoked(uint, QString)));
    bus.connect(QString::fromLatin1(kService), QString::fromLatin1(kPath), QString::fromLatin1(kInterface),
        QStringLiteral("NotificationClosed"), this, SLOT(onNotificationClosed(uint, uint)));
    // show() sends over m_bus, which would still be empty here when the constructor was given no
    // bus.
    m_bus = bus;
    m_connected = true;
    return true;
}

bool FreedesktopNotifications::initialize(TapHandler onTap)
{
    // Stored before connecting, so the handler is in place even if the bus is found later, by
    // show().
    m_onTap = std::move(onTap);
    return connectBus();
}

// Any failure gives an empty path, and the notification then goes out without its picture. The
// file is named after the id, so a new picture for id 7 replaces 7.img.
QString FreedesktopNotifications::writePicture(int id, const QByteArray &picture)
{
    if (picture.isEmpty())
        return {};
    const QString folder = StandardFolders::cache() + QStringLiteral("/notification_pictures");
    if (!QDir().mkpath(folder))
        return {};
    QSaveFile file(folder + QStringLiteral("/%1.img").arg(id));
    if (!file.open(QIODevice::WriteOnly) || file.write(picture) != picture.size() || !file.commit())
        return {};
    return file.fileName();
}

void FreedesktopNotifications::show(const LocalNotification &notification)
{
    if (!connectBus())
        return;
    QVariantMap hints;
    const QString picturePath = writePicture(notification.id, notification.picture);
    if (!picturePath.isEmpty())
        hints.insert(QStringLiteral("image-path"), QUrl::fromLocalFile(picturePath).toString());
    // Zero asks the server for a new notification. If id 7 was answered with server id 42, the
    // next show() of id 7 sends 42 and takes its place.
    const uint replaces = m_serverIds.value(notification.id, 0);

    QDBusMessage call = QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
        QString::fromLatin1(kInterface), QStringLiteral("Notify"));
    // Notify fixes the order and types of these arguments. Actions come as pairs of key and label,
    // and -1 leaves the display time to the server.
    call << m_appName << replaces << QString() << notification.title << notification.body
         << QStringList { QString::fromLatin1(kDefaultAction), notification.title } << hints << qint32(-1);
    auto *watcher = new QDBusPendingCallWatcher(m_bus->asyncCall(call), this);
    // Copied for the callback, since the caller's notification may be gone when the reply arrives.
    const int id = notification.id;
    const QString payload = notification.payload;
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, id, payload](QDBusPendingCallWatcher *w) {
        QDBusPendingReply<uint> reply = *w;
        w->deleteLater();
        if (reply.isError()) {
            qDebug().noquote() << "[LocalNotifications] notification not shown:" << reply.error().name();
            return;
        }
        const uint serverId = reply.value();
        m_serverIds.insert(id, serverId);
        m_payloads.insert(serverId, payload);
    });
}

void FreedesktopNotifications::onActionInvoked(uint serverId, const QString &actionKey)
{
    // The service also reports on other programs' notifications; an id without a stored payload is
    // ignored.
    if (actionKey != QLatin1String(kDefaultAction) || !m_payloads.contains(serverId))
        return;
    const QString payload = m_payloads.value(serverId);
    if (m_onTap)
        m_onTap(payload);
}

void FreedesktopNotifications::onNotificationClosed(uint serverId, uint)
{
    // The ActionInvoked signal comes before the close, so the payload is no longer needed.
    m_payloads.remove(serverId);
}
