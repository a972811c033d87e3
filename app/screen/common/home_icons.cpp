/*
 * Draws a few glyphs as vector shapes and hands them out as KitIcons. homeGlyph() wraps a
 * GlyphEngine in a QIcon, and the engine's paint() picks the drawing routine when the icon is
 * rendered. The routines work in 24-unit coordinates after the painter is scaled to the target
 * rect, except the bell, which is placed in the rect's own coordinates first.
 */
#include "app/screen/common/home_icons.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>

namespace {

// Shapes on a 24 x 24 grid in one colour; the kit tints them.
class GlyphEngine : public QIconEngine
{
public:
    explicit GlyphEngine(HomeGlyph glyph)
        : m_glyph(glyph)
    { }

    // QIcon copies an engine through this when a shared icon has to detach; the glyph is the only
    // state to carry over.
    QIconEngine *clone() const override { return new GlyphEngine(m_glyph); }
    QString key() const override { return QStringLiteral("HomeGlyph"); }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode, QIcon::State) override
    {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // The bell takes its box in the rect's coordinates, so it is drawn before the translate
        // and scale below; after them it would be moved and scaled twice.
        if (m_glyph == HomeGlyph::notificationsActive)
            bellWithWaves(painter, rect);
        painter->translate(rect.topLeft());
        painter->scale(rect.width() / 24.0, rect.height() / 24.0);
        switch (m_glyph) {
        case HomeGlyph::history:
            history(painter);
            break;
        case HomeGlyph::searchOff:
            searchOff(painter);
            break;
        case HomeGlyph::localOffer:
            localOffer(painter);
            break;
        case HomeGlyph::notificationsActive:
            waves(painter);
            break;
        case HomeGlyph::none:
            break;
        }
        painter->restore();
    }

private:
    static QPen stroke(double width, Qt::PenCapStyle cap = Qt::RoundCap)
    {
        return QPen(Qt::black, width, Qt::SolidLine, cap, Qt::RoundJoin);
    }

    // A clock face left open at the lower left, its arrow turning back, and the two hands.
    static void history(QPainter *painter)
    {
        const QRectF face(5, 4, 16, 16);
        QPainterPath arc;
        arc.arcMoveTo(face, 180);
        // Qt counts angles anticlockwise from three o'clock, so -300 runs clockwise from the left
        // point (5, 12) over the top to 240 degrees, leaving 60 degrees open.
        arc.arcTo(face, 180, -300);
        painter->setPen(stroke(2, Qt::FlatCap));
        painter->setBrush(Qt::NoBrush);
        painter->drawPath(arc);
        painter->setPen(Qt::NoPen);
        painter->setBrush(Qt::black);
        painter->drawPolygon(QPolygonF({ QPointF(1.6, 11.6), QPointF(8.4, 11.6), QPointF(5, 15.4) }));
        painter->setPen(stroke(1.8));
        painter->setBrush(Qt::NoBrush);
        painter->drawPolyline(QPolygonF({ QPointF(13, 8), QPointF(13, 12.4), QPointF(16.4, 14.4) }));
    }

    // The magnifier with a cross in its lens: nothing was found.
    static void searchOff(QPainter *painter)
    {
        painter->setBrush(Qt::NoBrush);
        painter->setPen(stroke(2));
        painter->drawEllipse(QPointF(9.5, 9.5), 5.8, 5.8);
        painter->setPen(stroke(2.4));
        painter->drawLine(QPointF(13.9, 13.9), QPointF(20.5, 20.5));
        painter->setPen(stroke(1.6));
        painter->drawLine(QPointF(7.6, 7.6), QPointF(11.4, 11.4));
        painter->drawLine(QPointF(11.4, 7.6), QPointF(7.6, 11.4));
    }

    // A price tag with its eyelet.
    static void localOffer(QPainter *painter)
    {
        painter->setBrush(Qt::NoBrush);
        painter->setPen(stroke(2));
        painter->drawPolygon(QPolygonF(
            { QPointF(3, 3.5), QPointF(11, 3.5), QPointF(20.5, 13), QPointF(13, 20.5), QPointF(3.5, 11) }));
        painter->setPen(Qt::NoPen);
        painter->setBrush(Qt::black);
        painter->drawEllipse(QPointF(7.3, 7.6), 1.6, 1.6);
    }

    // The kit's bell, a little smaller, so the ringing marks fit beside its top.
    static void bellWithWaves(QPainter *painter, const QRect &rect)
    {
        const double side = rect.width() * 0.74;
        // QRect::center() gives a whole pixel, hence the added 0.5. A 24-pixel rect at the origin
        // gets a box 17.76 wide at (2.62, 4.8).
        const QRectF box(rect.center().x() + 0.5 - side / 2, rect.top() + rect.height() * 0.2, side, side);
        KitIcon(IconName::notifications).paint(*painter, box, side, Qt::black);
    }

    static void waves(QPainter *painter)
    {
        painter->setBrush(Qt::NoBrush);
        painter->setPen(stroke(1.8));
        const QRectF ring(2.5, 2, 19, 19);
        // drawArc counts in sixteenths of a degree. The spans 125 to 170 and 10 to 55 degrees
        // mirror each other about the vertical axis.
        painter->drawArc(ring, 125 * 16, 45 * 16);
        painter->drawArc(ring, 10 * 16, 45 * 16);
    }

    HomeGlyph m_glyph;
};

} // namespace

KitIcon homeGlyph(HomeGlyph glyph)
{
    if (glyph == HomeGlyph::none)
        return {};
    // The QIcon takes ownership of the engine.
    return KitIcon(QIcon(new GlyphEngine(glyph)));
}
