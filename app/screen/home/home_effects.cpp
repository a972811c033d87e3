#include "app/screen/home/home_effects.h"

#include <QPainter>

#include <algorithm>

HomeScaleFadeEffect::HomeScaleFadeEffect(QObject *parent)
    : QGraphicsEffect(parent)
{ }

void HomeScaleFadeEffect::setOpacity(double opacity)
{
    opacity = std::clamp(opacity, 0.0, 1.0);
    if (qFuzzyCompare(opacity, m_opacity))
        return;
    m_opacity = opacity;
    update();
}

void HomeScaleFadeEffect::setScale(double scale)
{
    scale = std::clamp(scale, 0.0, 1.0);
    if (qFuzzyCompare(scale, m_scale))
        return;
    m_scale = scale;
    update();
}

void HomeScaleFadeEffect::draw(QPainter *painter)
{
    if (m_opacity >= 1 && m_scale >= 1) {
        m_shrunk = QPixmap();
        m_drawnFrom = 0;
        drawSource(painter);
        return;
    }
    if (m_opacity <= 0 || m_scale <= 0)
        return;
    QPoint offset;
    const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::PadToEffectiveBoundingRect);
    if (pixmap.isNull())
        return;
    const auto shrinkOnto = [this, &pixmap](QPainter &target) {
        const QSizeF logical = pixmap.deviceIndependentSize();
        const QPointF centre(logical.width() / 2, logical.height() / 2);
        target.setRenderHint(QPainter::SmoothPixmapTransform);
        target.translate(centre);
        target.scale(m_scale, m_scale);
        target.translate(-centre);
        target.drawPixmap(QPointF(0, 0), pixmap);
    };
    painter->save();
    painter->setOpacity(painter->opacity() * m_opacity);
    if (pixmap.cacheKey() != m_drawnFrom || m_scale != m_drawnScale) {
        // A new picture or scale (a frame of an animation, a changed widget): shrunk straight onto the
        // target, with no second picture made for a look that the next frame replaces.
        m_shrunk = QPixmap();
        m_drawnFrom = pixmap.cacheKey();
        m_drawnScale = m_scale;
        painter->translate(offset);
        shrinkOnto(*painter);
    } else {
        // The same picture at the same scale again (the page around a resting neighbour repainted):
        // shrunk once into a copy that later repaints blend. The widget's picture stays the same until
        // the widget changes.
        if (m_shrunk.isNull()) {
            m_shrunk = QPixmap(pixmap.size());
            m_shrunk.setDevicePixelRatio(pixmap.devicePixelRatio());
            m_shrunk.fill(Qt::transparent);
            QPainter shrink(&m_shrunk);
            shrinkOnto(shrink);
        }
        painter->drawPixmap(offset, m_shrunk);
    }
    painter->restore();
}
