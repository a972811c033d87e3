/*
 * Paints a widget's shadow on a separate sibling stacked beneath it, so the shadow can spill past
 * the widget's own bounds. An event filter on the target drives _follow(), which copies parent,
 * geometry, visibility and stacking order. The setters store shadow state, and paintEvent()
 * rebuilds the card's outline from the target's size.
 */
#include "desktop_shadow_underlay.h"

#include "desktop_paint.h"

#include <QEvent>
#include <QPainter>

DesktopShadowUnderlay::DesktopShadowUnderlay(QWidget *target, const DesktopShadow &shadow, qreal radius)
    : QWidget(target ? target->parentWidget() : nullptr)
    , m_target(target)
    , m_shadow(shadow)
    , m_radius(radius)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(QString());
    if (target) {
        target->installEventFilter(this);
        // As a sibling, the underlay would otherwise outlive its target.
        connect(target, &QObject::destroyed, this, &QObject::deleteLater);
    }
    m_reach = DesktopShadowPainter::extent(m_shadow);
    _follow();
}

void DesktopShadowUnderlay::setShadow(const DesktopShadow &shadow)
{
    m_shadow = shadow;
    // The larger extent wins, so neither shadow is cut off at the widget's edge.
    m_reach = qMax(DesktopShadowPainter::extent(m_shadow), DesktopShadowPainter::extent(m_raised));
    _follow();
    update();
}

void DesktopShadowUnderlay::setRaisedShadow(const DesktopShadow &shadow, qreal progress)
{
    m_raised = shadow;
    m_raisedProgress = progress;
    m_reach = qMax(DesktopShadowPainter::extent(m_shadow), DesktopShadowPainter::extent(m_raised));
    _follow();
    update();
}

void DesktopShadowUnderlay::setCardInsets(const QMargins &insets)
{
    m_insets = insets;
    update();
}

void DesktopShadowUnderlay::setLift(qreal lift)
{
    m_lift = lift;
    update();
}

void DesktopShadowUnderlay::_follow()
{
    if (!m_target)
        return;
    QWidget *host = m_target->parentWidget();
    if (parentWidget() != host) {
        // Reparenting hides a widget and stackUnder() needs a shared parent, so this comes before
        // both calls below.
        setParent(host);
        if (!host)
            return;
    }
    if (!host)
        return;
    const int reach = m_reach + 2;
    setGeometry(m_target->geometry().adjusted(-reach, -reach, reach, reach));
    // Relative to the host, so the answer holds even before the host itself is shown.
    setVisible(m_target->isVisibleTo(host));
    stackUnder(m_target);
}

bool DesktopShadowUnderlay::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_target) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ParentChange:
        case QEvent::ZOrderChange:
            _follow();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void DesktopShadowUnderlay::paintEvent(QPaintEvent *)
{
    if (!m_target)
        return;
    QPainter painter(this);
    const int reach = m_reach + 2;
    // Undoes the margin added in _follow(): with a reach of 40, the card starts at (42, 42).
    QRectF card = QRectF(QPointF(reach, reach), QSizeF(m_target->size())).marginsRemoved(QMarginsF(m_insets));
    // A positive lift moves the shadow up.
    card.translate(0, -m_lift);
    DesktopShadowPainter::paint(painter, card, m_radius, m_shadow);
    if (!m_raised.isEmpty() && m_raisedProgress > 0)
        DesktopShadowPainter::paint(painter, card, m_radius, m_raised, m_raisedProgress);
}
