#include "app/widget/unseen_widget_accessibility.h"

#include <QAccessible>
#include <QWidget>

namespace {

void passOnSeenEvents(QAccessibleEvent *event)
{
    if (isUnseenWidgetEvent(event))
        return;
    // The toolkit reaches the platform's bridge only while no handler is installed.
    const QAccessible::UpdateHandler installed = QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(installed);
}

} // namespace

bool isUnseenWidgetEvent(const QAccessibleEvent *event)
{
    switch (event->type()) {
    case QAccessible::NameChanged:
    case QAccessible::DescriptionChanged:
    case QAccessible::ObjectHide:
        break;
    default:
        return false;
    }
    // A widget is created when it is first shown in a window.
    const auto *widget = qobject_cast<const QWidget *>(event->object());
    return widget && !widget->testAttribute(Qt::WA_WState_Created);
}

void installUnseenWidgetAccessibility()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installUpdateHandler(passOnSeenEvents);
}
