#pragma once

class QScrollArea;
class QWidget;

// Puts a page's body into its scroll area with the body and the viewport left clear, so the colour of
// the page behind them shows. setWidget turns the body's fill on, and below the app's style sheet
// neither takes the page's palette: filled, they would show Qt's default grey.
void setScrollBody(QScrollArea *scroll, QWidget *body);

// Puts a page's fresh body into its scroll area as setScrollBody does. The old body is hidden at once
// and deleted later: the swap may run from a click on a widget inside it. Focus inside the old body
// moves to the same control in the fresh one first (handFocusOver).
void swapScrollBody(QScrollArea *scroll, QWidget *fresh);

// Replaces the one child of a widget whose layout holds just that child; the old one is hidden once
// focus moved to the fresh one (handFocusOver) and deleted later.
// Answers the new child, for the caller to keep.
QWidget *swapLayoutChild(QWidget *owner, QWidget *current, QWidget *fresh);
