#pragma once

#include "app/models/noti/notificationmodel.h"
#include "app/models/other/appdetailsmodel.h"
#include "platform/json/json_fwd.h"
#include "platform/state/controller.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

// The backend's app settings with the screen-recording policy, the notification list and the
// information pages of the phone layout.
class CmsController : public Controller
{
    Q_OBJECT
public:
    explicit CmsController(QObject *parent = nullptr);

    bool isLoading = true;
    QString title;
    QString description;
    std::optional<AppDetailsModel> appDetails;
    bool hasMoreNotifications = true;
    int page = 1;
    std::optional<AppData> appData;
    bool screenRecordingAllowed = false;
    // The permission the host last accepted; none until it has accepted one.
    std::optional<bool> _appliedRecordingPolicy;
    QList<NotifyModel> notifications;
    // Why the last notification page could not be read (a reply that is no envelope); none after a
    // page was read.
    std::optional<QString> notificationError;

    QCoro::Task<> fetchAppSetting(bool forceRefresh = false);
    QCoro::Task<> getNotification(int pageNumber);
    QCoro::Task<> cmsPage(QString slug);
    // Why the last information page could not be loaded (a refusal, no connection, an unreadable
    // reply); empty after a page that loaded, even an empty one. A page that failed is not an
    // unpublished one: the screens offer a retry.
    QString pageError() const { return m_pageError; }

    static bool _parseScreenRecordingSetting(const Json &value);
    QCoro::Task<> _applyScreenRecordingPolicy(bool allowed);

    // Keeps the window out of screen captures (true) or lets captures in again (false) and answers
    // whether the host took it. The app installs the desktop switch at start-up; without one no
    // change is taken.
    using ScreenProtectionSwitch = std::function<QCoro::Task<bool>(bool protect)>;
    static void installScreenProtectionSwitch(ScreenProtectionSwitch toggle);

private:
    quint64 m_notificationGeneration = 0;
    quint64 m_pageGeneration = 0;
    QString m_pageError;
};
