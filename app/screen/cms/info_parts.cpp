/*
 * Draws the rounded boxes, circles, icons and labels that screens are assembled from. A Box paints
 * its own shape from fill, gradient and border, and once it has an action it answers a left click,
 * Return or Space by running it. Icons are drawn by a private widget that lets the mouse through,
 * so a click on an icon inside a Box still reaches the Box.
 */
#include "app/screen/cms/info_parts.h"

#include "app/screen/common/phone_parts.h"
#include "app/widget/kit/kit_label.h"
#include "app/widget/pressable_accessibility.h"

#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace InfoParts {

Box::Box(const QColor &fill, qreal radius, QWidget *parent)
    : QWidget(parent)
    , m_fill(fill)
    , m_radius(radius)
{ }

void Box::setAction(std::function<void()> action, const QString &accessibleName)
{
    // From here on the mouse and key handlers treat the box as a button; without an action they
    // pass events to QWidget.
    m_action = std::move(action);
    setAccessibleName(accessibleName);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    makePressable(this, [this] { trigger(); });
}

void Box::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The pen is centred on the path, so the box shrinks by half the border on each side: a width
    // of 2 insets it by 1 and nothing is clipped.
    const QRectF box = QRectF(rect()).adjusted(m_borderWidth / 2, m_borderWidth / 2, -m_borderWidth / 2, -m_borderWidth / 2);
    QPainterPath path;
    // The shorter side sets the radius, so a 40 by 24 box in circle mode becomes a pill with
    // radius 12.
    const qreal radius = m_circle ? std::min(box.width(), box.height()) / 2 : m_radius;
    path.addRoundedRect(box, radius, radius);
    if (m_gradient.size() >= 2) {
        QLinearGradient gradient(box.topLeft(), box.bottomRight());
        // Stops are spread evenly: three colours land at 0, 0.5 and 1. The check for two or more
        // also keeps the divisor above zero.
        for (int i = 0; i < m_gradient.size(); ++i)
            gradient.setColorAt(qreal(i) / (m_gradient.size() - 1), m_gradient[i]);
        painter.fillPath(path, gradient);
    } else {
        painter.fillPath(path, m_fill);
    }
    if (m_borderWidth > 0 && m_border.isValid()) {
        painter.setPen(QPen(m_border, m_borderWidth));
        painter.drawPath(path);
    }
}

void Box::mouseReleaseEvent(QMouseEvent *event)
{
    // Letting go outside the box cancels the click.
    if (m_action && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        const auto action = m_action; // the action may rebuild the screen holding this box
        action();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void Box::keyPressEvent(QKeyEvent *event)
{
    if (m_action && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Space)) {
        const auto action = m_action;
        action();
        return;
    }
    QWidget::keyPressEvent(event);
}

namespace {

class IconView : public QWidget
{
public:
    IconView(const KitIcon &icon, int size, const QColor &color)
        : m_icon(icon)
        , m_size(size)
        , m_color(color)
    {
        setFixedSize(size, size);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        m_icon.paint(painter, QRectF(rect()), m_size, m_color);
    }

private:
    KitIcon m_icon;
    int m_size;
    QColor m_color;
};

} // namespace

QWidget *icon(const KitIcon &kitIcon, int size, const QColor &color)
{
    return new IconView(kitIcon, size, color);
}

Box *iconCircle(const KitIcon &kitIcon, int size, const QList<QColor> &fill, const QColor &ink)
{
    // value(0) gives an invalid colour for an empty list instead of reading past its end.
    auto *circle = new Box(fill.value(0), size / 2.0);
    circle->setCircle(true);
    if (fill.size() > 1)
        circle->setGradient(fill);
    circle->setFixedSize(size, size);
    // For size 40 the glyph is 22 wide and sits at 9, 9.
    auto *glyph = icon(kitIcon, int(size * 0.55), ink);
    glyph->setParent(circle);
    glyph->move((size - glyph->width()) / 2, (size - glyph->height()) / 2);
    return circle;
}

KitLabel *text(const QString &value, const KitTextStyle &style, int maxLines)
{
    KitLabel *label = kitLabel(value, style, maxLines);
    // The whole text is announced even where maxLines cuts what is drawn.
    label->setAccessibleName(value);
    return label;
}

double s()
{
    return PhoneParts::scale();
}

int px(double logical)
{
    return PhoneParts::scaled(logical);
}

} // namespace InfoParts
