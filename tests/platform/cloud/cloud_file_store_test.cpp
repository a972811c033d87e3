/*
 * Drives file uploads through FirebaseStorageClient against a loopback FakeBackend and checks both
 * the request that goes out and the URL or CloudError that comes back. A test scripts the fake's
 * replies where it needs them, builds a client from configFor, starts an upload as a task and
 * hands that task to runOrThrow, which yields the result or throws. The order matters: the fake
 * has to be running before the config is made, because its port goes into the config. The last
 * test sends nothing and covers how the emulator host is taken from the environment.
 */
#include "fake_backend.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "platform/cloud/cloud_file_store.h"

#include <QTest>
#include <QUrlQuery>

namespace {

// The bucket here and the one in kUploads have to stay the same, or uploads no longer hit the
// scripted route.
FirebaseStorageConfig configFor(const FakeBackend &server)
{
    FirebaseStorageConfig config;
    config.bucket = QStringLiteral("kestovar-test.appspot.com");
    config.emulatorHost = QStringLiteral("127.0.0.1:%1").arg(server.port());
    return config;
}

const QString kUploads = QStringLiteral("/v0/b/kestovar-test.appspot.com/o");

} // namespace

// The file store's REST upload, against a fake that answers as the service does.
class CloudFileStoreTest : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this after each test function, also after a failed one, so a host set by one
    // test can't reach the next.
    void cleanup() { qunsetenv("KESTOVAR_STORAGE_EMULATOR_HOST"); }

    void uploadSendsTheBytesAndAnswersTheDownloadUrl()
    {
        FakeBackend server;
        // The slash and the blank have to be percent-encoded in the download URL, while the
        // upper-case letters must come through unchanged.
        const QString objectPath = QStringLiteral("chat_uploads/user_98/1760000000000_Photo One.PNG");
        // The reply lists two tokens separated by a comma; the URL expected below carries just the
        // first, tok-1.
        server.onJson("POST", kUploads,
            Json { { "name", toStdString(objectPath) }, { "bucket", "kestovar-test.appspot.com" },
                { "contentType", "image/png" }, { "size", "6" }, { "downloadTokens", "tok-1,tok-2" } });
        FirebaseStorageClient store(configFor(server));
        // The length is given so that the body is exactly six bytes, whatever they are.
        auto task = store.upload(objectPath, QByteArray("\x89PNG\r\n", 6), QStringLiteral("image/png"));
        const QString url = runOrThrow(std::move(task));

        // A reply that already holds a token must not lead to a second request for the metadata.
        QCOMPARE(server.requests().size(), 1);
        const RecordedRequest request = server.requests()[0];
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.header("content-type"), QByteArray("image/png"));
        QCOMPARE(request.body, QByteArray("\x89PNG\r\n", 6));
        const QUrlQuery query(request.query);
        QCOMPARE(query.queryItemValue(QStringLiteral("name"), QUrl::FullyDecoded), objectPath);
        QCOMPARE(query.queryItemValue(QStringLiteral("uploadType")), QStringLiteral("media"));
        // The object name becomes one path segment: its slashes turn into %2F and its blank into
        // %20.
        QCOMPARE(url,
            server.baseUrl() + QStringLiteral("v0/b/kestovar-test.appspot.com/o/")
                + QStringLiteral("chat_uploads%2Fuser_98%2F1760000000000_Photo%20One.PNG?alt=media&token=tok-1"));
        // The address reads back as the object's path.
        QCOMPARE(QUrl(url).path(QUrl::FullyDecoded), QStringLiteral("/v0/b/kestovar-test.appspot.com/o/") + objectPath);
    }

    // The upload reply has no downloadTokens, so the client has to follow the POST with a GET on
    // the object and take the token "late" from there.
    void tokenMissingFromTheReplyIsReadFromTheMetadata()
    {
        FakeBackend server;
        server.onJson("POST", kUploads, Json { { "name", "a/b.png" } });
        server.onJson(
            "GET", kUploads + QStringLiteral("/a/b.png"), Json { { "name", "a/b.png" }, { "downloadTokens", "late" } });
        FirebaseStorageClient store(configFor(server));
        auto task = store.upload(QStringLiteral("a/b.png"), "x", QStringLiteral("image/png"));
        QVERIFY(runOrThrow(std::move(task)).endsWith(QStringLiteral("/o/a%2Fb.png?alt=media&token=late")));
    }

    void failuresCarryTheServersMessage_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::newRow("google error")
            << 403
            << QByteArray::fromStdString(
                   Json { { "error", Json { { "code", 403 }, { "message", "Permission denied." } } } }.dump())
            << "Permission denied.";
        QTest::newRow("plain text") << 500 << QByteArray("Internal trouble") << "Internal trouble";
        // With no body there is no server text to pass on, so the message is built from the
        // status, here 502.
        QTest::newRow("empty") << 502 << QByteArray() << "The cloud service answered with HTTP status 502.";
        // Success by status is not enough: without a token no usable URL can be made, so the 200
        // still has to end in an error.
        QTest::newRow("no token") << 200 << QByteArray::fromStdString(Json { { "name", "a/b.png" } }.dump())
                                  << "The file store gave no download address.";
    }
    void failuresCarryTheServersMessage()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        FakeBackend server;
        // Each row is labelled as JSON, even the plain text one, so the client has to cope with a
        // body that doesn't parse as its content type says.
        server.on("POST", kUploads, FakeResponse::text(body, status, "application/json"));
        FirebaseStorageClient store(configFor(server));
        try {
            auto task = store.upload(QStringLiteral("a/b.png"), "x", QStringLiteral("image/png"));
            runOrThrow(std::move(task));
            QFAIL("the upload was taken as done");
        } catch (const CloudError &error) {
            QCOMPARE(error.message(), message);
        }
    }

    void unsafeObjectPathsAreRefused()
    {
        FakeBackend server;
        FirebaseStorageClient store(configFor(server));
        // In turn: an empty path, a leading slash, an empty segment and a parent step.
        for (const QString &path :
            { QString(), QStringLiteral("/a.png"), QStringLiteral("a//b.png"), QStringLiteral("a/../b.png") }) {
            try {
                auto task = store.upload(path, "x", QStringLiteral("image/png"));
                runOrThrow(std::move(task));
                QFAIL(qPrintable(path));
            } catch (const CloudError &error) {
                QCOMPARE(error.kind(), CloudError::Kind::InvalidArgument);
            }
        }
        // The refusal has to come before sending; an error from the server's side would leave a
        // request here.
        QVERIFY(server.requests().isEmpty());
    }

    void emulatorHostMustBeLoopback()
    {
        qputenv("KESTOVAR_STORAGE_EMULATOR_HOST", "127.0.0.1:8787");
        QCOMPARE(FirebaseStorageConfig::emulatorHostFromEnvironment(), QStringLiteral("127.0.0.1:8787"));
        qputenv("KESTOVAR_STORAGE_EMULATOR_HOST", "files.example:8787");
        QCOMPARE(FirebaseStorageConfig::emulatorHostFromEnvironment(), QString());
        // The refused host is still in the environment at this point, and a client with a default
        // config must point at the public service all the same. Reading baseUrl sends nothing.
        FirebaseStorageConfig cloud;
        QCOMPARE(FirebaseStorageClient(cloud).baseUrl(), QStringLiteral("https://firebasestorage.googleapis.com"));
    }
};

// The class with Q_OBJECT is defined in a .cpp, so its moc output has to be included at the end of
// the same file.
KESTOVAR_TEST(CloudFileStoreTest)
#include "cloud_file_store_test.moc"
