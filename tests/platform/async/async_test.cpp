/*
 * Tests the asynchronous helpers: clock and timers, timeouts, promised answers, work on thread
 * pools and size-limited network replies. Tests on the fake clock start a coroutine, let record()
 * store how it ended, and then move time by hand, so the outcome at an exact millisecond can be
 * checked without real waiting. Tests that involve real threads, the system clock or a local
 * server cannot do this and run the event loop until the result is there. The clock is global
 * state, so the fixtures install a new one before each test and destroy it afterwards.
 */
#include "fake_backend.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "platform/async/capped_reply.h"
#include "platform/async/completer.h"
#include "platform/async/fake_clock.h"
#include "platform/async/off_thread.h"
#include "platform/async/timeout.h"

#include <QMutex>
#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <QThreadPool>

#include <stdexcept>

namespace {

// Records what a task ended with, for tasks driven by the fake clock.
template <typename T> struct Outcome {
    // True once the task has ended in either way. Done with an empty value means that it threw,
    // and error then holds the text.
    bool done = false;
    std::optional<T> value;
    QString error;
};

// Callers drop the returned task. A QCoro task starts at once and goes on when its handle is
// destroyed, so the coroutine takes out and task by value: its frame has to own whatever it uses
// after the caller's statement is over.
template <typename T> QCoro::Task<> record(std::shared_ptr<Outcome<T>> out, QCoro::Task<T> task)
{
    try {
        out->value = co_await std::move(task);
    } catch (const std::exception &e) {
        out->error = QString::fromUtf8(e.what());
    }
    // Set last, so a test that sees done can rely on value or error being filled in.
    out->done = true;
}

QCoro::Task<int> valueAfter(int ms, int value, bool *finished = nullptr)
{
    auto delayTask = delay(std::chrono::milliseconds(ms));
    co_await std::move(delayTask);
    // Set when the work itself gets to its end, which lets a test tell this from the end of a wait
    // for it.
    if (finished)
        *finished = true;
    co_return value;
}

QCoro::Task<int> failAfter(int ms)
{
    auto delayTask = delay(std::chrono::milliseconds(ms));
    co_await std::move(delayTask);
    // Thrown after the wait, so the exception is kept in the task and comes out where the task is
    // awaited, not where failAfter was called.
    throw std::runtime_error("broken");
}

QCoro::Task<> sideEffectAfter(int ms, int *counter)
{
    auto delayTask = delay(std::chrono::milliseconds(ms));
    co_await std::move(delayTask);
    // The counter is a plain pointer into the test, so the test has to advance the clock far
    // enough for this line to run before its local ends.
    ++*counter;
}

} // namespace

