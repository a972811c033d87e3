#include "app/screen/home/home_stand_in.h"

NotificationPage::NotificationPage(QWidget *parent)
    : ScreenStandIn(QStringLiteral("NotificationPage"), QStringLiteral("Notifications"), parent)
{ }

HomeScreen::HomeScreen(QWidget *parent)
    : ScreenStandIn(QStringLiteral("HomeScreen"), QStringLiteral("Home"), parent)
{ }
