#pragma once

#include <QCoreApplication>
#include <QCoroFuture>
#include <QCoroTask>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <exception>
#include <memory>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

// The one way off the window's thread: runOffThread for work whose result the caller awaits,
// freeOffThread for values the caller drops. Nothing else in the app starts work on the pool.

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

// True once the application is being destroyed: it then waits for the pool's work before the process
// ends, and no awaiting coroutine resumes any more. Work whose result only such a coroutine reads (a
// reply's decoding, its records, a cache entry's text) ends at once when this holds, so a window closed
// while long replies are on their way closes without waiting for them; work that writes a file never asks.
inline bool applicationClosing()
{
    return QCoreApplication::closingDown();
}

// Drops held (moved in: a list thousands long that was just replaced, the last reference to a large
// reply's tree) on a pool thread, so their destructors never stall the window. The caller gives up
// what it passes: the values, or their shared data, must be used by nobody else from now on.
template <typename... Held> void freeOffThread(Held &&...held)
{
    static_assert((!std::is_lvalue_reference_v<Held> && ...), "freeOffThread takes what it frees by move");
    QThreadPool *pool = QThreadPool::globalInstance();
    if (!pool)
        return; // past the pool's end (a static freed as the process ends): the caller frees them
    pool->start([... held = std::move(held)]() mutable {
        // Destroyed here, on the pool thread, whenever the pool deletes the task itself.
        [[maybe_unused]] std::tuple<Held...> dropped(std::move(held)...);
    });
}