class FakeClockTest : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        m_clock = std::make_unique<FakeClock>();
        // From here on Clock::instance(), and with it callLater and delay, works on this clock, so
        // it has to be installed before a test starts a timer.
        m_clock->install();
    }
    void cleanup() { m_clock.reset(); }

    void firesDueTimersInOrderIncludingChainedOnes()
    {
        QStringList fired;
        QObject context;
        callLater(std::chrono::milliseconds(300), &context, [&] { fired << "300"; });
        callLater(std::chrono::milliseconds(100), &context, [&] {
            fired << "100";
            // Started by a callback and due inside the same advance.
            callLater(std::chrono::milliseconds(50), &context, [&] { fired << "150"; });
        });
        // Due at the same moment as the earlier 100 ms timer, so the two must fire in the order
        // they were started.
        callLater(std::chrono::milliseconds(100), &context, [&] { fired << "100b"; });

        // One millisecond short of the first timer, to catch one that fires early.
        m_clock->advance(99);
        QVERIFY(fired.isEmpty());
        const QDateTime before = m_clock->now();
        // Goes from 99 to 300. The callback at 100 starts a timer due at 150, and that has to fire
        // before the one at 300 although it was created last.
        m_clock->advance(201);
        QCOMPARE(fired, (QStringList { "100", "100b", "150", "300" }));
        QCOMPARE(m_clock->monotonicMs(), 300);
        // The wall clock moves along with the timers: before was taken at 99, and 300 - 99 = 201.
        QCOMPARE(before.msecsTo(m_clock->now()), 201);
    }

    void repeatingTimerAndStop()
    {
        QObject owner;
        ClockTimer *timer = Clock::instance().createTimer(&owner);
        int ticks = 0;
        connect(timer, &ClockTimer::timeout, &owner, [&] {
            if (++ticks == 3)
                timer->stop();
        });
        timer->start(std::chrono::milliseconds(1000), true);
        // Ticks fall at 1000 and 2000, which makes two; the next is due at 3000.
        m_clock->advance(2500);
        QCOMPARE(ticks, 2);
        // Time is now 12500, enough for 12 ticks. Stopping inside the third one must also cancel
        // those still ahead in the same advance.
        m_clock->advance(10000);
        QCOMPARE(ticks, 3);
        QVERIFY(!timer->isActive());
    }

    void callLaterSkipsDestroyedContext()
    {
        bool called = false;
        {
            QObject context;
            callLater(std::chrono::milliseconds(10), &context, [&] { called = true; });
        }
        // The context was destroyed long before the timer was due. Calling back anyway would be
        // dangerous for code that captures its context.
        m_clock->advance(100);
        QVERIFY(!called);
    }

    void setNowMovesWallClockOnly()
    {
        bool called = false;
        QObject context;
        callLater(std::chrono::milliseconds(1000), &context, [&] { called = true; });
        const QDateTime later = m_clock->now().addDays(14);
        // Timers count on monotonic time. A jump of 14 days in the date does not make the 1000 ms
        // timer due, and it still needs its full 1000 ms afterwards.
        m_clock->setNow(later);
        QCOMPARE(m_clock->now(), later);
        QVERIFY(!called);
        m_clock->advance(1000);
        QVERIFY(called);
    }

private:
    std::unique_ptr<FakeClock> m_clock;
};

