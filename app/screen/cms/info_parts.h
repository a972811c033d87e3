#pragma once

#include "app/widget/kit/kit_icon.h"
#include "app/widget/kit/text_style.h"

#include <QColor>
#include <QList>
#include <QWidget>

#include <functional>

class KitLabel;

// Boxes and small parts the information and social screens draw with.
namespace InfoParts {

// A rounded box with a fill (or a diagonal gradient when `gradient` holds two or more stops) and an
// optional border; with an action it is a button named by `accessibleName`.
class Box : public QWidget
{
    Q_OBJECT
public:
    Box(const QColor &fill, qreal radius, QWidget *parent = nullptr);
    void setGradient(const QList<QColor> &stops) { m_gradient = stops; update(); }
    void setBorder(const QColor &color, qreal width = 1) { m_border = color; m_borderWidth = width; update(); }
    void setCircle(bool circle) { m_circle = circle; update(); }
    void setAction(std::function<void()> action, const QString &accessibleName);
    bool hasAction() const { return bool(m_action); }
    void trigger() { if (m_action) m_action(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QColor m_fill;
    qreal m_radius;
    QList<QColor> m_gradient;
    QColor m_border;
    qreal m_borderWidth = 0;
    bool m_circle = false;
    std::function<void()> m_action;
};

// An icon drawn at a size in a colour.
QWidget *icon(const KitIcon &icon, int size, const QColor &color);
// A circle of a size holding an icon, on a fill or a gradient.
Box *iconCircle(const KitIcon &icon, int size, const QList<QColor> &fill, const QColor &ink);
// A label that wraps to at most `maxLines` lines at the width it gets.
KitLabel *text(const QString &text, const KitTextStyle &style, int maxLines = 1);
// The phone scale of the running window.
double s();
int px(double logical);

} // namespace InfoParts
