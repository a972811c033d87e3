#pragma once

class QWidget;

// Whether the student is using the keyboard: set by a key that moves focus (Tab, Shift+Tab, the
// arrows, Home, End, Page Up, Page Down) and cleared by a mouse press or a touch anywhere in the
// program. Focus given by the program (a rebuild that hides the focused control hands it on with a
// Tab reason) changes nothing. Watched from the first call of either function below.
bool keyboardInUse();

// The one keyboard focus mark of both layouts: a ring around the focused control, drawn over the
// window's root view while the keyboard is in use and never after a click or a tap. The ring is the
// brand colour inside a band of the ground's opposite (white on the light theme), so one of the two
// stands out against any ground, light, dark or a picture. It follows the control as it moves and
// is cut where a scroll area hides it; on a side where it would leave the window (a control filling
// the window) it is drawn as wide inside the control's edge. One per root.
void installKeyboardFocusMark(QWidget *root);
