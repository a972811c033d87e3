#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>
#include <QTextLayout>

#include <memory>

class QPainter;
class QPaintDevice;

// Drawing on a report page in points, whatever the resolution of the PDF device behind the painter.
class ReportCanvas
{
public:
    // Device pixels per point of the report's PDF device.
    static constexpr qreal kScale = 10;
    static constexpr int kResolution = int(72 * kScale);

    explicit ReportCanvas(QPainter &painter);

    // The report font: Inter with the Tamil face as fallback, at a size in points.
    static QFont font(qreal points, bool bold, qreal letterSpacing = 0);
    // The device text is measured against (set while a report is laid out on this thread).
    static QPaintDevice *measureDevice();
    static void setMeasureDevice(QPaintDevice *device);
    // Width of one line of text in points.
    static qreal textWidth(const QString &text, const QFont &font);
    static qreal lineHeight(const QFont &font);

    void fill(const QRectF &box, const QColor &color);
    void box(
        const QRectF &box, const QColor &fill, qreal radius, const QColor &border = QColor(), qreal borderWidth = 0);
    void line(const QPointF &from, const QPointF &to, const QColor &color, qreal width);
    void text(const QRectF &box, int flags, const QString &text, const QFont &font, const QColor &color);
    void image(const QRectF &box, const QImage &image);
    QPainter &painter() { return m_painter; }

private:
    QPainter &m_painter;
};

// Wrapped text of one or more styled runs, laid out once at a width in points.
class ReportParagraph
{
public:
    struct Run {
        QString text;
        QFont font;
        QColor color;
    };

    ReportParagraph(const QList<Run> &runs, qreal width);
    qreal height() const { return m_height; }
    void draw(ReportCanvas &canvas, qreal x, qreal y) const;

private:
    std::shared_ptr<QTextLayout> m_layout;
    qreal m_height = 0;
};
