// Saving a copy into the user's Downloads folder: the names, the checks of the reply, and that
// nothing half-written stays.

#include "fake_backend.h"
#include "shell_fixture.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "app/screen/common/download_helper.h"
#include "platform/async/fake_clock.h"
#include "platform/storage/public_downloads.h"

#include <QDir>
#include <QTemporaryDir>

#include <algorithm>
#include <QTest>

namespace {

// What the student would have seen.
struct Seen {
    // Kept in the order of the calls, since the tests check which event came first and which came
    // last.
    QStringList events;
    // Set only by a completed save, as failure is only by a failed one; otherwise they stay empty.
    QString savedPath;
    QString failure;
};

// Installs callbacks that write into seen by reference, so seen must live until the save has
// finished and cleanup() has replaced the presenter. Progress is stored as the text the user would
// read, not as the fraction.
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

// Most tests here register a reply, run a real save through the presenter from record() and then
// read the public folder. They compare the whole folder listing, so each needs a folder that
// starts without files.
class DownloadHelperTest : public QObject
{
    Q_OBJECT
private slots:
    // The callbacks point at a local Seen of the finished test and must not be called after it.
    void cleanup() { DownloadHelper::setPresenter({}); }

    void names_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("cleanName");
        QTest::addColumn<QString>("cleanExtension");
        // The extension is cut off first, in any letter case. Then the space, the colon and the
        // question mark each become one underscore: "Unit 1: Sets?" gives "Unit_1__Sets_", with
        // two in a row for the colon and the space after it.
        QTest::newRow("reserved characters and the extension") << "Unit 1: Sets?.PDF"
                                                               << "pdf"
                                                               << "Unit_1__Sets_"
                                                               << "pdf";
        // The wanted extension is cleaned as well: ".Docx" loses its dot and becomes "docx", which
        // then matches the end of the name and is cut from it.
        QTest::newRow("document extension") << "Syllabus.docx"
                                            << ".Docx"
                                            << "Syllabus"
                                            << "docx";
        // No letter or digit is left after cleaning, so the default "pdf" is used.
        QTest::newRow("punctuation only extension") << "Paper"
                                                    << ".-!"
                                                    << "Paper"
                                                    << "pdf";
        // The slashes become underscores and the dots may stay, because without a separator they
        // cannot lead to another folder.
        QTest::newRow("path pieces stay one name") << "../../etc/passwd"
                                                   << "pdf"
                                                   << ".._.._etc_passwd"
                                                   << "pdf";
        // A name of dots alone would mean a folder, so it is replaced as a whole.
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
        // The extension has to be cleaned before the name, because cleanName compares the end of
        // the name with the clean form.
        const QString ext = DownloadHelper::cleanExtension(extension);
        QCOMPARE(ext, cleanExtension);
        QCOMPARE(DownloadHelper::cleanName(name, ext), cleanName);
        // 17 is the stamp that sets saves of one name apart: "Syllabus" gives
        // /d/KestovarZudevucoaching-Syllabus-17.docx.
        QCOMPARE(DownloadHelper::targetPath("/d", DownloadHelper::cleanName(name, ext), 17, ext),
            "/d/KestovarZudevucoaching-" + cleanName + "-17." + ext);
    }

    void progressText()
    {
        QCOMPARE(DownloadHelper::progressText(0), QStringLiteral("Connecting..."));
        // The percentage is rounded, not cut: 45.6 becomes 46. Zero has its own text, since
        // nothing has arrived by then.
        QCOMPARE(DownloadHelper::progressText(0.456), QStringLiteral("Downloading... 46%"));
        QCOMPARE(DownloadHelper::progressText(1), QStringLiteral("Downloading... 100%"));
    }

