/*
 * Sends one Firestore write and one file upload to a raw responder that answers with a redirect to
 * a second loopback address. Each data row picks a client, and both go through the same checks:
 * the call throws, the first responder has seen the body once, and the second has seen no
 * connection.
 */
#include "fake_backend.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "platform/cloud/cloud_error.h"
#include "platform/cloud/cloud_file_store.h"
#include "platform/cloud/firestore_client.h"

#include <QTest>

// A cloud request redirected to another host must not carry its body or credentials there.
class CloudRedirectTest : public QObject
{
    Q_OBJECT
private slots:
    void aRedirectToAnotherHostIsNotFollowed_data()
    {
        QTest::addColumn<QString>("client");
        QTest::newRow("document database") << QStringLiteral("firestore");
        QTest::newRow("file store") << QStringLiteral("storage");
    }

    void aRedirectToAnotherHostIsNotFollowed()
    {
        QFETCH(QString, client);
        RawHttpResponder other(QHostAddress(QStringLiteral("127.0.0.2")));
        if (!other.isListening())
            QSKIP("no second loopback address here");
        other.setReply(RawHttpResponder::httpReply("HTTP/1.1 200 OK", "{}", "application/json"));
        RawHttpResponder first;
        // Status 307 keeps the method and body, so a client that followed it would send the same
        // payload again to the other host.
        first.setReply("HTTP/1.1 307 Temporary Redirect\r\nLocation: " + other.url(QStringLiteral("/stolen")).toUtf8()
            + "\r\nContent-Length: 0\r\n\r\n");
        const QString host = QStringLiteral("127.0.0.1:%1").arg(first.port());

        bool failed = false;
        try {
            if (client == QLatin1String("firestore")) {
                FirestoreConfig config;
                config.projectId = QStringLiteral("kestovar-test");
                config.emulatorHost = host;
                FirestoreClient store(config);
                finishOrThrow(store.setDocument(
                    QStringLiteral("chats/c1"), QVariantMap { { QStringLiteral("text"), QStringLiteral("body-secret") } }));
            } else {
                FirebaseStorageConfig config;
                config.bucket = QStringLiteral("kestovar-test.appspot.com");
                config.emulatorHost = host;
                FirebaseStorageClient store(config);
                runOrThrow(store.upload(QStringLiteral("a/b.png"), "body-secret", QStringLiteral("image/png")));
            }
        } catch (const CloudError &) {
            failed = true;
        }
        QVERIFY(failed);
        QCOMPARE(first.requests().size(), 1);
        // Shows that the body really went out, so the zero connections below don't come from a
        // request that was never sent.
        QVERIFY(first.requests().constFirst().contains("body-secret"));
        // Runs the event loop for 50 ms so that a late connection would still be counted.
        QTest::qWait(50);
        QCOMPARE(other.connectionCount(), 0);
    }
};

KESTOVAR_TEST(CloudRedirectTest)
#include "cloud_redirect_test.moc"
