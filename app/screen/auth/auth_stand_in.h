#pragma once

#include "app/screen/common/screen_stand_in.h"

// The phone sign-in screen.
class Login : public ScreenStandIn
{
    Q_OBJECT
public:
    explicit Login(QWidget *parent = nullptr);
};
