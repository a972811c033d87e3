/*
 * Passes the lock straight from one holder to the next, each waiter parked on its own completer
 * until a queued event wakes it.
 */
#include "downloads_ledger_lock.h"

#include <QCoreApplication>
#include <QMetaObject>

QCoro::Task<> DownloadsLedgerLock::acquire()
{
    if (!m_locked) {
        m_locked = true;
        co_return;
    }
    Completer<bool> turn;
    m_waiters.push_back(turn);
    // Ownership is handed over by release(): m_locked stays true in between.
    auto futureTask = turn.future();
    co_await std::move(futureTask);
}

void DownloadsLedgerLock::release()
{
    if (m_waiters.empty()) {
        m_locked = false;
        return;
    }
    // Copied out before the pop, as the queued lambda needs it after the deque has let go.
    Completer<bool> next = m_waiters.front();
    m_waiters.pop_front();
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [next] { next.complete(true); }, Qt::QueuedConnection);
}
