/*
 * Checks the accessibility tree Qt exposes for a widget and reports controls that a screen reader
 * could not name or press. The fault check walks the tree depth first, classifies each object by
 * role, cursor and offered actions, and turns each problem into one line of text. The reach
 * functions go over the same tree breadth first and answer which objects, or whether a given
 * widget, can be met. Both traversals drop an invalid or invisible object together with everything
 * below it.
 */
#include "a11y_walk.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QPushButton>
#include <QToolButton>
#include <QWidget>

namespace {

// Reads a button's connection counts; receivers() is protected in QObject.
struct ConnectionPeek : QObject {
    static int receiversOf(const QObject *object, const char *signal)
    {
        // Naming the protected member through the derived class satisfies the access rule, yet the
        // pointer has type member of QObject, so it can be applied to any object without a cast.
        const auto receivers = &ConnectionPeek::receivers;
        return (object->*receivers)(signal);
    }
};

bool isButtonRole(QAccessible::Role role)
{
    switch (role) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::PageTab:
    case QAccessible::Link:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
        return true;
    default:
        return false;
    }
}

// Only a cursor set on the widget itself counts, because cursor() otherwise returns the parent's
// and every label inside a clickable card would look pressable. A widget transparent to the mouse
// never receives the click, so its hand is ignored.
bool hasHandCursor(const QWidget *widget)
{
    return widget && widget->testAttribute(Qt::WA_SetCursor) && widget->cursor().shape() == Qt::PointingHandCursor
        && !widget->testAttribute(Qt::WA_TransparentForMouseEvents);
}

bool hasPressAction(QAccessibleInterface *accessible);

// A painted tab strip lets the mouse through its tabs to itself, so the hand it shows is theirs: a
// list of tabs with a pressable tab inside is no pressable of its own.
bool isTabListOfPressables(QAccessibleInterface *accessible)
{
    if (accessible->role() != QAccessible::PageTabList)
        return false;
    for (int i = 0; i < accessible->childCount(); ++i) {
        QAccessibleInterface *child = accessible->child(i);
        if (child && child->role() == QAccessible::PageTab && hasPressAction(child))
            return true;
    }
    return false;
}

// Toggle counts as well as Press, since a checkable control may offer its state change under that
// name. An object without an action interface offers neither.
bool hasPressAction(QAccessibleInterface *accessible)
{
    QAccessibleActionInterface *actions = accessible->actionInterface();
    if (!actions)
        return false;
    const QStringList names = actions->actionNames();
    return names.contains(QAccessibleActionInterface::pressAction())
        || names.contains(QAccessibleActionInterface::toggleAction());
}

bool isDecorative(const QAbstractButton *button)
{
    // A check box or a switch holds its state for whoever reads it later.
    if (button->isCheckable() || button->group())
        return false;
    // A menu or a default action gives the press an effect of its own, so such a button is kept
    // out before connections are counted.
    if (const auto *push = qobject_cast<const QPushButton *>(button); push && push->menu())
        return false;
    if (const auto *tool = qobject_cast<const QToolButton *>(button); tool && (tool->menu() || tool->defaultAction()))
        return false;
    for (const char *signal : { SIGNAL(clicked(bool)), SIGNAL(pressed()), SIGNAL(released()), SIGNAL(toggled(bool)) }) {
        if (ConnectionPeek::receiversOf(button, signal) > 0)
            return false;
    }
    return true;
}

// Gives the role and name, then the class and object name if there is an object, then up to three
// named ancestors, nearest last. With named parents a > b > c > d above the object, the path reads
// "b > c > d"; unnamed parents are passed over.
QString describe(QAccessibleInterface *accessible)
{
    QObject *object = accessible->object();
    QString line = QStringLiteral("%1 \"%2\"")
                       .arg(qAccessibleRoleString(accessible->role()), accessible->text(QAccessible::Name));
    if (object) {
        line += QStringLiteral(" %1").arg(QString::fromLatin1(object->metaObject()->className()));
        if (!object->objectName().isEmpty())
            line += QStringLiteral(" #") + object->objectName();
    }
    QStringList path;
    for (QObject *up = object ? object->parent() : nullptr; up; up = up->parent()) {
        if (!up->objectName().isEmpty()) {
            path.prepend(up->objectName());
            if (path.size() == 3)
                break;
        }
    }
    if (!path.isEmpty())
        line += QStringLiteral(" in ") + path.join(QStringLiteral(" > "));
    return line;
}

// Appends to faults and recurses into the children; one object can add several lines. The depth
// limit stops a runaway or circular tree, and null children are turned away by the first check.
void walk(QAccessibleInterface *accessible, QStringList &faults, int depth)
{
    if (!accessible || !accessible->isValid() || depth > 200)
        return;
    if (accessible->state().invisible)
        return;
    auto *widget = qobject_cast<QWidget *>(accessible->object());
    const bool pressAction = hasPressAction(accessible);
    // A hand cursor is enough to look pressable whatever the role, except on a tab list whose tabs
    // can be pressed themselves.
    const bool looksPressable
        = isButtonRole(accessible->role()) || (hasHandCursor(widget) && !isTabListOfPressables(accessible));
    // A name made only of spaces counts as missing, and disabled objects are held to this too.
    if ((pressAction || looksPressable) && accessible->text(QAccessible::Name).trimmed().isEmpty())
        faults << QStringLiteral("no name: ") + describe(accessible);
    // A disabled control offers no action until it is enabled.
    if (looksPressable && !pressAction && !accessible->state().disabled)
        faults << QStringLiteral("no action: ") + describe(accessible);
    if (auto *button = qobject_cast<QAbstractButton *>(widget); button && isDecorative(button))
        faults << QStringLiteral("decorative button: ") + describe(accessible);
    for (int i = 0; i < accessible->childCount(); ++i)
        walk(accessible->child(i), faults, depth + 1);
}

} // namespace

QStringList a11yFaults(QWidget *root)
{
    QStringList faults;
    if (root)
        walk(QAccessible::queryAccessibleInterface(root), faults, 0);
    return faults;
}

QList<QAccessibleInterface *> a11yReached(QWidget *root)
{
    QList<QAccessibleInterface *> found;
    QList<QAccessibleInterface *> queue { QAccessible::queryAccessibleInterface(root) };
    while (!queue.isEmpty()) {
        QAccessibleInterface *at = queue.takeFirst();
        // Children are queued only after this check, so skipping an object also skips its subtree.
        if (!at || !at->isValid() || at->state().invisible)
            continue;
        found << at;
        for (int i = 0; i < at->childCount(); ++i)
            queue << at->child(i);
    }
    return found;
}

bool a11yReaches(QWidget *root, const QWidget *part)
{
    for (QAccessibleInterface *at : a11yReached(root)) {
        auto *widget = qobject_cast<QWidget *>(at->object());
        // Needs a non-null part. Objects not backed by a widget are passed over, and isAncestorOf
        // looks only within one window, so a separate window parented to part does not count.
        if (widget && (widget == part || part->isAncestorOf(widget)))
            return true;
    }
    return false;
}
