/*
 * Checks that CloudBackend::initializeApp() ends in one of two states: both the Firestore and the
 * file client exist, or it throws a CloudError, neither exists and setupError() says why. Settings
 * are passed in as options, while emulator addresses come from environment variables that must be
 * set before the call. The backend and its clients are process-wide, so cleanup() resets them
 * together with the variables.
 */
#include "test_helpers.h"
#include "test_registry.h"

#include "app/app/cloud_backend.h"
#include "platform/cloud/cloud_file_store.h"
#include "platform/cloud/firestore_client.h"

#include <QTest>

namespace {

CloudBackendOptions options(const QString &apiKey, const QString &projectId, const QString &bucket)
{
    CloudBackendOptions result;
    result.apiKey = apiKey;
    result.projectId = projectId;
    result.storageBucket = bucket;
    return result;
}

// A lambda can only serve as Qt's message handler if it captures nothing, so it reaches the test's
// list through this pointer. It must be set before the handler is installed.
QStringList *g_log = nullptr;

} // namespace

// The cloud backend's start-up: both clients or none, and a reason the chat can tell.
class CloudBackendTest : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this after each data row too, so the emulator address of one row does not carry
    // over to the next.
    void cleanup()
    {
        CloudBackend::resetForTest();
        qunsetenv("KESTOVAR_FIRESTORE_EMULATOR_HOST");
        qunsetenv("KESTOVAR_STORAGE_EMULATOR_HOST");
    }

    void missingSettingsLeaveNoClient_data()
    {
        QTest::addColumn<QString>("apiKey");
        QTest::addColumn<QString>("projectId");
        QTest::addColumn<QString>("bucket");
        QTest::addColumn<QByteArray>("emulator");
        QTest::newRow("no project") << "AIzaKey"
                                    << ""
                                    << "b.appspot.com" << QByteArray();
        QTest::newRow("no key, no emulator") << ""
                                             << "p"
                                             << "b.appspot.com" << QByteArray();
        QTest::newRow("no key, emulator elsewhere") << ""
                                                    << "p"
                                                    << "b.appspot.com" << QByteArray("10.1.1.1:8080");
        QTest::newRow("no bucket") << "AIzaKey"
                                   << "p"
                                   << "" << QByteArray();
    }
    void missingSettingsLeaveNoClient()
    {
        QFETCH(QString, apiKey);
        QFETCH(QString, projectId);
        QFETCH(QString, bucket);
        QFETCH(QByteArray, emulator);
        // A row without an emulator leaves the variable unset, which is not the same as setting it
        // to an empty text.
        if (!emulator.isEmpty())
            qputenv("KESTOVAR_FIRESTORE_EMULATOR_HOST", emulator);
        // initializeApp() returns a task, and finishOrThrow() brings its error out to where the
        // macro can catch it.
        QVERIFY_THROWS_EXCEPTION(
            CloudError, finishOrThrow(CloudBackend::initializeApp(options(apiKey, projectId, bucket))));
        QVERIFY(!CloudBackend::hasApp());
        QVERIFY(!CloudBackend::setupError().isEmpty());
        QVERIFY(!FirestoreClient::instance());
        QVERIFY(!CloudFileStore::instance());
        // After a failed start instance() returns null, while require() throws for callers that
        // cannot go on without a client.
        QVERIFY_THROWS_EXCEPTION(CloudError, FirestoreClient::require());
    }

    void emulatorsFromTheEnvironment()
    {
        qputenv("KESTOVAR_FIRESTORE_EMULATOR_HOST", "127.0.0.1:8085");
        qputenv("KESTOVAR_STORAGE_EMULATOR_HOST", "127.0.0.1:8787");
        QStringList log;
        g_log = &log;
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext &, const QString &text) { *g_log << text; });
        const QString key = QStringLiteral("AIzaSyKEY-for-the-log-check-0123456789");
        auto init = CloudBackend::initializeApp(
            options(key, QStringLiteral("kestovar-dev"), QStringLiteral("dev.appspot.com")));
        finishOrThrow(std::move(init));
        // The earlier handler goes back before the checks, so a failing check prints as usual and
        // nothing more is added to the list.
        qInstallMessageHandler(previous);

        QVERIFY(CloudBackend::hasApp());
        QVERIFY(CloudBackend::setupError().isEmpty());
        FirestoreClient *database = FirestoreClient::instance();
        QVERIFY(database);
        QCOMPARE(database->config().projectId, QStringLiteral("kestovar-dev"));
        QCOMPARE(database->config().emulatorHost, QStringLiteral("127.0.0.1:8085"));
        auto *files = dynamic_cast<FirebaseStorageClient *>(CloudFileStore::instance());
        QVERIFY(files);
        QCOMPARE(files->baseUrl(), QStringLiteral("http://127.0.0.1:8787"));
        QCOMPARE(files->config().bucket, QStringLiteral("dev.appspot.com"));
        // With an empty log the loop below would pass without having looked at a single line.
        QVERIFY(!log.isEmpty());
        for (const QString &line : std::as_const(log))
            QVERIFY2(!line.contains(key), qPrintable(line));
    }
};

KESTOVAR_TEST(CloudBackendTest)
#include "cloud_backend_test.moc"