class TimeoutTest : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        m_clock = std::make_unique<FakeClock>();
        m_clock->install();
    }
    void cleanup() { m_clock.reset(); }

    void answersInTime()
    {
        // The two optionals mean different things: the outer one, in Outcome, is filled when the
        // task ended without an exception, the inner one when the answer came in time.
        auto out = std::make_shared<Outcome<std::optional<int>>>();
        record(out, withTimeout(valueAfter(500, 7), std::chrono::milliseconds(900)));
        m_clock->advance(499);
        QVERIFY(!out->done);
        m_clock->advance(1);
        QVERIFY(out->done);
        QCOMPARE(out->value->value(), 7);
    }

    void timeOutStopsWaitingButWorkGoesOn()
    {
        bool finished = false;
        auto out = std::make_shared<Outcome<std::optional<int>>>();
        record(out, withTimeout(valueAfter(1000, 7, &finished), std::chrono::milliseconds(900)));
        // The limit is reached at 900, 100 ms before the work is done. The caller gets an empty
        // answer now, and the work sets finished at 1000.
        m_clock->advance(900);
        QVERIFY(out->done);
        QVERIFY(out->value.has_value());
        QVERIFY(!out->value->has_value());
        QVERIFY(!finished);
        m_clock->advance(100);
        QVERIFY(finished);
    }

    void errorInTimeReachesCallerLateErrorIsDropped()
    {
        auto early = std::make_shared<Outcome<std::optional<int>>>();
        record(early, withTimeout(failAfter(100), std::chrono::milliseconds(900)));
        auto late = std::make_shared<Outcome<std::optional<int>>>();
        record(late, withTimeout(failAfter(2000), std::chrono::milliseconds(900)));
        // One advance covers both cases. The early task throws at 100, within its limit of 900,
        // and the error is passed on. The late one has already been answered as timed out at 900,
        // so its error at 2000 has nobody to go to and must not change the outcome.
        m_clock->advance(3000);
        QCOMPARE(early->error, QStringLiteral("broken"));
        QVERIFY(late->error.isEmpty());
        QVERIFY(!late->value->has_value());
    }

    void voidTasks()
    {
        int counter = 0;
        // A task without a value has nothing to put into an optional, so withTimeout answers with
        // a bool: true for finished in time, false for timed out.
        auto fast = std::make_shared<Outcome<bool>>();
        auto slow = std::make_shared<Outcome<bool>>();
        record(fast, withTimeout(sideEffectAfter(100, &counter), std::chrono::milliseconds(3000)));
        record(slow, withTimeout(sideEffectAfter(5000, &counter), std::chrono::milliseconds(3000)));
        m_clock->advance(3000);
        QCOMPARE(fast->value, std::optional<bool>(true));
        QCOMPARE(slow->value, std::optional<bool>(false));
        // At 3000 only the fast task has counted, at 100. The slow one goes on after its timeout
        // and counts at 5000, which is why the second advance brings 2.
        QCOMPARE(counter, 1);
        m_clock->advance(2000);
        QCOMPARE(counter, 2);
    }

    void alreadyFinishedTaskNeedsNoTimer()
    {
        auto immediate = []() -> QCoro::Task<int> { co_return 3; };
        auto out = std::make_shared<Outcome<std::optional<int>>>();
        // The limit is 0 and the clock is not advanced, so the answer 3 can come only from the
        // task being finished already. The empty limit must not win over it.
        record(out, withTimeout(immediate(), std::chrono::milliseconds(0)));
        QCoreApplication::processEvents();
        QVERIFY(out->done);
        QCOMPARE(out->value->value(), 3);
    }

    // A test's clock ends with its fixture: what still waits on it ends then, instead of never (a
    // frame that waits forever is never freed). A timer that is not waited on stays quiet.
    void waitsEndWhenTheirClockGoesAway()
    {
        bool finished = false;
        auto plain = std::make_shared<Outcome<int>>();
        record(plain, valueAfter(60000, 5, &finished));
        auto bounded = std::make_shared<Outcome<std::optional<int>>>();
        record(bounded, withTimeout(valueAfter(90000, 6), std::chrono::milliseconds(30000)));
        int polls = 0;
        // The timer belongs to the test object and not to the clock, so it is still there after
        // the clock is gone and has to be deleted by hand below.
        ClockTimer *poll = Clock::instance().createTimer(this);
        connect(poll, &ClockTimer::timeout, this, [&polls] { ++polls; });
        poll->start(std::chrono::milliseconds(1000), true);
        m_clock->advance(10);
        QVERIFY(!plain->done && !bounded->done);

        // Only 10 ms have passed, so nothing was due. The wait of the plain task ends as if its
        // time had come and gives its value 5, while the bounded task ends as timed out.
        m_clock.reset();
        QVERIFY(finished);
        QCOMPARE(plain->value, std::optional<int>(5));
        QVERIFY(bounded->done);
        QVERIFY(!bounded->value->has_value());
        // Ending the waits must not be done by firing the timers that are left: a poll would then
        // run its callback during teardown.
        QCOMPARE(polls, 0);
        delete poll;
    }

    // At a program's end the system clock's waits are stranded on request; a poll stays as it is.
    void strandedSystemClockWaitsEnd()
    {
        // With no instance set, Clock::instance() falls back to the system clock.
        Clock::setInstance(nullptr);
        // Stays alive until the test ends. If it were destroyed earlier, the wait would end with a
        // broken promise and not through the stranded timeout.
        Completer<int> never; // an answer that does not come, and no timer of its own
        auto out = std::make_shared<Outcome<std::optional<int>>>();
        record(out, withTimeout(never.future(), std::chrono::milliseconds(300000)));
        int polls = 0;
        ClockTimer *poll = Clock::instance().createTimer(this);
        connect(poll, &ClockTimer::timeout, this, [&polls] { ++polls; });
        poll->start(std::chrono::milliseconds(600000), true);
        QVERIFY(!out->done);

        // Ends the 300000 ms limit at once, and the caller sees an ordinary timeout. The repeating
        // timer is left active and has not fired.
        Clock::strandSystemTimers();
        QVERIFY(out->done);
        QVERIFY(!out->value->has_value());
        QVERIFY(poll->isActive());
        QCOMPARE(polls, 0);
        delete poll;
        // Puts the fixture's clock back in place after the system clock was used.
        m_clock->install();
    }

    void systemClockDelayRuns()
    {
        Clock::setInstance(nullptr);
        QElapsedTimer elapsed;
        elapsed.start();
        const auto result = runTask(withTimeout(valueAfter(30, 1), std::chrono::milliseconds(2000)));
        QVERIFY(result && *result);
        QCOMPARE(**result, 1);
        // The delay is 30 ms; 5 ms are left as a margin, since Qt's timers may fire slightly
        // early.
        QVERIFY(elapsed.elapsed() >= 25);
    }

