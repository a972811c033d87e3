#pragma once

#include <QObject>
#include <QPointer>

#include <QCoroSignal>
#include <QCoroTask>

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>

// Fires once when a Completer's value arrives.
class CompletionSignal : public QObject
{
    Q_OBJECT
signals:
    void completed();
};

// What future() throws when the last copy of its Completer went away without an answer: the
// callback that held it was dropped (its sender deleted, its thread stopped), so nothing can answer.
class BrokenPromise : public std::runtime_error
{
public:
    BrokenPromise()
        : std::runtime_error("The answer will never come: its source went away.")
    {
    }
};

// Turns a callback-style answer into something a coroutine can await. The first complete() or
// fail() wins; later ones are ignored. Copies share one state. When the last copy goes away
// unanswered, the wait ends with BrokenPromise (on the next turn of the event loop), as a
// std::promise does: hand the only copy to the callback (after taking future()) so a dropped
// callback ends the wait instead of leaving it suspended for good.
template<typename T>
class Completer
{
public:
    Completer()
        : m_state(std::make_shared<State>())
        , m_source(std::make_shared<Source>(m_state))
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

    // Shared by the copies of one Completer only (future() holds the state, not this).
    struct Source {
        explicit Source(std::shared_ptr<State> state)
            : state(std::move(state))
        {
        }
        Source(const Source &) = delete;
        Source &operator=(const Source &) = delete;
        ~Source()
        {
            if (state->done)
                return;
            state->error = std::make_exception_ptr(BrokenPromise());
            state->done = true;
            // An awaiter of the signal resumes through a queued call, never inside this destructor.
            emit state->signal->completed();
        }
        std::shared_ptr<State> state;
    };

    std::shared_ptr<State> m_state;
    std::shared_ptr<Source> m_source;
};
