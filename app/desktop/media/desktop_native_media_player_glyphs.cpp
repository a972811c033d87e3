#include "app/desktop/media/desktop_native_media_player_glyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

QPainterPath triangle(qreal left, qreal top, qreal bottom, qreal tip)
{
    QPainterPath path;
    path.moveTo(left, top);
    path.lineTo(tip, (top + bottom) / 2);
    path.lineTo(left, bottom);
    path.closeSubpath();
    return path;
}

void corners(QPainter &painter, bool outward)
{
    // Four L-shaped corners; pointing out for full screen, in for leaving it.
    const qreal a = 5, b = 10, c = 14, d = 19;
    QPainterPath path;
    if (outward) {
        path.moveTo(a, b);
        path.lineTo(a, a);
        path.lineTo(b, a);
        path.moveTo(c, a);
        path.lineTo(d, a);
        path.lineTo(d, b);
        path.moveTo(d, c);
        path.lineTo(d, d);
        path.lineTo(c, d);
        path.moveTo(b, d);
        path.lineTo(a, d);
        path.lineTo(a, c);
    } else {
        path.moveTo(a, b);
        path.lineTo(b, b);
        path.lineTo(b, a);
        path.moveTo(c, a);
        path.lineTo(c, b);
        path.lineTo(d, b);
        path.moveTo(d, c);
        path.lineTo(c, c);
        path.lineTo(c, d);
        path.moveTo(b, d);
        path.lineTo(b, c);
        path.lineTo(a, c);
    }
    painter.drawPath(path);
}

} // namespace

void paintPlayerGlyph(QPainter &painter, const QRectF &rect, PlayerGlyph glyph, const QColor &color)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(rect.topLeft());
    painter.scale(rect.width() / 24.0, rect.height() / 24.0);
    QPen pen(color, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    switch (glyph) {
    case PlayerGlyph::play:
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawPath(triangle(7, 5, 19, 19));
        break;
    case PlayerGlyph::pause:
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawRoundedRect(QRectF(6, 5, 4, 14), 1, 1);
        painter.drawRoundedRect(QRectF(14, 5, 4, 14), 1, 1);
        break;
    case PlayerGlyph::playOff:
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QRectF(3, 3, 18, 18));
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawPath(triangle(10, 8, 16, 16));
        painter.setPen(pen);
        painter.drawLine(QPointF(4.5, 4.5), QPointF(19.5, 19.5));
        break;
    case PlayerGlyph::fullscreen:
    case PlayerGlyph::fullscreenExit:
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        corners(painter, glyph == PlayerGlyph::fullscreen);
        break;
    case PlayerGlyph::speed: {
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        QPainterPath dial;
        dial.arcMoveTo(QRectF(3, 5, 18, 18), 200);
        dial.arcTo(QRectF(3, 5, 18, 18), 200, -220);
        painter.drawPath(dial);
        painter.drawLine(QPointF(12, 14), QPointF(16.5, 9.5));
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawEllipse(QPointF(12, 14), 1.8, 1.8);
        break;
    }
    }
    painter.restore();
}

QIcon playerGlyphIcon(PlayerGlyph glyph, const QColor &color, int size)
{
    QIcon icon;
    for (const qreal ratio : { 1.0, 2.0 }) {
        QPixmap pixmap(QSize(size, size) * ratio);
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paintPlayerGlyph(painter, QRectF(0, 0, size, size), glyph, color);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}
