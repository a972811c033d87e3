#pragma once

#include "app/screen/common/screen_stand_in.h"

// The phone notification list.
class NotificationPage : public ScreenStandIn
{
    Q_OBJECT
public:
    explicit NotificationPage(QWidget *parent = nullptr);
};

// The phone post-login root. Reports to the notification router once it is shown.
class Dashborad : public ScreenStandIn
{
    Q_OBJECT
public:
    explicit Dashborad(QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool m_reported = false;
};
