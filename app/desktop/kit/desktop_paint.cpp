/*
 * Composes the card decoration from theme colours and the soft shadow.
 */
#include "desktop_paint.h"


KitDecoration desktopCard()
{
    return KitDecoration { Qt::white, 16, QColor::fromRgba(DesktopColors::hairline), 1, DesktopShadows::soft() };
}
