#pragma once

#include <QAccessible>

class QWidget;

// A widget that only shows something (an icon, a card that holds texts) but is built on a button or
// takes a button's part from the toolkit (a line edit's icon) is met by a reader as `role` with no
// action: a picture (a nameless one is left out), a text, a group of what it holds.
void presentAs(QWidget *widget, QAccessible::Role role);
