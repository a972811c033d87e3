#include "desktop_paint.h"

#include <QEvent>
#include <QPainter>
#include <QWidget>

#include <algorithm>

KitDecoration desktopCard()
{
    return KitDecoration { Qt::white, 16, QColor::fromRgba(DesktopColors::hairline), 1, DesktopShadows::soft() };
}

bool desktopKeyboardFocus(const QWidget *widget)
{
    return widget && widget->hasFocus() && widget->window()->testAttribute(Qt::WA_KeyboardFocusChange);
}

void desktopPaintFocusMark(QPainter &painter, const QRectF &box, qreal radius)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    // Dark with a white edge inside, so it reads on white cards and on coloured squares alike.
    painter.setPen(QPen(QColor::fromRgba(DesktopColors::ink), 2));
    painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), std::max<qreal>(0, radius - 1), std::max<qreal>(0, radius - 1));
    painter.setPen(QPen(Qt::white, 1));
    painter.drawRoundedRect(
        box.adjusted(2.5, 2.5, -2.5, -2.5), std::max<qreal>(0, radius - 2.5), std::max<qreal>(0, radius - 2.5));
    painter.restore();
}

namespace {

class FocusRing : public QWidget
{
public:
    FocusRing(QWidget *owner, qreal radius)
        : QWidget(owner)
        , m_radius(radius)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        hide();
        owner->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *owner = static_cast<QWidget *>(watched);
        switch (event->type()) {
        case QEvent::FocusIn:
            if (desktopKeyboardFocus(owner)) {
                setGeometry(owner->rect());
                show();
                raise();
            }
            break;
        case QEvent::FocusOut:
        case QEvent::Hide:
            hide();
            break;
        case QEvent::Resize:
            setGeometry(owner->rect());
            break;
        default:
            break;
        }
        return false;
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        desktopPaintFocusMark(painter, QRectF(rect()), m_radius);
    }

private:
    qreal m_radius;
};

} // namespace

void desktopFocusRingOver(QWidget *widget, qreal radius)
{
    if (widget)
        new FocusRing(widget, radius);
}
