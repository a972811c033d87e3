// Saving a copy into the user's Downloads folder: the names, the checks of the reply, and that
// nothing half-written stays.

#include "shell_fixture.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "app/screen/download/download_helper.h"
#include "platform/storage/public_downloads.h"

#include <QDir>
#include <QTest>

namespace {

// What the student would have seen.
struct Seen {
    QStringList events;
    QString savedPath;
    QString failure;
};

void record(Seen &seen)
{
    DownloadHelper::setPresenter({ [&seen] { seen.events << "progress"; },
        [&seen](double fraction) { seen.events << DownloadHelper::progressText(fraction); },
        [&seen] { seen.events << "close"; },
        [&seen](const QString &path, const QString &label) {
            seen.events << "complete " + label;
            seen.savedPath = path;
        },
        [&seen](const QString &message) {
            seen.events << "failed";
            seen.failure = message;
        } });
}

} // namespace

class DownloadHelperTest : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { DownloadHelper::setPresenter({}); }

    void names_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("cleanName");
        QTest::addColumn<QString>("cleanExtension");
        QTest::newRow("reserved characters and the extension") << "Unit 1: Sets?.PDF"
                                                               << "pdf"
                                                               << "Unit_1__Sets_"
                                                               << "pdf";
        QTest::newRow("document extension") << "Syllabus.docx"
                                            << ".Docx"
                                            << "Syllabus"
                                            << "docx";
        QTest::newRow("punctuation only extension") << "Paper"
                                                    << ".-!"
                                                    << "Paper"
                                                    << "pdf";
        QTest::newRow("path pieces stay one name") << "../../etc/passwd"
                                                   << "pdf"
                                                   << ".._.._etc_passwd"
                                                   << "pdf";
        QTest::newRow("dots only") << ".."
                                   << "pdf"
                                   << "_"
                                   << "pdf";
    }
    void names()
    {
        QFETCH(QString, name);
        QFETCH(QString, extension);
        QFETCH(QString, cleanName);
        QFETCH(QString, cleanExtension);
        const QString ext = DownloadHelper::cleanExtension(extension);
        QCOMPARE(ext, cleanExtension);
        QCOMPARE(DownloadHelper::cleanName(name, ext), cleanName);
        QCOMPARE(DownloadHelper::targetPath("/d", DownloadHelper::cleanName(name, ext), 17, ext),
            "/d/KestovarZudevucoaching-" + cleanName + "-17." + ext);
    }

    void progressText()
    {
        QCOMPARE(DownloadHelper::progressText(0), QStringLiteral("Connecting..."));
        QCOMPARE(DownloadHelper::progressText(0.456), QStringLiteral("Downloading... 46%"));
        QCOMPARE(DownloadHelper::progressText(1), QStringLiteral("Downloading... 100%"));
    }

    // A whole PDF is saved under its public name; refused replies leave nothing behind.
    void savesOnlyValidReplies_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("failure");
        QTest::newRow("pdf") << "/f/notes.pdf"
                             << "pdf"
                             << "";
        QTest::newRow("not a pdf") << "/f/page"
                                   << "pdf"
                                   << "The server did not return a valid PDF. Please try again.";
        QTest::newRow("pdf 404") << "/f/missing"
                                 << "pdf"
                                 << "This PDF is no longer available.";
        QTest::newRow("other file 404") << "/f/missing"
                                        << "docx"
                                        << "Download failed (HTTP 404).";
        QTest::newRow("other file 200") << "/f/page"
                                        << "zip"
                                        << "";
    }
    void savesOnlyValidReplies()
    {
        QFETCH(QString, path);
        QFETCH(QString, extension);
        QFETCH(QString, failure);
        ShellFixture f;
        f.backend.on("GET", "/f/notes.pdf", FakeResponse::text("%PDF-1.4 body", 200, "application/pdf"));
        f.backend.on("GET", "/f/page", FakeResponse::text("<html></html>", 200, "text/html"));
        f.backend.on("GET", "/f/missing", FakeResponse::text("gone", 404, "text/plain"));
        Seen seen;
        record(seen);
        finishOrThrow(DownloadHelper::downloadToPublicStorage("Unit 1", f.backend.url(path), extension, "File"));
        const QStringList files = QDir(PublicDownloads::folder()).entryList(QDir::Files);
        QCOMPARE(seen.events.first(), QStringLiteral("progress"));
        QVERIFY(seen.events.contains("close"));
        if (failure.isEmpty()) {
            QCOMPARE(seen.events.last(), QStringLiteral("complete File"));
            QCOMPARE(files.size(), 1);
            QVERIFY(files.first().startsWith("KestovarZudevucoaching-Unit_1-"));
            QVERIFY(files.first().endsWith("." + extension));
            QCOMPARE(QFileInfo(seen.savedPath).fileName(), files.first());
            QVERIFY(!f.backend.requests().last().hasHeader("authorization"));
        } else {
            QCOMPARE(seen.failure, failure);
            QVERIFY(files.isEmpty());
        }
    }

    void fetchesOnlyWebAddresses()
    {
        ShellFixture f;
        Seen seen;
        record(seen);
        finishOrThrow(DownloadHelper::downloadToPublicStorage("x", "file:///etc/hostname"));
        QCOMPARE(seen.events, QStringList({ "progress", "close", "failed" }));
        QVERIFY(QDir(PublicDownloads::folder()).entryList(QDir::Files).isEmpty());
    }
};

KESTOVAR_TEST(DownloadHelperTest)
#include "download_helper_test.moc"
