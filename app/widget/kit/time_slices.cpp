/*
 * Runs a callback from a zero-interval single-shot timer, and works through a list until a slice's
 * time is used up.
 */
#include "time_slices.h"

#include <QElapsedTimer>
#include <QScopedValueRollback>

KitTimeSlices::KitTimeSlices(QObject *context, std::function<void()> slice)
{
    m_timer.setSingleShot(true);
    m_timer.setInterval(0);
    QObject::connect(&m_timer, &QTimer::timeout, context, [this, slice = std::move(slice)] {
        const QScopedValueRollback<bool> running(m_inSlice, true);
        slice();
    });
}

void KitTimeSlices::next()
{
    if (!m_timer.isActive())
        m_timer.start();
}

QList<int> KitTimeSlices::take(const QList<int> &items, const std::function<void(int)> &work)
{
    QElapsedTimer clock;
    clock.start();
    qsizetype taken = 0;
    // The clock is read only between items, so a slow item can overrun the slice.
    while (taken < items.size() && (taken == 0 || clock.nsecsElapsed() < sliceNs))
        work(items[taken++]);
    return items.mid(taken);
}
