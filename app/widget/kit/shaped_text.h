#pragma once

#include <QFont>
#include <QPointF>
#include <QString>

class QPaintDevice;
class QPainter;

// Short lines of text shaped once and kept, for the texts a window measures and paints again and again
// (labels, counts and headings that a rebuild makes afresh with the same words): measuring or drawing
// the same line in the same font again costs a lookup instead of shaping it again. Lines it cannot keep
// as one left-to-right run (line breaks, tabs, right-to-left text) are measured and drawn as before.
namespace KitShapedText {

// The line's advance in font on device (the screen's resolution when none), as QFontMetricsF gives it.
qreal advance(const QFont &font, const QString &text, const QPaintDevice *device = nullptr);
// Draws the line in the painter's font and pen with its baseline starting at baseline, as
// QPainter::drawText(baseline, text) does.
void draw(QPainter &painter, const QPointF &baseline, const QString &text);

} // namespace KitShapedText
