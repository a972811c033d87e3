#include "shadow_underlay.h"

#include "app/widget/kit/paint.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QPaintEvent>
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
    m_reach = KitShadowPainter::extent(m_shadow);
    if (target) {
        target->installEventFilter(this);
        connect(target, &QObject::destroyed, this, &QObject::deleteLater);
        // Until the card is shown nothing of the shadow is needed: a card made for a row never
        // shown costs no watching, restacking or following.
        if (target->isVisible())
            _wake();
        else
            hide();
    }
}

void KitShadowUnderlay::_wake()
{
    if (m_awake)
        return;
    m_awake = true;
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

void KitShadowUnderlay::setBoxes(Boxes boxes)
{
    m_boxes = std::move(boxes);
    _follow();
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
    if (m_branch != branch)
        m_stacked = false;
    m_branch = branch;
    // Every widget from the target's parent up to the surface moves the shadow; the surface itself
    // may be moved into another page later.
    for (QWidget *link = m_target->parentWidget(); link; link = link->parentWidget()) {
        link->installEventFilter(this);
        m_chain << link;
        if (link == host)
            break;
    }
    if (parentWidget() != host) {
        setParent(host);
        m_stacked = false;
    }
}

void KitShadowUnderlay::_follow()
{
    if (!m_target || !m_awake)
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
    QRect area = QRect(origin, m_target->size()).adjusted(-reach, -reach, reach, reach);
    // A grid's underlay covers only the part of it the surface shows: a long list's grid is far
    // taller than the view.
    if (m_boxes)
        area &= host->rect().adjusted(-reach, -reach, reach, reach);
    // Out of the surface's sight (a card scrolled away) the shadow is hidden where it was: moving
    // a hidden widget costs nothing, so scrolling a long list moves only the shadows in view.
    const bool seen = m_target->isVisibleTo(host) && area.intersects(host->rect());
    if (!seen) {
        if (!isHidden())
            hide();
        return;
    }
    if (geometry() != area)
        setGeometry(area);
    if (!m_stacked && m_branch && m_branch->parentWidget() == host) {
        stackUnder(m_branch);
        m_stacked = true;
    }
    if (isHidden())
        show();
}

bool KitShadowUnderlay::eventFilter(QObject *watched, QEvent *event)
{
    // The card may already be gone while one of its former ancestors still reports events.
    // Most events (paints above all) pass every watched widget: only those that can move the card
    // are looked at further.
    switch (event->type()) {
    case QEvent::ParentChange:
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::ZOrderChange:
    case QEvent::Show:
    case QEvent::Hide:
        break;
    default:
        return QWidget::eventFilter(watched, event);
    }
    if (m_target && !m_awake && watched == m_target) {
        if (event->type() == QEvent::Show)
            _wake();
    } else if (m_target && watched->isWidgetType()
        && (watched == m_target || m_chain.contains(static_cast<QWidget *>(watched)))) {
        switch (event->type()) {
        case QEvent::ParentChange:
            _watchChain();
            _follow();
            break;
        case QEvent::Move:
            // The surface moving carries the underlay along; anything below it moves the target.
            if (watched != parentWidget() || watched == m_target->parentWidget())
                _follow();
            break;
        case QEvent::Resize:
            // The surface growing may bring the card into sight.
            _follow();
            break;
        case QEvent::ZOrderChange:
            if (watched == m_branch)
                m_stacked = false;
            _follow();
            break;
        case QEvent::Show:
        case QEvent::Hide:
            _follow();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void KitShadowUnderlay::paintEvent(QPaintEvent *event)
{
    if (!m_target)
        return;
    QPainter painter(this);
    // Where the target's corner lies in the underlay (the underlay may cover only part of it).
    const QPointF origin = parentWidget() ? QPointF(m_target->mapTo(parentWidget(), QPoint(0, 0)) - pos()) : QPointF();
    if (m_boxes) {
        const QRectF exposed = QRectF(event->rect()).adjusted(-m_reach, -m_reach, m_reach, m_reach);
        for (const QRect &box : m_boxes()) {
            const QRectF card = QRectF(box).translated(origin).marginsRemoved(QMarginsF(m_insets));
            if (card.intersects(exposed))
                KitShadowPainter::paint(painter, card, m_radius, m_shadow, 1.0, m_middleCovered);
        }
        return;
    }
    QRectF card = QRectF(origin, QSizeF(m_target->size())).marginsRemoved(QMarginsF(m_insets));
    card.translate(0, -m_lift);
    KitShadowPainter::paint(painter, card, m_radius, m_shadow, 1.0, m_middleCovered);
    if (!m_raised.isEmpty() && m_raisedProgress > 0)
        KitShadowPainter::paint(painter, card, m_radius, m_raised, m_raisedProgress);
}
