#include "app/screen/store/purchases_stand_in.h"

PurchasesCourse::PurchasesCourse(bool showBack, QWidget *parent)
    : ScreenStandIn(QStringLiteral("PurchasesCourse"), QStringLiteral("My Purchase"), parent)
    , showBackButton(showBack)
{ }
