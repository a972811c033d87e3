/*
 * Checks the sample academy's courses at two levels: raw HTTP requests that walk from topic to
 * sub-topic to lesson pages, and the desktop course screen playing, opening and downloading those
 * lessons. The post() helper turns a request into a blocking call and reports status, content type
 * and parsed body in an Answer. The setup logs in once, and its token goes into the raw requests
 * as a header and into the shell fixture for the screen test. The client's own lesson model and
 * media rules interpret the raw JSON, so the fixtures are tested for what the client makes of
 * them.
 */
#include "sample_academy.h"
#include "shell_fixture.h"
#include "test_helpers.h"
#include "test_registry.h"

#include "app/desktop/course_detail/course_detail_parts.h"
#include "app/desktop/course_detail/course_detail_rules.h"
#include "app/desktop/course_detail/desktop_course_detail.h"
#include "app/desktop/media/desktop_pdf_viewer.h"
#include "app/desktop/media/desktop_video_player.h"
#include "app/desktop/media/desktop_media_manifest.h"
#include "app/desktop/media/downloads/downloaded_courses_controller.h"
#include "app/models/paidcourses/videocoursesmodel.h"
#include "app/restapi/http_exchange.h"
#include "app/services/video_progress_service.h"
#include "platform/state/controller_registry.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSet>
#include <QSignalSpy>
#include <QTest>

namespace {

// One finished exchange. The status is -1 when no end came in time, and the body is discarded when
// it was not JSON, as with a HEAD or a video.
struct Answer {
    int status = 0;
    QByteArray contentType;
    Json body;
};

// Sends a JSON request and runs the event loop until its reply ends, for at most 10 seconds. The
// method defaults to POST but can be another verb; an empty token leaves the Authorization header
// out.
Answer post(QNetworkAccessManager &network, const QString &url, const Json &body, const QByteArray &token = {},
    const QByteArray &method = "POST")
{
    QNetworkRequest request { QUrl(url) };
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    if (!token.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + token);
    // A HEAD sent as a custom verb would wait for the body its length announces.
    QNetworkReply *reply = method == "HEAD"
        ? network.head(request)
        : network.sendCustomRequest(request, method, QByteArray::fromStdString(body.dump()));
    QSignalSpy finished(reply, &QNetworkReply::finished);
    Answer answer;
    // An answer that never ends is no answer.
    answer.status = finished.wait(10000) ? reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() : -1;
    answer.contentType = reply->rawHeader("Content-Type");
    const QByteArray bytes = reply->readAll();
    // Exceptions are turned off so that an answer without JSON can still be judged by its status
    // and content type.
    answer.body = Json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
    reply->deleteLater();
    return answer;
}

} // namespace

