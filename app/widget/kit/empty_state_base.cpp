/*
 * Builds an empty state's column from top to bottom; every gap is a spacing item of its own, as
 * the column's general spacing is zero.
 */
#include "empty_state_base.h"

#include "app/widget/kit/label.h"

#include <QVBoxLayout>

QVBoxLayout *layOutEmptyState(QWidget *host, const EmptyStateLayout &layout, QWidget *tile, const QString &title,
    const QString &message, QWidget *action)
{
    auto *column = new QVBoxLayout(host);
    column->setContentsMargins(layout.margins);
    column->setSpacing(0);
    column->addWidget(tile, 0, Qt::AlignHCenter);
    column->addSpacing(layout.tileGap);
    auto *titleLabel = new KitLabel(title, layout.titleStyle, host);
    titleLabel->setMaxLines(layout.titleMaxLines);
    titleLabel->setAlignment(layout.textAlignment);
    // A one-line title keeps the size policy KitLabel gave itself.
    if (layout.titleMaxLines > 1)
        titleLabel->setSizePolicy(layout.textPolicy);
    column->addWidget(titleLabel);
    column->addSpacing(layout.titleGap);
    auto *messageLabel = new KitLabel(message, layout.messageStyle, host);
    messageLabel->setMaxLines(layout.messageMaxLines);
    messageLabel->setAlignment(layout.textAlignment);
    // Comes after setMaxLines, which would turn a Fixed vertical policy into Minimum for wrapped
    // text.
    messageLabel->setSizePolicy(layout.textPolicy);
    if (layout.messageMaxWidth >= 0)
        messageLabel->setMaximumWidth(layout.messageMaxWidth);
    // Added with an alignment, the label keeps to its hinted width instead of filling the column.
    if (layout.messageCentred)
        column->addWidget(messageLabel, 0, Qt::AlignHCenter);
    else
        column->addWidget(messageLabel);
    if (action) {
        column->addSpacing(layout.actionGap);
        column->addWidget(action, 0, Qt::AlignHCenter);
    }
    return column;
}