    // A whole PDF is saved under its public name; refused replies leave nothing behind.
    void savesOnlyValidReplies_data()
    {
        // An empty failure column means that the save must succeed; otherwise it holds the exact
        // message expected.
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("failure");
        QTest::newRow("pdf") << "/f/notes.pdf"
                             << "pdf"
                             << "";
        // The server answers 200 here, so the refusal must come from what was sent and not from
        // the status.
        QTest::newRow("not a pdf") << "/f/page"
                                   << "pdf"
                                   << "The server did not return a valid PDF. Please try again.";
        // The same 404 gives two messages: a PDF has its own wording, while other files name the
        // HTTP status.
        QTest::newRow("pdf 404") << "/f/missing"
                                 << "pdf"
                                 << "This PDF is no longer available.";
        QTest::newRow("other file 404") << "/f/missing"
                                        << "docx"
                                        << "Download failed (HTTP 404).";
        QTest::newRow("zip") << "/f/archive"
                             << "zip"
                             << "";
        QTest::newRow("web page as zip") << "/f/page"
                                         << "zip"
                                         << "The server did not return a valid file. Please try again.";
        QTest::newRow("web page as video") << "/f/page"
                                           << "mp4"
                                           << "The server did not return a valid file. Please try again.";
        QTest::newRow("empty video") << "/f/empty"
                                     << "mp4"
                                     << "The server did not return a valid file. Please try again.";
        QTest::newRow("video") << "/f/clip"
                               << "mp4"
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
        // The length is given explicitly: 2 letters, 2 control bytes and "rest" make 8.
        f.backend.on("GET", "/f/archive", FakeResponse::text(QByteArray("PK\x03\x04rest", 8), 200, "application/zip"));
        f.backend.on("GET", "/f/empty", FakeResponse::text(QByteArray(), 200, "video/mp4"));
        // The body starts with NUL bytes, so without the length of 12 it would be taken as empty.
        // The literal is split because \x18 would otherwise take the f of "ftyp" as another hex
        // digit.
        f.backend.on("GET", "/f/clip", FakeResponse::text(QByteArray("\0\0\0\x18" "ftypmp42", 12), 200, "video/mp4"));
        Seen seen;
        record(seen);
        finishOrThrow(DownloadHelper::downloadToPublicStorage("Unit 1", f.backend.url(path), extension, "File"));
        const QStringList files = QDir(PublicDownloads::folder()).entryList(QDir::Files);
        QCOMPARE(seen.events.first(), QStringLiteral("progress"));
        QVERIFY(seen.events.contains("close"));
        if (failure.isEmpty()) {
            QCOMPARE(seen.events.last(), QStringLiteral("complete File"));
            QCOMPARE(files.size(), 1);
            // Only the start and the end of the name are checked, because the stamp between them
            // comes from the running clock.
            QVERIFY(files.first().startsWith("KestovarZudevucoaching-Unit_1-"));
            QVERIFY(files.first().endsWith("." + extension));
            QCOMPARE(QFileInfo(seen.savedPath).fileName(), files.first());
            QVERIFY(!f.backend.requests().last().hasHeader("authorization"));
        } else {
            QCOMPARE(seen.failure, failure);
            // Nothing may remain under any name, which covers a part file as well as a final one.
            QVERIFY(files.isEmpty());
        }
    }

    // A link planted at the part name or the final name is never written through, and a part
    // file left by a killed save is gone after the next save.
    void plantedLinksAndLeftoversAreNotKept()
    {
        ShellFixture f;
        // With the clock standing still, the test can work out the name the save will choose and
        // plant links there beforehand.
        FakeClock clock;
        clock.install();
        f.backend.on("GET", "/f/notes.pdf", FakeResponse::text("%PDF-1.4 body", 200, "application/pdf"));
        const QString folder = PublicDownloads::folder();
        QTemporaryDir outside;
        const QString victim = outside.filePath(QStringLiteral("victim.txt"));
        QFile file(victim);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("keep");
        file.close();
        // The stamp is the clock's milliseconds times 1000, so a time of 5 ms would give 5000. It
        // must be built the same way as in the save, or the links would sit at names that are
        // never tried.
        const QString target = DownloadHelper::targetPath(folder, QStringLiteral("Unit_1"),
            Clock::instance().nowMs() * 1000, QStringLiteral("pdf"));
        QVERIFY(QFile::link(victim, target + QStringLiteral(".part")));
        QVERIFY(QFile::link(victim, target));
        const QString leftover = folder + QStringLiteral("/KestovarZudevucoaching-Old-1.mp4.part");
        QFile stale(leftover);
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write("half");
        stale.close();
        // The file is opened again because setFileTime needs an open file, and the time is set
        // after the content was written so that the write cannot renew it. One hour back marks the
        // file as abandoned; this uses the system time, as file times do, and not the fake clock.
        QVERIFY(stale.open(QIODevice::ReadWrite));
        QVERIFY(stale.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
        stale.close();
        // A fresh part file may be another save's transfer: it stays.
        const QString fresh = folder + QStringLiteral("/KestovarZudevucoaching-Busy-2.pdf.part");
        QFile busy(fresh);
        QVERIFY(busy.open(QIODevice::WriteOnly));
        busy.close();
        Seen seen;
        record(seen);
        finishOrThrow(DownloadHelper::downloadToPublicStorage("Unit 1", f.backend.url("/f/notes.pdf"), "pdf", "File"));
        // The fake clock is a local object, so it is taken out before it goes out of scope.
        Clock::setInstance(nullptr);
        QCOMPARE(seen.events.last(), QStringLiteral("complete File"));
        // The planned name was taken by a link, so the save had to move on to another one.
        QVERIFY(seen.savedPath != target);
        QVERIFY(!QFileInfo(seen.savedPath).isSymLink());
        // "%PDF-1.4 body" is 13 bytes long.
        QCOMPARE(QFileInfo(seen.savedPath).size(), 13);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("keep"));
        QVERIFY(!QFileInfo::exists(leftover));
        // The fresh part file must be the only one left, so the planted link at the part name has
        // to be gone too. QDir::System also lists links whose target is missing.
        QCOMPARE(QDir(folder).entryList({ QStringLiteral("*.part") }, QDir::Files | QDir::System),
            QStringList { QFileInfo(fresh).fileName() });
    }