// The sample academy serves whole courses: topics, sub-topics, lessons of every kind in pages, reviews,
// and pre-flight answers for the lesson files it serves itself.
class SampleCoursesTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_academy.start(0, &error), qPrintable(error));
        QFile file(QDir(SampleAcademy::defaultDataDir()).filePath(QStringLiteral("student.json")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The credentials come from the academy's own fixture, so the login follows that file when
        // it changes.
        const Json credentials = Json::parse(file.readAll().toStdString()).at("credentials");
        const Answer signedIn = post(m_network, m_academy.apiBase() + QStringLiteral("login"),
            Json { { "mobile", credentials.at("mobile") }, { "password", credentials.at("password") } });
        m_token = QByteArray::fromStdString(signedIn.body.at("data").value("token", ""));
        QVERIFY(!m_token.isEmpty());
    }

    // Each request needs an id from the answer before it: the first topic leads to its sub-topics,
    // and the first of those to its lessons.
    void aCourseHasTopicsSubTopicsAndPagedLessonsOfEveryKind()
    {
        const QString api = m_academy.apiBase();
        const Answer topics
            = post(m_network, api + QStringLiteral("topic-get"), Json { { "package_id", 118 } }, m_token);
        QCOMPARE(topics.status, 200);
        QVERIFY(topics.body.at("data").size() > 2);
        const qint64 topicId = topics.body.at("data").at(0).value("id", 0);
        const Answer subTopics = post(m_network, api + QStringLiteral("sub-topic-get"),
            Json { { "topic_id", topicId }, { "package_id", 118 } }, m_token);
        QVERIFY(subTopics.body.at("data").size() > 1);
        const qint64 subTopicId = subTopics.body.at("data").at(0).value("id", 0);

        QSet<QString> kinds;
        QList<size_t> sizes;
        QList<videocoursesmodel::Data> lessons;
        // Goes one page beyond the last lesson on purpose: an out-of-range page has to answer 200
        // with an empty list, not an error.
        for (int page = 1; page <= 4; ++page) {
            const Answer reply = post(m_network, api + QStringLiteral("video-package-detail-get?page=%1").arg(page),
                Json { { "id", 118 }, { "topic_id", topicId }, { "sub_topic_id", subTopicId } }, m_token);
            QCOMPARE(reply.status, 200);
            const Json &items = reply.body.at("data").at("playlist").at("data");
            sizes << items.size();
            for (const Json &item : items)
                lessons << videocoursesmodel::Data::fromJson(item);
        }
        // 30 lessons at 12 to a page: 12, 12, the remaining 6, then nothing.
        QCOMPARE(sizes, (QList<size_t> { 12, 12, 6, 0 }));
        for (const videocoursesmodel::Data &lesson : std::as_const(lessons)) {
            // Content kinds and source kinds go into the same set, so one lesson can add several
            // names, such as its own kind and the kind of each video source.
            const DesktopLessonMediaManifest manifest = DesktopLessonMediaManifest::fromLegacyData(lesson);
            kinds << desktopName(manifest.contentKind);
            for (const DesktopMediaSource &source : manifest.videoSources)
                kinds << desktopName(source.kind);
        }
        // The kind's name is the failure message, so a failing run says which kind the fixtures
        // lack.
        for (const char *kind : { "video", "pdf", "link", "mixed", "nativeMp4", "nativeHls", "iframeEmbed" })
            QVERIFY2(kinds.contains(QString::fromLatin1(kind)), kind);

        // A lesson file answers its download pre-flight as a video, and the notes are a PDF.
        const QList<DesktopDownloadVariant> variants = DesktopMediaCompatibility::downloadVariants(lessons.first());
        // Guards the first() below. The variants come from the client's download rules, so the
        // address tested is one the client would fetch.
        QVERIFY(!variants.isEmpty());
        // Sent without a token, so the lesson file has to answer a request that carries no
        // Authorization header.
        const Answer head = post(m_network, variants.first().uri.toString(), Json(), {}, "HEAD");
        // Without lesson media the rest cannot be checked, so the test is marked as skipped; the
        // paging and kind checks above have passed by then.
        if (head.status == 404)
            QSKIP("No lesson media here (ffmpeg missing)");
        QCOMPARE(head.status, 200);
        QCOMPARE(head.contentType, QByteArray("video/mp4"));
    }

    void reviewsOfACourse()
    {
        const Answer reviews = post(m_network, m_academy.apiBase() + QStringLiteral("review-get"),
            Json { { "ref_id", 118 }, { "type", "Video Package" } }, m_token);
        QCOMPARE(reviews.status, 200);
        QVERIFY(reviews.body.at("data").size() >= 2);
        QCOMPARE(reviews.body.at("data").at(0).value("ref_id", 0), 118);
    }

    // The course screen against the academy: a lesson plays and later offers to resume, a PDF lesson
    // opens in the viewer, and a lesson video downloads into the offline library.
    void theCourseScreenPlaysOpensAndSaves()
    {
        ShellFixture f;
        // Set before the screen is created, so that its loading goes to this academy.
        qputenv("KESTOVAR_API_BASE", m_academy.apiBase().toUtf8());
        f.storeToken(QString::fromLatin1(m_token));
        f.root->resize(1600, 900);
        // Only the course id and the title are filled in. The title matters again at the end,
        // where the saved file has to carry it as its course.
        PurchasesModel purchase;
        purchase.test_video_id = 118;
        purchase.title = QStringLiteral("CTET Paper 1 Complete Course");
        auto *screen = new DesktopCourseDetailScreen(purchase, false, QStringLiteral("paid"));
        f.show(screen, QStringLiteral("/DesktopCourseDetailScreen"));
        // The screen loads asynchronously; its lessons and selection are not touched before it
        // reports the end.
        QTRY_VERIFY_WITH_TIMEOUT(screen->loadFinished(), 10000);
        QVERIFY(screen->selectedLesson());
        QCOMPARE(screen->contentsArea()->lessons()->subtitle(), QStringLiteral("12+ lessons"));
        const QList<DesktopCourseDetail::LessonRow *> rows = screen->contentsArea()->lessons()->rows();

        // Plays natively, and after some watching the preview offers to resume.
        screen->_openSelectedVideo();
        auto *player = qobject_cast<DesktopVideoPlayerScreen *>(f.nav->currentPage());
        QVERIFY(player);
        // The plan shows which way of playing was chosen, so the check does not depend on a
        // picture appearing.
        QCOMPARE(player->plan().kind, DesktopPlaybackKind::nativeMp4);
        f.nav->back();
        QTRY_COMPARE(f.nav->currentRouteName(), QStringLiteral("/DesktopCourseDetailScreen"));
        const qint64 lessonId = screen->selectedLesson()->id.value_or(0);
        // Saves progress directly through the service instead of really playing the video for a
        // while.
        finishOrThrow(VideoProgressService::save(lessonId, 118, 0, QStringLiteral("Lesson"), 30, 12, std::nullopt));
        // Selecting another lesson and coming back makes the preview take up the progress just
        // saved; the text is polled because it can change later than the click.
        rows[1]->click();
        rows[0]->click();
        QTRY_COMPARE(screen->contentsArea()->preview()->playText(), QStringLiteral("Resume video"));

        // Notes open in the viewer.
        rows[3]->click();
        // Pins the assumption that the fourth row is a PDF lesson, which the step below needs.
        QCOMPARE(screen->contentsArea()->lessons()->rows()[3]->kindText(), QStringLiteral("PDF notes"));
        screen->_openSelectedPdf();
        auto *viewer = qobject_cast<DesktopPdfViewerScreen *>(f.nav->currentPage());
        QVERIFY(viewer);
        // Waits for either outcome, so a failed PDF ends the wait at once and the next line can
        // report its reason instead of a bare timeout.
        QTRY_VERIFY_WITH_TIMEOUT(viewer->pageCount() > 0 || viewer->failed(), 10000);
        QVERIFY2(!viewer->failed(), qPrintable(viewer->failureText()));
        QVERIFY(f.nav->back());
        QTRY_COMPARE(f.nav->currentRouteName(), QStringLiteral("/DesktopCourseDetailScreen"));

        // The first lesson saves in the quality picked, and the library lists it.
        rows[0]->click();
        // Takes the last option offered, which has to be the 1080p one for the quality check below
        // to hold.
        auto download = screen->_startVideoDownloadOption(
            *screen->selectedLesson(), DesktopCourseDetailScreen::_downloadOptions(*screen->selectedLesson()).last());
        finishOrThrow(std::move(download));
        // The task ends while the download is still running, as the notice says, so whenIdle() has
        // to end before the library is read.
        QCOMPARE(f.noticeTitle(), QStringLiteral("Video download in progress"));
        auto *downloads = ControllerRegistry::instance().find<DownloadedCoursesController>();
        finishOrThrow(downloads->whenIdle());
        finishOrThrow(downloads->loadDownloadedFiles());
        const QList<OfflineFileMap> files = downloads->downloadedFiles.value();
        // Exactly one entry is expected, so the library must be empty when this test begins.
        QCOMPARE(files.size(), 1);
        QCOMPARE(files.first().course, QStringLiteral("CTET Paper 1 Complete Course"));
        QCOMPARE(files.first().quality, std::optional<QString>(QStringLiteral("1080p")));
        // A size above 1000 bytes rules out an empty file or a short error text saved under the
        // video's name.
        QVERIFY(QFileInfo(files.first().path).size() > 1000);
    }

private:
    SampleAcademy m_academy;
    QNetworkAccessManager m_network;
    QByteArray m_token;
};

KESTOVAR_TEST(SampleCoursesTest)

#include "sample_courses_test.moc"
