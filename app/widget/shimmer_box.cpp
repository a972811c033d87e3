/*
 * Paints a rounded grey box of fixed size whose opacity rises and falls in an endless loop. The
 * first show builds the animation; each step stores its value in m_opacity and requests a repaint,
 * where it becomes the alpha of the grey.
 */
#include "shimmer_box.h"

#include <QPainter>
#include <QSequentialAnimationGroup>
#include <QVariantAnimation>

#include <cmath>

ShimmerBox::ShimmerBox(qreal width, qreal height, std::optional<qreal> radius, QWidget *parent)
    : QWidget(parent)
    , m_width(width)
    , m_height(height)
    , m_radius(radius.value_or(8))
{
    // Relies on the width and height set in the initialiser list; sizes round to whole pixels, so
    // 10.5 becomes 11.
    setFixedSize(sizeHint());
    setAccessibleName(QStringLiteral("Loading"));
}

QSize ShimmerBox::sizeHint() const
{
    return QSize(int(std::lround(m_width)), int(std::lround(m_height)));
}

bool ShimmerBox::animating() const
{
    return m_pulse && m_pulse->state() == QAbstractAnimation::Running;
}

void ShimmerBox::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Later shows stop here, so the box keeps one animation and one set of connections.
    if (m_pulse)
        return;
    // Created on first show, owned (and disposed) with the box.
    QEasingCurve easeInOut(QEasingCurve::BezierSpline);
    easeInOut.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
    m_pulse = new QSequentialAnimationGroup(this);
    // Each half starts where the other ends, so the loop has no jump; halfway through either, at
    // 500 ms, the opacity is 0.375.
    for (const auto &[from, to] : { std::pair { 0.2, 0.55 }, std::pair { 0.55, 0.2 } }) {
        auto *half = new QVariantAnimation(m_pulse);
        half->setStartValue(from);
        half->setEndValue(to);
        half->setDuration(1000);
        half->setEasingCurve(easeInOut);
        connect(half, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            m_opacity = value.toReal();
            update();
        });
        m_pulse->addAnimation(half);
    }
    m_pulse->setLoopCount(-1);
    m_pulse->start();
}

void ShimmerBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor grey = QColor::fromRgba(0xFF9E9E9E);
    grey.setAlphaF(float(m_opacity));
    painter.setPen(Qt::NoPen);
    painter.setBrush(grey);
    painter.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
}
