/*
 * Matches lessons to their saved copies and download tasks by title, and prepares new saves by
 * checking video links, building target paths and fetching PDFs. Names are compared as normalised
 * keys, so a title and the file name built from it can meet. A save's path comes from targetFor,
 * given a name built by videoFileName or pdfFileName, and claim and release bracket the work on
 * that path through one process-wide set. Failures in the path, link and PDF steps are thrown as
 * SaveError, whose text says what went wrong.
 */
#include "app/screen/paid_courses/subject_list_details/lesson_saves.h"

#include "app/restapi/api_url.h"
#include "app/restapi/application_network.h"
#include "app/restapi/file_fetch.h"
#include "platform/async/timeout.h"
#include "platform/storage/safe_path.h"
#include "platform/storage/temporary_file.h"

#include <QCoroNetworkReply>
#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QUrl>

#include <filesystem>

namespace LessonSaves {

namespace {

QNetworkAccessManager &network()
{
    // QPointer becomes null if the manager is destroyed, so the static slot cannot keep a dangling
    // pointer between calls.
    static QPointer<QNetworkAccessManager> manager;
    return applicationNetwork(manager);
}

// Paths now being saved, shared by claim and release. The set has no lock, so both must be called
// from the same thread.
QSet<QString> &inFlight()
{
    static QSet<QString> paths;
    return paths;
}

bool isWeb(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

} // namespace

// Reduces a title or file name to a comparison key: "Unit_1  Intro.MP4" becomes "unit 1 intro".
// Lowercasing comes first because the extension pattern is lowercase, and underscores become
// spaces before runs of whitespace are collapsed, so "a_ b" also ends with a single space.
QString _dlKey(const std::optional<QString> &text)
{
    static const QRegularExpression extension(QStringLiteral("\\.(mp4|pdf)$"));
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    QString key = text.value_or(QString()).toLower();
    key.remove(extension);
    key.replace(QLatin1Char('_'), QLatin1Char(' '));
    key.replace(spaces, QStringLiteral(" "));
    return key.trimmed();
}

// Each character from the unsafe set becomes one underscore, so the length stays the same: "A/B:
// C?" gives "A_B_ C_".
QString sanitizeFileName(const QString &name)
{
    static const QRegularExpression unsafe(QStringLiteral("[/\\\\:*?\"<>|]"));
    QString out = name;
    out.replace(unsafe, QStringLiteral("_"));
    return out;
}

QString folderName(const QString &name)
{
    return SafePath::segment(sanitizeFileName(name));
}

// Title "Unit 1" with label "360p" gives "Unit_1_360p.mp4" before the SafePath step. _nameIsFor
// relies on this title, label, extension order to recognise a video, so change the two together.
QString videoFileName(const QString &title, const QString &label)
{
    QString name = sanitizeFileName(title + QLatin1Char('_') + label + QStringLiteral(".mp4"));
    name.replace(QLatin1Char(' '), QLatin1Char('_'));
    return SafePath::segment(name);
}

QString pdfFileName(const QString &title)
{
    QString name = sanitizeFileName(title + QStringLiteral(".pdf"));
    name.replace(QLatin1Char(' '), QLatin1Char('_'));
    return SafePath::segment(name);
}

// Compares keys, not raw text. A video also matches with a quality suffix: for "Unit 1",
// "Unit_1_360p.mp4" has the key "unit 1 360p" and matches, while "unit 10 360p" does not. A title
// with an empty key matches nothing, otherwise every lesson without a title would match a nameless
// row.
bool _nameIsFor(const QString &name, const QString &lessonTitle, bool video)
{
    const QString t = _dlKey(lessonTitle);
    if (t.isEmpty())
        return false;
    const QString k = _dlKey(name);
    if (k == t)
        return true;
    if (!video)
        return false;
    // Escaping keeps characters such as "+" or "(" in a title literal instead of letting them act
    // as pattern syntax.
    const QRegularExpression withQuality(QLatin1Char('^') + QRegularExpression::escape(t) + QStringLiteral(" \\d+p$"));
    return withQuality.match(k).hasMatch();
}

// A record without a sub-topic fits every screen, so it is then matched by title alone. The
// reverse does not hold: a blank screen sub-topic does not accept a record that names one.
bool _sameSubTopic(const QString &text, const QString &screenSubTopic)
{
    if (text.trimmed().isEmpty())
        return true;
    return _dlKey(text) == _dlKey(screenSubTopic);
}

bool _savedFor(const QList<OfflineFileMap> &saved, const QString &lessonTitle, const QString &screenSubTopic, bool video)
{
    for (const OfflineFileMap &row : saved) {
        if (!_sameSubTopic(row.subTopic, screenSubTopic))
            continue;
        // The rows carry no separate file name: the title and the path's file name stand for it.
        if (_nameIsFor(row.title, lessonTitle, video) || _nameIsFor(QFileInfo(row.path).fileName(), lessonTitle, video))
            return true;
    }
    return false;
}

// Saved files are checked before tasks, so a copy on record wins over a failed or running task for
// the same lesson. hasVideo decides both which list is searched and whether quality suffixes
// count.
SaveInfo _saveStateFor(const QString &lessonTitle, bool hasPdf, bool hasVideo, bool hasDownloadLinks,
    const QList<OfflineFileMap> &videos, const QList<OfflineFileMap> &pdfs, const QList<DownloadTaskView> &tasks,
    const QString &screenSubTopic)
{
    if (!hasPdf && !(hasVideo && hasDownloadLinks))
        return {};
    if (_savedFor(hasVideo ? videos : pdfs, lessonTitle, screenSubTopic, hasVideo))
        return { SaveState::saved, 100, std::nullopt };
    for (const DownloadTaskView &task : tasks) {
        if (!_sameSubTopic(task.subTopic, screenSubTopic) || !_nameIsFor(task.fileName, lessonTitle, hasVideo))
            continue;
        switch (task.status) {
        case DownloadTaskState::running:
        case DownloadTaskState::queued:
            return { SaveState::saving, task.progress, task };
        case DownloadTaskState::failed:
            return { SaveState::failed, 0, task };
        case DownloadTaskState::complete:
            return { SaveState::saved, 100, task };
        default:
            // Leaves only the switch: a task in any other state decides nothing, and the loop goes
            // on to later tasks for the same lesson.
            break;
        }
    }
    return { SaveState::idle, 0, std::nullopt };
}

QList<QPair<QString, QString>> qualityOptions(const videocoursesmodel::Data &lesson)
{
    // The labels cannot be read off the field names: five_p_video_download is the 720p link, for
    // example. The list order, lowest quality first, is the order of the result.
    const QList<QPair<QString, std::optional<QString>>> all { { QStringLiteral("144p"), lesson.video_link_download },
        { QStringLiteral("240p"), lesson.second_p_video_download }, { QStringLiteral("360p"), lesson.third_p_video_download },
        { QStringLiteral("480p"), lesson.for_p_video_download }, { QStringLiteral("720p"), lesson.five_p_video_download },
        { QStringLiteral("1080p"), lesson.six_p_video_download } };
    QList<QPair<QString, QString>> kept;
    for (const auto &[label, link] : all)
        if (!link.value_or(QString()).trimmed().isEmpty())
            kept.append({ label, link->trimmed() });
    return kept;
}

// Reads the same six fields as qualityOptions; a quality added to one has to be added to the
// other.
bool _hasDownloadLinks(const videocoursesmodel::Data &lesson)
{
    for (const auto &link : { lesson.video_link_download, lesson.second_p_video_download, lesson.third_p_video_download,
             lesson.for_p_video_download, lesson.five_p_video_download, lesson.six_p_video_download })
        if (!link.value_or(QString()).isEmpty())
            return true;
    return false;
}

// An empty result means no objection. Status 405 passes because it only says the server refuses
// HEAD, which tells nothing about a GET. The type is searched rather than compared, so "text/html;
// charset=utf-8" is caught too.
QString headVerdict(int status, const QString &contentType)
{
    if (status == 405)
        return QString();
    if (status >= 200 && status <= 399) {
        if (contentType.toLower().contains(QLatin1String("text/html")))
            return QStringLiteral("Download link opened a web page instead of video.");
        return QString();
    }
    return QStringLiteral("Download link returned HTTP %1.").arg(status);
}

// Asks for the headers only, so no video data is transferred. Returning normally means the link
// passed; every refusal is a SaveError.
QCoro::Task<> _validateVideoDownloadUrl(QString link)
{
    const QUrl url(link);
    // Only web addresses: a file or other scheme could reach outside the network.
    if (!isWeb(url))
        throw SaveError("Invalid video download URL.");
    QNetworkRequest request(url);
    request.setRawHeader("User-Agent",
        "Mozilla/5.0 (Linux; Android 13) AppleWebKit/537.36 (KHTML, like Gecko) Chrome/120.0 Mobile Safari/537.36");
    request.setRawHeader("Accept", "video/mp4,video/*,*/*");
    // Follows redirects, but not from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply *reply = network().head(request);
    QPointer<QNetworkReply> guard(reply);
    // Each task is named: then() awaits the task it is called on, which must outlive the wait.
    auto finishing = qCoro(reply).waitForFinished(std::chrono::milliseconds(-1));
    auto finished = finishing.then([] {});
    auto limited = withTimeout(std::move(finished), std::chrono::milliseconds(headTimeoutMs));
    const bool done = co_await std::move(limited);
    if (!done) {
        // The reply may have been destroyed during the wait, so it is reached through the guard
        // here.
        if (guard) {
            guard->abort();
            guard->deleteLater();
        }
        throw SaveError("The download link did not answer in time.");
    }
    // Deletion waits for the event loop, so the reply can still be read below as long as no
    // co_await is added after this line.
    reply->deleteLater();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // No status means no HTTP response arrived, as when the host is not found. An answer such as
    // 404 does carry one and goes to headVerdict.
    if (!status.isValid())
        throw SaveError(reply->errorString().toStdString());
    const QString verdict = headVerdict(status.toInt(), QString::fromLatin1(reply->rawHeader("content-type")));
    if (!verdict.isEmpty())
        throw SaveError(verdict.toStdString());
}

// Builds root/course/topic/sub-topic/file without creating any folder. The folder parts are
// cleaned here, but fileName is used as given, so the isInside check covers the finished path.
Target targetFor(
    const QString &root, const QString &course, const QString &topic, const QString &subTopic, const QString &fileName)
{
    const QString folder = root + QLatin1Char('/') + folderName(course) + QLatin1Char('/') + folderName(topic)
        + QLatin1Char('/') + folderName(subTopic);
    const QString path = folder + QLatin1Char('/') + fileName;
    if (!SafePath::isInside(root, path))
        throw SaveError("The lesson cannot be saved under this name.");
    return { folder, path };
}

// Returns true to the first caller for a path and false until release. Whoever gets true must
// release on every outcome, errors included, or the path stays refused while the process runs;
// whoever gets false must not release.
bool claim(const QString &path)
{
    if (inFlight().contains(path))
        return false;
    inFlight().insert(path);
    return true;
}

void release(const QString &path)
{
    inFlight().remove(path);
}

// Returns the number of bytes received. The strings are taken by value because the coroutine still
// needs them after it suspends. It makes no claim on the path itself.
QCoro::Task<qint64> fetchPdfTo(QString address, QString path, bool replace)
{
    if (!isWeb(QUrl(address)))
        throw SaveError("Invalid PDF address.");
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        throw SaveError("The folder for the PDF cannot be made.");
    // Streamed into a partial file beside the target; only a whole, checked body takes the name.
    const QString partPath = path + QStringLiteral(".part");
    auto part = std::make_shared<QFile>(partPath);
    if (QString why; !TemporaryFile::createExclusive(*part, QIODevice::WriteOnly, &why))
        throw SaveError(why.toStdString());
    // The try starts only after the partial file was created, so a failed creation does not delete
    // a file this call did not make.
    try {
        auto fetching = fetchFileInto(address, part);
        const FileFetchResult fetch = co_await std::move(fetching);
        // Closing flushes buffered data before the rename, and Windows may refuse to rename an
        // open file.
        part->close();
        if (!fetch.writeError.isEmpty())
            throw SaveError(fetch.writeError.toStdString());
        if (fetch.stalled)
            throw SaveError("The server stopped answering. Check your connection and try again.");
        if (fetch.status == 0)
            throw SaveError("Please check your internet connection and try again.");
        // Checked before brokeOff, so an error page that was also cut short is reported as a
        // rejected response, not as an interruption.
        if (const auto rejected = pdfResponseError(fetch.status, fetch.head))
            throw SaveError(rejected->toStdString());
        if (fetch.brokeOff)
            throw SaveError("The PDF download was interrupted. Please try again.");
        // std::filesystem::rename replaces an existing file, while QFile::rename refuses to. The
        // partial file sits in the target's folder, so an earlier copy stays in place until the
        // swap.
        if (replace) {
            std::error_code error;
            std::filesystem::rename(std::filesystem::path(partPath.toStdU16String()),
                std::filesystem::path(path.toStdU16String()), error);
            if (error)
                throw SaveError(error.message());
        } else if (!QFile::rename(partPath, path)) {
            // Never over a file that is already there.
            throw SaveError("A file of that name is already there.");
        }
        co_return fetch.received;
    } catch (...) {
        part->close();
        QFile::remove(partPath);
        throw;
    }
}

} // namespace LessonSaves
