#include "platform/state/plain_tool_tip.h"

#include <QTextDocument>
#include <QWidget>

QString plainToolTip(const QString &text)
{
    // Text Qt would show as typed stays as it is, so what readers and tests see is unchanged.
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal) : text;
}

void setPlainToolTip(QWidget *widget, const QString &text)
{
    if (widget)
        widget->setToolTip(plainToolTip(text));
}
