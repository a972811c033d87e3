#include "app/controller/homecontroller/usercontroller.h"
#include "app/desktop/media/desktop_native_media_player.h"
#include "app/desktop/media/desktop_video_watermark.h"
#include "app/restapi/api_services.h"
#include "app/services/video_progress_service.h"
#include "media_fixture_support.h"
#include "platform/state/controller_registry.h"
#include "sample_academy.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "platform/media/media_playback.h"
#include <QTest>

// A lesson of the sample academy opened through the router: it plays with the watermark, its
// progress reaches the academy, and reopening it resumes where it stopped.
class SampleLessonTest : public QObject
{
    Q_OBJECT

    SampleAcademy m_academy;

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_academy.start(0, &error), qPrintable(error));
    }

    void playsResumesAndReports()
    {
        PlayerFixture f;
        qputenv("KESTOVAR_API_BASE", m_academy.apiBase().toUtf8());
        const auto signedIn
            = runTask(ApiServices::login(QStringLiteral("asha.verma@kestovar.test"), QStringLiteral("Kestovar@2026")));
        QVERIFY(signedIn);
        f.api.secureStore.entries.insert(
            QStringLiteral("currentToken"), toQString(signedIn->envelope().at("data").value("token", "")));
        auto *user = ControllerRegistry::instance().put(new UserController);
        runTask([](UserController *u) -> QCoro::Task<bool> {
            co_await u->fetchProfile(true);
            co_return true;
        }(user));

        const QString link = m_academy.baseUrl() + QStringLiteral("storage/") + SampleLessons::mp4Name();
        const videocoursesmodel::Data lesson = lessonWithLink(101, link, QStringLiteral("Sample lesson"));
        auto *player = PlayerFixture::nativeOf(f.open(lesson, 1, 2, SampleLessons::lengthSeconds));
        QVERIFY(player);
        QVERIFY(PlayerFixture::waitForPicture(player));
        QVERIFY(player->watermark()->isVisible());
        QVERIFY2(player->watermark()->text().startsWith(QStringLiteral("Asha Verma / ")),
            qPrintable(player->watermark()->text()));

        player->player()->setPosition(12'000);
        QTRY_VERIFY_WITH_TIMEOUT(player->_currentWatched() >= 12, 20000);
        QVERIFY(!f.nav->back());
        QTRY_COMPARE_WITH_TIMEOUT(f.nav->depth(), 1, 10000);
        const auto local = runTask(VideoProgressService::getVideoProgress(1, 101));
        QVERIFY(local && *local);
        const qint64 watched = (**local)["watched"].get<qint64>();
        QVERIFY(watched >= 12);

        auto *again = PlayerFixture::nativeOf(f.open(lesson, 1, 2, SampleLessons::lengthSeconds));
        QCOMPARE(again->startPosition(), watched);
        QVERIFY(PlayerFixture::waitForPicture(again));
        QTRY_VERIFY_WITH_TIMEOUT(again->_currentWatched() >= watched, 20000);
        f.nav->back();
        QTRY_COMPARE_WITH_TIMEOUT(f.nav->depth(), 1, 10000);

        // The academy holds the same position: asked without the local record, it answers it.
        Preferences::instance().remove(VideoProgressKeys::record(1, 101));
        QTRY_VERIFY_WITH_TIMEOUT(*runTask(VideoProgressService::getResumePosition(1, 101)) >= watched, 10000);
        ControllerRegistry::instance().remove<UserController>();
    }
};

KESTOVAR_TEST(SampleLessonTest)
#include "sample_lesson_test.moc"
