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

    // Points the app at the academy and signs the sample student in.
    bool signIn(PlayerFixture &f)
    {
        qputenv("KESTOVAR_API_BASE", m_academy.apiBase().toUtf8());
        const auto signedIn = runTask(
            ApiServices::login(QStringLiteral("asha.verma@kestovar.test"), QStringLiteral("Kestovar@2026")), 30000);
        if (!signedIn)
            return false;
        f.api.secureStore.entries.insert(
            QStringLiteral("currentToken"), toQString(signedIn->envelope().at("data").value("token", "")));
        return true;
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_academy.start(0, &error), qPrintable(error));
    }

    void playsResumesAndReports()
    {
        PlayerFixture f;
        QVERIFY(signIn(f));
        auto *user = ControllerRegistry::instance().put(new UserController);
        runTask([](UserController *u) -> QCoro::Task<bool> {
            auto fetchProfileTask = u->fetchProfile(true);
            co_await std::move(fetchProfileTask);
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

        // The engine drops a seek until it knows the media is seekable: jump to 12 s, asking again until
        // the engine plays on from there, instead of playing the first 12 s through.
        bool landed = false;
        for (int attempt = 0; attempt < 10 && !landed; ++attempt) {
            player->player()->setPosition(12'000);
            landed = QTest::qWaitFor([player] { return player->player()->position() >= 12'100; }, 1500);
        }
        QVERIFY(landed);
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

    // The academy answers a resume position of 12 s: the real engine opens the lesson there, and
    // until it does no save reports less.
    void opensAtTheResumePosition()
    {
        PlayerFixture f;
        QVERIFY(signIn(f));
        runTask([]() -> QCoro::Task<bool> {
            auto saveTask
                = VideoProgressService::save(102, 9, 2, QStringLiteral("Resumed lesson"), 30, 12, std::nullopt);
            co_await std::move(saveTask);
            co_return true;
        }());
        Preferences::instance().remove(VideoProgressKeys::record(9, 102));
        QTRY_COMPARE_WITH_TIMEOUT(*runTask(VideoProgressService::getResumePosition(9, 102)), qint64(12), 10000);
        Preferences::instance().remove(VideoProgressKeys::record(9, 102));

        const QString link = m_academy.baseUrl() + QStringLiteral("storage/") + SampleLessons::mp4Name();
        const videocoursesmodel::Data lesson = lessonWithLink(102, link, QStringLiteral("Resumed lesson"));
        auto *player = PlayerFixture::nativeOf(f.open(lesson, 9, 2, SampleLessons::lengthSeconds));
        QVERIFY(player);
        // What the engine reports, and what the lesson saves after each report.
        QList<qint64> reported;
        QList<qint64> saved;
        connect(player->player(), &MediaPlayback::positionChanged, player, [&](qint64 positionMs) {
            reported << positionMs;
            const auto text = Preferences::instance().getString(VideoProgressKeys::record(9, 102));
            if (text)
                saved << Json::parse(text->toStdString()).value("watched", qint64(-1));
        });
        // The resume position arrives from the academy before the media opens.
        QTRY_COMPARE_WITH_TIMEOUT(player->startPosition(), qint64(12), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!reported.isEmpty() && reported.last() >= 12'000, 20000);
        QVERIFY2(!saved.isEmpty(), "no progress was saved");
        for (qint64 watched : std::as_const(saved))
            QVERIFY2(watched >= 12, qPrintable(QString::number(watched)));
        // It jumped there rather than playing through the first seconds.
        for (qint64 position : std::as_const(reported))
            QVERIFY2(position < 6'000 || position >= 9'000, qPrintable(QString::number(position)));
        QVERIFY(player->_currentWatched() >= 12);

        // A later seek shows where it went: the start position no longer holds it.
        player->_seekTo(4'000);
        QTRY_VERIFY_WITH_TIMEOUT(player->_currentWatched() >= 4 && player->_currentWatched() < 9, 10000);
        f.nav->back();
        QTRY_COMPARE_WITH_TIMEOUT(f.nav->depth(), 1, 10000);
    }
};

KESTOVAR_TEST(SampleLessonTest)
#include "sample_lesson_test.moc"
