/*
 * Draws the shell's icons from vector strokes instead of image assets. A glyph value and a filled
 * flag go into an icon engine, which fits a 24 by 24 grid into the requested rectangle, sets up
 * one pen and calls a single switch that strokes the shape. The two public functions wrap that
 * engine: one returns a DesktopIcon that still draws on demand, the other asks such an icon for
 * pixmaps in one colour at two pixel ratios. No state is shared between icons; the painter carries
 * pen, brush and transform from the engine into the drawing code.
 */
#include "shell_glyphs.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace {

// Closed outline on the 24-unit grid, symmetric about x = 12: the second curve mirrors the first,
// so 16.5 on the right pairs with 7.5 on the left. The shield and privacy glyphs both draw it, so
// a change here alters both.
QPainterPath shieldOutline()
{
    QPainterPath path;
    path.moveTo(12, 2.5);
    path.lineTo(20, 5.5);
    path.lineTo(20, 11);
    path.cubicTo(20, 16, 16.5, 19.5, 12, 21.5);
    path.cubicTo(7.5, 19.5, 4, 16, 4, 11);
    path.lineTo(4, 5.5);
    path.closeSubpath();
    return path;
}

// Strokes one glyph in grid units, with y growing downwards. The caller must already have set the
// transform, the pen and an empty brush, because many cases draw paths without touching the brush.
// Some cases return with the brush still set, so the caller also has to save and restore the
// painter. Only shapes given the fill brush react to the filled flag; glyphs such as search or
// close look the same either way. A value without a case draws nothing.
void drawGlyph(QPainter &p, ShellGlyph glyph, bool filled)
{
    // The fill takes the pen's colour, so a filled shape and its outline merge into one
    // silhouette. The pen must therefore be set before this function is called.
    const QBrush fill = filled ? p.pen().color() : QBrush(Qt::NoBrush);
    // Clears the brush again after drawing, so that paths drawn later in the same case stay
    // outlines unless they set a fill themselves.
    auto roundRect = [&](qreal x, qreal y, qreal w, qreal h, qreal r, bool solid) {
        p.setBrush(solid ? fill : QBrush(Qt::NoBrush));
        p.drawRoundedRect(QRectF(x, y, w, h), r, r);
        p.setBrush(Qt::NoBrush);
    };
    switch (glyph) {
    case ShellGlyph::dashboard:
        // The four tiles leave a gutter of 2 units: the columns span 3 to 11 and 13 to 21, and the
        // left column breaks between y = 13 and 15, the right one between 9 and 11.
        roundRect(3, 3, 8, 10, 1.5, true);
        roundRect(13, 3, 8, 6, 1.5, true);
        roundRect(13, 11, 8, 10, 1.5, true);
        roundRect(3, 15, 8, 6, 1.5, true);
        break;
    case ShellGlyph::playList: {
        p.drawLine(QPointF(3, 6), QPointF(15, 6));
        p.drawLine(QPointF(3, 11), QPointF(15, 11));
        // Ends at x = 10 where the lines above reach 15, which leaves room for the triangle
        // starting at x = 14.
        p.drawLine(QPointF(3, 16), QPointF(10, 16));
        QPainterPath tri;
        tri.moveTo(14, 14);
        tri.lineTo(21, 17.5);
        tri.lineTo(14, 21);
        tri.closeSubpath();
        p.setBrush(fill);
        p.drawPath(tri);
        break;
    }
    case ShellGlyph::videoCollection: {
        // The card stays hollow even in the filled form; a solid card would swallow the triangle,
        // which is filled in the same colour.
        roundRect(6, 6, 15, 14, 2, false);
        // Only the left and bottom edges of the card behind are drawn, since the front card covers
        // the rest.
        p.drawPolyline(QPolygonF({ QPointF(3, 9), QPointF(3, 21), QPointF(15, 21) }));
        QPainterPath tri;
        tri.moveTo(11, 9.5);
        tri.lineTo(17, 13);
        tri.lineTo(11, 16.5);
        tri.closeSubpath();
        p.setBrush(fill);
        p.drawPath(tri);
        break;
    }
    case ShellGlyph::checkList:
        p.drawPolyline(QPolygonF({ QPointF(3, 7), QPointF(5, 9), QPointF(9, 5) }));
        p.drawPolyline(QPolygonF({ QPointF(3, 16), QPointF(5, 18), QPointF(9, 14) }));
        p.drawLine(QPointF(12, 7), QPointF(21, 7));
        p.drawLine(QPointF(12, 16), QPointF(21, 16));
        break;
    case ShellGlyph::leaderboard:
        // All three bars end on the same baseline at y = 21 (12 + 9, 4 + 17, 9 + 12), so a change
        // to a bar's top needs the matching change to its height.
        roundRect(3, 12, 6, 9, 1, true);
        roundRect(9, 4, 6, 17, 1, true);
        roundRect(15, 9, 6, 12, 1, true);
        break;
    case ShellGlyph::download:
        p.drawLine(QPointF(12, 3), QPointF(12, 15));
        p.drawPolyline(QPolygonF({ QPointF(7, 10), QPointF(12, 15), QPointF(17, 10) }));
        p.drawPolyline(QPolygonF({ QPointF(4, 16), QPointF(4, 20), QPointF(20, 20), QPointF(20, 16) }));
        break;
    case ShellGlyph::openBook: {
        QPainterPath left;
        left.moveTo(12, 7);
        left.cubicTo(9, 5, 6, 5, 3, 6);
        left.lineTo(3, 19);
        left.cubicTo(6, 18, 9, 18, 12, 20);
        left.closeSubpath();
        QPainterPath right;
        right.moveTo(12, 7);
        right.cubicTo(15, 5, 18, 5, 21, 6);
        right.lineTo(21, 19);
        right.cubicTo(18, 18, 15, 18, 12, 20);
        right.closeSubpath();
        p.setBrush(fill);
        p.drawPath(left);
        p.drawPath(right);
        break;
    }
    case ShellGlyph::heart: {
        QPainterPath path;
        path.moveTo(12, 20);
        path.cubicTo(5, 15, 2.5, 11.5, 3, 8);
        path.cubicTo(3.5, 4.5, 8.5, 3, 12, 7);
        path.cubicTo(15.5, 3, 20.5, 4.5, 21, 8);
        // The last curve returns to the starting point, so the outline is complete without closing
        // the subpath.
        path.cubicTo(21.5, 11.5, 19, 15, 12, 20);
        p.setBrush(fill);
        p.drawPath(path);
        break;
    }
    case ShellGlyph::supportAgent: {
        p.setBrush(fill);
        p.drawEllipse(QPointF(12, 11), 5, 5.5);
        // The band is an open path, and Qt closes open paths implicitly when filling. With the
        // brush left on, the filled form would paint over the whole area inside the band.
        p.setBrush(Qt::NoBrush);
        QPainterPath band;
        band.moveTo(4, 13);
        band.lineTo(4, 10);
        band.cubicTo(4, 5, 8, 2.5, 12, 2.5);
        band.cubicTo(16, 2.5, 20, 5, 20, 10);
        band.lineTo(20, 14);
        band.cubicTo(20, 17, 17, 19, 13, 19);
        p.drawPath(band);
        break;
    }
    case ShellGlyph::forum:
        roundRect(3, 4, 13, 10, 2, true);
        p.drawPolyline(QPolygonF({ QPointF(6, 14), QPointF(5, 18), QPointF(9, 14) }));
        // Traces only the part of the rear bubble that shows beside and below the front one, so no
        // line crosses the front bubble when it is hollow.
        p.drawPolyline(QPolygonF({ QPointF(18, 8), QPointF(21, 8), QPointF(21, 18), QPointF(19, 18),
            QPointF(19, 21), QPointF(15, 18), QPointF(9, 18), QPointF(9, 16) }));
        break;
    case ShellGlyph::person: {
        p.setBrush(fill);
        p.drawEllipse(QPointF(12, 8), 4, 4);
        QPainterPath body;
        body.moveTo(4, 21);
        body.cubicTo(4, 16, 8, 14, 12, 14);
        body.cubicTo(16, 14, 20, 16, 20, 21);
        body.closeSubpath();
        p.drawPath(body);
        break;
    }
    case ShellGlyph::bell: {
        QPainterPath path;
        path.moveTo(5, 17);
        path.lineTo(6, 15.5);
        path.lineTo(6, 10);
        path.cubicTo(6, 6, 8.5, 4, 12, 4);
        path.cubicTo(15.5, 4, 18, 6, 18, 10);
        path.lineTo(18, 15.5);
        path.lineTo(19, 17);
        path.closeSubpath();
        p.setBrush(fill);
        p.drawPath(path);
        p.drawLine(QPointF(10, 20.5), QPointF(14, 20.5));
        break;
    }
    case ShellGlyph::search:
        p.drawEllipse(QPointF(10.5, 10.5), 6, 6);
        p.drawLine(QPointF(15, 15), QPointF(20.5, 20.5));
        break;
    case ShellGlyph::logout:
        p.drawPolyline(QPolygonF({ QPointF(10, 4), QPointF(4, 4), QPointF(4, 20), QPointF(10, 20) }));
        p.drawLine(QPointF(9, 12), QPointF(20, 12));
        p.drawPolyline(QPolygonF({ QPointF(16, 8), QPointF(20, 12), QPointF(16, 16) }));
        break;
    case ShellGlyph::close:
        p.drawLine(QPointF(6, 6), QPointF(18, 18));
        p.drawLine(QPointF(18, 6), QPointF(6, 18));
        break;
    case ShellGlyph::eye:
    // Both states share the outline and the pupil; the crossed-out state only adds a diagonal
    // stroke on top.
    case ShellGlyph::eyeOff: {
        QPainterPath path;
        path.moveTo(2.5, 12);
        path.cubicTo(5, 7, 8.5, 5, 12, 5);
        path.cubicTo(15.5, 5, 19, 7, 21.5, 12);
        path.cubicTo(19, 17, 15.5, 19, 12, 19);
        path.cubicTo(8.5, 19, 5, 17, 2.5, 12);
        p.drawPath(path);
        p.drawEllipse(QPointF(12, 12), 3, 3);
        if (glyph == ShellGlyph::eyeOff)
            p.drawLine(QPointF(4, 4), QPointF(20, 20));
        break;
    }
    case ShellGlyph::phone:
        roundRect(6.5, 2.5, 11, 19, 2.5, false);
        p.drawLine(QPointF(10.5, 18), QPointF(13.5, 18));
        break;
    case ShellGlyph::message:
        roundRect(3, 4, 18, 13, 2.5, false);
        p.drawPolyline(QPolygonF({ QPointF(7, 17), QPointF(7, 21), QPointF(11, 17) }));
        p.drawLine(QPointF(7, 9), QPointF(17, 9));
        p.drawLine(QPointF(7, 12.5), QPointF(14, 12.5));
        break;
    case ShellGlyph::lock:
    case ShellGlyph::lockOpen:
    case ShellGlyph::lockReset:
        // The three lock variants share this body, whose top edge at y = 10.5 is where the legs of
        // the shackle end.
        roundRect(5, 10.5, 14, 10.5, 2, false);
        // Arc angles are in sixteenths of a degree, counter-clockwise from three o'clock, so 0 to
        // 180 is the upper half. The arc's box is centred on y = 7.5, which is where the legs
        // start. The open lock leaves out the right leg. The commas keep the arc and its legs in
        // one statement, as the branches have no braces.
        if (glyph == ShellGlyph::lockOpen)
            p.drawArc(QRectF(8, 3, 8, 9), 0 * 16, 180 * 16), p.drawLine(QPointF(8, 7.5), QPointF(8, 10.5));
        else
            p.drawArc(QRectF(8, 3, 8, 9), 0 * 16, 180 * 16), p.drawLine(QPointF(8, 7.5), QPointF(8, 10.5)),
                p.drawLine(QPointF(16, 7.5), QPointF(16, 10.5));
        // The reset variant replaces the keyhole dot with an arc from 60 to 360 degrees, open for
        // 60 degrees at the upper right.
        if (glyph == ShellGlyph::lockReset)
            p.drawArc(QRectF(9.5, 13, 5, 5), 60 * 16, 300 * 16);
        else
            p.drawPoint(QPointF(12, 15.75));
        break;
    case ShellGlyph::password:
        roundRect(2.5, 7, 19, 10, 2, false);
        // A point takes the size and shape of the pen, so the round cap turns each one into a dot
        // 1.9 units wide.
        for (qreal x : { 7.0, 12.0, 17.0 })
            p.drawPoint(QPointF(x, 12));
        break;
    case ShellGlyph::arrowForward:
    case ShellGlyph::arrowBack: {
        p.save();
        // Mirrors the forward arrow by mapping x to 24 - x: the tip at 20 lands on 4 and the barbs
        // at 14 land on 10. The translation has to come before the scale, otherwise the shift
        // would be mirrored too and push the arrow off the grid.
        if (glyph == ShellGlyph::arrowBack) {
            p.translate(24, 0);
            p.scale(-1, 1);
        }
        p.drawLine(QPointF(4, 12), QPointF(20, 12));
        p.drawPolyline(QPolygonF({ QPointF(14, 6), QPointF(20, 12), QPointF(14, 18) }));
        p.restore();
        break;
    }
    case ShellGlyph::video: {
        roundRect(2.5, 6, 13, 12, 2, false);
        // The path is left open on its left side because the body's right edge, at 2.5 + 13 =
        // 15.5, already closes the shape.
        QPainterPath cam;
        cam.moveTo(15.5, 10.5);
        cam.lineTo(21.5, 7);
        cam.lineTo(21.5, 17);
        cam.lineTo(15.5, 13.5);
        p.drawPath(cam);
        break;
    }
    case ShellGlyph::timer:
        p.drawEllipse(QPointF(12, 13.5), 7.5, 7.5);
        p.drawLine(QPointF(12, 13.5), QPointF(12, 9));
        p.drawLine(QPointF(9.5, 2.5), QPointF(14.5, 2.5));
        p.drawLine(QPointF(18.5, 6), QPointF(20, 4.5));
        break;
    case ShellGlyph::trophy: {
        QPainterPath cup;
        cup.moveTo(7, 3.5);
        cup.lineTo(17, 3.5);
        cup.lineTo(17, 9);
        cup.cubicTo(17, 12, 14.5, 14, 12, 14);
        cup.cubicTo(9.5, 14, 7, 12, 7, 9);
        cup.closeSubpath();
        p.drawPath(cup);
        // The handles are half ellipses: 90 to 270 degrees gives the left half, and 270 degrees
        // plus a sweep of 180 gives the right half.
        p.drawArc(QRectF(3, 5, 5, 6), 90 * 16, 180 * 16);
        p.drawArc(QRectF(16, 5, 5, 6), 270 * 16, 180 * 16);
        p.drawLine(QPointF(12, 14), QPointF(12, 18));
        p.drawLine(QPointF(8, 20.5), QPointF(16, 20.5));
        break;
    }
    case ShellGlyph::bolt: {
        QPainterPath path;
        path.moveTo(13.5, 2.5);
        path.lineTo(5, 13.5);
        path.lineTo(11.5, 13.5);
        path.lineTo(10.5, 21.5);
        path.lineTo(19, 10.5);
        path.lineTo(12.5, 10.5);
        path.closeSubpath();
        p.drawPath(path);
        break;
    }
    case ShellGlyph::image:
        roundRect(3, 4, 18, 16, 2, false);
        p.drawEllipse(QPointF(8.5, 9), 1.5, 1.5);
        p.drawPolyline(QPolygonF({ QPointF(3.5, 18), QPointF(9, 13), QPointF(13, 16.5), QPointF(16, 14), QPointF(20.5, 18) }));
        break;
    case ShellGlyph::shield: {
        p.drawPath(shieldOutline());
        p.drawPolyline(QPolygonF({ QPointF(8.5, 12), QPointF(11, 14.5), QPointF(15.5, 9.5) }));
        break;
    }
    case ShellGlyph::inbox:
        roundRect(3, 4, 18, 16, 2, false);
        p.drawPolyline(QPolygonF({ QPointF(3, 13), QPointF(8, 13), QPointF(9.5, 16), QPointF(14.5, 16),
            QPointF(16, 13), QPointF(21, 13) }));
        break;
    case ShellGlyph::openInNew:
        // The frame stops at (11, 4) and (20, 13), leaving the upper right corner free for the
        // arrow.
        p.drawPolyline(QPolygonF({ QPointF(11, 4), QPointF(4, 4), QPointF(4, 20), QPointF(20, 20), QPointF(20, 13) }));
        p.drawLine(QPointF(11, 13), QPointF(20, 4));
        p.drawPolyline(QPolygonF({ QPointF(14, 4), QPointF(20, 4), QPointF(20, 10) }));
        break;
    case ShellGlyph::expandMore:
        p.drawPolyline(QPolygonF({ QPointF(6, 9), QPointF(12, 15), QPointF(18, 9) }));
        break;
    case ShellGlyph::refresh:
        // Starts 40 degrees above three o'clock and sweeps 290 degrees counter-clockwise to 330,
        // leaving a gap of 70 degrees on the right beside the arrowhead.
        p.drawArc(QRectF(4, 4, 16, 16), 40 * 16, 290 * 16);
        p.drawPolyline(QPolygonF({ QPointF(19.5, 3.5), QPointF(19.5, 8.5), QPointF(14.5, 8.5) }));
        break;
    case ShellGlyph::gift:
        roundRect(3.5, 8, 17, 5, 1, false);
        roundRect(5, 13, 14, 8, 1, false);
        p.drawLine(QPointF(12, 8), QPointF(12, 21));
        // Each loop of the bow is three quarters of a circle. The left one runs from (12, 6) over
        // the top to its lowest point, the right one from its lowest point round to (12, 6), so
        // they meet above the ribbon.
        p.drawArc(QRectF(7, 3.5, 5, 5), 0, 270 * 16);
        p.drawArc(QRectF(12, 3.5, 5, 5), -90 * 16, 270 * 16);
        break;
    case ShellGlyph::layers:
        p.setBrush(fill);
        // Only the top sheet can be filled. The two below show just their front edges, each 4.5
        // units further down, so their side corners lie at y = 12 and 16.5.
        p.drawPolygon(QPolygonF({ QPointF(12, 3), QPointF(21, 7.5), QPointF(12, 12), QPointF(3, 7.5) }));
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygonF({ QPointF(3, 12), QPointF(12, 16.5), QPointF(21, 12) }));
        p.drawPolyline(QPolygonF({ QPointF(3, 16.5), QPointF(12, 21), QPointF(21, 16.5) }));
        break;
    case ShellGlyph::pdf:
        p.drawPolygon(QPolygonF({ QPointF(5.5, 2.5), QPointF(14, 2.5), QPointF(19, 7.5), QPointF(19, 21.5),
            QPointF(5.5, 21.5) }));
        p.drawPolyline(QPolygonF({ QPointF(14, 2.5), QPointF(14, 7.5), QPointF(19, 7.5) }));
        p.drawLine(QPointF(9, 12), QPointF(15.5, 12));
        p.drawLine(QPointF(9, 15.25), QPointF(15.5, 15.25));
        p.drawLine(QPointF(9, 18.5), QPointF(12.5, 18.5));
        break;
    case ShellGlyph::play:
        p.setBrush(fill);
        p.drawPolygon(QPolygonF({ QPointF(7.5, 4.5), QPointF(19.5, 12), QPointF(7.5, 19.5) }));
        break;
    case ShellGlyph::school: {
        p.setBrush(fill);
        // The widest shape here, from x = 2 to 22. Half the pen width adds 0.95, which still
        // leaves about one unit before the edge of the grid, where a pixmap would cut the stroke
        // off.
        p.drawPolygon(QPolygonF({ QPointF(12, 4), QPointF(22, 9), QPointF(12, 14), QPointF(2, 9) }));
        // The open path below would otherwise be filled as well in the filled form.
        p.setBrush(Qt::NoBrush);
        QPainterPath cap;
        cap.moveTo(6, 11.5);
        cap.lineTo(6, 16);
        cap.cubicTo(8, 19, 16, 19, 18, 16);
        cap.lineTo(18, 11.5);
        p.drawPath(cap);
        p.drawLine(QPointF(22, 9), QPointF(22, 15));
        break;
    }
    case ShellGlyph::camera:
        roundRect(2.5, 7, 19, 13.5, 2.5, false);
        p.drawPolyline(QPolygonF({ QPointF(8, 7), QPointF(9.5, 4.5), QPointF(14.5, 4.5), QPointF(16, 7) }));
        p.drawEllipse(QPointF(12, 13.5), 3.5, 3.5);
        break;
    case ShellGlyph::edit:
        p.drawPolygon(QPolygonF({ QPointF(4, 20), QPointF(8, 20), QPointF(18, 10), QPointF(14, 6), QPointF(4, 16) }));
        p.drawPolyline(QPolygonF({ QPointF(14, 6), QPointF(16.5, 3.5), QPointF(20.5, 7.5), QPointF(18, 10) }));
        break;
    case ShellGlyph::calendar:
        roundRect(3, 5, 18, 16, 2, false);
        p.drawLine(QPointF(3, 10), QPointF(21, 10));
        p.drawLine(QPointF(8, 3), QPointF(8, 7));
        p.drawLine(QPointF(16, 3), QPointF(16, 7));
        for (const QPointF &dot : { QPointF(8, 14), QPointF(12, 14), QPointF(16, 14), QPointF(8, 17.5),
                 QPointF(12, 17.5) })
            p.drawPoint(dot);
        break;
    case ShellGlyph::location: {
        QPainterPath pin;
        pin.moveTo(12, 21.5);
        pin.cubicTo(7, 16, 5, 12.5, 5, 9.5);
        pin.cubicTo(5, 5.5, 8, 2.5, 12, 2.5);
        pin.cubicTo(16, 2.5, 19, 5.5, 19, 9.5);
        pin.cubicTo(19, 12.5, 17, 16, 12, 21.5);
        pin.closeSubpath();
        // The hole stays open in the filled form.
        pin.addEllipse(QPointF(12, 9.5), 2.5, 2.5);
        // A point inside the ellipse lies within two subpaths, an even number, and so counts as
        // outside the shape.
        pin.setFillRule(Qt::OddEvenFill);
        p.setBrush(fill);
        p.drawPath(pin);
        break;
    }
    case ShellGlyph::chevronRight:
        p.drawPolyline(QPolygonF({ QPointF(9, 6), QPointF(15, 12), QPointF(9, 18) }));
        break;
    case ShellGlyph::gavel:
        p.save();
        // Moves the origin to the centre of the head, so that the head and handle can be drawn
        // upright and turned together. The turn is counter-clockwise, which takes the handle's end
        // at (0, 14) to about (19.4, 18.4) on the grid.
        p.translate(9.5, 8.5);
        p.rotate(-45);
        roundRect(-6, -2.75, 12, 5.5, 1.2, false);
        p.drawLine(QPointF(0, 2.75), QPointF(0, 14));
        // The base line must be drawn after this, or it would be shifted and tilted along with the
        // head.
        p.restore();
        p.drawLine(QPointF(3, 21), QPointF(12, 21));
        break;
    case ShellGlyph::receipt:
        // The torn lower edge zigzags between y = 21.5 and 20 in six equal steps of about 2.33
        // units across the width of 14.
        p.drawPolygon(QPolygonF({ QPointF(5, 2.5), QPointF(19, 2.5), QPointF(19, 21.5), QPointF(16.67, 20),
            QPointF(14.33, 21.5), QPointF(12, 20), QPointF(9.67, 21.5), QPointF(7.33, 20), QPointF(5, 21.5) }));
        p.drawLine(QPointF(8.5, 7.5), QPointF(15.5, 7.5));
        p.drawLine(QPointF(8.5, 11), QPointF(15.5, 11));
        p.drawLine(QPointF(8.5, 14.5), QPointF(12.5, 14.5));
        break;
    case ShellGlyph::privacy: {
        p.drawPath(shieldOutline());
        p.drawEllipse(QPointF(12, 10), 2, 2);
        p.drawLine(QPointF(12, 12), QPointF(12, 15.5));
        break;
    }
    case ShellGlyph::star: {
        QPolygonF points;
        // Ten corners, 36 degrees apart, alternate between the outer and inner radius. Starting at
        // -90 degrees puts the first one straight up, at (12, 3.3); the second, at -54 degrees
        // with radius 4.2, is about (14.5, 9.4). The centre sits at 12.8 because the lower tips
        // reach only about 7.7 units down against 9.5 up, so the star spans about 3.3 to 20.5 and
        // looks centred.
        for (int i = 0; i < 10; ++i) {
            const qreal radius = i % 2 == 0 ? 9.5 : 4.2;
            const qreal angle = qDegreesToRadians(-90.0 + i * 36.0);
            points << QPointF(12 + radius * qCos(angle), 12.8 + radius * qSin(angle));
        }
        p.setBrush(fill);
        p.drawPolygon(points);
        break;
    }
    case ShellGlyph::taskDone:
        roundRect(3.5, 3.5, 17, 17, 3.5, false);
        p.drawPolyline(QPolygonF({ QPointF(8, 12), QPointF(11, 15), QPointF(16.5, 9) }));
        break;
    case ShellGlyph::tests:
        roundRect(4.5, 4.5, 15, 17, 2, false);
        roundRect(8.5, 2.5, 7, 4, 1.2, false);
        // The second row repeats this one 5 units lower, so both rows have to move together.
        p.drawPolyline(QPolygonF({ QPointF(7.5, 11.5), QPointF(9, 13), QPointF(11.5, 10.5) }));
        p.drawLine(QPointF(13.5, 11.75), QPointF(16.5, 11.75));
        p.drawPolyline(QPolygonF({ QPointF(7.5, 16.5), QPointF(9, 18), QPointF(11.5, 15.5) }));
        p.drawLine(QPointF(13.5, 16.75), QPointF(16.5, 16.75));
        break;
    case ShellGlyph::book: {
        QPainterPath cover;
        cover.moveTo(19, 17);
        cover.lineTo(19, 2.5);
        cover.lineTo(7.5, 2.5);
        cover.cubicTo(6, 2.5, 5, 3.5, 5, 5);
        cover.lineTo(5, 19.25);
        p.drawPath(cover);
        // Starts at the cover's first point and passes through its last one, (5, 19.25), so the
        // two open paths join into one outline.
        QPainterPath pages;
        pages.moveTo(19, 17);
        pages.lineTo(7.5, 17);
        pages.cubicTo(6, 17, 5, 18, 5, 19.25);
        pages.cubicTo(5, 20.5, 6, 21.5, 7.5, 21.5);
        pages.lineTo(19, 21.5);
        pages.lineTo(19, 17);
        p.drawPath(pages);
        p.drawLine(QPointF(9, 7), QPointF(15, 7));
        break;
    }
    }
}

