#pragma once

#include "app/screen/common/screen_stand_in.h"

// The phone "My Purchase" screen.
class PurchasesCourse : public ScreenStandIn
{
    Q_OBJECT
public:
    explicit PurchasesCourse(bool showBackButton = false, QWidget *parent = nullptr);
    const bool showBackButton;
};
