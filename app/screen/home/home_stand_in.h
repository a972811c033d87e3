#pragma once

#include "app/screen/common/screen_stand_in.h"

// The phone notification list.
class NotificationPage : public ScreenStandIn
{
    Q_OBJECT
public:
    explicit NotificationPage(QWidget *parent = nullptr);
};

// The phone home feed (the shell's first tab).
class HomeScreen : public ScreenStandIn
{
    Q_OBJECT
public:
    explicit HomeScreen(QWidget *parent = nullptr);
};
