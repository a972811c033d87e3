/*
 * Pins down the exact strings ApiUrl builds from the base address and the verdicts
 * pdfResponseError gives on a PDF reply. Apart from the base address rows, the ApiUrl tests rely
 * on the environment variable that init sets, which is why the expected host is academy.example.
 * Qt Test runs init and cleanup around each data row, and a slot ending in _data fills the table
 * for the slot of the same name. Results are compared as text and no request is sent.
 */
#include "app/restapi/api_url.h"
#include "test_registry.h"

#include <QTest>

class ApiUrlTest : public QObject
{
    Q_OBJECT
private slots:
    // qputenv changes the environment of the whole process, so cleanup has to take the value out
    // again or later tests in the same run would inherit this host.
    void init() { qputenv("KESTOVAR_API_BASE", "https://academy.example/api/"); }
    void cleanup() { qunsetenv("KESTOVAR_API_BASE"); }

    void baseAddress_data()
    {
        QTest::addColumn<QString>("environment");
        QTest::addColumn<QString>("expected");
        // Put together from the compile-time host, because the fallback must not depend on the
        // environment. Rows with a refused value expect this address too.
        const QString built
            = QStringLiteral("https://") + QStringLiteral(KESTOVAR_BACKEND_HOST) + QStringLiteral("/api/");
        QTest::newRow("none: build-time host") << "" << built;
        // A missing final slash is added, since the builders append their path directly to the
        // base.
        QTest::newRow("https") << "https://dev.example/api"
                               << "https://dev.example/api/";
        // Plain http is accepted for the local machine, port included. The same scheme to a remote
        // host is not upgraded to https but dropped in favour of the built-in address.
        QTest::newRow("http loopback") << "http://127.0.0.1:8080/api/"
                                       << "http://127.0.0.1:8080/api/";
        QTest::newRow("http localhost") << "http://localhost:9/api/"
                                        << "http://localhost:9/api/";
        QTest::newRow("http remote refused") << "http://dev.example/api/" << built;
        QTest::newRow("other scheme refused") << "ftp://127.0.0.1/api/" << built;
    }
    void baseAddress()
    {
        QFETCH(QString, environment);
        QFETCH(QString, expected);
        // Overrides what init set for this row. The rows can differ within one process because
        // base() follows the variable as it is at the time of the call.
        qputenv("KESTOVAR_API_BASE", environment.toUtf8());
        QCOMPARE(ApiUrl::base(), expected);
    }

    void builders()
    {
        QCOMPARE(ApiUrl::endpoint(ApiPath::purchaseEbookList),
            QStringLiteral("https://academy.example/api/purchase-ebook-list?page=1"));
        QCOMPARE(ApiUrl::testPackageTopics(7), QStringLiteral("https://academy.example/api/package/7/topics"));
        // A package id of 0 means no package: the query is left out instead of sending
        // package_id=0.
        QCOMPARE(ApiUrl::testPackageSubTopics(3, 0), QStringLiteral("https://academy.example/api/topic/3/sub-topics"));
        QCOMPARE(ApiUrl::testPackageSubTopics(3, 9),
            QStringLiteral("https://academy.example/api/topic/3/sub-topics?package_id=9"));
        QCOMPARE(ApiUrl::testPackageContents(15, 2),
            QStringLiteral("https://academy.example/api/sub-topic/15/contents?package_id=2"));
        QCOMPARE(ApiUrl::liveClassJoin(4), QStringLiteral("https://academy.example/api/live-classes/4/join"));
        QCOMPARE(
            ApiUrl::contentLibraryFolder(5), QStringLiteral("https://academy.example/api/content-library-folders/5"));
        QCOMPARE(ApiUrl::communityPostDetail(6), QStringLiteral("https://academy.example/api/community/posts/6"));
    }

