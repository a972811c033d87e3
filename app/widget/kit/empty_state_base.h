#pragma once

#include "app/widget/kit/text_style.h"

#include <QMargins>
#include <QSizePolicy>

class KitLabel;
class QVBoxLayout;
class QWidget;

// How an empty-state panel sets out its column; each panel of the app keeps its own look through these.
struct EmptyStateLayout {
    QMargins margins;
    int tileGap = 0;
    KitTextStyle titleStyle;
    int titleMaxLines = 1;
    int titleGap = 0;
    KitTextStyle messageStyle;
    int messageMaxLines = 6;
    // The message's width cap (none when negative) and whether it is centred as a block in the column.
    int messageMaxWidth = -1;
    bool messageCentred = false;
    Qt::Alignment textAlignment = Qt::AlignHCenter | Qt::AlignTop;
    QSizePolicy textPolicy;
    int actionGap = 0;
};

// The column every empty-state panel shares: the icon tile, the title, the message and, when given,
// the action, centred on the host.
QVBoxLayout *layOutEmptyState(QWidget *host, const EmptyStateLayout &layout, QWidget *tile, const QString &title,
    const QString &message, QWidget *action);
