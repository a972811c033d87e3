#pragma once

#include <QPointer>

#include <functional>

// A reload asked for by a click, run once the click is over: the reload may rebuild the page and so
// delete the button that was pressed. It runs only while its guard, the screen that asked for it,
// lives: a screen closed before then reloads nothing. Made by afterClick(); every failure component of
// both layouts takes one, and any other "Retry" button connects through one.
class DeferredRetry
{
public:
    void operator()() const;

private:
    friend DeferredRetry afterClick(QObject *guard, std::function<void()> retry);
    DeferredRetry(QObject *guard, std::function<void()> retry);

    QPointer<QObject> m_guard;
    std::function<void()> m_retry;
};

DeferredRetry afterClick(QObject *guard, std::function<void()> retry);
