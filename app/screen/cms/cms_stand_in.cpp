/*
 * Gives the About, contact and terms pages a name and a title through the ScreenStandIn base;
 * ContactUs also keeps its controller in a guarded pointer.
 */
#include "app/screen/cms/cms_stand_in.h"

#include "app/controller/cmscontroller.h"

About::About(QWidget *parent)
    : ScreenStandIn(QStringLiteral("About"), QStringLiteral("About Us"), parent)
{ }

ContactUs::ContactUs(CmsController *controller, QWidget *parent)
    : ScreenStandIn(QStringLiteral("ContactUs"), QStringLiteral("Branches & Contact"), parent)
    , cmsController(controller)
{ }

TermsAndConditions::TermsAndConditions(QWidget *parent)
    : ScreenStandIn(QStringLiteral("TermsAndConditions"), QStringLiteral("Terms & Conditions"), parent)
{ }
