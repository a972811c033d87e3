// Saving lesson files against the recording fake: a PDF only from a 2xx PDF reply and never half
// written, linked PDFs into the public Downloads folder under fresh names, and the HEAD check of a
// video link.

#include "shell_fixture.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "app/screen/paid_courses/catalogue_frame.h"
#include "app/screen/paid_courses/subject_list_details/lesson_saves.h"
#include "platform/storage/public_downloads.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Runs the task to its end and reduces the outcome to one string: empty when it succeeded, the
// exception's text when it failed. A single QCOMPARE can then cover both. Only exceptions derived
// from std::exception are turned into text, and the byte count the task returns is dropped.
QString attempt(QCoro::Task<qint64> task)
{
    try {
        runOrThrow(std::move(task));
        return QString();
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    }
}

QString check(const QString &link)
{
    // attempt() takes a Task<qint64>, so the check is awaited inside a small coroutine that
    // returns 0. The link is a by-value parameter and not a capture, so the coroutine frame owns
    // its own copy for as long as it is suspended.
    auto wrapped = [](QString l) -> QCoro::Task<qint64> {
        auto validateVideoDownloadUrlTask = LessonSaves::_validateVideoDownloadUrl(l);
        co_await std::move(validateVideoDownloadUrlTask);
        co_return 0;
    };
    return attempt(wrapped(link));
}

} // namespace

