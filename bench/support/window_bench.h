#pragma once

// What the window benches share: the program's dress for the tests' root view, a clock reading, and
// an event loop run the way the program runs it.
class QElapsedTimer;
class QWidget;

// The program's root view: the phone theme's style sheet, palette and font.
void dressLikeTheProgram(QWidget *root);

double msSince(const QElapsedTimer &timer);

// Serves the window's events for ms as the program's event loop does. QTest::qWait sleeps 10 ms between
// its passes, and a stall monitor watching it would count those sleeps as stalls of the window.
void runEventLoop(int ms);
