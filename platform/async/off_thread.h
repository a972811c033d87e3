#pragma once

#include <QCoroFuture>
#include <QCoroTask>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>

// Runs work (a callable without arguments) on a pool thread and resumes the awaiting coroutine on
// its own thread with work's result, moved, never copied (a parsed file can be megabytes). What work
// throws is rethrown to the caller as it was thrown (QtConcurrent itself passes on only QException).
// Work must not touch objects of the caller's thread that the caller may change meanwhile; give it
// copies or shared data that it alone uses until it is done.
template <typename Work> auto runOffThread(Work work) -> QCoro::Task<std::invoke_result_t<Work &>>
{
    using Result = std::invoke_result_t<Work &>;
    struct Outcome {
        std::conditional_t<std::is_void_v<Result>, bool, std::optional<Result>> value {};
        std::exception_ptr failure;
    };
    auto outcome = std::make_shared<Outcome>();
    QFuture<void> done = QtConcurrent::run([work = std::move(work), outcome]() mutable {
        try {
            if constexpr (std::is_void_v<Result>)
                work();
            else
                outcome->value.emplace(work());
        } catch (...) {
            outcome->failure = std::current_exception();
        }
    });
    co_await done;
    if (outcome->failure)
        std::rethrow_exception(outcome->failure);
    if constexpr (!std::is_void_v<Result>)
        co_return std::move(*outcome->value);
}
