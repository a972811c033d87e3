/*
 * Takes a KeychainSecureStore through clearing, writing, replacing and removing entries. Two store
 * objects share one service name, so what one writes the other must read. The operations are
 * coroutines that runTask drives to their end, with 20000 as the limit.
 */
#include "test_helpers.h"
#include "test_registry.h"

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

class KeyringTest : public QObject
{
    Q_OBJECT
private slots:
    void storesReplacesAndClearsEverything()
    {
        const QString service = QStringLiteral("kestovar_keyring_test");
        KeychainSecureStore store(service);
        // Entries under this name can outlive a run that stopped halfway, so the test clears them
        // first.
        QVERIFY(runTask(done(store.clearAll()), 20000));
        // The star unwraps runTask's own result; the optional inside is the store's answer,
        // nullopt for a missing key.
        QCOMPARE(*runTask(store.read("currentToken"), 20000), std::nullopt);

        QVERIFY(runTask(done(store.write("currentToken", "first")), 20000));
        QVERIFY(runTask(done(store.write("currentToken", "second|token")), 20000));
        QVERIFY(runTask(done(store.write("extra", "x")), 20000));
        // A second instance (a later start of the program) sees the same entries.
        KeychainSecureStore again(service);
        QCOMPARE(*runTask(again.read("currentToken"), 20000), std::optional<QString>("second|token"));
        QCOMPARE(*runTask(again.read("extra"), 20000), std::optional<QString>("x"));

        QVERIFY(runTask(done(again.remove("extra")), 20000));
        QCOMPARE(*runTask(store.read("extra"), 20000), std::nullopt);
        // Two writes at once both land in the key list, so clearAll finds both.
        auto first = done(store.write("extra2", "y"));
        // A QCoro task starts when it is called, so the extra2 write is already under way here.
        QVERIFY(runTask(done(store.write("extra3", "z")), 20000));
        QVERIFY(runTask(std::move(first), 20000));

        // This instance wrote neither extra2 nor extra3 itself, so it can't rely on keys it
        // remembers.
        QVERIFY(runTask(done(again.clearAll()), 20000));
        QCOMPARE(*runTask(store.read("currentToken"), 20000), std::nullopt);
        QCOMPARE(*runTask(store.read("extra2"), 20000), std::nullopt);
        QCOMPARE(*runTask(store.read("extra3"), 20000), std::nullopt);
        QCOMPARE(*runTask(store.read(KeychainSecureStore::indexKey), 20000), std::nullopt);
    }
};

KESTOVAR_TEST(KeyringTest)

#include "keyring_test.moc"