// Qt Test runs each private slot as a test and feeds it the rows of the slot with the same name
// plus _data. Because Q_OBJECT stands in a .cpp file, the .moc include at the end has to stay.
class CatalogueSavesTest : public QObject
{
    Q_OBJECT
private slots:
    void pdfSavesNeedAPdfReply_data()
    {
        // An empty error column means the save must succeed. The test sends all rows as
        // application/pdf, so the HTML row can only be refused by its body, and the 403 row
        // carries a proper PDF body, so only its status can refuse it.
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("error");
        QTest::newRow("a PDF") << 200 << QByteArray("%PDF-1.4 body") << QString();
        QTest::newRow("an HTML page with 200") << 200 << QByteArray("<html>login</html>")
                                              << "The server did not return a valid PDF. Please try again.";
        QTest::newRow("403") << 403 << QByteArray("%PDF-1.4 body")
                             << "PDF access expired or was denied. Return to the course and try again.";
    }
    void pdfSavesNeedAPdfReply()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, error);
        FakeBackend backend;
        QTemporaryDir dir;
        backend.on("GET", QStringLiteral("/notes.pdf"), FakeResponse::text(body, status, "application/pdf"));
        // The folders a and b do not exist in the fresh temporary directory, so a successful save
        // has to create them itself.
        const QString path = dir.filePath(QStringLiteral("a/b/notes.pdf"));
        QCOMPARE(attempt(LessonSaves::fetchPdfTo(backend.url(QStringLiteral("notes.pdf")), path)), error);
        QCOMPARE(QFile::exists(path), error.isEmpty());
        if (error.isEmpty()) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), body);
        }
        // Nothing half written stays beside it.
        const QStringList left = QDir(dir.filePath(QStringLiteral("a/b"))).entryList(QDir::Files);
        // A missing folder lists as empty too, so the count of 0 holds whether or not a refused
        // save got as far as creating a/b.
        QCOMPARE(left.size(), error.isEmpty() ? 1 : 0);
        // Only web addresses are fetched.
        QCOMPARE(attempt(LessonSaves::fetchPdfTo(QStringLiteral("file:///etc/hosts"), path + QStringLiteral("x"))),
            QStringLiteral("Invalid PDF address."));
    }

    // A connection closed before the announced length is an interrupted save, never a whole PDF.
    void aPdfCutShortIsNotKept()
    {
        RawHttpResponder cut;
        // The reply announces 5000 bytes and delivers 23. Its status, type and first bytes are
        // those of a real PDF, so the missing length is the only thing that can give it away.
        cut.setReply("HTTP/1.1 200 OK\r\nContent-Type: application/pdf\r\nContent-Length: 5000\r\n\r\n%PDF-1.7 only the start");
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Lesson.pdf"));
        QCOMPARE(attempt(LessonSaves::fetchPdfTo(cut.url(QStringLiteral("/Lesson.pdf")), path)),
            QStringLiteral("The PDF download was interrupted. Please try again."));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList());
    }

    void linkedPdfsGoToThePublicFolderUnderFreshNames()
    {
        ShellFixture f;
        QTemporaryDir dir;
        // Saves go into this test's temporary directory, which disappears with the test. That is
        // why the setting is taken back in the last line.
        PublicDownloads::setFolder(dir.filePath(QStringLiteral("Downloads/KestovarZudevucoaching")));
        f.backend.on("GET", QStringLiteral("/guide.PDF"), FakeResponse::text("%PDF-1.7", 200, "application/pdf"));
        QWidget context;
        finishOrThrow(CatalogueParts::saveLinkedPdf(f.backend.url(QStringLiteral("guide.PDF")), &context));
        QVERIFY(f.notice().startsWith(QStringLiteral("Saved to ")));
        // The same link is saved a second time on purpose: two files must exist afterwards, so the
        // second save may not overwrite the first. The link ends in .PDF while the saved names
        // must end in lower-case .pdf.
        finishOrThrow(CatalogueParts::saveLinkedPdf(f.backend.url(QStringLiteral("guide.PDF")), &context));
        const QStringList files = QDir(PublicDownloads::folder()).entryList(QDir::Files, QDir::Name);
        QCOMPARE(files.size(), 2);
        for (const QString &name : files)
            QVERIFY2(name.startsWith(QStringLiteral("KestovarZudevucoaching-")) && name.endsWith(QStringLiteral(".pdf")),
                qPrintable(name));

        // A failed fetch writes nothing and says why.
        f.backend.on("GET", QStringLiteral("/gone.pdf"), FakeResponse::text("missing", 404));
        // The call is expected to finish without an exception although the server answers 404; the
        // failure reaches the user as a notice instead.
        finishOrThrow(CatalogueParts::saveLinkedPdf(f.backend.url(QStringLiteral("gone.pdf")), &context));
        QVERIFY(f.waitForNotice(QStringLiteral("Download failed: This PDF is no longer available.")));
        QCOMPARE(QDir(PublicDownloads::folder()).entryList(QDir::Files).size(), 2);
        PublicDownloads::setFolder(QString());
    }

    void theHeadCheckOfAVideoLink()
    {
        FakeBackend backend;
        // Some servers refuse HEAD for files they would serve with GET, so a 405 must count as a
        // usable link, unlike the 404 below.
        backend.onHandler("HEAD", QStringLiteral("/v.mp4"), [](const RecordedRequest &) {
            return FakeResponse::text({}, 405);
        });
        // The type carries a charset parameter, so comparing the whole header with "text/html"
        // would not recognise the page.
        backend.onHandler("HEAD", QStringLiteral("/page"), [](const RecordedRequest &) {
            return FakeResponse::text({}, 200, "text/html; charset=utf-8");
        });
        backend.onHandler("HEAD", QStringLiteral("/missing.mp4"), [](const RecordedRequest &) {
            return FakeResponse::text({}, 404);
        });
        QCOMPARE(check(backend.url(QStringLiteral("v.mp4"))), QString());
        QCOMPARE(check(backend.url(QStringLiteral("page"))), QStringLiteral("Download link opened a web page instead of video."));
        QCOMPARE(check(backend.url(QStringLiteral("missing.mp4"))), QStringLiteral("Download link returned HTTP 404."));
        const RecordedRequest head = backend.requestsTo(QStringLiteral("/v.mp4")).first();
        // The link may lead to any host, so the request has to look like a phone browser's and
        // must not carry the authorization header.
        QCOMPARE(head.header("accept"), QByteArray("video/mp4,video/*,*/*"));
        QVERIFY(head.header("user-agent").startsWith("Mozilla/5.0 (Linux; Android 13)"));
        QVERIFY(!head.hasHeader("authorization"));
        // No request at all for a link without a web scheme.
        const int before = int(backend.requests().size());
        for (const char *link : { "video.mp4", "file:///etc/passwd", "ftp://x.example/v.mp4" })
            QCOMPARE(check(QString::fromLatin1(link)), QStringLiteral("Invalid video download URL."));
        // The unchanged count shows that the three links were refused before anything went over
        // the network, and not because a request failed.
        QCOMPARE(int(backend.requests().size()), before);
    }

    // A claim is held per target path and lasts until it is released: the second claim fails, and
    // after the release the same path can be claimed again. The last release leaves no claim
    // behind for tests that run later.
    void aSecondSaveOfTheSameTargetIsRefused()
    {
        QVERIFY(LessonSaves::claim(QStringLiteral("/x/a.mp4")));
        QVERIFY(!LessonSaves::claim(QStringLiteral("/x/a.mp4")));
        LessonSaves::release(QStringLiteral("/x/a.mp4"));
        QVERIFY(LessonSaves::claim(QStringLiteral("/x/a.mp4")));
        LessonSaves::release(QStringLiteral("/x/a.mp4"));
    }
};

KESTOVAR_TEST(CatalogueSavesTest)
#include "catalogue_saves_test.moc"
