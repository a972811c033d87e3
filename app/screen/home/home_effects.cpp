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
        drawSource(painter);
        return;
    }
    if (m_opacity <= 0 || m_scale <= 0)
        return;
    QPoint offset;
    const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::PadToEffectiveBoundingRect);
    if (pixmap.isNull())
        return;
    // The widget's picture stays the same until the widget changes: it is shrunk once for it and the
    // scale, and a repaint of the page around it (a picture arriving, a spinner) blends the shrunk copy.
    if (pixmap.cacheKey() != m_shrunkFrom || m_scale != m_shrunkScale) {
        const QSizeF logical = pixmap.deviceIndependentSize();
        m_shrunk = QPixmap(pixmap.size());
        m_shrunk.setDevicePixelRatio(pixmap.devicePixelRatio());
        m_shrunk.fill(Qt::transparent);
        QPainter shrink(&m_shrunk);
        shrink.setRenderHint(QPainter::SmoothPixmapTransform);
        const QPointF centre(logical.width() / 2, logical.height() / 2);
        shrink.translate(centre);
        shrink.scale(m_scale, m_scale);
        shrink.translate(-centre);
        shrink.drawPixmap(QPointF(0, 0), pixmap);
        shrink.end();
        m_shrunkFrom = pixmap.cacheKey();
        m_shrunkScale = m_scale;
    }
    painter->save();
    painter->setOpacity(painter->opacity() * m_opacity);
    painter->drawPixmap(offset, m_shrunk);
    painter->restore();
}