// Lets QIcon render a glyph at whatever size is asked for, so strokes stay sharp instead of being
// scaled from a bitmap. It holds only the glyph and the filled flag, and neither changes after
// construction.
class GlyphEngine : public QIconEngine
{
public:
    GlyphEngine(ShellGlyph glyph, bool filled)
        : m_glyph(glyph)
        , m_filled(filled)
    {
    }

    // Fits the grid into the largest centred square of the rectangle. For 32 by 48 the side is 32,
    // the square moves down by 8 and one unit becomes 1.33 pixels. Mode and state are ignored, so
    // this engine draws disabled or selected icons no differently.
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode, QIcon::State) override
    {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const qreal side = qMin(rect.width(), rect.height());
        // Comes before the scale because the offset is in the painter's incoming units, not in
        // grid units.
        painter->translate(rect.x() + (rect.width() - side) / 2.0, rect.y() + (rect.height() - side) / 2.0);
        painter->scale(side / 24.0, side / 24.0);
        // The width is in grid units and scales with the icon: 1.9 units are 1.9 pixels at size 24
        // and 3.8 at size 48. The colour is always black here; a caller's colour is not known to
        // the engine and is passed to DesktopIcon::pixmap instead.
        painter->setPen(QPen(Qt::black, 1.9, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter->setBrush(Qt::NoBrush);
        drawGlyph(*painter, m_glyph, m_filled);
        painter->restore();
    }

    // Renders through paint, so a pixmap and direct painting give the same shape.
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        // A new QImage has uninitialised memory, so without this the area around the strokes would
        // hold random pixels.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        // Finishes drawing before the image is converted, while the painter would otherwise still
        // be active on it.
        painter.end();
        return QPixmap::fromImage(image);
    }

    // QIcon needs its own copy of the engine when a shared icon detaches; the caller owns the
    // result.
    QIconEngine *clone() const override { return new GlyphEngine(m_glyph, m_filled); }

private:
    ShellGlyph m_glyph;
    bool m_filled;
};

} // namespace

// The QIcon takes ownership of the new engine, so nothing has to delete it here.
DesktopIcon shellIcon(ShellGlyph glyph, bool filled)
{
    return DesktopIcon(QIcon(new GlyphEngine(glyph, filled)));
}

// Returns an icon made of finished pixmaps, with size and colour fixed at the time of the call; a
// change of colour needs a new icon.
QIcon shellQIcon(ShellGlyph glyph, const QColor &color, int size, bool filled)
{
    const DesktopIcon icon = shellIcon(glyph, filled);
    QIcon out;
    // Each ratio adds its own rendering, so QIcon can pick the matching one on normal and
    // high-density screens. A size of 20 is requested once at ratio 1 and once at ratio 2.
    for (const qreal dpr : { 1.0, 2.0 }) {
        QPixmap pixmap = icon.pixmap(size, color, dpr);
        out.addPixmap(pixmap);
    }
    return out;
}
