#include "shadow_underlay.h"

#include "app/widget/kit/paint.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QPainter>

KitShadowUnderlay::KitShadowUnderlay(QWidget *target, const KitShadow &shadow, qreal radius)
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
        connect(target, &QObject::destroyed, this, &QObject::deleteLater);
    }
    m_reach = KitShadowPainter::extent(m_shadow);
    _watchChain();
    _follow();
}

void KitShadowUnderlay::setShadow(const KitShadow &shadow)
{
    m_shadow = shadow;
    m_reach = qMax(KitShadowPainter::extent(m_shadow), KitShadowPainter::extent(m_raised));
    _follow();
    update();
}

void KitShadowUnderlay::setRaisedShadow(const KitShadow &shadow, qreal progress)
{
    m_raised = shadow;
    m_raisedProgress = progress;
    m_reach = qMax(KitShadowPainter::extent(m_shadow), KitShadowPainter::extent(m_raised));
    _follow();
    update();
}

void KitShadowUnderlay::setCardInsets(const QMargins &insets)
{
    m_insets = insets;
    update();
}

void KitShadowUnderlay::setLift(qreal lift)
{
    m_lift = lift;
    update();
}

void KitShadowUnderlay::setMiddleCovered(bool covered)
{
    m_middleCovered = covered;
    update();
}

void KitShadowUnderlay::markSurface(QWidget *widget)
{
    widget->setProperty("desktopSurface", true);
}

bool KitShadowUnderlay::isSurface(const QWidget *widget)
{
    if (widget->isWindow() || widget->autoFillBackground() || widget->testAttribute(Qt::WA_OpaquePaintEvent)
        || widget->property("desktopSurface").toBool())
        return true;
    // A scroll viewport clips what scrolls inside it, painted or not.
    const auto *area = qobject_cast<const QAbstractScrollArea *>(widget->parentWidget());
    return area && area->viewport() == widget;
}

void KitShadowUnderlay::_watchChain()
{
    for (const QPointer<QWidget> &link : std::as_const(m_chain)) {
        if (link && link != m_target)
            link->removeEventFilter(this);
    }
    m_chain.clear();
    if (!m_target)
        return;
    QWidget *branch = m_target;
    QWidget *host = m_target->parentWidget();
    while (host && !isSurface(host)) {
        branch = host;
        host = host->parentWidget();
    }
    m_branch = branch;
    // Every widget from the target's parent up to the surface moves the shadow; the surface itself
    // may be moved into another page later.
    for (QWidget *link = m_target->parentWidget(); link; link = link->parentWidget()) {
        link->installEventFilter(this);
        m_chain << link;
        if (link == host)
            break;
    }
    if (parentWidget() != host)
        setParent(host);
}

void KitShadowUnderlay::_follow()
{
    if (!m_target)
        return;
    // A container may have become a surface since (a scroll area fills its widget's background).
    QWidget *surface = m_target->parentWidget();
    while (surface && !isSurface(surface))
        surface = surface->parentWidget();
    if (surface != parentWidget())
        _watchChain();
    QWidget *host = parentWidget();
    if (!host)
        return;
    const int reach = m_reach + 2;
    const QPoint origin = m_target->mapTo(host, QPoint(0, 0));
    setGeometry(QRect(origin, m_target->size()).adjusted(-reach, -reach, reach, reach));
    setVisible(m_target->isVisibleTo(host));
    if (m_branch && m_branch->parentWidget() == host)
        stackUnder(m_branch);
}

bool KitShadowUnderlay::eventFilter(QObject *watched, QEvent *event)
{
    // The card may already be gone while one of its former ancestors still reports events.
    if (m_target && watched->isWidgetType()
        && (watched == m_target || m_chain.contains(static_cast<QWidget *>(watched)))) {
        switch (event->type()) {
        case QEvent::ParentChange:
            _watchChain();
            _follow();
            break;
        case QEvent::Move:
        case QEvent::Resize:
            // The surface moving carries the underlay along; anything below it moves the target.
            if (watched != parentWidget() || watched == m_target->parentWidget())
                _follow();
            break;
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ZOrderChange:
            _follow();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void KitShadowUnderlay::paintEvent(QPaintEvent *)
{
    if (!m_target)
        return;
    QPainter painter(this);
    const int reach = m_reach + 2;
    QRectF card = QRectF(QPointF(reach, reach), QSizeF(m_target->size())).marginsRemoved(QMarginsF(m_insets));
    card.translate(0, -m_lift);
    KitShadowPainter::paint(painter, card, m_radius, m_shadow, 1.0, m_middleCovered);
    if (!m_raised.isEmpty() && m_raisedProgress > 0)
        KitShadowPainter::paint(painter, card, m_radius, m_raised, m_raisedProgress);
}
