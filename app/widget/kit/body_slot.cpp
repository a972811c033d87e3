#include "body_slot.h"

#include <QScrollArea>

void swapScrollBody(QScrollArea *scroll, QWidget *fresh)
{
    QWidget *old = scroll->takeWidget();
    scroll->setWidget(fresh);
    if (old) {
        old->hide();
        old->deleteLater();
    }
}
