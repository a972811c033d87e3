#pragma once

#include <QList>
#include <QTimer>

#include <functional>

// Work spread over turns of the event loop, one slice of at most sliceNs a turn, so the window keeps
// drawing frames while it is done. The next slice is started by a zero-interval timer rather than a
// posted call: posted events run back to back in one pass of the event loop, so one slice would
// follow the last with the paint it caused in between, and the window would stall for both. A timer
// waits for the next pass.
class KitTimeSlices
{
public:
    // With the repaint of a page of cards that may follow in the same turn, still within one frame.
    static constexpr qint64 sliceNs = 4'000'000;

    // slice runs in a later turn once next() was asked; inSlice() is true while it runs.
    KitTimeSlices(QObject *context, std::function<void()> slice);

    bool inSlice() const { return m_inSlice; }
    // Asks for a slice in a later turn (once, however often it is asked before then).
    void next();
    // Calls work for the items from the front while one slice's time lasts (at least one item), and
    // returns the items left.
    static QList<int> take(const QList<int> &items, const std::function<void(int)> &work);

private:
    QTimer m_timer;
    bool m_inSlice = false;
};