    void textKeysAreOneSegment_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "neet-2026"
                               << "https://academy.example/api/content-libraries/neet-2026";
        // Dots inside a longer segment stay literal, while slash, question mark and equals sign
        // are escaped, so the key can neither add path levels nor start a query.
        QTest::newRow("slash and query") << "a/../b?x=1"
                                         << "https://academy.example/api/content-libraries/a%2F..%2Fb%3Fx%3D1";
        // A segment of just two dots would be read as a step to the parent path, so here the dots
        // themselves are escaped.
        QTest::newRow("dot dot") << ".."
                                 << "https://academy.example/api/content-libraries/%2E%2E";
        // One character becomes three escapes, one for each of its UTF-8 bytes E0 AE A4.
        QTest::newRow("tamil") << "\u0ba4"
                               << "https://academy.example/api/content-libraries/%E0%AE%A4";
        // An empty key gives no address at all; "none" is this test's word for the missing value.
        QTest::newRow("empty") << ""
                               << "none";
    }
    void textKeysAreOneSegment()
    {
        QFETCH(QString, key);
        QFETCH(QString, expected);
        QCOMPARE(ApiUrl::contentLibrary(key).value_or(QStringLiteral("none")), expected);
    }

    void informationPage()
    {
        QCOMPARE(ApiUrl::informationPage(QStringLiteral("privacy-policy")),
            std::optional<QString>(QStringLiteral("https://academy.example/api/privacy-policy")));
        QVERIFY(!ApiUrl::informationPage(QString()));
    }

    void resolveMediaUrl_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        // Media lives beside the api/ path, not under it, so the expected addresses drop that part
        // of the base. Paths starting with uploads/ or storage/ are used from the site root, and
        // other relative paths get storage/ put in front.
        QTest::newRow("uploads") << "uploads/chat/a.png"
                                 << "https://academy.example/uploads/chat/a.png";
        QTest::newRow("/storage/") << "/storage/chat/a.png"
                                   << "https://academy.example/storage/chat/a.png";
        QTest::newRow("storage/") << "storage/chat/a.png"
                                  << "https://academy.example/storage/chat/a.png";
        QTest::newRow("bare") << "chat/a.png"
                              << "https://academy.example/storage/chat/a.png";
        QTest::newRow("backslashes") << "chat\\2026\\a.png"
                                     << "https://academy.example/storage/chat/2026/a.png";
        QTest::newRow("space") << " chat/my file.pdf "
                               << "https://academy.example/storage/chat/my%20file.pdf";
        // A stored path has no query, so the question mark is escaped; left as it is, it would cut
        // the file name at "a".
        QTest::newRow("question mark is a path character") << "chat/a?.png"
                                                           << "https://academy.example/storage/chat/a%3F.png";
        // The scheme is recognised in capitals too, and the address comes back untouched.
        QTest::newRow("absolute capitals") << "HTTPS://cdn.example/A.png"
                                           << "HTTPS://cdn.example/A.png";
        QTest::newRow("protocol relative") << "//cdn.example/a.png"
                                           << "https://cdn.example/a.png";
        // Blank text gives an empty result, not the address of the storage folder.
        QTest::newRow("blank") << "   "
                               << "";
    }
    void resolveMediaUrl()
    {
        QFETCH(QString, value);
        QFETCH(QString, expected);
        QCOMPARE(ApiUrl::resolveMediaUrl(value), expected);
        QCOMPARE(ApiUrl::resolveMediaUrl(std::nullopt), QString());
    }

    void pdfCheck_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");
        const QString invalid = QStringLiteral("The server did not return a valid PDF. Please try again.");
        QTest::newRow("pdf") << 200 << QByteArray("%PDF-1.7\n...") << "";
        QTest::newRow("bom then pdf") << 200 << QByteArray("\xef\xbb\xbf%PDF-1.4") << "";
        QTest::newRow("206 pdf") << 206 << QByteArray("%PDF-1.7") << "";
        // The marker may start at offset 1023 at the latest, so its five bytes may run past the
        // first 1024. One more leading byte, as in the next row, and the body is refused.
        QTest::newRow("marker at 1023") << 200 << QByteArray(1023, ' ') + "%PDF-1.7"
                                        << "";
        QTest::newRow("marker at 1024") << 200 << QByteArray(1024, ' ') + "%PDF-1.7" << invalid;
        // Four bytes are not enough: the marker is "%PDF-" with its hyphen.
        QTest::newRow("short") << 200 << QByteArray("%PDF") << invalid;
        QTest::newRow("exactly five") << 200 << QByteArray("%PDF-") << "";
        QTest::newRow("html") << 200 << QByteArray("<html>") << invalid;
        // The status is judged before the body, so a valid marker does not rescue a 403.
        QTest::newRow("403") << 403 << QByteArray("%PDF-1.7")
                             << "PDF access expired or was denied. Return to the course and try again.";
        QTest::newRow("404") << 404 << QByteArray() << "This PDF is no longer available.";
        QTest::newRow("302") << 302 << QByteArray() << "The PDF could not be loaded (HTTP 302).";
    }
    void pdfCheck()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        // No value means the reply is acceptable, which the table writes as an empty string.
        QCOMPARE(pdfResponseError(status, body).value_or(QString()), expected);
    }
};

KESTOVAR_TEST(ApiUrlTest)
#include "api_url_test.moc"
