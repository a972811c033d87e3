// The offline folders walked as a student does: course, topic, sub-topic, a saved video deleted there,
// then back out to the Downloads screen, each page left deleted (a freed row value shows at once
// under AddressSanitizer).

#include "downloads_support.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "app/screen/download/download_video.h"
#include "app/screen/download/offline_folders.h"

#include <QTest>

namespace {

// Walks three saved rows that share one course, topic and sub-topic through the real navigator by
// clicks, deletes one, then pops the pages one by one. Widgets are looked up by object name and
// only visible ones count, so a hidden widget with the same name is never clicked. settle() runs
// between the pops so that a page just left is destroyed before the next one is checked.
QList<QWidget *> allShown(const QWidget *root, const QString &name)
{
    QList<QWidget *> out;
    for (QWidget *widget : root->findChildren<QWidget *>(name)) {
        if (widget->isVisible())
            out << widget;
    }
    return out;
}

QWidget *shown(const QWidget *root, const QString &name)
{
    const QList<QWidget *> all = allShown(root, name);
    return all.isEmpty() ? nullptr : all.first();
}

// Five rounds, because handling one deferred deletion can post another that only the next round
// picks up.
void settle()
{
    for (int i = 0; i < 5; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTest::qWait(20);
    }
}

} // namespace

class OfflineRoadsTest : public QObject
{
    Q_OBJECT
private slots:
    void deletingASavedVideoThenLeaving()
    {
        DownloadsFixture f;
        // /v2 carries the highest last argument, 3, and is listed first in the sub-topic, so
        // deleting row 0 below must record "deleteVideo /v2".
        f.downloads.downloadedFiles = { savedRow("/v1", "One", "Maths", "Algebra", "Sets", 1),
            savedRow("/v2", "Two", "Maths", "Algebra", "Sets", 3) };
        f.downloads.allDownloadedPdfs = { savedRow("/p1", "Notes", "Maths", "Algebra", "Sets", 2) };
        auto *downloads = new DownloadVideo(false);
        f.open(downloads, "DownloadVideo");
        clickWidget(shown(downloads, "offlineCourseCard"));
        QTRY_COMPARE(f.nav->currentRouteName(), QStringLiteral("OfflineCourseScreen"));
        clickWidget(shown(f.nav->currentPage(), "offlineTopicCard"));
        QTRY_COMPARE(f.nav->currentRouteName(), QStringLiteral("OfflineTopicScreen"));
        clickWidget(shown(f.nav->currentPage(), "offlineSubTopicCard"));
        QTRY_COMPARE(f.nav->currentRouteName(), QStringLiteral("OfflineSubTopicScreen"));
        auto *sub = qobject_cast<OfflineSubTopicScreen *>(f.nav->currentPage());
        QVERIFY(sub);
        // Two videos and one PDF share a single list, hence three rows.
        QTRY_COMPARE(allShown(sub, "offlineFileRow").size(), 3);
        clickWidget(shown(allShown(sub, "offlineFileRow")[0], "offlineDelete")); // the newest video
        // Searched from the root, since the confirmation need not be a child of the sub-topic
        // page.
        QTRY_VERIFY(shown(f.root.get(), "offlineDeleteConfirm"));
        clickWidget(shown(f.root.get(), "offlineDeleteConfirm"));
        QTRY_COMPARE(f.downloads.calls.filter("delete"), QStringList({ "deleteVideo /v2" }));
        QTRY_COMPARE(allShown(sub, "offlineFileRow").size(), 2);
        settle();
        for (const char *page : { "OfflineTopicScreen", "OfflineCourseScreen", "DownloadVideo" }) {
            QVERIFY(f.nav->back());
            settle();
            QCOMPARE(f.nav->currentRouteName(), QString::fromLatin1(page));
        }
        // /v1 and /p1 still belong to Maths, so the course must survive the deletion.
        QVERIFY(findByText(downloads, "Maths"));
    }
};

KESTOVAR_TEST(OfflineRoadsTest)
#include "offline_roads_test.moc"
