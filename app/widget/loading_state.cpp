#include "loading_state.h"

#include "app/desktop/kit/desktop_label.h"
#include "app/theme/lms_theme.h"
#include "phone_text.h"

#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

PhoneSpinner::PhoneSpinner(const QColor &color, qreal strokeWidth, int size, QWidget *parent)
    : QWidget(parent)
    , m_color(color)
    , m_stroke(strokeWidth)
{
    setFixedSize(size, size);
    setAccessibleName(QStringLiteral("Loading"));
    m_spin = new QVariantAnimation(this);
    m_spin->setStartValue(0.0);
    m_spin->setEndValue(1.0);
    m_spin->setDuration(1333);
    m_spin->setLoopCount(-1);
    connect(m_spin, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_phase = value.toReal();
        update();
    });
}

void PhoneSpinner::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_spin->start();
}

void PhoneSpinner::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    m_spin->stop();
}

void PhoneSpinner::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(m_color, m_stroke, Qt::SolidLine, Qt::RoundCap));
    const QRectF box = QRectF(rect()).adjusted(m_stroke / 2, m_stroke / 2, -m_stroke / 2, -m_stroke / 2);
    // An arc that grows and shrinks while it turns.
    const qreal sweep = 40 + 230 * (0.5 - 0.5 * std::cos(m_phase * 2 * M_PI));
    const qreal start = 90 - m_phase * 720;
    painter.drawArc(box, int(start * 16), int(-sweep * 16));
}

LoadingState::LoadingState(const QString &message, QWidget *parent)
    : QWidget(parent)
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 24, 24, 24);
    outer->addStretch(1);
    outer->addWidget(new PhoneSpinner(LmsTheme::active().progressColor, 4, 36, this), 0, Qt::AlignHCenter);
    outer->addSpacing(16);
    auto *label = new DesktopLabel(message, PhoneText::bodyMedium(this), this);
    label->setAlignment(Qt::AlignCenter);
    outer->addWidget(label, 0, Qt::AlignHCenter);
    outer->addStretch(1);
}
