/*
 * Paints decorated boxes whose shadow lies outside them, and raises a card while the pointer is
 * over it. Both kinds of widget leave the shadow to an underlay that is created late and then
 * updated in place. In the lift, enter and leave events start an animation, and its values set
 * m_progress, from which the hover shadow, the lift and the child's position follow. Hiding skips
 * the animation and puts that state straight back to rest.
 */
#include "desktop_card.h"

#include "app/widget/kit/body_slot.h"
#include "app/widget/kit/shadow_underlay.h"

#include <QEnterEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

DesktopDecoratedBox::DesktopDecoratedBox(const KitDecoration &decoration, QWidget *parent)
    : QWidget(parent)
    , m_decoration(decoration)
{
    KitShadowUnderlay::markSurface(this);
}

void DesktopDecoratedBox::setDecoration(const KitDecoration &decoration)
{
    m_decoration = decoration;
    _syncShadow();
    update();
}

void DesktopDecoratedBox::setCastsShadow(bool cast)
{
    m_castsShadow = cast;
    _syncShadow();
}

void DesktopDecoratedBox::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    _syncShadow();
}

// With no underlay yet, an empty shadow or a hidden box ends the call here, and showEvent calls
// again once the box is visible. An existing underlay is kept even when the shadow goes; it is
// then given an empty one.
void DesktopDecoratedBox::_syncShadow()
{
    const KitShadow shadow = m_castsShadow ? m_decoration.shadow : KitShadow();
    if (!m_underlay) {
        if (shadow.isEmpty() || !isVisible())
            return;
        m_underlay = new KitShadowUnderlay(this, shadow, m_decoration.radius);
    } else {
        m_underlay->setShadow(shadow);
    }
    // Runs on both paths because a new decoration can change the fill: below alpha 255 the
    // shadow's middle would show through the box.
    m_underlay->setMiddleCovered(m_decoration.fill.alpha() == 255);
}

void DesktopDecoratedBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    kitPaintDecoration(painter, QRectF(rect()), m_decoration, false);
}

DesktopCard::DesktopCard(QWidget *child, QWidget *parent)
    : DesktopDecoratedBox(desktopCard(), parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(0);
    setChild(child);
}

void DesktopCard::setChild(QWidget *child)
{
    m_child = swapLayoutChild(this, m_child, child);
}

DesktopHoverLift::DesktopHoverLift(QWidget *child, QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_Hover);

    m_animation = new QVariantAnimation(this);
    m_animation->setDuration(durationMs);
    // Ease-out as a cubic Bézier (0, 0, 0.58, 1).
    QEasingCurve easeOut(QEasingCurve::BezierSpline);
    easeOut.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
    m_animation->setEasingCurve(easeOut);
    // m_progress is stored first because _place reads it. At 0.5 the underlay gets a lift of 1 px
    // and the child's top moves from 2 to 1.
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_progress = value.toReal();
        KitShadowUnderlay *underlay = _underlay();
        underlay->setRaisedShadow(DesktopShadows::hover(), m_progress);
        underlay->setLift(liftDistance * m_progress);
        _place();
    });
    setChild(child);
}

void DesktopHoverLift::setChild(QWidget *child)
{
    // Without this return, setting the same child again would schedule it for deletion.
    if (m_child == child)
        return;
    if (m_child)
        m_child->deleteLater();
    m_child = child;
    if (m_child) {
        m_child->setParent(this);
        m_child->show();
        _place();
    }
    updateGeometry();
}

void DesktopHoverLift::setRestingShadow(const KitShadow &shadow, bool opaque)
{
    m_resting = shadow;
    m_restingCovered = opaque;
    if (m_underlay || (!shadow.isEmpty() && isVisible()))
        _underlay();
}

// Callers also use this for its effect: an existing underlay is handed the current resting shadow
// again, and a new one starts from the current m_progress.
KitShadowUnderlay *DesktopHoverLift::_underlay()
{
    if (!m_underlay) {
        m_underlay = new KitShadowUnderlay(this, m_resting, 16);
        m_underlay->setCardInsets(QMargins(0, liftDistance, 0, 0));
        m_underlay->setRaisedShadow(DesktopShadows::hover(), m_progress);
        m_underlay->setLift(liftDistance * m_progress);
    } else {
        m_underlay->setShadow(m_resting);
    }
    m_underlay->setMiddleCovered(m_restingCovered);
    return m_underlay;
}

void DesktopHoverLift::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_underlay && !m_resting.isEmpty())
        _underlay();
}

QSize DesktopHoverLift::sizeHint() const
{
    const QSize hint = m_child ? m_child->sizeHint() : QSize();
    return QSize(hint.width(), hint.height() + liftDistance);
}

QSize DesktopHoverLift::minimumSizeHint() const
{
    const QSize hint = m_child ? m_child->minimumSizeHint() : QSize();
    return QSize(hint.width(), hint.height() + liftDistance);
}

bool DesktopHoverLift::hasHeightForWidth() const
{
    return m_child && m_child->hasHeightForWidth();
}

int DesktopHoverLift::heightForWidth(int width) const
{
    return m_child ? m_child->heightForWidth(width) + liftDistance : -1;
}

void DesktopHoverLift::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    _setHovered(true);
}

void DesktopHoverLift::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    _setHovered(false);
}

// The animation stops before m_progress is cleared, so no later tick can raise the card again. The
// underlay is reset only if it exists, since _underlay() would create one.
void DesktopHoverLift::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // The hover state does not outlive the card's time on screen.
    m_hovered = false;
    m_animation->stop();
    m_progress = 0;
    if (m_underlay) {
        m_underlay->setRaisedShadow(DesktopShadows::hover(), 0);
        m_underlay->setLift(0);
    }
    _place();
}

void DesktopHoverLift::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    _place();
}

void DesktopHoverLift::_setHovered(bool hovered)
{
    if (m_hovered == hovered)
        return;
    m_hovered = hovered;
    if (hovered)
        _underlay();
    // Each change runs a fresh 160 ms from wherever the lift is now.
    m_animation->stop();
    // The animation was stopped above because start() does nothing on one that is still running.
    m_animation->setStartValue(m_progress);
    m_animation->setEndValue(hovered ? 1.0 : 0.0);
    m_animation->start();
}

void DesktopHoverLift::_place()
{
    if (!m_child)
        return;
    // Rounds to whole pixels: progress 0 gives top 2, 0.5 gives 1 and 1 gives 0. The height stays
    // the widget's less 2 throughout, so the child moves without being resized.
    const int top = liftDistance - int(std::lround(liftDistance * m_progress));
    m_child->setGeometry(0, top, width(), qMax(0, height() - liftDistance));
}
