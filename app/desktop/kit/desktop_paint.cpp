#include "desktop_paint.h"

DesktopDecoration desktopCard()
{
    return DesktopDecoration { Qt::white, 16, QColor::fromRgba(DesktopColors::hairline), 1, DesktopShadows::soft() };
}
