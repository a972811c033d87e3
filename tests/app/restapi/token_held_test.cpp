// The bearer token is read from the keyring once per run and held: requests never ask the keyring
// again, and a token removed by any path is never answered from memory afterwards.

#include "test_registry.h"

#include "api_services_support.h"
#include "app/restapi/api_services.h"
#include "app/services/secure_storage_service.h"
#include "test_helpers.h"

#include <QTest>

#include <functional>
#include <vector>

namespace {

// The token a request went out with ("Bearer x" gives "x").
QByteArray bearerOf(const RecordedRequest &request)
{
    const QByteArray header = request.header("authorization");
    return header.startsWith("Bearer ") ? header.mid(7) : header;
}

// Runs `count` profile requests at once and answers the tokens they carried.
QByteArrayList tokensOfRequests(ServicesFixture &f, int count)
{
    const qsizetype before = f.apiRequests().size();
    std::vector<std::unique_ptr<Running<EnvelopeReply>>> running;
    for (int i = 0; i < count; ++i)
        running.push_back(std::make_unique<Running<EnvelopeReply>>(ApiServices::getProfile(true)));
    for (const auto &request : running) {
        if (!request->waitDone(20000))
            return { "<unanswered>" };
    }
    QByteArrayList tokens;
    const QList<RecordedRequest> sent = f.apiRequests();
    for (qsizetype i = before; i < sent.size(); ++i)
        tokens << bearerOf(sent.at(i));
    return tokens;
}

using Removal = std::function<QCoro::Task<>()>;

} // namespace

Q_DECLARE_METATYPE(Removal)

class TokenHeldTest : public QObject
{
    Q_OBJECT
private slots:
    void hundredRequestsReadTheKeyringOnce()
    {
        ServicesFixture f;
        f.signIn(QStringLiteral("tok-1"));
        HeldSecureStore held(f.secureStore);
        SecureStore::setInstance(&held);
        // Fifty at once (they share the first read), then fifty more one after another.
        QCOMPARE(tokensOfRequests(f, 50), QByteArrayList(50, "tok-1"));
        for (int i = 0; i < 50; ++i)
            QCOMPARE(tokensOfRequests(f, 1), QByteArrayList { "tok-1" });
        QCOMPARE(f.secureStore.reads, 1);
    }

    // A failed read is not held: the next request asks the keyring again and gets the token.
    void aFailedReadIsNotHeld()
    {
        ServicesFixture f;
        f.signIn(QStringLiteral("tok-1"));
        HeldSecureStore held(f.secureStore);
        SecureStore::setInstance(&held);
        f.secureStore.failWith = QStringLiteral("The keyring is locked.");
        QVERIFY_THROWS_EXCEPTION(SecureStoreError, runOrThrow(SecureStorageService::getToken()));
        f.secureStore.failWith.reset();
        QCOMPARE(tokensOfRequests(f, 3), QByteArrayList(3, "tok-1"));
        QCOMPARE(f.secureStore.reads, 2);
    }

    void removalThenSignInServesTheNewToken_data()
    {
        QTest::addColumn<Removal>("removal");
        QTest::addColumn<bool>("keepFirst");
        const Removal signOut = [] { return SecureStorageService::clearAll(); };
        const Removal resetDialog = [] { return SecureStorageService::removeToken(); };
        const Removal store = [] {
            return SecureStore::instance().remove(QString::fromLatin1(SecureStorageService::tokenKey));
        };
        QTest::newRow("sign-out") << signOut << true;
        QTest::newRow("reset dialog's removal") << resetDialog << true;
        QTest::newRow("store's own removal") << store << true;
        QTest::newRow("sign-out of a sign-in kept for the run") << signOut << false;
        QTest::newRow("reset dialog's removal of a sign-in kept for the run") << resetDialog << false;
    }
    void removalThenSignInServesTheNewToken()
    {
        QFETCH(Removal, removal);
        QFETCH(bool, keepFirst);
        ServicesFixture f;
        HeldSecureStore held(f.secureStore);
        SecureStore::setInstance(&held);
        finishOrThrow(SecureStorageService::saveToken(QStringLiteral("tok-1"), keepFirst));
        QCOMPARE(tokensOfRequests(f, 2), QByteArrayList(2, "tok-1"));

        finishOrThrow(removal());
        QCOMPARE(runOrThrow(SecureStorageService::getToken()), std::nullopt);
        QVERIFY(!f.secureStore.entries.contains(QString::fromLatin1(SecureStorageService::tokenKey)));

        finishOrThrow(SecureStorageService::saveToken(QStringLiteral("tok-2")));
        QCOMPARE(tokensOfRequests(f, 3), QByteArrayList(3, "tok-2"));
        // Everything after the sign-in was answered from what the store wrote.
        QCOMPARE(f.secureStore.reads, 0);
        finishOrThrow(SecureStorageService::clearAll());
    }

    // A read that a sign-out overtakes answers its callers but is not held afterwards.
    void aReadOvertakenByARemovalIsNotHeld()
    {
        ServicesFixture f;
        f.signIn(QStringLiteral("tok-1"));
        HeldSecureStore held(f.secureStore);
        SecureStore::setInstance(&held);
        f.secureStore.delayMs = 100;
        Running<std::optional<QString>> reading(held.read(QString::fromLatin1(SecureStorageService::tokenKey)));
        Running<bool> removing([](HeldSecureStore &store) -> QCoro::Task<bool> {
            auto clearing = store.clearAll();
            co_await std::move(clearing);
            co_return true;
        }(held));
        f.clock.advance(100);
        QVERIFY(reading.waitDone() && removing.waitDone());
        f.secureStore.delayMs = 0;
        QCOMPARE(*reading.value(), std::optional<QString>(QStringLiteral("tok-1")));
        QCOMPARE(runOrThrow(held.read(QString::fromLatin1(SecureStorageService::tokenKey))), std::nullopt);
        QCOMPARE(f.secureStore.reads, 1);
    }
};

KESTOVAR_TEST(TokenHeldTest)
#include "token_held_test.moc"
