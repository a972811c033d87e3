// Pictures of the phone Downloads screens at 375 x 812, light and dark, for a look by eye: set
// KESTOVAR_GRAB_DIR to a folder to write them.

#include "downloads_support.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "app/screen/download/download_video.h"
#include "app/screen/download/offline_folders.h"

#include <QTest>

namespace {

// Gives each tab something to show: two courses with both videos and PDFs, and one task each
// running, queued and failed. Call it before the screen is built, so that the first layout already
// has the rows.
void fill(FakeDownloads &downloads)
{
    downloads.downloadedFiles = { savedRow("/v1", "Sets_and_Logic_720p.mp4", "Maths_Foundation", "Algebra", "Sets", 50),
        savedRow("/v2", "Relations_480p.mp4", "Maths_Foundation", "Algebra", "Relations", 40),
        savedRow("/v3", "Cell_Structure_720p.mp4", "Biology Basics", "Cells", "Structure", 30, "1.20 GB") };
    downloads.allDownloadedPdfs
        = { savedRow("/p1", "Algebra_Notes.pdf", "Maths_Foundation", "Algebra", "Sets", 45, "2.40 MB"),
              savedRow("/p2", "Cell_Diagram.pdf", "Biology Basics", "Cells", "Structure", 20, "0.80 MB") };
    downloads.videoStorageMB = 1330.0;
    downloads.pdfStorageMB = 3.2;
    downloads.downloadTasks = { taskRow("r", DownloadTaskState::running, 45, "Trigonometry_Intro_720p.mp4"),
        taskRow("w", DownloadTaskState::queued, 0, "Vectors_480p.mp4"),
        taskRow("f", DownloadTaskState::failed, 62, "Limits_and_Continuity_720p.mp4") };
}

// The theme is part of the file name, so the light and dark rows do not overwrite each other:
// "downloads_recent" in dark gives downloads_recent_dark.png.
QString name(const QString &base, bool dark)
{
    return grabFolder() + QLatin1Char('/') + base + (dark ? QStringLiteral("_dark.png") : QStringLiteral("_light.png"));
}

} // namespace

class DownloadsGrabTest : public QObject
{
    Q_OBJECT
private slots:
    // Runs before each row, and a skip here also skips the row itself, so a normal test run writes
    // no pictures.
    void init()
    {
        if (grabFolder().isEmpty())
            QSKIP("KESTOVAR_GRAB_DIR not set");
    }

    void grabTabs_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void grabTabs()
    {
        QFETCH(bool, dark);
        {
            // The empty screen gets a fixture in its own block, which is gone before the filled
            // one is built.
            DownloadsFixture f(dark);
            f.open(new DownloadVideo(false), "DownloadVideo");
            // Lets the event loop run, so that layout and late parts are done before the picture
            // is taken.
            QTest::qWait(100);
            QVERIFY(f.root->grab().save(name("downloads_empty", dark)));
        }
        DownloadsFixture f(dark);
        fill(f.downloads);
        auto *screen = new DownloadVideo(true);
        f.open(screen, "DownloadVideo");
        QTest::qWait(150);
        QVERIFY(f.root->grab().save(name("downloads_courses", dark)));
        screen->selectTab(DownloadVideo::recent);
        QTest::qWait(150);
        QVERIFY(f.root->grab().save(name("downloads_recent", dark)));
        screen->selectTab(DownloadVideo::issues);
        QTest::qWait(150);
        QVERIFY(f.root->grab().save(name("downloads_issues", dark)));

        // Builds the summaries with the app's own rules from the rows in the fake, so the folder
        // pictures match the courses on the tab. The [0] accesses below rely on fill() having
        // supplied at least one course with a topic and a subtopic.
        const QList<OfflineCourse> courses = OfflineRules::_buildCourseSummaries(
            OfflineRules::_allItems(f.downloads.downloadedFiles(), f.downloads.allDownloadedPdfs()));
        // The folder screens need a refresh to call; this one finishes at once and leaves the rows
        // as they are.
        OfflineParts::Refresh refresh = []() -> QCoro::Task<> { co_return; };
        f.open(new OfflineCourseScreen(courses[0], &f.downloads, refresh), "OfflineCourseScreen");
        QTest::qWait(150);
        QVERIFY(f.root->grab().save(name("downloads_course_folder", dark)));
        f.open(new OfflineSubTopicScreen(courses[0].topics()[0].subTopics()[0], &f.downloads, refresh),
            "OfflineSubTopicScreen");
        QTest::qWait(150);
        QVERIFY(f.root->grab().save(name("downloads_subtopic_folder", dark)));
    }
};

KESTOVAR_TEST(DownloadsGrabTest)
#include "downloads_grab_test.moc"
