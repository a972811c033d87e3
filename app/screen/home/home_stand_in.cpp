/*
 * Builds two simple pages on a shared base class, and gives the home one a button per catalogue
 * grid whose click builds the grid's page and hands it to the navigator.
 */
#include "app/screen/home/home_stand_in.h"

#include "app/context/app_routes.h"
#include "platform/state/navigator.h"

#include <QPushButton>
#include <QVBoxLayout>

NotificationPage::NotificationPage(QWidget *parent)
    : ScreenStandIn(QStringLiteral("NotificationPage"), QStringLiteral("Notifications"), parent)
{ }

HomeScreen::HomeScreen(QWidget *parent)
    : ScreenStandIn(QStringLiteral("HomeScreen"), QStringLiteral("Home"), parent)
{
    // Until the home feed lands, the catalogue grids open from here.
    auto *column = qobject_cast<QVBoxLayout *>(layout());
    const QList<QPair<QString, QString>> grids { { QStringLiteral("Paid courses"), QStringLiteral("PaidCourses") },
        { QStringLiteral("Test batches"), QStringLiteral("TestBatchCategory") },
        { QStringLiteral("Free courses"), QStringLiteral("FreeAllCourses") },
        { QStringLiteral("Test series"), QStringLiteral("TestCategory") },
        { QStringLiteral("Free tests"), QStringLiteral("FreeTestCategory") } };
    // Buttons go in just before the layout's last item, and the at++ below keeps them in list
    // order: with 3 items already there, they land at 2, 3, 4 and so on.
    int at = column ? column->count() - 1 : 0;
    for (const auto &[label, route] : grids) {
        auto *button = new QPushButton(label, this);
        button->setAccessibleName(label);
        connect(button, &QPushButton::clicked, this, [route] {
            Navigator *navigator = Navigator::instance();
            // Built at click time. With no navigator to take it over, the page is deleted below;
            // deleting null does nothing.
            QWidget *page = AppRoutes::build(route);
            if (navigator && page)
                navigator->push(page, route);
            else
                delete page;
        });
        if (column)
            column->insertWidget(at++, button);
    }
}
