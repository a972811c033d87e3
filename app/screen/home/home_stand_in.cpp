#include "app/screen/home/home_stand_in.h"

#include "app/services/notification_service.h"

NotificationPage::NotificationPage(QWidget *parent)
    : ScreenStandIn(QStringLiteral("NotificationPage"), QStringLiteral("Notifications"), parent)
{ }

Dashborad::Dashborad(QWidget *parent)
    : ScreenStandIn(QStringLiteral("Dashborad"), QStringLiteral("Home"), parent)
{ }

void Dashborad::showEvent(QShowEvent *event)
{
    ScreenStandIn::showEvent(event);
    if (!m_reported) {
        m_reported = true;
        NotificationService::onDashboardReady();
    }
}
