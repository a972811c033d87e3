#include "deferred_retry.h"

#include <QTimer>

DeferredRetry::DeferredRetry(QObject *guard, std::function<void()> retry)
    : m_guard(guard)
    , m_retry(std::move(retry))
{
}

void DeferredRetry::operator()() const
{
    // The guard as the timer's context: a screen deleted before the call cancels it.
    if (m_guard && m_retry)
        QTimer::singleShot(0, m_guard.data(), m_retry);
}

DeferredRetry afterClick(QObject *guard, std::function<void()> retry)
{
    return DeferredRetry(guard, std::move(retry));
}
