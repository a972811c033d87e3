#pragma once

class QWidget;

// A ring around the control that keyboard focus reached by Tab or Shift+Tab, drawn over the window's
// root view; focus by a click, a tap or the program shows none, and a mouse press takes it away. One
// per root.
void installKeyboardFocusMark(QWidget *root);
