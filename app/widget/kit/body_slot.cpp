#include "body_slot.h"

#include <QLayout>
#include <QScrollArea>
#include <QWidget>

void swapScrollBody(QScrollArea *scroll, QWidget *fresh)
{
    QWidget *old = scroll->takeWidget();
    scroll->setWidget(fresh);
    if (old) {
        old->hide();
        old->deleteLater();
    }
}

QWidget *swapLayoutChild(QWidget *owner, QWidget *current, QWidget *fresh)
{
    if (current == fresh)
        return current;
    if (current) {
        owner->layout()->removeWidget(current);
        current->deleteLater();
    }
    if (fresh)
        owner->layout()->addWidget(fresh);
    return fresh;
}
