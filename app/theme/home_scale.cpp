#include "home_scale.h"

#include "platform/state/screen_scale.h"

#include <QWidget>

#include <algorithm>

namespace {

QSize screenOf(const QWidget *context)
{
    if (context && context->window())
        return context->window()->size();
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
