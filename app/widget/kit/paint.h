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
struct KitShadowLayer {
    QColor color;
    QPointF offset;
    qreal blur = 0;
    bool operator==(const KitShadowLayer &other) const = default;
};
using KitShadow = QList<KitShadowLayer>;

// A box decoration: fill, rounded corners, optional border and shadow.
struct KitDecoration {
    QColor fill = Qt::white;
    qreal radius = 0;
    QColor borderColor;
    qreal borderWidth = 0;
    KitShadow shadow;
};

// Paints a decoration's fill and border (and, when withShadow, its shadow) for box.
void kitPaintDecoration(
    QPainter &painter, const QRectF &box, const KitDecoration &decoration, bool withShadow = true);

// The colour a fraction t of the way from one colour to another, alpha included.
QColor kitMix(const QColor &from, const QColor &to, qreal t);

// Gaussian blur (three box passes) of an image, edges clamped. sigma in pixels of the image.
QImage kitBlur(const QImage &image, qreal sigma);

// Box shadows painted from cached nine-slice pixmaps: each shadow and corner radius is blurred
// once, then every card of any size reuses the pixmap.
class KitShadowPainter
{
public:
    // How far the shadow reaches beyond the box on each side.
    static int extent(const KitShadow &shadow);
    // middleCovered: the box is painted opaque over its shadow, so the part of the shadow under it
    // is left out.
    static void paint(QPainter &painter, const QRectF &box, qreal radius, const KitShadow &shadow,
        qreal opacity = 1.0, bool middleCovered = false);
    // For tests: how many shadow pixmaps were blurred so far.
    static int blurCount();
};

// The press ripple of clickable kit elements: a circle growing from the press point, fading on release.
class KitRipple : public QObject
{
    Q_OBJECT
public:
    explicit KitRipple(QWidget *owner);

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
