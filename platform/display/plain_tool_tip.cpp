#include "platform/display/plain_tool_tip.h"

#include <QTextDocument>
#include <QWidget>

namespace {

// Marks a description this helper set, so a later tooltip replaces it and a widget's own stays.
constexpr const char *kDescribedByTip = "plainToolTipDescription";

} // namespace

QString plainToolTip(const QString &text)
{
    // Text Qt would show as typed stays as it is, so what readers and tests see is unchanged.
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal) : text;
}

void setPlainToolTip(QWidget *widget, const QString &text)
{
    if (!widget)
        return;
    const QString shown = plainToolTip(text);
    // A reader takes the tooltip for the description of a widget without one: the escaped form would be
    // read as markup ("<p>SSC &lt;b&gt;"), so the widget describes itself with the words as written.
    const bool ours = widget->property(kDescribedByTip).toBool();
    if (shown != text && (ours || widget->accessibleDescription().isEmpty())) {
        widget->setAccessibleDescription(text);
        widget->setProperty(kDescribedByTip, true);
    } else if (shown == text && ours) {
        widget->setAccessibleDescription(QString());
        widget->setProperty(kDescribedByTip, QVariant());
    }
    widget->setToolTip(shown);
}