private:
    std::unique_ptr<FakeClock> m_clock;
};

// An answer whose every source went away ends the wait with BrokenPromise, on the next turn.
class CompleterTest : public QObject
{
    Q_OBJECT
private slots:
    void endsWhenItsLastSourceGoes_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::addColumn<bool>("keepACopy");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("dropped unanswered") << false << false << QStringLiteral("broken");
        QTest::newRow("answered, then dropped") << true << false << QStringLiteral("7");
        QTest::newRow("a copy still held") << false << true << QStringLiteral("waiting");
    }

    void endsWhenItsLastSourceGoes()
    {
        QFETCH(bool, answer);
        QFETCH(bool, keepACopy);
        QFETCH(QString, outcome);
        auto out = std::make_shared<Outcome<int>>();
        // Lives outside the inner block, so a copy put here is a source that remains after the
        // others are gone.
        std::optional<Completer<int>> kept;
        {
            Completer<int> completer;
            record(out, completer.future());
            if (keepACopy)
                kept.emplace(completer);
            // Moving hands the source over to the callback, as a real caller would do. At the end
            // of the block the callback is destroyed, and with it the last source unless kept
            // holds a copy.
            auto callback = [source = std::move(completer)] { source.complete(7); };
            if (answer)
                callback();
        }
        if (!answer)
            QVERIFY(!out->done); // never inside the destructor that dropped it
        // The broken promise is reported from the event loop. Extra turns give a wrong ending time
        // to show up in the row that has to stay waiting.
        for (int turn = 0; turn < 3; ++turn)
            QCoreApplication::processEvents();
        // Turns the state into one word for the comparison. An error with another text is returned
        // as it is, so a failing row shows what really came.
        const QString seen = !out->done ? QStringLiteral("waiting")
            : out->value                ? QString::number(*out->value)
            : out->error.contains(QLatin1String("never come")) ? QStringLiteral("broken")
                                                                : out->error;
        QCOMPARE(seen, outcome);
        // The copy is a full source: its answer 8 still reaches the wait that began on the
        // original.
        if (kept) {
            kept->complete(8);
            QTRY_VERIFY(out->done);
            QCOMPARE(out->value, std::optional<int>(8));
        }
    }
};

// The program's work runs on pools of its own, never on Qt's global pool (Qt's painting waits on that
// one); a pool of one thread keeps the order work was asked in; what freeOffThread is given is
// destroyed on a pool thread, whole, and once.
class OffThreadTest : public QObject
{
    Q_OBJECT

    struct Freed {
        // Guards threads, because the destructors that add to it run on pool threads while the
        // test is reading.
        QMutex lock;
        QList<QThread *> threads;

        qsizetype count()
        {
            QMutexLocker locked(&lock);
            return threads.size();
        }
    };

    // Records the thread that destroys it; a moved-from shell records nothing.
    struct Tracked {
        std::shared_ptr<Freed> freed;
        QList<int> payload;