    // A body shorter than the length the server announced is never counted complete.
    void cutBodyIsNotKept()
    {
        ShellFixture f;
        RawHttpResponder raw;
        // The body starts like a real PDF, so its content gives no reason to refuse it. Only the
        // length does: 9 + 300 = 309 bytes arrive where 4000 were announced.
        raw.setReply(QByteArray("HTTP/1.1 200 OK\r\nContent-Type: application/pdf\r\nContent-Length: 4000\r\n\r\n")
            + "%PDF-1.4 " + QByteArray(300, 'x'));
        Seen seen;
        record(seen);
        finishOrThrow(DownloadHelper::downloadToPublicStorage("Unit 1", raw.url("/cut.pdf"), "pdf", "File"));
        QCOMPARE(seen.events.last(), QStringLiteral("failed"));
        QVERIFY(QDir(PublicDownloads::folder()).entryList(QDir::Files | QDir::System).isEmpty());
    }

    // Two saves of one name in the same millisecond keep both files.
    void sameMillisecondSavesKeepBoth()
    {
        ShellFixture f;
        // The still clock gives both saves the same stamp and so the same first choice of name.
        FakeClock clock;
        clock.install();
        f.backend.on("GET", "/f/a.pdf", FakeResponse::text("%PDF-1.4 first", 200, "application/pdf"));
        f.backend.on("GET", "/f/b.pdf", FakeResponse::text("%PDF-1.4 second one", 200, "application/pdf"));
        Seen seen;
        record(seen);
        // Both saves are started before either is waited for, so they can overlap; one after the
        // other would be an easier case.
        auto first = DownloadHelper::downloadToPublicStorage("Notes", f.backend.url("/f/a.pdf"), "pdf", "File");
        auto second = DownloadHelper::downloadToPublicStorage("Notes", f.backend.url("/f/b.pdf"), "pdf", "File");
        finishOrThrow(std::move(first));
        finishOrThrow(std::move(second));
        Clock::setInstance(nullptr);
        QCOMPARE(seen.events.count(QStringLiteral("complete File")), 2);
        const QStringList files = QDir(PublicDownloads::folder()).entryList(QDir::Files);
        QCOMPARE(files.size(), 2);
        QList<qint64> sizes;
        for (const QString &name : files)
            sizes << QFileInfo(PublicDownloads::folder() + QLatin1Char('/') + name).size();
        std::sort(sizes.begin(), sizes.end());
        // The sizes tell the two bodies apart: 9 + 5 = 14 and 9 + 10 = 19 bytes. They are sorted
        // because it is not fixed which save gets which name.
        QCOMPARE(sizes, (QList<qint64> { 14, 19 }));
    }

    void fetchesOnlyWebAddresses()
    {
        ShellFixture f;
        Seen seen;
        record(seen);
        finishOrThrow(DownloadHelper::downloadToPublicStorage("x", "file:///etc/hostname"));
        // A refused address still opens and closes the progress display before the failure is
        // shown, and no progress text comes between them.
        QCOMPARE(seen.events, QStringList({ "progress", "close", "failed" }));
        QVERIFY(QDir(PublicDownloads::folder()).entryList(QDir::Files).isEmpty());
    }
};

KESTOVAR_TEST(DownloadHelperTest)
#include "download_helper_test.moc"
