#include "app/widget/unseen_widget_accessibility.h"

#include "platform/navigation/modal_block.h"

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
    // A part covered by a dialog or sheet tells a reader nothing (an event would hand it the object),
    // apart from its objects going away.
    if (event->type() != QAccessible::ObjectDestroyed && ModalBlock::isBlocked(event->object()))
        return true;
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
