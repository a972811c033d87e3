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
        drawSource(painter);
        return;
    }
    if (m_opacity <= 0 || m_scale <= 0)
        return;
    QPoint offset;
    const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::PadToEffectiveBoundingRect);
    if (pixmap.isNull())
        return;
    const QPointF centre = boundingRect().center();
    painter->save();
    painter->setOpacity(painter->opacity() * m_opacity);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->translate(centre);
    painter->scale(m_scale, m_scale);
    painter->translate(-centre);
    painter->drawPixmap(offset, pixmap);
    painter->restore();
}
