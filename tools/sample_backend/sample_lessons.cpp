/*
 * Builds a short test video with ffmpeg when the cache folder lacks it, then answers requests for
 * its files and for watching progress. prepare() records the files on disk in m_files, and media()
 * serves just the paths found there, so prepare() has to run first. The progress methods share
 * m_watched, which saveProgress() alone changes and which lives no longer than the object. They
 * read request bodies through number() and wrap successful replies with envelope().
 */
#include "sample_lessons.h"

#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

// Three minutes for one ffmpeg run. prepare() makes two runs, so a cold start can wait for twice
// that.
constexpr int ffmpegLimitMs = 180'000;

// Blocks until ffmpeg ends. On failure the reason goes to error, which must not be null; on
// success error is left untouched.
bool runFfmpeg(const QStringList &arguments, QString *error)
{
    QProcess ffmpeg;
    // ffmpeg reports errors on stderr; merging the channels lets readAll() below pick them up.
    ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
    // "-v error" keeps the output down to real errors, and "-y" overwrites without a question that
    // nobody could answer here.
    ffmpeg.start(QStringLiteral("ffmpeg"),
        QStringList { QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-y") } + arguments);
    if (!ffmpeg.waitForStarted()) {
        *error = QStringLiteral("ffmpeg is not installed");
        return false;
    }
    if (!ffmpeg.waitForFinished(ffmpegLimitMs) || ffmpeg.exitStatus() != QProcess::NormalExit
        || ffmpeg.exitCode() != 0) {
        *error = QStringLiteral("ffmpeg failed: ") + QString::fromLocal8Bit(ffmpeg.readAll()).trimmed();
        // Matters after a time-out, when ffmpeg is still running; a process that has already ended
        // is not affected.
        ffmpeg.kill();
        return false;
    }
    return true;
}

// Goes by the file ending, case-sensitively; any other ending is sent as plain binary data.
QByteArray mediaType(const QString &path)
{
    if (path.endsWith(QLatin1String(".mp4")))
        return "video/mp4";
    if (path.endsWith(QLatin1String(".m3u8")))
        return "application/vnd.apple.mpegurl";
    if (path.endsWith(QLatin1String(".ts")))
        return "video/mp2t";
    return "application/octet-stream";
}

// Gives 0 for a missing key and for a value that is not a JSON number, so the text "12" also reads
// as 0. Callers treat 0 as "not given" for ids.
qint64 number(const Json &body, const char *key)
{
    const auto found = body.find(key);
    if (found == body.end() || !found->is_number())
        return 0;
    return found->get<qint64>();
}

RouteResponse envelope(const Json &data)
{
    return RouteResponse::json(
        Json { { "status", true }, { "status_code", 200 }, { "message", "OK" }, { "data", data } });
}

} // namespace

QString SampleLessons::cacheDir()
{
    const QString configured = qEnvironmentVariable("KESTOVAR_SAMPLE_MEDIA_DIR");
    if (!configured.isEmpty())
        return configured;
    return QDir::homePath() + QStringLiteral("/.cache/kestovar/sample_media");
}

// Leaves existing media alone, makes missing media in a private work folder, then indexes what the
// cache holds. A failure returns before the index is filled.
bool SampleLessons::prepare(QString *error)
{
    const QDir cache(cacheDir());
    const QString mp4 = cache.filePath(mp4Name());
    const QString playlist = cache.filePath(hlsName());
    if (!QFileInfo::exists(mp4) || !QFileInfo::exists(playlist)) {
        // Creates lessons/ and with it the cache folder itself; the work folder below needs its
        // parent to exist.
        if (!QDir().mkpath(QFileInfo(mp4).absolutePath())) {
            *error = QStringLiteral("cannot make ") + cache.path();
            return false;
        }
        // Several servers (parallel test runs) can start on a cold cache at once: each makes the media
        // in a folder of its own and moves it into place, so none serves a file another is still writing.
        QTemporaryDir work(cache.filePath(QStringLiteral("making-XXXXXX")));
        // The work folder lies inside the cache, so placing the results is normally a plain rename
        // on one file system. It is beside lessons/, out of reach of the file walk at the end, and
        // is deleted with its leftovers on every return.
        if (!work.isValid()) {
            *error = QStringLiteral("cannot make a work folder in ") + cache.path();
            return false;
        }
        const QString madeMp4 = work.filePath(QStringLiteral("intro.mp4"));
        const QString madeHls = work.filePath(QStringLiteral("hls"));
        // ffmpeg does not create the folder for the playlist and its parts.
        QDir().mkpath(madeHls);
        // A test picture with a moving counter and a tone; a key frame each second so seeks land quickly.
        const QStringList make { QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("testsrc2=size=640x360:rate=25:duration=%1").arg(lengthSeconds), QStringLiteral("-f"),
            QStringLiteral("lavfi"), QStringLiteral("-i"),
            QStringLiteral("sine=frequency=440:duration=%1").arg(lengthSeconds), QStringLiteral("-c:v"),
            QStringLiteral("libx264"), QStringLiteral("-preset"), QStringLiteral("veryfast"), QStringLiteral("-g"),
            QStringLiteral("25"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p"), QStringLiteral("-c:a"),
            QStringLiteral("aac"), QStringLiteral("-movflags"), QStringLiteral("+faststart"), madeMp4 };
        if (!runFfmpeg(make, error))
            return false;
        // The streams are copied, not encoded again, so parts can be cut only at key frames. With
        // 25 frames a second and "-g 25" there is one each second, which lets the 2-second parts
        // come out even: about 15 for 30 seconds.
        const QStringList stream { QStringLiteral("-i"), madeMp4, QStringLiteral("-c"), QStringLiteral("copy"),
            QStringLiteral("-f"), QStringLiteral("hls"), QStringLiteral("-hls_time"), QStringLiteral("2"),
            QStringLiteral("-hls_playlist_type"), QStringLiteral("vod"), QStringLiteral("-hls_segment_filename"),
            madeHls + QStringLiteral("/part%03d.ts"), madeHls + QStringLiteral("/index.m3u8") };
        if (!runFfmpeg(stream, error))
            return false;
        // The playlist folder first, the MP4 last: the check above looks for both. A rename that finds
        // the other server's copy already in place leaves that copy as it is.
        const QString hlsDir = QFileInfo(playlist).absolutePath();
        // A folder without a playlist is incomplete, and moving onto a folder that still holds
        // files fails, so the remains go first.
        if (!QFileInfo::exists(playlist)) {
            QDir(hlsDir).removeRecursively(); // a half-made copy of an older run
            QDir().rename(madeHls, hlsDir);
        }
        if (!QFileInfo::exists(mp4))
            QFile::rename(madeMp4, mp4);
        // The renames' own results are ignored because losing to another server is fine; what
        // counts is that both files are there now.
        if (!QFileInfo::exists(mp4) || !QFileInfo::exists(playlist)) {
            *error = QStringLiteral("cannot place the lessons in ") + cache.path();
            return false;
        }
    }
    QDirIterator files(cache.filePath(QStringLiteral("lessons")), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        // Names ending in .part.mp4 stay out of the index and therefore answer 404.
        if (path.endsWith(QLatin1String(".part.mp4")))
            continue;
        // For example lessons/intro_hls/part000.ts is found under
        // /storage/lessons/intro_hls/part000.ts.
        m_files.insert(QStringLiteral("/storage/") + cache.relativeFilePath(path), path);
    }
    return true;
}

// The request path is only a key into m_files and is never joined to a folder. Replies are 200
// with the whole file, 206 with a part, 416 for a range outside the file, or 404.
RouteResponse SampleLessons::media(const RouteRequest &request) const
{
    const auto found = m_files.constFind(request.path);
    if (found == m_files.constEnd())
        return RouteResponse::bytes("Not found", "text/plain", 404);
    QFile file(*found);
    if (!file.open(QIODevice::ReadOnly))
        return RouteResponse::bytes("Not found", "text/plain", 404);
    const qint64 size = file.size();
    // Players seek (and change speed) with byte ranges, as a CDN answers them.
    static const QRegularExpression rangePattern(QStringLiteral("^bytes=(\\d+)-(\\d*)$"));
    // A missing header and forms the pattern does not take, such as "bytes=-500" or several
    // ranges, fall through to the whole file, which HTTP permits.
    const QRegularExpressionMatch range = rangePattern.match(QString::fromLatin1(request.header("range")).trimmed());
    if (!range.hasMatch()) {
        RouteResponse whole = RouteResponse::bytes(file.readAll(), mediaType(*found));
        whole.headers.append(qMakePair(QByteArray("Accept-Ranges"), QByteArray("bytes")));
        return whole;
    }
    const qint64 first = range.captured(1).toLongLong();
    // Both ends are inclusive and the end is cut to the file. With 1000 bytes, "bytes=200-" gives
    // 200 to 999, and "bytes=0-4999" gives 0 to 999.
    const qint64 last = range.captured(2).isEmpty() ? size - 1 : std::min(range.captured(2).toLongLong(), size - 1);
    // With 1000 bytes, "bytes=1000-" and "bytes=500-100" are refused; an empty file refuses every
    // range.
    if (first >= size || last < first) {
        RouteResponse refused = RouteResponse::bytes({}, mediaType(*found), 416);
        refused.headers.append(qMakePair(QByteArray("Content-Range"), "bytes */" + QByteArray::number(size)));
        return refused;
    }
    file.seek(first);
    // The +1 is for the inclusive end: 200-299 reads 100 bytes.
    RouteResponse part = RouteResponse::bytes(file.read(last - first + 1), mediaType(*found), 206);
    part.headers.append(qMakePair(QByteArray("Accept-Ranges"), QByteArray("bytes")));
    part.headers.append(qMakePair(QByteArray("Content-Range"),
        "bytes " + QByteArray::number(first) + '-' + QByteArray::number(last) + '/' + QByteArray::number(size)));
    return part;
}

RouteResponse SampleLessons::saveProgress(const RouteRequest &request)
{
    const Json body = request.jsonObject();
    const qint64 contentId = number(body, "content_id");
    const qint64 packageId = number(body, "package_id");
    const qint64 watched = number(body, "watched_seconds");
    // number() turns a missing id into 0, so this test also catches absent ids.
    if (contentId <= 0 || packageId <= 0 || watched < 0)
        return RouteResponse::json(Json { { "status", false }, { "status_code", 422 },
                                       { "message", "The content id, package id and watched seconds are required." },
                                       { "data", Json::object() } },
            422);
    qint64 &stored = m_watched[packageId][contentId];
    // Progress never goes back: with 20 stored, a report of 5 leaves 20, and the reply carries the
    // stored value.
    stored = std::max(stored, watched);
    qDebug().noquote() << "[SampleBackend] progress package=" << packageId << "content=" << contentId
                       << "watched=" << stored;
    return envelope(Json { { "content_id", contentId }, { "watched_seconds", stored } });
}

RouteResponse SampleLessons::resumePosition(const RouteRequest &request) const
{
    const Json body = request.jsonObject();
    // value() falls back to an empty map and then to 0, so an unknown lesson starts at the
    // beginning and no entry is created.
    const qint64 watched = m_watched.value(number(body, "package_id")).value(number(body, "content_id"));
    return envelope(Json { { "watched_seconds", watched } });
}

RouteResponse SampleLessons::packagePositions(const RouteRequest &request) const
{
    // QMap keeps the contents in ascending id order; an unknown package yields an empty array.
    const QMap<qint64, qint64> positions = m_watched.value(number(request.jsonObject(), "package_id"));
    Json contents = Json::array();
    for (auto it = positions.constBegin(); it != positions.constEnd(); ++it)
        contents.push_back(Json { { "content_id", it.key() }, { "watched_seconds", it.value() } });
    return envelope(Json { { "contents", contents } });
}
