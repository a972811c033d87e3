#pragma once

#include <QColor>
#include <QStringList>

class QWidget;

// The contrast ratio of two colours as the accessibility guidelines define it (1 to 21).
double contrastRatio(const QColor &a, const QColor &b);

struct KeyboardWalk {
    // One readable line per fault:
    // - "unnamed stop: …"  Tab reached a control a reader would announce without a name;
    // - "no mark: …"       the first control of a kind Tab reached shows no ring (the window's pictures
    //                      with and without the mark are the same around it);
    // - "faint mark: …"    neither band of the ring reaches 3 : 1 against the ground beside it;
    // - "trap: …"          Tab left focus where it was;
    // - "mark after a mouse press" / "mark after the program's focus".
    QStringList faults;
    // The names of the stops in the order Tab reached them.
    QStringList stops;
    // The weakest contrast measured (the better band of each ring), 0 when none was measured.
    double weakestContrast = 0;
};

// The shown texts under `scope` that Tab stops on though they can only be read and selected (a label,
// a read-only text view without a link), by name.
QStringList selectOnlyTabStops(const QWidget *scope);

// Installs the program's keyboard rules and focus mark on root, makes its window active and presses
// Tab up to `presses` times from where focus is (or from the start of the window), checking every stop;
// then presses the mouse and checks the mark is gone, and stays gone when the program gives focus with
// Tab's reason (a rebuild handing focus on). With `grabPrefix` set and KESTOVAR_GRAB_DIR too, the
// first ring of each kind is saved as a PNG named after it.
KeyboardWalk walkByKeyboard(QWidget *root, int presses, const QString &grabPrefix = {});
