// The phone Downloads screen while a finished download settles: the download has left the task
// list but the library does not list its file yet. The screen never says the library is empty then.

#include "downloads_support.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "app/screen/download/download_video.h"

#include <QCoreApplication>
#include <QTest>

namespace {

const QString kPath = QStringLiteral("/offline/Maths/Sets/Sets_and_Logic_720p.mp4");

// What the screen shows once the parts a change added are on screen.
QStringList shownTexts(const QWidget *screen)
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    return visibleTexts(screen);
}

bool showsEmpty(const QWidget *screen)
{
    return shownTexts(screen).contains(QStringLiteral("No downloaded courses"));
}

} // namespace

class DownloadsSettleTest : public QObject
{
    Q_OBJECT

private slots:
    // A running download finishes while the page is open: until the library lists its file (or a
    // file load begun after it ends), the list loads and the count holds the video; then the
    // course shows, or, when the library really has nothing, the empty state.
    void finishedDownloadNeverReadsEmpty_data()
    {
        QTest::addColumn<bool>("listed");
        QTest::addColumn<bool>("throughLoad");
        QTest::newRow("file listed") << true << false;
        QTest::newRow("file listed by a later load") << true << true;
        QTest::newRow("a later load lists nothing") << false << true;
    }
    void finishedDownloadNeverReadsEmpty()
    {
        QFETCH(bool, listed);
        QFETCH(bool, throughLoad);
        DownloadsFixture f;
        DownloadTaskView running = taskRow(QStringLiteral("t1"), DownloadTaskState::running, 60);
        running.filePath = kPath;
        f.downloads.downloadTasks = QList<DownloadTaskView> { running };
        auto *screen = new DownloadVideo(true);
        f.open(screen, QStringLiteral("DownloadVideo"));
        QTRY_COMPARE(f.downloads.calls.size(), 6);

        // Finished: the row leaves the task list before the library is read again.
        f.downloads.downloadTasks = QList<DownloadTaskView> {};
        QCOMPARE(screen->settlingCount(), 1);
        QVERIFY(!showsEmpty(screen));
        QVERIFY(shownTexts(screen).contains(QStringLiteral("Loading downloads")));
        QVERIFY(shownTexts(screen).contains(QStringLiteral("1 videos")));
        if (!grabFolder().isEmpty())
            QVERIFY(f.root->grab().save(grabFolder() + QStringLiteral("/downloads_settling.png")));

        // A load that began before the download finished says nothing about it.
        f.downloads.isLoading = false;
        QVERIFY(!showsEmpty(screen));
        if (throughLoad) {
            f.downloads.isLoading = true;
            QVERIFY(!showsEmpty(screen));
        }
        if (listed)
            f.downloads.downloadedFiles = QList<OfflineFileMap> { savedRow(kPath, QStringLiteral("Sets and Logic"),
                QStringLiteral("Maths"), QStringLiteral("Sets"), QStringLiteral("Basics"), 1) };
        QVERIFY(!showsEmpty(screen));
        if (throughLoad)
            f.downloads.isLoading = false;
        QCOMPARE(screen->settlingCount(), 0);
        QTRY_COMPARE(showsEmpty(screen), !listed);
        QVERIFY(!shownTexts(screen).contains(QStringLiteral("Loading downloads")));
        QVERIFY(shownTexts(screen).contains(listed ? QStringLiteral("1 videos") : QStringLiteral("0 videos")));
    }

    // A download cancelled or failed stays in the task list: nothing settles.
    void stoppedDownloadDoesNotSettle()
    {
        DownloadsFixture f;
        DownloadTaskView running = taskRow(QStringLiteral("t1"), DownloadTaskState::running, 60);
        running.filePath = kPath;
        f.downloads.downloadTasks = QList<DownloadTaskView> { running };
        auto *screen = new DownloadVideo(true);
        f.open(screen, QStringLiteral("DownloadVideo"));
        running.status = DownloadTaskState::failed;
        f.downloads.downloadTasks = QList<DownloadTaskView> { running };
        QCOMPARE(screen->settlingCount(), 0);
        QVERIFY(showsEmpty(screen));
    }
};

KESTOVAR_TEST(DownloadsSettleTest)
#include "downloads_settle_test.moc"
