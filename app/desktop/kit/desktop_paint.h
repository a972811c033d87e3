#pragma once

#include "app/desktop/kit/desktop_theme.h"
#include "app/widget/kit/kit_icon.h"
#include "app/widget/kit/paint.h"

// The card decoration: white, radius 16, 1 px hairline border, the soft shadow.
KitDecoration desktopCard();

class QPainter;
class QWidget;

// Whether the widget holds the focus and the keyboard brought it there (Tab, arrows): a control shows
// its focus mark only then, so a mouse user's screen looks as before.
bool desktopKeyboardFocus(const QWidget *widget);

// The focus mark of a control that paints itself: a brand ring just inside its box.
void desktopPaintFocusMark(QPainter &painter, const QRectF &box, qreal radius);

// For a control made of parts that paint over it (a card of pictures and labels): a ring laid over the
// whole control while the keyboard holds its focus.
void desktopFocusRingOver(QWidget *widget, qreal radius);
