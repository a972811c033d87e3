/*
 * Exercises the offline library on real files below a temporary root: scanning, sidecars,
 * grouping, repair, deletion and refused paths. The tests lay out files with writeFile(), call the
 * library, then check both its answers and what is left on disk. The library is one shared
 * instance, so the tests are kept apart by init(), which gives StandardFolders a fresh root and
 * installs a clock with a known time, and by cleanup(), which takes both away again.
 */
#include "app/desktop/media/downloads/desktop_offline_library.h"
#include "platform/async/fake_clock.h"
#include "platform/storage/standard_folders.h"
#include "test_helpers.h"
#include "test_registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Asked anew on each call, because the root changes from test to test and a stored path would
// point into an earlier folder.
QString documents()
{
    return StandardFolders::documents();
}

// Creates missing parent folders, so a test can name a deep path directly. A failed QVERIFY marks
// the test as failed but by default returns only from this helper, and the caller carries on.
void writeFile(const QString &path, const QByteArray &bytes, int ageSeconds = 0)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    file.close();
    // The time is set through a second open, after the content is flushed and closed, so that
    // writing can't renew it. Ages count back from the system clock, not from m_clock; 300 is
    // older than 100.
    if (ageSeconds) {
        QFile touched(path);
        QVERIFY(touched.open(QIODevice::ReadWrite));
        QVERIFY(
            touched.setFileTime(QDateTime::currentDateTime().addSecs(-ageSeconds), QFileDevice::FileModificationTime));
    }
}

// The marker for a file that can't be opened differs from empty content, so a comparison tells a
// missing sidecar from an empty one.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

// Qt Test runs the private slots as tests, with init() and cleanup() around each data row too. A
// slot ending in _data fills the table that its namesake reads with QFETCH.
class OfflineLibraryTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_root;
    std::unique_ptr<FakeClock> m_clock;
    DesktopOfflineLibrary &library = DesktopOfflineLibrary::instance();

