#pragma once

#include <QList>
#include <QStringList>

class QAccessibleInterface;
class QWidget;

// Walks the accessibility tree below root the way a screen reader meets it, over showing objects
// only (a hidden object and everything under it is skipped), and answers one readable line per fault:
// - "no name: …"   a pressable object (a button-like role, a Press action, or a hand cursor) a reader
//                  would meet without a name;
// - "no action: …" an enabled object that looks pressable (a button-like role or a hand cursor)
//                  without a Press or Toggle action, so a reader cannot do what a click does;
// - "decorative button: …" a QAbstractButton that is not checkable, with nothing connected to clicked,
//                  pressed, released or toggled, no menu, no default action and no group: a picture a
//                  reader is told to press.
// Each line names the object by role, name, object name and class, and the path of class names above.
QStringList a11yFaults(QWidget *root);

// Every showing object a reader reaches from root's interface, breadth first (hidden ones and all
// under them are left out).
QList<QAccessibleInterface *> a11yReached(QWidget *root);
// Whether a reader reaches part, or anything inside it, from root.
bool a11yReaches(QWidget *root, const QWidget *part);
