#pragma once

#include <QList>
#include <QPointer>
#include <QRect>

class QEvent;
class QObject;
class QWidget;

// Follows where a widget is seen from: the nearest view above it (a scroll area's viewport, or the
// window) and the widgets in between, whose moves and resizes change which part of it is seen. Lazy
// lists keep one to learn when to make or drop their rows.
class KitViewTracker
{
public:
    // Whether widget is what content is seen through: a scroll area's viewport, or a window.
    static bool isView(const QWidget *widget);
    // The part of widget its view shows, in widget's coordinates.
    static QRect visibleRect(const QWidget *widget);

    // Puts filter on every widget from widget's parent up to its view, and takes it off the widgets
    // watched before (the widget may have moved to another parent).
    void watch(QWidget *widget, QObject *filter);
    // For the widget's own events: whether the event changes what of it is seen (it was shown, moved,
    // or put under another parent, whose way up to the view is then watched with the widget as filter).
    bool changesSight(QWidget *widget, const QEvent *event);
    // For the watched widgets' events: whether a move or resize on the way changes what is seen.
    static bool movesSight(const QEvent *event);

private:
    QList<QPointer<QWidget>> m_watched;
};
