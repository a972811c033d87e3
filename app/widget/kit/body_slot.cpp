#include "body_slot.h"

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
    QWidget *old = scroll->takeWidget();
    setScrollBody(scroll, fresh);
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
