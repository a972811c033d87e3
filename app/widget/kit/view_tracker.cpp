/*
 * Walks up the parents of a widget to find the view it is seen through, and keeps an event filter
 * on the widgets along that way. The filter owner asks the two event tests when to work out the
 * visible part again.
 */
#include "view_tracker.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QWidget>

bool KitViewTracker::isView(const QWidget *widget)
{
    const auto *area = qobject_cast<const QAbstractScrollArea *>(widget->parentWidget());
    return (area && area->viewport() == widget) || widget->isWindow();
}

QRect KitViewTracker::visibleRect(const QWidget *widget)
{
    const QWidget *view = widget->window();
    for (const QWidget *ancestor = widget->parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        if (isView(ancestor)) {
            view = ancestor;
            break;
        }
    }
    if (view == widget)
        return widget->rect();
    // The view's top left in widget's coordinates: content scrolled up by 300 gives a rect
    // starting at y 300. It is not clipped to widget, so it can reach past its edges.
    return QRect(widget->mapFrom(view, QPoint(0, 0)), view->size());
}

void KitViewTracker::watch(QWidget *widget, QObject *filter)
{
    for (const QPointer<QWidget> &watched : std::as_const(m_watched)) {
        // A watched widget destroyed since then has left a null pointer here.
        if (watched)
            watched->removeEventFilter(filter);
    }
    m_watched.clear();
    for (QWidget *ancestor = widget->parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        ancestor->installEventFilter(filter);
        m_watched << ancestor;
        if (isView(ancestor))
            break;
    }
}

bool KitViewTracker::changesSight(QWidget *widget, const QEvent *event)
{
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::ParentChange:
        // The way up may be a new one now, so the filters are moved before the caller recomputes.
        watch(widget, widget);
        return true;
    case QEvent::Move:
        return true;
    default:
        return false;
    }
}

bool KitViewTracker::movesSight(const QEvent *event)
{
    // A scroll moves the content above the widget; a resize of the view shows more or less of it.
    return event->type() == QEvent::Move || event->type() == QEvent::Resize;
}
