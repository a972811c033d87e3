#include "home_scale.h"

#include "platform/display/screen_scale.h"

#include <QWidget>

#include <algorithm>

namespace {

QSize screenOf(const QWidget *context)
{
    // A part not yet in a shown window measures Qt's default 640 x 480 top level (or a hidden
    // holder): it is built for the screen the app is shown on.
    const QWidget *top = context ? context->window() : nullptr;
    if (top && top->isVisible())
        return top->size();
    return ScreenScale::instance().screenSize();
}

} // namespace

double HomeScale::of(QSize screen)
{
    if (screen.width() >= 600)
        return 1.12;
    return std::clamp(screen.width() / 375.0, 0.9, 1.1);
}

double HomeScale::of(const QWidget *context)
{
    return of(screenOf(context));
}

bool HomeScale::wide(QSize screen)
{
    return screen.width() >= 840 && screen.width() > screen.height();
}

bool HomeScale::wide(const QWidget *context)
{
    return wide(screenOf(context));
}

double FontSizes::text12()
{
    return ScreenScale::instance().sp(12);
}

double FontSizes::text13()
{
    return ScreenScale::instance().sp(13);
}

double FontSizes::text14()
{
    return ScreenScale::instance().sp(14);
}

double FontSizes::text16()
{
    return ScreenScale::instance().sp(16);
}
