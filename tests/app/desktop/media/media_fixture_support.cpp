/*
 * Makes three kinds of test video by running the ffmpeg program, keeps their bytes in memory and
 * serves them from the fake backend. The videos are made on the first call to instance() and
 * shared after that, while a PlayerFixture builds its own window, navigator and backend routes
 * around them. A test opens a lesson through the fixture, gets the native player out of the router
 * and waits for a painted picture before relying on playback. For pictures that must not depend on
 * machine speed, pauseOnFrameAt() brings the engine to one exact frame.
 */
#include "media_fixture_support.h"

#include "app/desktop/media/desktop_native_media_player.h"
#include "test_helpers.h"

#include "platform/media/media_playback.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <algorithm>

namespace {

// Runs ffmpeg to its end, waiting at most 120 s. On failure why gets whatever the program printed,
// which is nothing if it could not be started at all.
bool ffmpeg(const QStringList &arguments, QString *why)
{
    QProcess process;
    // ffmpeg writes its errors to standard error; merging the channels lets the one readAll()
    // below pick them up.
    process.setProcessChannelMode(QProcess::MergedChannels);
    // "-y" overwrites without asking, so the process cannot hang on a prompt that nobody answers.
    process.start(QStringLiteral("ffmpeg"),
        QStringList { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y") } + arguments);
    if (!process.waitForStarted() || !process.waitForFinished(120000) || process.exitCode() != 0) {
        *why = QStringLiteral("ffmpeg could not make the fixtures: ") + QString::fromLocal8Bit(process.readAll());
        return false;
    }
    return true;
}

// A file that cannot be opened reads as empty, which instance() then counts as a missing fixture.
QByteArray read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The bytes, or the part a Range header asks for: players seek and change speed with ranges.
FakeResponse ranged(const RecordedRequest &request, const QByteArray &bytes, const QByteArray &type)
{
    const QByteArray range = request.header("range");
    FakeResponse response = FakeResponse::text(bytes, 200, type);
    response.headers.append(qMakePair(QByteArray("Accept-Ranges"), QByteArray("bytes")));
    if (!range.startsWith("bytes="))
        return response;
    // "bytes=900-2000" splits into 900 and 2000; "bytes=900-" gives an empty second part, which
    // means up to the last byte.
    const QList<QByteArray> ends = range.mid(6).split('-');
    const qint64 size = bytes.size();
    const qint64 first = ends.value(0).toLongLong();
    // The end is inclusive and clamped to the file: for 1000 bytes, "900-2000" becomes 900 to 999,
    // so the body has 100 bytes and Content-Range reads "bytes 900-999/1000".
    const qint64 last = ends.value(1).isEmpty() ? size - 1 : std::min(ends.value(1).toLongLong(), size - 1);
    // A start at or past the end gets 416 rather than an empty 206.
    if (first >= size || last < first)
        return FakeResponse::text({}, 416, type);
    response.status = 206;
    response.body = bytes.mid(first, last - first + 1);
    response.headers.append(qMakePair(QByteArray("Content-Range"),
        "bytes " + QByteArray::number(first) + '-' + QByteArray::number(last) + '/' + QByteArray::number(size)));
    return response;
}

} // namespace

const MediaFixtures &MediaFixtures::instance()
{
    // A function-local static runs this lambda once. A failed run is kept too: it returns early
    // with available still false and why filled in, and later calls do not try again.
    static const MediaFixtures fixtures = [] {
        MediaFixtures made;
        // The folder is deleted when the lambda returns, so everything needed later has to be read
        // into memory before that.
        QTemporaryDir dir;
        const QString mp4 = dir.filePath(QStringLiteral("lesson.mp4"));
        // At 25 frames per second, "-g 25" puts a key frame at least once a second. The HLS copy
        // below depends on it, because a stream that is not re-encoded can only be cut at key
        // frames. "+faststart" moves the index to the front, so playback can begin before the
        // whole file has arrived.
        if (!ffmpeg({ "-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=3", "-f", "lavfi", "-i",
                        "sine=frequency=440:duration=3", "-c:v", "libx264", "-preset", "ultrafast", "-g", "25",
                        "-pix_fmt", "yuv420p", "-c:a", "aac", "-movflags", "+faststart", mp4 },
                &made.why))
            return made;
        const QString longMp4 = dir.filePath(QStringLiteral("long.mp4"));
        // Small and without sound, to keep 20 s of video cheap to make; a key frame every 10
        // frames is again one per second.
        if (!ffmpeg({ "-f", "lavfi", "-i", "testsrc=size=160x120:rate=10:duration=20", "-c:v", "libx264", "-preset",
                        "ultrafast", "-g", "10", "-pix_fmt", "yuv420p", "-movflags", "+faststart", longMp4 },
                &made.why))
            return made;
        QDir().mkpath(dir.filePath(QStringLiteral("hls")));
        if (!ffmpeg({ "-i", mp4, "-c", "copy", "-f", "hls", "-hls_time", "1", "-hls_playlist_type", "vod",
                        "-hls_segment_filename", dir.filePath(QStringLiteral("hls/seg%d.ts")),
                        dir.filePath(QStringLiteral("hls/index.m3u8")) },
                &made.why))
            return made;
        made.mp4 = read(mp4);
        made.longMp4 = read(longMp4);
        // Keyed by the bare file name, so serve() can put playlist and segments in one folder,
        // where the playlist's relative names resolve.
        for (const QString &name : QDir(dir.filePath(QStringLiteral("hls"))).entryList(QDir::Files))
            made.hls.insert(name, read(dir.filePath(QStringLiteral("hls/") + name)));
        made.available = !made.mp4.isEmpty() && !made.longMp4.isEmpty() && made.hls.contains(QStringLiteral("index.m3u8"));
        return made;
    }();
    return fixtures;
}

void MediaFixtures::serve(FakeBackend &backend) const
{
    // The handlers capture a copy instead of this, so they do not depend on the lifetime of the
    // fixtures object; QByteArray shares its data, so the copy is cheap.
    const QByteArray file = mp4;
    backend.onHandler("GET", QStringLiteral("/media/lesson.mp4"),
        [file](const RecordedRequest &request) { return ranged(request, file, "video/mp4"); });
    const QByteArray longFile = longMp4;
    backend.onHandler("GET", QStringLiteral("/media/long.mp4"),
        [longFile](const RecordedRequest &request) { return ranged(request, longFile, "video/mp4"); });
    // A fixed response never looks at the Range header, unlike the two handlers above.
    backend.on("GET", QStringLiteral("/media/whole.mp4"), FakeResponse::text(longMp4, 200, "video/mp4"));
    for (auto it = hls.constBegin(); it != hls.constEnd(); ++it) {
        const QByteArray type
            = it.key().endsWith(QLatin1String(".m3u8")) ? "application/vnd.apple.mpegurl" : "video/mp2t";
        backend.on("GET", QStringLiteral("/media/hls/") + it.key(), FakeResponse::text(it.value(), 200, type));
    }
}

PlayerFixture::PlayerFixture()
{
    api.signIn();
    api.backend.onJson(
        "POST", QStringLiteral("/api/video-progress/update"), Json { { "status", true }, { "status_code", 200 } });
    // The server knows of no watched time, so only a record stored in the preferences can make a
    // lesson resume.
    api.backend.onJson("POST", QStringLiteral("/api/video-progress/resume"),
        Json { { "status", true }, { "data", { { "watched_seconds", 0 } } } });
    MediaFixtures::instance().serve(api.backend);
    root = std::make_unique<QWidget>();
    root->resize(1280, 720);
    nav = std::make_unique<Navigator>(root.get());
    messenger = std::make_unique<ScaffoldMessenger>(root.get());
    scaffoldMessengerKey.attach(messenger.get());
    // Leaves a page below the player, so going back from it ends at depth 1 instead of an empty
    // navigator.
    nav->push(new QWidget, QStringLiteral("lessons"));
    root->show();
}

PlayerFixture::~PlayerFixture()
{
    // Member order alone would destroy the messenger before the navigator. Here the navigator goes
    // first while the messenger still exists, and root goes last because both were built with a
    // pointer to it.
    nav.reset();
    messenger.reset();
    root.reset();
    // Runs the event loop briefly while api is still alive, so deferred deletions and late events
    // are handled before the backend goes.
    QTest::qWait(20);
}

DesktopVideoPlayerScreen *PlayerFixture::open(
    const videocoursesmodel::Data &lesson, qint64 packageId, qint64 subtopicId, int durationSeconds)
{
    auto *router = new DesktopVideoPlayerScreen(lesson, packageId, subtopicId, durationSeconds);
    nav->push(router, QStringLiteral("DesktopVideoPlayerScreen"));
    return router;
}

DesktopNativeMediaPlayerScreen *PlayerFixture::nativeOf(DesktopVideoPlayerScreen *router)
{
    // Also null when the router shows some other kind of content, so tests check the result before
    // using it.
    return router ? qobject_cast<DesktopNativeMediaPlayerScreen *>(router->content()) : nullptr;
}

bool PlayerFixture::waitForPicture(DesktopNativeMediaPlayerScreen *player, int timeoutMs)
{
    // A null player does not crash but waits out the full timeout and then returns false.
    return QTest::qWaitFor(
        [player] { return player && !player->isOpening() && player->surface()->paintedFrames() > 0; }, timeoutMs);
}

int PlayerFixture::progressReports() const
{
    return int(api.backend.requestsTo(QStringLiteral("/api/video-progress/update")).size());
}

bool pauseOnFrameAt(MediaPlayback *player, qint64 ms, int timeoutMs)
{
    // One deadline covers all the waits below, so the whole call stays within about timeoutMs
    // instead of spending it once per step.
    const QDeadlineTimer deadline(timeoutMs);
    const auto left = [&deadline] { return int(std::max<qint64>(0, deadline.remainingTime())); };
    player->pause();
    if (!QTest::qWaitFor([player] { return player->playbackState() == MediaPlayback::State::Paused; }, left()))
        return false;
    // The engine ignores a seek to where it already stands: step off first, so the seek below shows
    // a frame of its own.
    if (player->position() == ms) {
        // For 5000 this steps to 4999; for 0 it steps to 1, since there is nothing before the
        // start.
        const qint64 aside = ms > 0 ? ms - 1 : ms + 1;
        player->setPosition(aside);
        if (!QTest::qWaitFor([player, aside] { return player->position() == aside; }, left()))
            return false;
    }
    // A seek made while the pause still settles can be lost: when the player has delivered a frame
    // since the last seek yet reads another place, it seeks again (paced by the player, so a seek in
    // progress is never cut short). Frames decoded before the seek may still arrive after it, so only
    // the frame that begins at ms counts.
    int framesSinceSeek = 0;
    // The slot writes to a local variable by reference, so the connection has to be cut before
    // this function returns.
    const QMetaObject::Connection counting
        = QObject::connect(player, &MediaPlayback::frameChanged, [&framesSinceSeek] { ++framesSinceSeek; });
    const auto seek = [&] {
        framesSinceSeek = 0;
        player->setPosition(ms);
    };
    seek();
    const bool reached = QTest::qWaitFor(
        [&] {
            // Both are needed: the position can already read ms while the current picture is still
            // an older one.
            if (player->position() == ms && player->currentFrameTime() == ms)
                return true;
            // With ms at 5000, a frame arriving while the position reads 7300 means the seek was
            // lost and is repeated. If the position reads 5000 and only the frame is old, it just
            // keeps waiting.
            if (framesSinceSeek > 0 && player->position() != ms)
                seek();
            return false;
        },
        left());
    QObject::disconnect(counting);
    return reached;
}

videocoursesmodel::Data lessonWithLink(qint64 id, const QString &link, const QString &title)
{
    // Both link fields get the same address, so whichever one is looked at first leads to the same
    // video. An id of 0 stands for a lesson whose progress is not tracked.
    videocoursesmodel::Data lesson;
    lesson.id = id;
    lesson.title = title;
    lesson.video_link = link;
    lesson.first_p_video = link;
    lesson.thumbnail = QStringLiteral("thumb.png");
    return lesson;
}
