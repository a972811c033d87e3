/*
 * Draws a turning arc whose look depends only on a phase from 0 to 1. A looping animation moves
 * that phase and asks for a repaint, while show and hide events start and stop it, so a hidden
 * spinner costs no ticks. The widget and the still icons share one static painting routine.
 */
#include "spinner.h"

#include <QPainter>
#include <QPixmap>
#include <QVariantAnimation>

#include <cmath>

// Half the stroke as inset keeps the line inside the widget: a stroke of 4 gives 2, its outer edge
// just touching the border.
Spinner::Spinner(const QColor &color, qreal strokeWidth, int size, QWidget *parent)
    : Spinner(color, strokeWidth, size, Motion::growing, strokeWidth / 2, parent)
{ }

Spinner::Spinner(const QColor &color, qreal strokeWidth, int size, Motion motion, qreal inset, QWidget *parent)
    : QWidget(parent)
    , m_color(color)
    , m_stroke(strokeWidth)
    , m_motion(motion)
    , m_inset(inset)
{
    setFixedSize(size, size);
    setAccessibleName(QStringLiteral("Loading"));
    m_spin = new QVariantAnimation(this);
    m_spin->setStartValue(0.0);
    m_spin->setEndValue(1.0);
    m_spin->setDuration(motion == Motion::growing ? 1333 : 1000);
    m_spin->setLoopCount(-1);
    connect(m_spin, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_phase = value.toReal();
        update();
    });
}

void Spinner::paintFrame(
    QPainter &painter, const QRectF &box, qreal phase, const QColor &color, qreal strokeWidth, Motion motion)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(color, strokeWidth, Qt::SolidLine, Qt::RoundCap));
    if (motion == Motion::growing) {
        // Sweeps 40° at phase 0, 270° at 0.5 and 40° again at 1; with two whole turns per loop,
        // the restart shows no jump.
        const qreal sweep = 40 + 230 * (0.5 - 0.5 * std::cos(phase * 2 * M_PI));
        const qreal start = 90 - phase * 720;
        // Qt counts sixteenths of a degree, counter-clockwise when positive, hence the minus for
        // clockwise.
        painter.drawArc(box, int(start * 16), int(-sweep * 16));
    } else {
        painter.drawArc(box, int(-phase * 360) * 16, 270 * 16);
    }
    painter.restore();
}

QIcon Spinner::frameIcon(qreal phase, const QColor &color, int size, qreal strokeWidth)
{
    // Twice the pixels at ratio 2, so drawing below stays in logical units: size 16 gives 32
    // pixels and a 12-unit box.
    QPixmap pixmap(size * 2, size * 2);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paintFrame(painter, QRectF(2, 2, size - 4, size - 4), phase, color, strokeWidth, Motion::steady);
    painter.end();
    return QIcon(pixmap);
}

void Spinner::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_spin->start();
}

void Spinner::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_spin->stop();
}

void Spinner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paintFrame(
        painter, QRectF(rect()).adjusted(m_inset, m_inset, -m_inset, -m_inset), m_phase, m_color, m_stroke, m_motion);
}
