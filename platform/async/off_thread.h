#pragma once

#include <QCoroFuture>
#include <QCoroTask>
#include <QString>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>
#include <exception>
#include <memory>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

// The one way off the window's thread. Work goes to a pool of the program's own, never to Qt's global
// pool: Qt's painting splits large image scaling and conversions over that one and waits for them, so
// a picture decode or a list read queued there stalls the window.
//
// runOffThread for work whose result the caller awaits, freeOffThread for values the caller drops,
// startOffThread for a future kept by value (a file read at start-up that later code waits for).
// Each takes the shared work pool, or a named one: picture decodes have theirs, and a pool of one
// thread runs what must happen one after another (the saves of one file) in the order asked.
// Nothing else in the program starts a thread or a pool's work; the long-lived threads with an event
// loop of their own are named in docs/ARCHITECTURE.md.

// A pool of the program's own: named (its threads and the logs say whose they are) and bounded. Its
// threads are made on first use and end with the application, which then waits for the work it holds
// (with applicationClosing() true, so reads end at once). Without an application there is no pool:
// the work runs on the caller's thread. Give a named pool static storage (a function's static).
class OffThreadPool
{
public:
    OffThreadPool(QString name, int maxThreads);
    ~OffThreadPool();
    OffThreadPool(const OffThreadPool &) = delete;
    OffThreadPool &operator=(const OffThreadPool &) = delete;

    // The shared pool: list and reply reads, file work, hashes, frees. A few threads, so Qt and the
    // picture decodes keep cores of their own.
    static OffThreadPool &work();
    // Picture decodes and scaling, queued by the picture loader, which starts at most maxThreads() at once.
    static OffThreadPool &pictures();

    const QString &name() const { return m_name; }
    int maxThreads() const { return m_maxThreads; }
    // The pool's threads, made on first use; nullptr without an application or while it ends.
    QThreadPool *threads();
    // True while work is queued or running on the pool.
    bool busy() const;
    // True while any pool of the program has work (tests wait until none has).
    static bool anyBusy();
    // True from the moment the application starts waiting for the pools' work at its end.
    static bool ending();

private:
    const QString m_name;
    const int m_maxThreads;
    std::atomic<QThreadPool *> m_threads { nullptr };
    friend struct OffThreadPools;
};

// True once the application is being destroyed: it then waits for the pools' work before the process
// ends, and no awaiting coroutine resumes any more. Work whose result only such a coroutine reads (a
// reply's decoding, its records, a cache entry's text) ends at once when this holds, so a window closed
// while long replies are on their way closes without waiting for them; work that writes a file never asks.
bool applicationClosing();

// Starts fn(args...) on pool and returns its future; without a pool (no application) it runs here and
// the future is ready. Prefer runOffThread; this is for a future kept and waited for from several places.
template <typename Fn, typename... Args>
auto startOffThread(OffThreadPool &pool, Fn fn, Args... args) -> QFuture<std::invoke_result_t<Fn &, Args &...>>
{
    using Result = std::invoke_result_t<Fn &, Args &...>;
    if (QThreadPool *threads = pool.threads())
        return QtConcurrent::run(threads, std::move(fn), std::move(args)...);
    if constexpr (std::is_void_v<Result>) {
        fn(args...);
        return QtFuture::makeReadyFuture();
    } else {
        return QtFuture::makeReadyFuture(fn(args...));
    }
}

// Runs work (a callable without arguments) on pool and resumes the awaiting coroutine on its own
// thread with work's result, moved, never copied (a parsed file can be megabytes). What work throws is
// rethrown to the caller as it was thrown (QtConcurrent itself passes on only QException). Work must
// not touch objects of the caller's thread that the caller may change meanwhile; give it copies or
// shared data that it alone uses until it is done.
template <typename Work>
auto runOffThread(OffThreadPool &pool, Work work) -> QCoro::Task<std::invoke_result_t<Work &>>
{
    using Result = std::invoke_result_t<Work &>;
    struct Outcome {
        std::conditional_t<std::is_void_v<Result>, bool, std::optional<Result>> value {};
        std::exception_ptr failure;
    };
    auto outcome = std::make_shared<Outcome>();
    QFuture<void> done = startOffThread(pool, [work = std::move(work), outcome]() mutable {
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

// runOffThread on the shared work pool.
template <typename Work> auto runOffThread(Work work) -> QCoro::Task<std::invoke_result_t<Work &>>
{
    return runOffThread(OffThreadPool::work(), std::move(work));
}

// Drops held (moved in: a list thousands long that was just replaced, the last reference to a large
// reply's tree) on the work pool, so their destructors never stall the window. The caller gives up
// what it passes: the values, or their shared data, must be used by nobody else from now on. Without
// a pool (past the application's end) they are freed here, as the caller's own would be.
template <typename... Held> void freeOffThread(Held &&...held)
{
    static_assert((!std::is_lvalue_reference_v<Held> && ...), "freeOffThread takes what it frees by move");
    QThreadPool *threads = OffThreadPool::work().threads();
    if (!threads)
        return;
    threads->start([... held = std::move(held)]() mutable {
        // Destroyed here, on the pool thread, whenever the pool deletes the task itself.
        [[maybe_unused]] std::tuple<Held...> dropped(std::move(held)...);
    });
}