private slots:
    void init()
    {
        // Replacing the pointer destroys the previous QTemporaryDir, which deletes its folder, so
        // nothing from an earlier row can turn up in a scan.
        m_root = std::make_unique<QTemporaryDir>();
        StandardFolders::setRoot(m_root->path());
        QDir().mkpath(documents());
        // The 250 milliseconds are there to show that downloadedAt keeps fractions of a second.
        m_clock = std::make_unique<FakeClock>(QDateTime(QDate(2026, 3, 9), QTime(14, 5, 7, 250)));
        m_clock->install();
    }
    void cleanup()
    {
        // Detached while m_clock still exists; the next init() replaces that object.
        Clock::setInstance(nullptr);
        StandardFolders::setRoot(QString());
    }

    // What the scan makes of files without sidecars, and what it never lists.
    void scanWithoutSidecars_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("course");
        QTest::addColumn<QString>("subTopic");
        QTest::newRow("course and sub-topic folders") << "video_courses/Maths/Algebra/Intro_to_sets_720p.mp4"
                                                      << "Intro to sets 720p"
                                                      << "Maths"
                                                      << "Algebra";
        // The extension is matched regardless of case, and a file with no folder below its course
        // gets the sub-topic "General".
        QTest::newRow("capital extension") << "video_courses/Maths/CLIP.MP4"
                                           << "CLIP"
                                           << "Maths"
                                           << "General";
        // The course is the first part of the path below the root, which for a loose file is its
        // own name, extension included.
        QTest::newRow("directly in the root") << "video_courses/loose.mp4"
                                              << "loose"
                                              << "loose.mp4"
                                              << "General";
        QTest::newRow("e-book") << "pdf_courses/My_Book/E-book/notes.pdf"
                                << "notes"
                                << "My_Book"
                                << "E-book";
    }
    void scanWithoutSidecars()
    {
        QFETCH(QString, relative);
        const QString path = documents() + "/" + relative;
        // 1572864 is 1.5 * 1024 * 1024, so the "1.50 MB" expected below pins both the binary
        // megabyte and the two decimals.
        writeFile(path, QByteArray(1572864, 'x'));
        // Never listed: partial files, sidecars, other kinds.
        writeFile(path + ".part", "p");
        writeFile(documents() + "/video_courses/Maths/x.mp4.part", "p");
        writeFile(documents() + "/video_courses/Maths/notes.txt", "t");
        const bool video = relative.startsWith("video_courses");
        const QList<DesktopOfflineMediaRecord> items
            = runOrThrow(video ? library.listVideoItems() : library.listPdfItems());
        QCOMPARE(items.size(), 1);
        const DesktopOfflineMediaRecord &item = items.first();
        QCOMPARE(item.path, path);
        QTEST(item.title, "title");
        QTEST(item.course, "course");
        QTEST(item.subTopic, "subTopic");
        // Without a sidecar, the folder below the course is read as the sub-topic, so the topic
        // has no source and falls back.
        QCOMPARE(item.topic, QString("General"));
        QCOMPARE(item.quality, QString());
        QCOMPARE(item.size, QString("1.50 MB"));
        QCOMPARE(runOrThrow(video ? library.totalVideoBytes() : library.totalPdfBytes()), qint64(1572864));
    }

    // The file lies in Maths/Algebra, but the record names other values: the course is " Maths Pro
    // " and the sub-topic "Sets". The listing must follow the record, which shows that the sidecar
    // outranks the path.
    void sidecarIsOneLineInKeyOrderAndWins()
    {
        const QString path = documents() + "/video_courses/Maths/Algebra/lesson_720p.mp4";
        writeFile(path, "");
        finishOrThrow(library.recordVideoDownload("lesson_720p.mp4", path, " Maths Pro ", "720p",
            "https://cdn.example/v.mp4?sig=SECRET&exp=1#t", "Sets", "  Sets lesson  ", "Algebra"));
        // Compared byte for byte, so key order and the lack of spacing count. Outer blanks are
        // stored as given, while the source URL loses its query and fragment.
        const QByteArray expected = "{\"contentType\":\"video\",\"filePath\":\"" + path.toUtf8()
            + "\",\"fileName\":\"lesson_720p.mp4\",\"title\":\"  Sets lesson  \",\"packageTitle\":\" Maths Pro "
              "\",\"course\":\" Maths Pro \",\"topic\":\"Algebra\",\"subTopic\":\"Sets\",\"quality\":\"720p\","
              "\"sourceUrl\":\"https://cdn.example/v.mp4\",\"downloadedAt\":\"2026-03-09T14:05:07.250\"}";
        QCOMPARE(readFile(path + ".meta.json"), expected);

        const DesktopOfflineMediaRecord item = runOrThrow(library.listVideoItems()).first();
        // Trimming happens on reading: the sidecar still holds "  Sets lesson  ".
        QCOMPARE(item.title, QString("Sets lesson"));
        QCOMPARE(item.course, QString("Maths Pro"));
        QCOMPARE(item.topic, QString("Algebra"));
        QCOMPARE(item.subTopic, QString("Sets"));
        QCOMPARE(item.quality, QString("720p"));
        // The media file is empty, and a size of zero is still listed as a formatted number.
        QCOMPARE(item.size, QString("0.00 MB"));

        // A PDF sidecar has no quality; a second record replaces the first whole.
        const QString pdf = documents() + "/pdf_courses/C/T/S/doc-1.pdf";
        writeFile(pdf, "%PDF");
        finishOrThrow(library.recordPdfDownload("doc-1.pdf", pdf, "C", "u", "S", "first", "T"));
        finishOrThrow(library.recordPdfDownload("doc-1.pdf", pdf, "C", "u", "S", "second", "T"));
        const QByteArray pdfSidecar = readFile(pdf + ".meta.json");
        QVERIFY(pdfSidecar.startsWith("{\"contentType\":\"pdf\""));
        QVERIFY(!pdfSidecar.contains("quality") && !pdfSidecar.contains("first") && pdfSidecar.contains("second"));
        // No temporary file is left beside it.
        QCOMPARE(QDir(QFileInfo(pdf).path()).entryList(QDir::Files).size(), 2);
    }

    void brokenSidecarsFallBackToThePath_data()
    {
        QTest::addColumn<QByteArray>("sidecar");
        // The sidecar exists here but holds no bytes, unlike a file that has none.
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("truncated") << QByteArray("{\"course\":\"X");
        QTest::newRow("not an object") << QByteArray("[1,2]");
        // The JSON itself parses; null, an array and a blank string stand where names are
        // expected.
        QTest::newRow("wrong types") << QByteArray("{\"course\":null,\"title\":[],\"subTopic\":\" \"}");
        // 0xE9 opens a three-byte UTF-8 sequence, and the quote after it can't continue one, so
        // the text is invalid.
        QTest::newRow("not UTF-8") << QByteArray("{\"course\":\"caf\xe9\"}");
    }
    void brokenSidecarsFallBackToThePath()
    {
        QFETCH(QByteArray, sidecar);
        const QString path = documents() + "/video_courses/Maths/Algebra/a_b.mp4";
        writeFile(path, "v");
        writeFile(path + ".meta.json", sidecar);
        const DesktopOfflineMediaRecord item = runOrThrow(library.listVideoItems()).first();
        QCOMPARE(item.course, QString("Maths"));
        QCOMPARE(item.subTopic, QString("Algebra"));
        // The wrong-types row may show its array title as the text "[]"; otherwise the title comes
        // from the file name, a_b read as "a b".
        QVERIFY(item.title == "a b" || item.title == "[]");
    }

    // New leads because its newest file is 100 seconds old against 300 for Old. Its sub-topics go
    // by name instead: B comes before b although b holds the newer file, and d and e share a
    // single B entry. The folders b and B need a file system that tells case apart.
    void groupsKeepNewestCourseFirstAndSortSubTopics()
    {
        writeFile(documents() + "/video_courses/Old/x/a.mp4", "v", 300);
        writeFile(documents() + "/video_courses/New/b/c.mp4", "v", 100);
        writeFile(documents() + "/video_courses/New/B/d.mp4", "v", 200);
        writeFile(documents() + "/video_courses/New/B/e.mp4", "v", 250);
        const CourseGroups groups = runOrThrow(library.groupVideoCourses());
        QCOMPARE(groups.size(), size_t(2));
        QCOMPARE(groups[0].first, QString("New"));
        QCOMPARE(groups[0].second, QStringList({ "B", "b" }));
        QCOMPARE(groups[1].first, QString("Old"));
    }

    // A sidecar is orphaned when its media file is missing. The partial file of gone.mp4 doesn't
    // count as that media, yet it must itself survive, and the PDF root is repaired as well as the
    // video root.
    void repairDeletesOnlyOrphanedSidecars()
    {
        const QString kept = documents() + "/video_courses/C/S/kept.mp4";
        const QString gone = documents() + "/video_courses/C/S/gone.mp4";
        writeFile(kept, "v");
        writeFile(kept + ".meta.json", "{}");
        writeFile(gone + ".meta.json", "{}");
        writeFile(gone + ".part", "p");
        writeFile(documents() + "/pdf_courses/B/x.pdf.meta.json", "{}");
        finishOrThrow(library.repair());
        QVERIFY(QFile::exists(kept + ".meta.json"));
        QVERIFY(!QFile::exists(gone + ".meta.json"));
        QVERIFY(QFile::exists(gone + ".part"));
        QVERIFY(!QFile::exists(documents() + "/pdf_courses/B/x.pdf.meta.json"));
    }

    void deleteRemovesEmptiedFoldersUpToDocuments()
    {
        const QString path = documents() + "/video_courses/Maths/Algebra/a.mp4";
        writeFile(path, "v");
        writeFile(path + ".meta.json", "{}");
        finishOrThrow(library.deleteVideo(path));
        QVERIFY(!QFile::exists(path) && !QFile::exists(path + ".meta.json"));
        // Algebra, Maths and the root folder each became empty in turn; the climb stops at the
        // documents folder.
        QVERIFY(!QFileInfo::exists(documents() + "/video_courses"));
        QVERIFY(QFileInfo(documents()).isDir());
        QVERIFY(runOrThrow(library.listVideoItems()).isEmpty());
        // Only the listing ran since the root was found missing, so it's the listing that creates
        // it again.
        QVERIFY(QFileInfo(documents() + "/video_courses").isDir());

        // A folder that still holds something stays.
        writeFile(documents() + "/pdf_courses/B/E-book/one.pdf", "1");
        writeFile(documents() + "/pdf_courses/B/two.pdf", "2");
        // deleteVideo() takes a path under the PDF root too. E-book goes because it's now empty,
        // while B stays for two.pdf.
        finishOrThrow(library.deleteVideo(documents() + "/pdf_courses/B/E-book/one.pdf"));
        QVERIFY(!QFileInfo::exists(documents() + "/pdf_courses/B/E-book"));
        QVERIFY(QFile::exists(documents() + "/pdf_courses/B/two.pdf"));
    }

    void pathsOutsideTheLibraryAreRefused_data()
    {
        QTest::addColumn<QString>("relative");
        // The text begins with a library root but resolves to a file beside it, so comparing
        // prefixes alone would let it through.
        QTest::newRow("dot dot") << "video_courses/../downloads_metadata.json";
        QTest::newRow("beside the roots") << "elsewhere/a.mp4";
        // No part of this path looks wrong; only resolving the link shows that the file lies in
        // elsewhere.
        QTest::newRow("through a link") << "video_courses/link/a.mp4";
    }
    void pathsOutsideTheLibraryAreRefused()
    {
        QFETCH(QString, relative);
        writeFile(documents() + "/downloads_metadata.json", "{}");
        writeFile(documents() + "/elsewhere/a.mp4", "v");
        QDir().mkpath(documents() + "/video_courses");
        QVERIFY(QFile::link(documents() + "/elsewhere", documents() + "/video_courses/link"));
        // Throwing isn't enough: the checks after these calls make sure that nothing was deleted
        // or written before the refusal.
        QVERIFY_THROWS_EXCEPTION(std::exception, finishOrThrow(library.deleteVideo(documents() + "/" + relative)));
        QVERIFY_THROWS_EXCEPTION(std::exception,
            finishOrThrow(
                library.recordVideoDownload("a.mp4", documents() + "/" + relative, "C", "q", "u", "S", "T", "T")));
        QVERIFY(QFile::exists(documents() + "/downloads_metadata.json"));
        QVERIFY(QFile::exists(documents() + "/elsewhere/a.mp4"));
        // Recording through the link would have put its sidecar here, next to the real file.
        QVERIFY(!QFile::exists(documents() + "/elsewhere/a.mp4.meta.json"));
        // The linked folder adds nothing to the scan.
        QVERIFY(runOrThrow(library.listVideoItems()).isEmpty());
    }

    void clearAllKeepsWhatIsOutsideTheRoots()
    {
        // Clearing must succeed with nothing to remove, without throwing.
        finishOrThrow(library.clearAll()); // neither root present
        writeFile(documents() + "/video_courses/C/a.mp4", "v");
        writeFile(documents() + "/pdf_courses/C/a.pdf", "p");
        writeFile(documents() + "/downloads_metadata.json", "{}");
        finishOrThrow(library.clearAll());
        QVERIFY(!QFileInfo::exists(documents() + "/video_courses"));
        QVERIFY(!QFileInfo::exists(documents() + "/pdf_courses"));
        QVERIFY(QFile::exists(documents() + "/downloads_metadata.json"));
        // The root is gone at this point, so a missing folder has to total zero rather than fail.
        QCOMPARE(runOrThrow(library.totalVideoBytes()), qint64(0));
    }
};

// The moc output is included below because the Q_OBJECT class is defined in a source file, not in
// a header.
KESTOVAR_TEST(OfflineLibraryTest)
#include "offline_library_test.moc"
