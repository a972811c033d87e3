#pragma once

#include <QObject>
#include <QPointer>

#include <QCoroSignal>
#include <QCoroTask>

#include <exception>
#include <memory>
#include <optional>

// Fires once when a Completer's value arrives.
class CompletionSignal : public QObject
{
    Q_OBJECT
signals:
    void completed();
};

// Turns a callback-style answer into something a coroutine can await. The first complete() or
// fail() wins; later ones are ignored. Copies share one state.
template<typename T>
class Completer
{
public:
    Completer()
        : m_state(std::make_shared<State>())
    {
    }

    void complete(T value) const
    {
        if (m_state->done)
            return;
        m_state->value = std::move(value);
        finish();
    }

    void fail(std::exception_ptr error) const
    {
        if (m_state->done)
            return;
        m_state->error = std::move(error);
        finish();
    }

    bool isCompleted() const { return m_state->done; }

    // Waits for the answer; an error passed to fail() is rethrown here.
    QCoro::Task<T> future() const
    {
        auto state = m_state;
        if (!state->done) {
            auto finishedTask = qCoro(state->signal.get(), &CompletionSignal::completed);
            co_await std::move(finishedTask);
        }
        if (state->error)
            std::rethrow_exception(state->error);
        co_return std::move(*state->value);
    }

private:
    struct State {
        std::unique_ptr<CompletionSignal> signal = std::make_unique<CompletionSignal>();
        std::optional<T> value;
        std::exception_ptr error;
        bool done = false;
    };

    void finish() const
    {
        m_state->done = true;
        emit m_state->signal->completed();
    }

    std::shared_ptr<State> m_state;
};