        Tracked(std::shared_ptr<Freed> to, QList<int> values)
            : freed(std::move(to))
            , payload(std::move(values))
        {
        }
        // A copy shares freed and records its own destruction, so an unwanted copy shows up as a
        // count that is too high.
        Tracked(const Tracked &) = default;
        // Has to be spelled out: with a destructor declared there is no implicit move, and moving
        // would quietly copy.
        Tracked(Tracked &&) = default;
        ~Tracked()
        {
            // A moved-from shared_ptr is null, so the shells left behind by moves are not counted.
            if (!freed)
                return;
            // The lock is released at the end of this body, before the member freed is destroyed,
            // so the mutex outlives its use.
            QMutexLocker locked(&freed->lock);
            freed->threads.append(QThread::currentThread());
        }
    };

    // Holds every thread of Qt's global pool until released.
    struct GlobalPoolHeld {
        QSemaphore started;
        QSemaphore release;
        // Read once, so that the same number of threads is taken in the constructor and released
        // in the destructor.
        int threads = QThreadPool::globalInstance()->maxThreadCount();

        GlobalPoolHeld()
        {
            for (int i = 0; i < threads; ++i) {
                QThreadPool::globalInstance()->start([this] {
                    // Tells the test that one more thread is taken; the next line then blocks it
                    // until the destructor gives out a permit.
                    started.release();
                    release.acquire();
                });
            }
        }
        ~GlobalPoolHeld()
        {
            release.release(threads);
            // The tasks use the semaphores of this object, so it must not go away before the last
            // of them has returned.
            QThreadPool::globalInstance()->waitForDone();
        }
    };

private slots:
    void noWorkOnTheGlobalPool()
    {
        GlobalPoolHeld held;
        // Until every thread is known to be blocked, work could slip onto the global pool and
        // still finish.
        QVERIFY(held.started.tryAcquire(held.threads, 10000));
        QThread *const window = QThread::currentThread();
        // Static, so the pool outlives this function and tasks that may still run on it when a
        // check fails.
        static OffThreadPool serial(QStringLiteral("test serial"), 1);

        auto onWork = std::make_shared<Outcome<QThread *>>();
        record(onWork, runOffThread([] { return QThread::currentThread(); }));
        auto onSerial = std::make_shared<Outcome<QThread *>>();
        record(onSerial, runOffThread(serial, [] { return QThread::currentThread(); }));
        auto thrown = std::make_shared<Outcome<int>>();
        record(thrown, runOffThread([]() -> int { throw std::runtime_error("unreadable"); }));
        QFuture<QThread *> picture = startOffThread(OffThreadPool::pictures(), [] { return QThread::currentThread(); });
        auto freed = std::make_shared<Freed>();
        freeOffThread(Tracked(freed, { 1 }));

        // QTRY_VERIFY runs the event loop, which the waiting coroutines need to resume on this
        // thread. The five pieces of work can finish only if none of them depends on the blocked
        // pool.
        QTRY_VERIFY(onWork->done && onSerial->done && thrown->done && picture.isFinished() && freed->count() == 1);
        // None of the work may have run on the calling thread either, which would also have got
        // round the blocked pool.
        for (QThread *ranOn : { *onWork->value, *onSerial->value, picture.result(), freed->threads.constFirst() })
            QVERIFY(ranOn != window);
        QCOMPARE(thrown->error, QStringLiteral("unreadable"));
        // The global pool was still fully held at the end, so the work cannot have borrowed one of
        // its threads.
        QVERIFY(QThreadPool::globalInstance()->activeThreadCount() == held.threads);
    }

