#pragma once

#include "app/screen/common/screen_stand_in.h"

#include <QPointer>

class CmsController;

// The academy's "About Us" page.
class About : public ScreenStandIn
{
    Q_OBJECT
public:
    explicit About(QWidget *parent = nullptr);
};

// The branches and contact page, given the app-settings controller it reads.
class ContactUs : public ScreenStandIn
{
    Q_OBJECT
public:
    explicit ContactUs(CmsController *cmsController, QWidget *parent = nullptr);
    const QPointer<CmsController> cmsController;
};

// The terms and conditions page.
class TermsAndConditions : public ScreenStandIn
{
    Q_OBJECT
public:
    explicit TermsAndConditions(QWidget *parent = nullptr);
};
