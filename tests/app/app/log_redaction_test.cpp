/*
 * Checks that LogRedaction::redact() removes secrets from log lines and leaves ordinary lines as
 * they are. The first tests call it directly on sample texts; the last one goes the whole way,
 * from a failed network request through the installed message handler to the captured output.
 */
#include "app/app/log_redaction.h"
#include "fake_backend.h"
#include "output_capture.h"
#include "test_registry.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>

class LogRedactionTest : public QObject
{
    Q_OBJECT
private slots:
    void redact_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("secret");
        QTest::newRow("signed address") << "GET https://cdn.test/v/a.mp4?Expires=9&Signature=Abc123Sig&Key-Pair-Id=K1 failed"
                                        << "Abc123Sig";
        QTest::newRow("meeting password") << "Unable to open 'https://meet.test/j/4?pwd=MeetPw77'" << "MeetPw77";
        // The token follows "#" and not "?", so treating the query alone would miss it.
        QTest::newRow("fragment token") << "loaded https://pay.test/done#access_token=FragTok9" << "FragTok9";
        QTest::newRow("bare pair") << "[Video] source token=BareTok5 ready" << "BareTok5";
        QTest::newRow("authorization header") << "header Authorization: Bearer HdrTok3" << "HdrTok3";
        // The word "bearer" must be enough by itself, in lower case and without a header name
        // before it.
        QTest::newRow("bearer alone") << "sent bearer Tok.abc-9" << "Tok.abc-9";
        QTest::newRow("amazon signature") << "s3 X-Amz-Signature=AmzSig1 expired" << "AmzSig1";
    }
    void redact()
    {
        QFETCH(QString, line);
        QFETCH(QString, secret);
        const QString out = LogRedaction::redact(line);
        QVERIFY2(!out.contains(secret), qPrintable(out));
        // The marker is checked as well, since a function that returned an empty text would pass
        // the check above.
        QVERIFY(out.contains(QStringLiteral("[redacted]")));
    }

    // Lines without a secret pass unchanged, addresses keep their host and path.
    void keepsPlainLines()
    {
        // The samples come close to the patterns: "file=Lesson 1.pdf" is a name and value pair and
        // "a == b" has equals signs, yet neither holds a secret.
        for (const char *line : { "[DesktopDownload] queued file=Lesson 1.pdf", "a == b, 3 items",
                 "[Api] GET https://api.test/api/courses 200" })
            QCOMPARE(LogRedaction::redact(QString::fromUtf8(line)), QString::fromUtf8(line));
        // The whole query goes, name included: "?sig=1" becomes "?[redacted]", and the status 404
        // after the space stays.
        QCOMPARE(LogRedaction::redact(QStringLiteral("GET https://api.test/x.pdf?sig=1 404")),
            QStringLiteral("GET https://api.test/x.pdf?[redacted] 404"));
    }

    // A failed request to a signed address: Qt's error text carries the whole address; logged through
    // the app's handler, the signature never reaches the output.
    void failedSignedRequestIsRedacted()
    {
        FakeBackend backend;
        backend.on("GET", QStringLiteral("/files/notes.pdf"), FakeResponse::text("gone", 404));
        QNetworkAccessManager manager;
        QNetworkReply *reply = manager.get(
            QNetworkRequest(QUrl(backend.url(QStringLiteral("files/notes.pdf?Expires=9&Signature=NetSig42")))));
        QSignalSpy done(reply, &QNetworkReply::finished);
        QVERIFY(done.wait(5000));
        const QString error = reply->errorString();
        reply->deleteLater();
        // Makes sure the error text really holds the signature; otherwise its absence from the
        // output would prove nothing.
        QVERIFY2(error.contains(QStringLiteral("NetSig42")), qPrintable(error));
        LogRedaction::install();
        OutputCapture capture;
        qWarning().noquote() << "[Download] failed:" << error;
        // deleteLater() waits for the event loop, so the reply can still be read here. This logs
        // the address as a QUrl, a second way for it to reach the output.
        qDebug() << reply->url();
        const QByteArray printed = capture.take();
        // Shows that the capture did receive the message, so the next check is not made on empty
        // output.
        QVERIFY2(printed.contains("failed"), printed.constData());
        QVERIFY2(!printed.contains("NetSig42"), printed.constData());
    }
};

KESTOVAR_TEST(LogRedactionTest)
#include "log_redaction_test.moc"
