/*
 * Draws report content given in points on a painter whose device has ten pixels to a point.
 * ReportCanvas multiplies positions and sizes by kScale when drawing and divides measured text by
 * it, so layout code stays in points. Measuring uses a per-thread device that must be set before
 * text is measured or a ReportParagraph is built. ReportParagraph breaks its text into lines once
 * and can then be drawn at any position.
 */
#include "report_canvas.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextCharFormat>

namespace {

// One pointer per thread, so a layout on one thread does not disturb another. It is not owned; the
// device must outlive the measuring done with it.
thread_local QPaintDevice *t_measureDevice = nullptr;

QRectF toDevice(const QRectF &box)
{
    const qreal k = ReportCanvas::kScale;
    return QRectF(box.x() * k, box.y() * k, box.width() * k, box.height() * k);
}

} // namespace

ReportCanvas::ReportCanvas(QPainter &painter)
    : m_painter(painter)
{
    m_painter.setRenderHint(QPainter::Antialiasing);
    m_painter.setRenderHint(QPainter::SmoothPixmapTransform);
}

QFont ReportCanvas::font(qreal points, bool bold, qreal letterSpacing)
{
    QFont font;
    font.setFamilies({ QStringLiteral("Inter"), QStringLiteral("Noto Sans Tamil") });
    font.setPointSizeF(points);
    font.setWeight(bold ? QFont::Bold : QFont::Normal);
    font.setHintingPreference(QFont::PreferNoHinting);
    // Inter's contextual forms (a colon between digits, brackets beside capitals) are glyphs without
    // a character of their own: the PDF would show them but lose them from its text.
    font.setStyleStrategy(QFont::PreferNoShaping);
    if (letterSpacing > 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return font;
}

QPaintDevice *ReportCanvas::measureDevice()
{
    return t_measureDevice;
}

void ReportCanvas::setMeasureDevice(QPaintDevice *device)
{
    t_measureDevice = device;
}

// On a device of kResolution, 720 dots per inch, a 12-point font is 120 pixels high, and dividing
// by kScale gives 12 points again. A device of another resolution would give wrong widths.
qreal ReportCanvas::textWidth(const QString &text, const QFont &font)
{
    return QFontMetricsF(font, t_measureDevice).horizontalAdvance(text) / kScale;
}

qreal ReportCanvas::lineHeight(const QFont &font)
{
    return QFontMetricsF(font, t_measureDevice).height() / kScale;
}

void ReportCanvas::fill(const QRectF &box, const QColor &color)
{
    m_painter.fillRect(toDevice(box), color);
}

void ReportCanvas::box(const QRectF &box, const QColor &fill, qreal radius, const QColor &border, qreal borderWidth)
{
    QRectF rect = toDevice(box);
    if (borderWidth > 0) {
        // The pen is centred on the outline, so the rectangle shrinks by half the border to keep
        // the stroke inside the box. A border of 1 point is 10 pixels wide and moves each edge in
        // by 5.
        const qreal half = borderWidth * kScale / 2;
        rect = rect.adjusted(half, half, -half, -half);
        m_painter.setPen(QPen(border, borderWidth * kScale));
    } else {
        m_painter.setPen(Qt::NoPen);
    }
    // An invalid colour means no fill, which leaves just the border.
    m_painter.setBrush(fill.isValid() ? QBrush(fill) : QBrush(Qt::NoBrush));
    if (radius > 0)
        m_painter.drawRoundedRect(rect, radius * kScale, radius * kScale);
    else
        m_painter.drawRect(rect);
}

void ReportCanvas::line(const QPointF &from, const QPointF &to, const QColor &color, qreal width)
{
    m_painter.setPen(QPen(color, width * kScale, Qt::SolidLine, Qt::FlatCap));
    m_painter.drawLine(from * kScale, to * kScale);
}

void ReportCanvas::text(const QRectF &box, int flags, const QString &text, const QFont &font, const QColor &color)
{
    m_painter.setFont(font);
    m_painter.setPen(color);
    m_painter.drawText(toDevice(box), flags, text);
}

void ReportCanvas::image(const QRectF &box, const QImage &image)
{
    if (!image.isNull())
        m_painter.drawImage(toDevice(box), image);
}

// Joins the runs into one string and remembers each run's range, so that a line can break inside a
// run or span several. With runs of 5 and 3 characters the ranges start at 0 and 5.
ReportParagraph::ReportParagraph(const QList<Run> &runs, qreal width)
{
    QString text;
    QList<QTextLayout::FormatRange> formats;
    for (const Run &run : runs) {
        QTextLayout::FormatRange range;
        range.start = int(text.size());
        range.length = int(run.text.size());
        range.format.setFont(run.font);
        range.format.setForeground(run.color);
        formats.append(range);
        text += run.text;
    }
    // An empty list still needs a font, because the layout takes its base font from the first run.
    const QFont base = runs.isEmpty() ? ReportCanvas::font(9, false) : runs.first().font;
    m_layout = std::make_shared<QTextLayout>(text, base, ReportCanvas::measureDevice());
    m_layout->setFormats(formats);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    m_layout->setTextOption(option);
    m_layout->beginLayout();
    qreal y = 0;
    const qreal deviceWidth = width * ReportCanvas::kScale;
    // Each line must get its width before the next is created, since the width decides where the
    // following line starts. y adds up the heights in device pixels.
    while (true) {
        QTextLine line = m_layout->createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(deviceWidth);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    m_layout->endLayout();
    m_height = y / ReportCanvas::kScale;
}

void ReportParagraph::draw(ReportCanvas &canvas, qreal x, qreal y) const
{
    m_layout->draw(&canvas.painter(), QPointF(x * ReportCanvas::kScale, y * ReportCanvas::kScale));
}
