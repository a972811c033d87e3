#pragma once

class QScrollArea;
class QWidget;

// Puts a page's fresh body into its scroll area. The old body is hidden at once and deleted later:
// the swap may run from a click on a widget inside it.
void swapScrollBody(QScrollArea *scroll, QWidget *fresh);
