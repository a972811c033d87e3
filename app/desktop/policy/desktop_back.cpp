/*
 * Finds the navigator to step back on by climbing the parent chain from the calling widget, asking
 * at each step whether a navigator is hosted there, and does nothing when no candidate has a route
 * to spare.
 */
#include "desktop_back.h"

#include "platform/navigation/navigator.h"

#include <QPointer>
#include <QWidget>

Navigator *navigatorHostedBy(const QWidget *widget)
{
    if (!widget)
        return nullptr;
    // A navigator lives next to its host: as its child, or as a child of the host's parent.
    const QList<const QObject *> owners { widget, widget->parent() };
    for (const QObject *owner : owners) {
        if (!owner)
            continue;
        for (Navigator *navigator : owner->findChildren<Navigator *>(Qt::FindDirectChildrenOnly)) {
            if (navigator->host() == widget)
                return navigator;
        }
    }
    if (Navigator *global = Navigator::instance(); global && global->host() == widget)
        return global;
    return nullptr;
}

void desktopBack(QWidget *context)
{
    Navigator *nearest = nullptr;
    Navigator *root = nullptr;
    for (QWidget *widget = context; widget; widget = widget->parentWidget()) {
        if (Navigator *navigator = navigatorHostedBy(widget)) {
            // The climb runs from the inside out, so the first hit stays as nearest while root is
            // overwritten up to the outermost. With nearest at depth 1 and root at depth 3, it is
            // root that goes back.
            if (!nearest)
                nearest = navigator;
            root = navigator;
        }
    }
    if (nearest && nearest->depth() > 1) {
        nearest->back();
        return;
    }
    if (root && root->depth() > 1) {
        root->back();
        return;
    }
    Navigator *global = Navigator::instance();
    if (global && global->depth() > 1)
        global->back();
}
