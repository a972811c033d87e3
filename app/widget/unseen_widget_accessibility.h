#pragma once

class QAccessibleEvent;

// Keeps a screen reader from being told about widgets it has never seen. Pages build their widgets
// hidden and show them together: each constructor that names a widget, and each widget hidden before
// it was ever shown, would otherwise send the reader an event of its own (one message on the
// accessibility bus each), hundreds per page, none of which it can use. A reader learns a widget's
// name and state when the widget appears; widgets once shown keep every event.
void installUnseenWidgetAccessibility();

// Whether the event concerns a widget never shown, or one under an open dialog or sheet, and would be
// kept from the reader.
bool isUnseenWidgetEvent(const QAccessibleEvent *event);
