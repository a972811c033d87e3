#pragma once

class QObject;
class QWidget;

// While an overlay (a dialog, a sheet, a panel drawn over a screen) lies over part of a window, that
// part is out of reach of everything but the mouse, which the overlay already stops: a screen reader
// finds it neither from the window's root nor through an object it had found before (those objects
// are dropped and their actions go nowhere), and Tab skips it. It keeps its look: a disabled page
// would repaint with the disabled palette. Focus goes into the overlay, and back where it was when
// the part is uncovered.
namespace ModalBlock {

// Covers `covered` (and everything under it) with `overlay`, the place focus goes to. Covering a part
// already covered moves it under the new overlay and keeps where focus returns to.
void block(QWidget *covered, QWidget *overlay);
// Uncovers it; focus returns to where it was when it was covered if it is still in the overlay or
// nowhere (`returnFocus` false: the part is going away).
void unblock(QWidget *covered, bool returnFocus = true);
// True for a covered widget or anything under one.
bool isBlocked(const QObject *object);

// Covers the overlay's sibling widgets while the overlay is shown, for an overlay drawn inside a
// screen over the rest of it; ends with the overlay.
void coverSiblingsWhileShown(QWidget *overlay);

} // namespace ModalBlock
