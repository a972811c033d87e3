#include "app/screen/home/home_stand_in.h"

#include "app/context/app_layout.h"
#include "app/screen/paid_test_series_list/test_series_road.h"

#include <QVBoxLayout>

NotificationPage::NotificationPage(QWidget *parent)
    : ScreenStandIn(QStringLiteral("NotificationPage"), QStringLiteral("Notifications"), parent)
{ }

HomeScreen::HomeScreen(QWidget *parent)
    : ScreenStandIn(QStringLiteral("HomeScreen"), QStringLiteral("Home"), parent)
{
    // The way to a test until the home screen is built.
    if (!isDesktopLayout()) {
        if (auto *column = qobject_cast<QVBoxLayout *>(layout()))
            column->insertWidget(2, new PurchasedTestSeriesLinks);
    }
}
