#pragma once

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPainterPath>
#include <QPointF>
#include <QPointer>
#include <QRectF>

class QPainter;
class QVariantAnimation;
class QWidget;

// One layer of a box shadow (spread 0).
struct DesktopShadowLayer {
    QColor color;
    QPointF offset;
    qreal blur = 0;
    bool operator==(const DesktopShadowLayer &other) const = default;
};
using DesktopShadow = QList<DesktopShadowLayer>;

// A box decoration: fill, rounded corners, optional border and shadow.
struct DesktopDecoration {
    QColor fill = Qt::white;
    qreal radius = 0;
    QColor borderColor;
    qreal borderWidth = 0;
    DesktopShadow shadow;
};

// Paints a decoration's fill and border (and, when withShadow, its shadow) for box.
void desktopPaintDecoration(
    QPainter &painter, const QRectF &box, const DesktopDecoration &decoration, bool withShadow = true);

// The colour a fraction t of the way from one colour to another, alpha included.
QColor desktopMix(const QColor &from, const QColor &to, qreal t);

// Gaussian blur (three box passes) of an image, edges clamped. sigma in pixels of the image.
QImage desktopBlur(const QImage &image, qreal sigma);

// Box shadows painted from cached nine-slice pixmaps: each shadow and corner radius is blurred
// once, then every card of any size reuses the pixmap.
class DesktopShadowPainter
{
public:
    // How far the shadow reaches beyond the box on each side.
    static int extent(const DesktopShadow &shadow);
    static void paint(
        QPainter &painter, const QRectF &box, qreal radius, const DesktopShadow &shadow, qreal opacity = 1.0);
    // For tests: how many shadow pixmaps were blurred so far.
    static int blurCount();
};

// The press ripple of clickable kit elements: a circle growing from the press point, fading on release.
class DesktopRipple : public QObject
{
    Q_OBJECT
public:
    explicit DesktopRipple(QWidget *owner);

    void press(const QPointF &origin);
    void release();
    void paint(QPainter &painter, const QPainterPath &clip, const QColor &color) const;

private:
    QPointer<QWidget> m_owner;
    QPointF m_origin;
    qreal m_grow = 0;
    qreal m_fade = 0;
    bool m_active = false;
    QVariantAnimation *m_growAnimation = nullptr;
    QVariantAnimation *m_fadeAnimation = nullptr;
};
