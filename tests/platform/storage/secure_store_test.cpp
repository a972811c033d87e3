/*
 * Exercises the in-memory secure store through its coroutine interface: plain reads and writes
 * first, then the failure and the delay that other tests can switch on. The delay runs on a fake
 * clock, so no real time passes.
 */
#include "test_helpers.h"
#include "test_registry.h"

#include "platform/async/fake_clock.h"
#include "platform/storage/secure_store.h"

#include <QTest>

namespace {
// runTask needs a value.
QCoro::Task<bool> done(QCoro::Task<> task)
{
    co_await std::move(task);
    co_return true;
}
} // namespace

class MemorySecureStoreTest : public QObject
{
    Q_OBJECT
private slots:
    void readWriteRemoveClear()
    {
        MemorySecureStore store;
        QCOMPARE(*runTask(store.read("currentToken")), std::nullopt);
        QVERIFY(runTask(done(store.write("currentToken", "t1"))));
        QVERIFY(runTask(done(store.write("currentToken", "t2"))));
        QVERIFY(runTask(done(store.write("other", ""))));
        QCOMPARE(*runTask(store.read("currentToken")), std::optional<QString>("t2"));
        // A stored empty string stays distinct from a missing entry, which reads as nullopt.
        QCOMPARE(*runTask(store.read("other")), std::optional<QString>(""));
        QVERIFY(runTask(done(store.remove("other"))));
        QCOMPARE(*runTask(store.read("other")), std::nullopt);
        QVERIFY(runTask(done(store.clearAll())));
        QVERIFY(store.entries.isEmpty());
    }

    void failsAndAnswersSlowly()
    {
        MemorySecureStore store;
        store.failWith = QStringLiteral("no keyring");
        QVERIFY_THROWS_EXCEPTION(SecureStoreError, runTask(store.read("currentToken")));
        store.failWith.reset();

        FakeClock clock;
        // Installed before the read starts, so that the delay is counted on fake time.
        clock.install();
        store.delayMs = 1000;
        store.entries.insert("currentToken", "t");
        bool done = false;
        // The store and the flag are passed as parameters because captures would live in the
        // lambda object, not in the coroutine frame.
        auto reader = [](MemorySecureStore &s, bool &flag) -> QCoro::Task<> {
            auto readTask = s.read("currentToken");
            co_await std::move(readTask);
            flag = true;
        };
        // The returned task is dropped; the coroutine has already started and goes on when the
        // clock reaches 1000 ms.
        reader(store, done);
        clock.advance(999);
        QVERIFY(!done);
        clock.advance(1);
        QVERIFY(done);
    }
};

KESTOVAR_TEST(MemorySecureStoreTest)

#include "secure_store_test.moc"
