#pragma once

// Included by timeout.h only.

#include "clock.h"

#include <QCoroTask>

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <utility>

namespace kestovar_async_detail {

// Opens once; resumes the one coroutine waiting on it right there (not through the event loop), so
// the fake clock sees the next timer of a resumed coroutine at once.
struct Gate {
    bool open = false;
    std::coroutine_handle<> waiter;

    void release()
    {
        if (open)
            return;
        open = true;
        if (auto handle = std::exchange(waiter, {}))
            handle.resume();
    }

    auto wait()
    {
        struct Awaiter {
            Gate *gate;
            bool await_ready() const noexcept { return gate->open; }
            void await_suspend(std::coroutine_handle<> handle) noexcept { gate->waiter = handle; }
            void await_resume() const noexcept { }
        };
        return Awaiter { this };
    }
};

// A clock timer that releases a gate; the timer is deleted later, never inside its own signal.
struct GateTimer {
    std::unique_ptr<ClockTimer, void (*)(ClockTimer *)> timer { nullptr, [](ClockTimer *t) {
                                                                   if (t) {
                                                                       t->stop();
                                                                       t->deleteLater();
                                                                   }
                                                               } };

    void start(std::chrono::milliseconds limit, const std::shared_ptr<Gate> &gate)
    {
        timer.reset(Clock::instance().createTimer(nullptr));
        const auto release = [weak = std::weak_ptr<Gate>(gate)] {
            if (auto g = weak.lock())
                g->release();
        };
        QObject::connect(timer.get(), &ClockTimer::timeout, timer.get(), release);
        // A wait on a clock that went away ends now rather than never.
        QObject::connect(timer.get(), &ClockTimer::stranded, timer.get(), release);
        timer->start(limit, false);
    }
};

template <typename T> struct TimeoutState {
    std::optional<T> value;
    std::exception_ptr error;
    bool finished = false;
};

template <typename T>
QCoro::Task<> runInto(std::shared_ptr<TimeoutState<T>> state, std::shared_ptr<Gate> gate, QCoro::Task<T> task)
{
    try {
        state->value.emplace(co_await std::move(task));
    } catch (...) {
        state->error = std::current_exception();
    }
    state->finished = true;
    gate->release();
}

inline QCoro::Task<> runVoidInto(
    std::shared_ptr<TimeoutState<bool>> state, std::shared_ptr<Gate> gate, QCoro::Task<> task)
{
    try {
        co_await std::move(task);
    } catch (...) {
        state->error = std::current_exception();
    }
    state->finished = true;
    gate->release();
}

} // namespace kestovar_async_detail

// The state is shared with a detached runner that owns the task: on time-out the runner keeps it
// going and drops its result when it ends. An error that arrives in time is rethrown.
template <typename T> QCoro::Task<std::optional<T>> withTimeout(QCoro::Task<T> task, std::chrono::milliseconds limit)
{
    using namespace kestovar_async_detail;
    auto state = std::make_shared<TimeoutState<T>>();
    auto gate = std::make_shared<Gate>();
    runInto<T>(state, gate, std::move(task));
    GateTimer timer;
    if (!state->finished) {
        timer.start(limit, gate);
        auto waitTask = gate->wait();
        co_await std::move(waitTask);
    }
    if (!state->finished)
        co_return std::nullopt;
    if (state->error)
        std::rethrow_exception(state->error);
    co_return std::move(state->value);
}

inline QCoro::Task<bool> withTimeout(QCoro::Task<> task, std::chrono::milliseconds limit)
{
    using namespace kestovar_async_detail;
    auto state = std::make_shared<TimeoutState<bool>>();
    auto gate = std::make_shared<Gate>();
    runVoidInto(state, gate, std::move(task));
    GateTimer timer;
    if (!state->finished) {
        timer.start(limit, gate);
        auto waitTask = gate->wait();
        co_await std::move(waitTask);
    }
    if (!state->finished)
        co_return false;
    if (state->error)
        std::rethrow_exception(state->error);
    co_return true;
}

inline QCoro::Task<> delay(std::chrono::milliseconds duration)
{
    using namespace kestovar_async_detail;
    auto gate = std::make_shared<Gate>();
    GateTimer timer;
    timer.start(duration, gate);
    auto waitTask = gate->wait();
    co_await std::move(waitTask);
}
