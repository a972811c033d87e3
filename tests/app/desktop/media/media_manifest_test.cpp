/*
 * Checks how a lesson record becomes a media manifest and how the manifest becomes a playback
 * plan. The table tests build a lesson from JSON, convert it and compare the result as flat text,
 * so one row holds a whole expected outcome. The first test function puts a small file into a
 * temporary library folder, and the rows about saved files depend on its path. Another table
 * covers the parsing of duration text, and the last test follows the saved file all the way to its
 * plan.
 */
#include "app/desktop/media/desktop_media_manifest.h"
#include "app/desktop/media/desktop_media_strategy.h"
#include "platform/json/json.h"
#include "platform/storage/standard_folders.h"
#include "test_registry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using videocoursesmodel::Data;

namespace {

// Joins the sources in list order as kind/provider/address, so a comparison also fails when only
// the order is wrong. An empty list gives an empty string.
QString describe(const QList<DesktopMediaSource> &sources)
{
    QStringList parts;
    for (const DesktopMediaSource &source : sources)
        parts << desktopName(source.kind) + QLatin1Char('/') + desktopName(source.provider) + QLatin1Char('/')
                + source.uri.toString();
    return parts.join(QStringLiteral(" | "));
}

QString describe(const QList<DesktopDownloadVariant> &variants)
{
    QStringList parts;
    for (const DesktopDownloadVariant &variant : variants)
        parts << variant.quality + QLatin1Char('=') + variant.uri.toString();
    return parts.join(QStringLiteral(" | "));
}

Data lessonFrom(const Json &json)
{
    return Data::fromJson(json);
}

const QString yt = QStringLiteral("https://www.youtube.com/watch?v=abc");

} // namespace

// The temporary folder is a member, so it outlives all the test functions and the file in it stays
// available to each of them.
class MediaManifestTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_root;
    // Set in initTestCase(), which Qt Test runs before any data function; manifest_data() could
    // not build its first rows otherwise.
    QString m_savedFile;

