/*
 * Times one stalled request on the real clock and checks both the duration and the error envelope
 * it ends with.
 */
#include "app/restapi/api_client.h"
#include "app/restapi/replies/reply_rules.h"
#include "fake_backend.h"
#include "platform/storage/secure_store.h"
#include "test_helpers.h"
#include "test_registry.h"

#include <QElapsedTimer>
#include <QTest>

// The request limit on the real clock: a server that never answers is given up after 35 s.
class RealTimeoutTest : public QObject
{
    Q_OBJECT
private slots:
    void stalledServerIsGivenUpAfter35s()
    {
        MemorySecureStore store;
        SecureStore::setInstance(&store);
        RawHttpResponder stall;
        stall.setMode(RawHttpResponder::Mode::Stall);
        QElapsedTimer timer;
        timer.start();
        // The 60000 is deliberately above the 45000 ms accepted below, so a somewhat late answer
        // is still measured.
        const auto envelope = runTask(ApiClient::getData(stall.url("/api/home-page")), 60000);
        const qint64 elapsed = timer.elapsed();
        // Reset before the first check: a failing check returns at once and would leave the global
        // pointing at a destroyed store.
        SecureStore::setInstance(nullptr);
        QVERIFY(envelope.has_value());
        QCOMPARE(ApiEnvelopes::statusCode(*envelope), 503);
        QCOMPARE(ReplyRules::messageText(*envelope),
            QStringLiteral("Server is taking too long to respond. Please try again."));
        QVERIFY2(elapsed >= 35000 && elapsed < 45000, qPrintable(QString::number(elapsed)));
    }
};

KESTOVAR_TEST(RealTimeoutTest)
#include "real_timeout_test.moc"
