/*
 * Takes a downloaded lesson from a file on disk to a visible picture. The fixture video is written
 * under the offline library's video root, the Downloads page finds it on refresh, and a click on
 * its card must lead through the router to the native player with the local file as source. The
 * storage root and the controller registry are shared by the whole process, so they are prepared
 * before the page is built and put back once the navigator is gone.
 */
#include "app/desktop/media/desktop_native_media_player.h"
#include "app/desktop/media/downloads/desktop_downloads_page.h"
#include "media_fixture_support.h"
#include "platform/state/controller_registry.h"
#include "platform/storage/standard_folders.h"
#include "test_helpers.h"
#include "test_registry.h"

#include <QDir>
#include <QFile>
#include <QTest>

// A lesson saved in the offline library plays from the Downloads page with no request at all, as
// it must with the network off.
class OfflinePlaybackTest : public QObject
{
    Q_OBJECT
private slots:
    void savedLessonPlaysWithoutRequests()
    {
        if (!MediaFixtures::instance().available)
            QSKIP(qPrintable(MediaFixtures::instance().why));
        PlayerFixture f;
        QTemporaryDir home;
        StandardFolders::setRoot(home.path());
        ControllerRegistry::instance().reset();
        ControllerRegistry::instance().put(new DownloadedCoursesController);
        const QString folder = DesktopOfflineLibrary::videoRootPath() + QStringLiteral("/Maths/Algebra/Sets");
        QVERIFY(QDir().mkpath(folder));
        const QString path = folder + QStringLiteral("/Intro_to_sets_720p.mp4");
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(MediaFixtures::instance().mp4);
        // Closing flushes the buffered bytes, so the refresh below finds the complete file.
        file.close();

        auto *page = new DesktopDownloadsPage;
        f.nav->push(page, QStringLiteral("downloads"));
        // The refresh has to finish before the tab is switched, as the card clicked below comes
        // from its result.
        finishOrThrow(page->_refresh());
        page->_setTab(DesktopDownloadsPage::recent);
        QCOMPARE(page->recentCards().size(), 1);
        // Requests made while the fixture and the page were set up don't count; from here on the
        // expected number is zero.
        f.api.backend.clearRequests();

        QTest::mouseClick(page->recentCards()[0], Qt::LeftButton);
        auto *router = qobject_cast<DesktopVideoPlayerScreen *>(f.nav->currentPage());
        QVERIFY(router);
        QCOMPARE(router->plan().source.uri, QUrl::fromLocalFile(path));
        DesktopNativeMediaPlayerScreen *player = PlayerFixture::nativeOf(router);
        QVERIFY(player);
        QVERIFY(PlayerFixture::waitForPicture(player));
        // Past several progress-save intervals: a saved file reports nothing.
        f.api.clock.advance(std::chrono::seconds(35));
        // Runs the event loop, so that work set off by the clock's jump gets its chance to send a
        // request before the count is read.
        QTest::qWait(100);
        QCOMPARE(f.api.backend.requests().size(), 0);

        f.nav.reset();
        ControllerRegistry::instance().reset();
        StandardFolders::setRoot(QString());
    }
};

KESTOVAR_TEST(OfflinePlaybackTest)

#include "offline_playback_test.moc"
