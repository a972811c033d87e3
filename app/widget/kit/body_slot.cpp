/*
 * Exchanges one widget for another in a fixed order: the fresh one goes in, focus moves over, and
 * only then is the old one hidden and deleted.
 */
#include "body_slot.h"

#include "platform/navigation/focus_place.h"

#include <QLayout>
#include <QScrollArea>
#include <QWidget>

void setScrollBody(QScrollArea *scroll, QWidget *body)
{
    scroll->setWidget(body);
    body->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
}

void swapScrollBody(QScrollArea *scroll, QWidget *fresh)
{
    // setWidget deletes the body it replaces at once, so the old one is taken out first.
    QWidget *old = scroll->takeWidget();
    setScrollBody(scroll, fresh);
    if (old) {
        handFocusOver(old, fresh, scroll);
        old->hide();
        old->deleteLater();
    }
}

QWidget *swapLayoutChild(QWidget *owner, QWidget *current, QWidget *fresh)
{
    // Going on would delete the widget being kept.
    if (current == fresh)
        return current;
    if (fresh)
        owner->layout()->addWidget(fresh);
    if (current) {
        handFocusOver(current, fresh, owner);
        owner->layout()->removeWidget(current);
        current->hide();
        current->deleteLater();
    }
    return fresh;
}