private slots:
    void initTestCase()
    {
        // Has to come before documents() is asked for below, so the test file lands in the
        // temporary folder and not in the user's own documents.
        StandardFolders::setRoot(m_root.path());
        const QString folder = QDir(StandardFolders::documents()).filePath(QStringLiteral("video_courses/Course/Sub"));
        QVERIFY(QDir().mkpath(folder));
        m_savedFile = QDir(folder).filePath(QStringLiteral("Intro 720p.mp4"));
        QFile file(m_savedFile);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // One byte is enough: these tests look at the path and never decode the file.
        file.write("x");
    }

    // The root is set through a static call and would outlast this class, so it is replaced before
    // m_root deletes the folder.
    void cleanupTestCase() { StandardFolders::setRoot(QString()); }

    void manifest_data()
    {
        QTest::addColumn<Json>("lesson");
        QTest::addColumn<bool>("offline");
        QTest::addColumn<QString>("sources");
        QTest::addColumn<QString>("variants");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("duration");
        QTest::addColumn<QString>("pdf");
        QTest::addColumn<QString>("external");

        // The JSON rows need the path as std::string, while the expected text needs it as a file
        // address, so both forms are prepared here.
        const std::string saved = m_savedFile.toStdString();
        const QString savedUri = QUrl::fromLocalFile(m_savedFile).toString();
        // Two link fields with the same path give two equal sources: the list is not stripped of
        // duplicates.
        QTest::newRow("saved file from the library")
            << Json { { "id", 0 }, { "video_link", saved }, { "first_p_video", saved } } << true
            << "offlineFile/localFile/" + savedUri + " | offlineFile/localFile/" + savedUri << ""
            << "video" << 0 << ""
            << "";
        // Same path, but offline is false: a local path counts only when the record comes from the
        // library, never when the backend sends it.
        QTest::newRow("same path from the backend plays nothing")
            << Json { { "video_link", saved }, { "first_p_video", saved } } << false << ""
            << ""
            << "unknown" << 0 << ""
            << "";
        // Writing the path with an explicit file scheme does not get around that rule.
        QTest::newRow("file address from the backend plays nothing")
            << Json { { "video_link", "file://" + saved } } << false << ""
            << ""
            << "unknown" << 0 << ""
            << "";
        // Coming from the library is not enough either; the path must also lie inside the library
        // folders.
        QTest::newRow("library record outside the library folders")
            << Json { { "video_link", "/etc/passwd" } } << true << ""
            << ""
            << "unknown" << 0 << ""
            << "";
        // As text this path begins with the video_courses folder, but once ".." is resolved it
        // lies beside that folder, so comparing prefixes alone would let it through.
        QTest::newRow("library record climbing out with ..") << Json { { "video_link",
            (QDir(StandardFolders::documents()).filePath(QStringLiteral("video_courses/../x.mp4"))).toStdString() } }
                                                             << true << ""
                                                             << ""
                                                             << "unknown" << 0 << ""
                                                             << "";
        // The extension is recognised in capitals and with a query behind it. An address in
        // video_link_download also appears as the 144p variant.
        QTest::newRow("mp4 with query is nativeMp4")
            << Json { { "video_link_download", "https://cdn.example.com/a/low.MP4?sig=1" } } << false
            << "nativeMp4/direct/https://cdn.example.com/a/low.MP4?sig=1"
            << "144p=https://cdn.example.com/a/low.MP4?sig=1"
            << "video" << 0 << ""
            << "";
        // The extension decides the kind and the host decides the provider: a playlist on a Vimeo
        // host plays natively instead of as an embed.
        QTest::newRow("playlist on any host is nativeHls")
            << Json { { "video_link", "https://player.vimeo.com/x/master.m3u8?t=2" } } << false
            << "nativeHls/vimeo/https://player.vimeo.com/x/master.m3u8?t=2 | "
               "nativeHls/vimeo/https://player.vimeo.com/x/master.m3u8?t=2"
            << ""
            << "video" << 0 << ""
            << "";
        // With only video_link given, its address also takes the place of the missing
        // first_p_video, hence the same entry twice.
        QTest::newRow("youtube link twice as embeds")
            << Json { { "video_link", yt.toStdString() } } << false
            << "iframeEmbed/youtube/" + yt + " | iframeEmbed/youtube/" + yt << ""
            << "video" << 0 << ""
            << "";
        QTest::newRow("video_link before first_p_video")
            << Json { { "video_link", "https://youtu.be/a" }, { "first_p_video", "https://vimeo.com/1" } } << false
            << "iframeEmbed/youtube/https://youtu.be/a | iframeEmbed/vimeo/https://vimeo.com/1"
            << ""
            << "video" << 0 << ""
            << "";
        QTest::newRow("bunny embed") << Json { { "video_link", "https://iframe.mediadelivery.net/embed/1/2" } } << false
                                     << "iframeEmbed/bunny/https://iframe.mediadelivery.net/embed/1/2 | "
                                        "iframeEmbed/bunny/https://iframe.mediadelivery.net/embed/1/2"
                                     << ""
                                     << "video" << 0 << ""
                                     << "";
        // The first host merely ends in "youtube.com" and the second merely begins with
        // "vimeo.com". Neither belongs to the provider, so both are opened as ordinary pages.
        QTest::newRow("look-alike hosts are plain web pages")
            << Json { { "video_link", "https://notyoutube.com/v" }, { "first_p_video", "https://vimeo.com.evil.io/v" } }
            << false
            << "externalBrowser/direct/https://notyoutube.com/v | externalBrowser/direct/https://vimeo.com.evil.io/v"
            << ""
            << "video" << 0 << ""
            << "";
        // The two lists run in opposite directions: sources start with 720p, variants with 360p.
        // The YouTube link is absent from the sources because downloads exist.
        QTest::newRow("downloads preferred, highest first")
            << Json { { "third_p_video_download", "https://c.example/360.mp4" },
                   { "five_p_video_download", "https://c.example/720.mp4" }, { "video_link", yt.toStdString() } }
            << false << "nativeMp4/direct/https://c.example/720.mp4 | nativeMp4/direct/https://c.example/360.mp4"
            << "360p=https://c.example/360.mp4 | 720p=https://c.example/720.mp4"
            << "video" << 0 << ""
            << "";
        // One wrong scheme, one script address and one relative path: each is dropped, which
        // leaves no content at all.
        QTest::newRow("only web addresses are sources or variants")
            << Json { { "video_link_download", "ftp://c.example/a.mp4" }, { "video_link", "javascript:alert(1)" },
                   { "first_p_video", "storage/a.mp4" } }
            << false << ""
            << ""
            << "unknown" << 0 << ""
            << "";
        // Covers spaces around the address, which are trimmed, and an extension in capitals. The
        // address goes to the PDF field and not to the external one.
        QTest::newRow("pdf url with caption is pdf")
            << Json { { "url", " https://c.example/notes.PDF " }, { "button_name", "Open" } } << false << ""
            << ""
            << "pdf" << 0 << "https://c.example/notes.PDF"
            << "";
        QTest::newRow("url with caption is a link")
            << Json { { "url", "https://c.example/page" }, { "button_name", "Open" } } << false << ""
            << ""
            << "link" << 0 << ""
            << "https://c.example/page";
        // A .webm file is also given the kind nativeMp4. The address stays in the external field
        // as well, and it yields a single source, unlike video_link.
        QTest::newRow("video-like link url is video")
            << Json { { "url", "https://c.example/a.webm" }, { "button_name", "Open" } } << false
            << "nativeMp4/direct/https://c.example/a.webm"
            << ""
            << "video" << 0 << ""
            << "https://c.example/a.webm";
        // The address has no extension to go by, so the "pdf" in the thumbnail's name decides.
        QTest::newRow("pdf hint in the thumbnail")
            << Json { { "url", "https://c.example/doc" }, { "thumbnail", "pdf-icon.png" } } << false << ""
            << ""
            << "pdf" << 0 << "https://c.example/doc"
            << "";
        // The time 1:02:03 gives 1 * 3600 + 2 * 60 + 3 = 3723 seconds.
        QTest::newRow("mixed: source and pdf file")
            << Json { { "video_link", "https://c.example/a.mp4" }, { "pdf_file", "https://c.example/a.pdf" },
                   { "time", "1:02:03" } }
            << false << "nativeMp4/direct/https://c.example/a.mp4 | nativeMp4/direct/https://c.example/a.mp4"
            << ""
            << "mixed" << 3723 << "https://c.example/a.pdf"
            << "";
        QTest::newRow("title only") << Json { { "title", "Welcome" } } << false << ""
                                    << ""
                                    << "unknown" << 0 << ""
                                    << "";
    }

    void manifest()
    {
        QFETCH(Json, lesson);
        QFETCH(bool, offline);
        // The origin is the only difference between a row with offline set and one without; the
        // lesson itself is built the same way.
        const DesktopLessonMediaManifest m = toDesktopMediaManifest(
            lessonFrom(lesson), offline ? DesktopLessonOrigin::offlineLibrary : DesktopLessonOrigin::backend);
        QTEST(describe(m.videoSources), "sources");
        QTEST(describe(m.downloadVariants), "variants");
        QTEST(desktopName(m.contentKind), "kind");
        QTEST(m.durationSeconds, "duration");
        // A missing value and an empty one look the same after value_or, so a row expects "" for
        // either.
        QTEST(m.pdfUrl.value_or(QString()), "pdf");
        QTEST(m.externalUrl.value_or(QString()), "external");
    }

    void durations_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("seconds");
        // Each part further left weighs 60 times more: 12:30 is 12 * 60 + 30 = 750.
        QTest::newRow("h:m:s") << "1:02:03" << 3723;
        QTest::newRow("m:s") << "12:30" << 750;
        QTest::newRow("whole") << " 95 " << 95;
        // Without a colon the text must be a whole number; a fraction is not rounded but gives 0.
        QTest::newRow("fraction") << "12.5" << 0;
        QTest::newRow("word") << "soon" << 0;
        // More than three parts make the whole text count as 0.
        QTest::newRow("four parts") << "1:2:3:4" << 0;
        QTest::newRow("empty") << "" << 0;
        // With colons a bad part is 0 by itself and the rest still counts: 0 * 60 + 30 = 30.
        QTest::newRow("bad part counts 0") << "x:30" << 30;
    }

    void durations()
    {
        QFETCH(QString, text);
        QTEST(DesktopMediaCompatibility::durationFromText(text), "seconds");
    }

    void plans_data()
    {
        QTest::addColumn<Json>("lesson");
        QTest::addColumn<QString>("line");

        // A lesson with nothing to play still gets a plan, with an empty host.
        QTest::newRow("nothing usable") << Json { { "title",
            "Empty" } } << "kind=externalBrowser provider=unknown reason=fallback-external host= title=Empty";
        // A lesson without a title is written as "-" in the routing line.
        QTest::newRow("link lesson") << Json {
            { "url", "https://c.example/page" }, { "button_name", "Open" }
        } << "kind=externalBrowser provider=customEmbed reason=external-link host=c.example title=-";
        QTest::newRow("pdf only") << Json { { "pdf_file", "https://c.example/a.pdf" }, { "title", "Notes" } }
                                  << "kind=externalBrowser provider=direct reason=pdf-only host=c.example title=Notes";
        QTest::newRow("web page elsewhere")
            << Json { { "video_link", "https://c.example/watch" } }
            << "kind=externalBrowser provider=direct reason=fallback-external host=c.example title=-";
        QTest::newRow("vimeo") << Json { { "video_link", "https://vimeo.com/5" } }
                               << "kind=iframeEmbed provider=vimeo reason=embed-provider host=vimeo.com title=-";
        QTest::newRow("playlist") << Json { { "video_link", "https://c.example/a.m3u8" } }
                                  << "kind=nativeHls provider=direct reason=hls-stream host=c.example title=-";
        // The PDF does not change the plan as long as there is a video to play; compare the "pdf
        // only" row.
        QTest::newRow("mp4 mixed with pdf")
            << Json { { "video_link", "https://c.example/a.mp4" }, { "pdf_file", "https://c.example/a.pdf" } }
            << "kind=nativeMp4 provider=direct reason=direct-mp4 host=c.example title=-";
    }

    void plans()
    {
        QFETCH(Json, lesson);
        const Data record = lessonFrom(lesson);
        // No origin is passed, so these rows use the default one of toDesktopMediaManifest().
        const DesktopPlaybackPlan plan = DesktopPlaybackStrategy::instance().resolve(toDesktopMediaManifest(record));
        // The manifest's content kind may be unknown, but the plan's kind must not be, whatever
        // the lesson holds.
        QVERIFY(plan.kind != DesktopPlaybackKind::unknown);
        // Cuts off the fixed start of the log line by its length, so the rows hold only the part
        // that differs between lessons.
        QTEST(DesktopPlaybackStrategy::routingLine(plan, record.title.value_or(QString()))
                  .mid(QStringLiteral("[DesktopVideoPlayer] routing decision ").size()),
            "line");
    }

    void savedFilePlansOffline()
    {
        // Filled in field by field instead of through JSON, with the same path in both link fields
        // as in the first manifest row.
        Data lesson;
        lesson.id = 0;
        lesson.video_link = m_savedFile;
        lesson.first_p_video = m_savedFile;
        const DesktopPlaybackPlan plan = DesktopPlaybackStrategy::instance().resolve(
            toDesktopMediaManifest(lesson, DesktopLessonOrigin::offlineLibrary));
        QCOMPARE(desktopName(plan.kind), QStringLiteral("offlineFile"));
        QCOMPARE(plan.reason, QStringLiteral("offline-media"));
        // Turned back into a local path, the source must name exactly the file that was saved,
        // including the space in its name.
        QCOMPARE(plan.source.uri.toLocalFile(), m_savedFile);
    }
};

KESTOVAR_TEST(MediaManifestTest)
#include "media_manifest_test.moc"
