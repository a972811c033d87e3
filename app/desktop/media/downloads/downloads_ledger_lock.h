#pragma once

#include "platform/async/completer.h"

#include <QCoroTask>

#include <deque>

// An asynchronous mutex for the ledger: holders run one at a time, in the order they asked.
// Waiters are woken from the event loop, never from inside release(), so a long queue does not
// nest one holder's code inside another's stack.
class DownloadsLedgerLock
{
public:
    DownloadsLedgerLock() = default;
    DownloadsLedgerLock(const DownloadsLedgerLock &) = delete;
    DownloadsLedgerLock &operator=(const DownloadsLedgerLock &) = delete;

    // Completes once the caller holds the lock; the caller must call release() exactly once.
    QCoro::Task<> acquire();
    // Hands the lock to the next waiter, or frees it.
    void release();

    bool isLocked() const { return m_locked; }
    int waiting() const { return static_cast<int>(m_waiters.size()); }

private:
    bool m_locked = false;
    std::deque<Completer<bool>> m_waiters;
};

// Releases a held lock when it goes out of scope (also when the holder throws).
class DownloadsLedgerLockHold
{
public:
    explicit DownloadsLedgerLockHold(DownloadsLedgerLock &lock)
        : m_lock(lock)
    { }
    ~DownloadsLedgerLockHold() { m_lock.release(); }
    DownloadsLedgerLockHold(const DownloadsLedgerLockHold &) = delete;
    DownloadsLedgerLockHold &operator=(const DownloadsLedgerLockHold &) = delete;

private:
    DownloadsLedgerLock &m_lock;
};
