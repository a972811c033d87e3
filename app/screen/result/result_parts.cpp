/*
 * Helpers for replacing parts of a screen's column while it is in use, and a box painted with a
 * gradient. A swap gives the new widget the old one's layout slot, then retires the old one;
 * retiring accepts null, so the first swap needs no special case. The box stores only its radius
 * and direction and works out gradient and path from its current size at each paint.
 */
#include "app/screen/result/result_parts.h"

#include "app/screen/common/home_style.h"
#include "app/screen/paid_test_series_list/test_widgets_base.h"
#include "platform/navigation/navigator.h"

#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace ResultParts {

int px(qreal value)
{
    return int(std::lround(value));
}

void retire(QWidget *widget)
{
    if (!widget)
        return;
    // Hidden before it loses its parent, because a widget without a parent counts as a window of
    // its own.
    widget->hide();
    widget->setParent(nullptr);
    widget->deleteLater();
}

void swapPart(QVBoxLayout *column, QWidget *&current, QWidget *next, int stretch)
{
    // replaceWidget hands back the old layout item, which the caller owns, so it is deleted here;
    // the widget itself lives on until retire. The stretch matters only when appending.
    if (current && next)
        delete column->replaceWidget(current, next);
    else if (next)
        column->addWidget(next, stretch);
    retire(current);
    current = next;
    if (next)
        next->show();
}

bool stillShown(const QWidget *screen)
{
    const Navigator *navigator = Navigator::instance();
    return screen && navigator && navigator->contains(screen);
}

KitLabel *text(const QString &value, int weight, const QColor &color, qreal size, int lines)
{
    KitLabel *label = kitLabel(value, homeFont(weight, color, size), lines);
    label->setAccessibleName(value);
    return label;
}

} // namespace ResultParts

ResultGradientBox::ResultGradientBox(qreal radius, bool vertical, QWidget *parent)
    : QWidget(parent)
    , m_radius(radius)
    , m_vertical(vertical)
{ }

void ResultGradientBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(rect().topLeft(), m_vertical ? rect().bottomLeft() : rect().bottomRight());
    gradient.setColorAt(0, TestColors::navy);
    gradient.setColorAt(1, TestColors::indigo);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), m_radius, m_radius);
    painter.fillPath(path, gradient);
}