    void oneThreadKeepsTheOrderAsked()
    {
        static OffThreadPool serial(QStringLiteral("test order"), 1);
        auto seen = std::make_shared<QList<int>>();
        auto last = std::make_shared<Outcome<int>>();
        for (int i = 0; i < 50; ++i) {
            // Only the pool's one thread touches the list until the last task is done.
            auto task = runOffThread(serial, [seen, i] {
                // Runs on the pool's thread and adds the number to the shared list, so the list
                // shows the order in which the tasks really ran.
                seen->append(i);
                return i;
            });
            // Waiting for the last task is enough: with a single thread that keeps the order, the
            // 49 before it are done by then.
            if (i == 49)
                record(last, std::move(task));
            else
                record(std::make_shared<Outcome<int>>(), std::move(task));
        }
        QTRY_VERIFY(last->done);
        QList<int> expected;
        for (int i = 0; i < 50; ++i)
            expected << i;
        QCOMPARE(*seen, expected);
    }

    void freesOnAPoolThread()
    {
        auto freed = std::make_shared<Freed>();
        QList<int> list(100000, 7);
        const int *data = list.constData();
        {
            Tracked first(freed, std::move(list));
            Tracked second(freed, {});
            QCOMPARE(first.payload.constData(), data); // moved, never copied
            // Both objects go in one call and must be recorded separately. What is left of them in
            // this block are empty shells, whose destructors run on the test's thread and record
            // nothing.
            freeOffThread(std::move(first), std::move(second));
        }
        QTRY_COMPARE(freed->count(), 2);
        QMutexLocker locked(&freed->lock);
        for (QThread *thread : std::as_const(freed->threads))
            QVERIFY(thread != QThread::currentThread());
    }
};

// A reply's body is gathered in one buffer of its announced length, never regrown on the way; a
// body announced over the cap is refused at its headers.
class CappedReplyTest : public QObject
{
    Q_OBJECT
private slots:
    void gathersTheAnnouncedLengthInOneBuffer_data()
    {
        QTest::addColumn<int>("bytes");
        QTest::addColumn<int>("cap");
        QTest::addColumn<bool>("tooLarge");
        QTest::newRow("3 MB under a 4 MB cap") << 3'000'000 << 4'000'000 << false;
        QTest::newRow("3 MB over a 2 MB cap") << 3'000'000 << 2'000'000 << true;
    }
    void gathersTheAnnouncedLengthInOneBuffer()
    {
        QFETCH(int, bytes);
        QFETCH(int, cap);
        QFETCH(bool, tooLarge);
        FakeBackend server;
        // The length is what the test relies on; the content just has to be comparable.
        const QByteArray body(bytes, 'x');
        server.on("GET", QStringLiteral("/long"), FakeResponse::text(body));
        QNetworkAccessManager manager;
        QNetworkRequest request(QUrl(server.url(QStringLiteral("/long"))));
        request.setAttribute(QNetworkRequest::HttpPipeliningAllowedAttribute, false);
        QNetworkReply *reply = startRequest(manager, request, "GET", {});
        auto state = std::make_shared<CappedReplyState>();
        // Called before the event loop runs again, so the limit is in place before headers or data
        // of the reply can be handled.
        capReplyBody(reply, state, cap);
        QTRY_VERIFY(reply->isFinished());
        // Collects what the finished reply still holds, so that the body is complete before it is
        // compared.
        takeArrivedBytes(*state, reply, cap);
        reply->deleteLater();
        QCOMPARE(state->tooLarge, tooLarge);
        // A refused reply must not leave a partial body behind: 3,000,000 bytes were announced
        // against a limit of 2,000,000.
        if (tooLarge) {
            QVERIFY(state->body.isEmpty());
            return;
        }
        QCOMPARE(state->body, body);
        // Capacity shows how the buffer was made. Reserved once, it stays under 3,004,096 bytes;
        // one that grows in steps usually ends with far more spare room.
        QVERIFY2(state->body.capacity() < bytes + 4096, qPrintable(QString::number(state->body.capacity())));
    }
};

KESTOVAR_TEST(FakeClockTest)
KESTOVAR_TEST(CompleterTest)
KESTOVAR_TEST(TimeoutTest)
KESTOVAR_TEST(OffThreadTest)
KESTOVAR_TEST(CappedReplyTest)

#include "async_test.moc"
