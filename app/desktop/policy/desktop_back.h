#pragma once

class Navigator;
class QWidget;

// The back action of screens pushed over the shell: goes back one route on the nearest navigator
// that encloses the widget, else on the outermost one enclosing it, else on the app-wide one —
// each only when it holds more than one route. Never closes the last screen; reports nothing.
void desktopBack(QWidget *context);

// The navigator whose host is this widget, if any.
Navigator *navigatorHostedBy(const QWidget *widget);
