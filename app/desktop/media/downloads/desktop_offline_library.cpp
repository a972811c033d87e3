/*
 * Keeps the offline videos and PDFs as plain files in two folders under the documents folder, each
 * file paired with a JSON sidecar that holds its title, course and source. The disk is the state:
 * each listing, grouping or total walks the folders again, and a file whose sidecar is missing or
 * unusable is still listed under details taken from its path. A sidecar is written once its media
 * file has a final path, and the repair pass settles pairs where one half is missing. Sidecar
 * writes, repairs and clearing run through _withLock, while scans and bulk deletions go to a
 * worker thread.
 */
#include "desktop_offline_library.h"

#include "app/desktop/media/downloads/downloads_ledger.h"
#include "app/restapi/body_checks.h"
#include "platform/async/off_thread.h"
#include "platform/json/json_values.h"
#include "platform/storage/atomic_file.h"
#include "platform/storage/safe_path.h"
#include "platform/storage/standard_folders.h"

#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>
#include <set>
#include <stdexcept>

namespace {

// A sidecar is a few hundred bytes; anything far larger is not one of ours.
constexpr qint64 kMaxSidecarBytes = 256 * 1024;

// Appended to the whole media name, so "a.mp4" pairs with "a.mp4.meta.json". Reading, writing,
// repair and deletion all build the pair this way; a different suffix would orphan the sidecars
// already on disk.
const QString kSidecarSuffix = QStringLiteral(".meta.json");
const QString kPartSuffix = QStringLiteral(".part");

// Only the path is lowered, so the extensions must be passed in lower case with their dot: ".mp4"
// then matches "Intro.MP4".
bool isMediaFile(const QString &path, const QStringList &extensions)
{
    const QString lower = path.toLower();
    if (lower.endsWith(kPartSuffix) || lower.endsWith(kSidecarSuffix))
        return false;
    return std::any_of(extensions.begin(), extensions.end(), [&](const QString &ext) { return lower.endsWith(ext); });
}

// Every regular file below root; no links are followed, so a linked folder adds nothing.
QStringList regularFiles(const QString &root)
{
    QStringList files;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        // isFile() follows a link to its target, so the separate link test is what keeps a linked
        // file out.
        if (info.isFile() && !info.isSymLink())
            files << info.filePath();
    }
    return files;
}

QString ensureFolder(const QString &path)
{
    // mkpath also succeeds when the folder already exists, so this can run before every listing.
    // The error names only the last folder, not the full path.
    if (!QDir().mkpath(path))
        throw std::runtime_error("Could not create the folder " + QFileInfo(path).fileName().toStdString());
    return path;
}

// The address without query and fragment: signed links stay out of files a page shows.
QString withoutQuery(const QString &url)
{
    QUrl address(url);
    // Text that QUrl cannot parse is cut by hand, first at "?" and then at "#": "a?x#y" and "a#y"
    // both leave "a".
    if (!address.isValid())
        return url.section(QLatin1Char('?'), 0, 0).section(QLatin1Char('#'), 0, 0);
    // A null string removes the query together with its "?"; an empty but non-null one would leave
    // the "?" behind.
    address.setQuery(QString());
    address.setFragment(QString());
    return address.toString(QUrl::FullyEncoded);
}

// The fields shared by both kinds of media; the callers add the source and the time. The package
// title is stored twice, and the scan reads it back from "course".
Json baseSidecar(const char *contentType, const QString &fileName, const QString &filePath, const QString &title,
    const QString &packageTitle, const QString &topic, const QString &subTopic)
{
    Json sidecar = Json::object();
    sidecar["contentType"] = contentType;
    sidecar["filePath"] = filePath.toStdString();
    sidecar["fileName"] = fileName.toStdString();
    sidecar["title"] = title.toStdString();
    sidecar["packageTitle"] = packageTitle.toStdString();
    sidecar["course"] = packageTitle.toStdString();
    sidecar["topic"] = topic.toStdString();
    sidecar["subTopic"] = subTopic.toStdString();
    return sidecar;
}

} // namespace

DesktopOfflineLibrary &DesktopOfflineLibrary::instance()
{
    static DesktopOfflineLibrary library;
    return library;
}

QString DesktopOfflineLibrary::_documentsDir()
{
    return StandardFolders::documents();
}

// Only names the folder, while _videoRoot() also creates it. Totals, repair and clearing use this
// form, so they do not create a folder just to look into it.
QString DesktopOfflineLibrary::videoRootPath()
{
    return _documentsDir() + QStringLiteral("/video_courses");
}

QString DesktopOfflineLibrary::pdfRootPath()
{
    return _documentsDir() + QStringLiteral("/pdf_courses");
}

QString DesktopOfflineLibrary::_videoRoot()
{
    return ensureFolder(videoRootPath());
}

QString DesktopOfflineLibrary::_pdfRoot()
{
    return ensureFolder(pdfRootPath());
}

bool DesktopOfflineLibrary::isInsideLibrary(const QString &path)
{
    return SafePath::isInside(videoRootPath(), path) || SafePath::isInside(pdfRootPath(), path);
}

QString DesktopOfflineLibrary::sizeLabel(qint64 bytes)
{
    return DownloadsLedger::sizeLabel(bytes);
}

QByteArray DesktopOfflineLibrary::encodeSidecar(const Json &sidecar)
{
    return QByteArray::fromStdString(dumpJson(sidecar));
}

// The time is taken at the call, so a sidecar rebuilt by repair carries the time of the repair.
Json DesktopOfflineLibrary::_videoSidecar(const QString &fileName, const QString &filePath,
    const QString &packageTitle, const QString &quality, const QString &sourceUrl, const QString &subTopic,
    const QString &title, const QString &topic)
{
    Json sidecar = baseSidecar("video", fileName, filePath, title, packageTitle, topic, subTopic);
    sidecar["quality"] = quality.toStdString();
    sidecar["sourceUrl"] = withoutQuery(sourceUrl).toStdString();
    sidecar["downloadedAt"] = DownloadsLedger::timestamp().toStdString();
    return sidecar;
}

QCoro::Task<> DesktopOfflineLibrary::recordVideoDownload(QString fileName, QString filePath, QString packageTitle,
    QString quality, QString sourceUrl, QString subTopic, QString title, QString topic)
{
    // Built before filePath is moved from in the next line, and before the lock is requested, so
    // the recorded time does not include any wait for it.
    Json sidecar = _videoSidecar(fileName, filePath, packageTitle, quality, sourceUrl, subTopic, title, topic);
    return _writeSidecar(std::move(filePath), std::move(sidecar));
}

QCoro::Task<> DesktopOfflineLibrary::recordPdfDownload(QString fileName, QString filePath, QString packageTitle,
    QString sourceUrl, QString subTopic, QString title, QString topic)
{
    // No "quality" is stored for a PDF, so its record shows an empty one after a scan.
    Json sidecar = baseSidecar("pdf", fileName, filePath, title, packageTitle, topic, subTopic);
    sidecar["sourceUrl"] = withoutQuery(sourceUrl).toStdString();
    sidecar["downloadedAt"] = DownloadsLedger::timestamp().toStdString();
    return _writeSidecar(std::move(filePath), std::move(sidecar));
}

QCoro::Task<> DesktopOfflineLibrary::_writeSidecar(QString mediaPath, Json sidecar)
{
    // The lambda owns the path and the JSON, since the caller's copies may be gone by the time the
    // body runs.
    return _withLock([mediaPath = std::move(mediaPath), sidecar = std::move(sidecar)]() -> QCoro::Task<> {
        const QString path = mediaPath + kSidecarSuffix;
        if (!isInsideLibrary(path))
            throw std::runtime_error("The file lies outside the offline library.");
        // Written whole to a temporary file, flushed and renamed over the old sidecar, so a reader
        // never meets half a sidecar.
        QString error;
        if (!writeFileAtomically(path, encodeSidecar(sidecar), &error))
            throw std::runtime_error("Could not write the file details: " + error.toStdString());
        co_return;
    });
}

// Every failure (no file, too large, unreadable, blank, malformed, not an object) gives an empty
// object, so one bad sidecar costs a file its details but not its place in the list.
Json DesktopOfflineLibrary::_readSidecar(const QString &mediaPath)
{
    QFile file(mediaPath + kSidecarSuffix);
    // The size is checked before reading, which bounds the memory used; a sidecar of exactly 256
    // KiB is still accepted.
    if (!file.exists() || file.size() > kMaxSidecarBytes || !file.open(QIODevice::ReadOnly))
        return Json::object();
    const QByteArray bytes = file.readAll();
    if (bytes.trimmed().isEmpty())
        return Json::object();
    const std::optional<Json> parsed = parseJson(bytes);
    if (!parsed || !parsed->is_object())
        return Json::object();
    return *parsed;
}

// Null and blank values both come out empty, which is what makes the scan use its fallback for
// them.
QString DesktopOfflineLibrary::_safeString(const Json &value)
{
    if (value.is_null())
        return QString();
    return jsonTextForm(value).trimmed();
}

QList<DesktopOfflineMediaRecord> DesktopOfflineLibrary::_scanMediaItems(
    const QString &root, const QStringList &extensions)
{
    QList<DesktopOfflineMediaRecord> records;
    if (!QFileInfo::exists(root))
        return records;
    const QDir rootDir(root);
    for (const QString &path : regularFiles(root)) {
        if (!isMediaFile(path, extensions))
            continue;
        const QFileInfo info(path);
        // The file may have been removed since the walk listed it.
        if (!info.exists())
            continue;
        // Folder names stand in for missing details. "Algebra/Sets/intro.mp4" has three segments,
        // giving course "Algebra" and subtopic "Sets"; "Algebra/intro.mp4" has two, so its
        // subtopic is "General".
        const QStringList segments = rootDir.relativeFilePath(path).split(QLatin1Char('/'), Qt::SkipEmptyParts);
        const QString courseFallback = segments.value(0);
        const QString subTopicFallback = segments.size() >= 3 ? segments.at(1) : QStringLiteral("General");

        const Json sidecar = _readSidecar(path);
        const auto field
            = [&](const char *key) { return sidecar.contains(key) ? _safeString(sidecar.at(key)) : QString(); };
        const auto orElse
            = [](const QString &value, const QString &fallback) { return value.isEmpty() ? fallback : value; };
        DesktopOfflineMediaRecord record;
        record.path = path;
        // Only the last suffix is dropped, so without a stored title "unit_1.2.mp4" is shown as
        // "unit 1.2".
        record.title = orElse(field("title"), info.completeBaseName().replace(QLatin1Char('_'), QLatin1Char(' ')));
        record.course = orElse(field("course"), courseFallback);
        record.topic = orElse(field("topic"), QStringLiteral("General"));
        record.subTopic = orElse(field("subTopic"), subTopicFallback);
        record.quality = field("quality");
        record.size = sizeLabel(info.size());
        // In UTC: the lists sort and compare these times, and a local time asks the C library for its
        // offset at every comparison (thousands per screen for a large library).
        record.modifiedAt = info.lastModified().toUTC();
        record.sidecar = sidecar;
        records << record;
    }
    // Newest first; files with equal times keep the order of the walk. The grouping by course
    // relies on this order.
    std::stable_sort(
        records.begin(), records.end(), [](const DesktopOfflineMediaRecord &a, const DesktopOfflineMediaRecord &b) {
            return a.modifiedAt > b.modifiedAt;
        });
    return records;
}

QCoro::Task<QList<DesktopOfflineMediaRecord>> DesktopOfflineLibrary::listVideoItems()
{
    // Creates the folder if needed, and throws if it cannot, before any work is handed to the
    // worker, which gets only a copy of the path.
    const QString root = _videoRoot();
    // A named task: GCC 12 destroys a lambda's captures twice when it is built inside co_await.
    auto scan = runOffThread([root] { return _scanMediaItems(root, QStringList { QStringLiteral(".mp4") }); });
    co_return co_await std::move(scan);
}

QCoro::Task<QList<DesktopOfflineMediaRecord>> DesktopOfflineLibrary::listPdfItems()
{
    const QString root = _pdfRoot();
    auto scan = runOffThread([root] { return _scanMediaItems(root, QStringList { QStringLiteral(".pdf") }); });
    co_return co_await std::move(scan);
}

// Courses keep the order of their first record, so with newest-first input the course with the
// newest file leads. Records A/y, B/z, A/x give A with x and y, then B with z. Names are trimmed
// before comparing but stay case-sensitive.
CourseGroups DesktopOfflineLibrary::_groupByCourse(const QList<DesktopOfflineMediaRecord> &records)
{
    CourseGroups groups;
    std::vector<std::set<QString>> subTopics;
    for (const DesktopOfflineMediaRecord &record : records) {
        const QString course = record.course.trimmed().isEmpty() ? QStringLiteral("Offline") : record.course.trimmed();
        const QString subTopic
            = record.subTopic.trimmed().isEmpty() ? QStringLiteral("General") : record.subTopic.trimmed();
        auto it = std::find_if(groups.begin(), groups.end(), [&](const auto &group) { return group.first == course; });
        if (it == groups.end()) {
            // groups and subTopics grow together, so one index serves both. The iterator is
            // fetched again because appending can invalidate it.
            groups.emplace_back(course, QStringList());
            subTopics.emplace_back();
            it = groups.end() - 1;
        }
        subTopics[static_cast<size_t>(it - groups.begin())].insert(subTopic);
    }
    // std::set of QString orders by code units: upper case before lower case.
    for (size_t i = 0; i < groups.size(); ++i)
        groups[i].second = QStringList(subTopics[i].begin(), subTopics[i].end());
    return groups;
}

QCoro::Task<CourseGroups> DesktopOfflineLibrary::groupVideoCourses()
{
    auto listVideoItemsTask = listVideoItems();
    co_return _groupByCourse(co_await std::move(listVideoItemsTask));
}

QCoro::Task<CourseGroups> DesktopOfflineLibrary::groupPdfCourses()
{
    auto listPdfItemsTask = listPdfItems();
    co_return _groupByCourse(co_await std::move(listPdfItemsTask));
}

// Best effort: a failed removal is not reported, and the next repair meets the same sidecar again.
void DesktopOfflineLibrary::_safeDelete(const QString &path)
{
    if (QFileInfo::exists(path))
        QFile::remove(path);
}

// Removes sidecars whose media file is gone. Media files without a sidecar are left alone here.
void DesktopOfflineLibrary::_repairRoot(const QString &root)
{
    if (!QFileInfo::exists(root))
        return;
    for (const QString &path : regularFiles(root)) {
        const QString lower = path.toLower();
        if (lower.endsWith(kPartSuffix) || !lower.endsWith(kSidecarSuffix))
            continue;
        // Cut from the original path, not the lowered one, so the name keeps its case on file
        // systems that tell them apart: "A.mp4.meta.json" gives "A.mp4".
        const QString mediaPath = path.left(path.size() - kSidecarSuffix.size());
        if (!QFileInfo::exists(mediaPath))
            _safeDelete(path);
    }
}

QCoro::Task<> DesktopOfflineLibrary::repair()
{
    return _withLock([]() -> QCoro::Task<> {
        // The paths are resolved before the hand-over, so the worker uses only its own copies.
        const QString videoRoot = videoRootPath();
        const QString pdfRoot = pdfRootPath();
        auto work = runOffThread([videoRoot, pdfRoot] {
            _repairRoot(videoRoot);
            _repairRoot(pdfRoot);
        });
        co_await std::move(work);
    });
}

bool DesktopOfflineLibrary::_provenWholeVideo(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(1028);
    // The tests run from left to right and stop at the first failure, so the box structure is
    // examined only once the head has passed.
    return !BodyChecks::looksLikeWebPage(head) && BodyChecks::headMatches(BodyChecks::extensionOf(path), head)
        && BodyChecks::isoMediaBoxesWhole(file);
}

// The result tells the caller what became of each video: true means it is kept and has its
// sidecar, false means it was deleted. A path missing from the result was not settled, either
// because it was skipped or because a write or deletion failed.
QCoro::Task<QHash<QString, bool>> DesktopOfflineLibrary::repair(QList<UnfinishedVideo> unfinished)
{
    return _withLock([unfinished = std::move(unfinished)]() -> QCoro::Task<QHash<QString, bool>> {
        const QString videoRoot = videoRootPath();
        const QString pdfRoot = pdfRootPath();
        auto work = runOffThread([videoRoot, pdfRoot, unfinished] {
            _repairRoot(videoRoot);
            _repairRoot(pdfRoot);
            QHash<QString, bool> settled;
            for (const UnfinishedVideo &video : unfinished) {
                const QFileInfo file(video.filePath);
                // This guard must come first, because the code below may delete the path. It
                // limits that to regular files inside the video folder.
                if (!SafePath::isInside(videoRoot, video.filePath) || !file.isFile() || file.isSymLink())
                    continue;
                // An existing sidecar is enough to count the video as finished; neither it nor the
                // video is opened.
                if (QFileInfo::exists(video.filePath + kSidecarSuffix)) {
                    settled.insert(video.filePath, true);
                    continue;
                }
                // Only a transfer that proved its body renames it into place, but nothing on disk
                // says this one did: its own structure must.
                if (_provenWholeVideo(video.filePath)) {
                    const Json sidecar = _videoSidecar(video.fileName, video.filePath, video.packageTitle,
                        video.quality, video.sourceUrl, video.subTopic, video.title, video.topic);
                    QString error;
                    // If the sidecar cannot be written, the proven video stays on disk and its
                    // path stays out of the result.
                    if (writeFileAtomically(video.filePath + kSidecarSuffix, encodeSidecar(sidecar), &error)) {
                        settled.insert(video.filePath, true);
                        continue;
                    }
                    qDebug().noquote() << "[Downloads] the details of a saved video could not be written:" << error;
                    continue;
                }
                // An empty text means the deletion worked. After a failure the path is left out
                // rather than reported as deleted.
                if (_deleteFileAndSidecar(video.filePath).isEmpty())
                    settled.insert(video.filePath, false);
            }
            return settled;
        });
        co_return co_await std::move(work);
    });
}

// Removes the folders a deletion has left empty, from the inside out. After the last file of
// "video_courses/Algebra/Sets" goes, Sets, Algebra and video_courses are removed in turn, each
// only if nothing is left in it, hidden files included.
void DesktopOfflineLibrary::_cleanupEmptyAncestors(const QString &start)
{
    const QString documents = _documentsDir();
    QString folder = QDir::cleanPath(start);
    // Up to, never including, the documents folder.
    while (SafePath::isInside(documents, folder) && QFileInfo(folder).isDir()
        && QDir(folder).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        const QString parent = QFileInfo(folder).absolutePath();
        // rmdir refuses a folder that is not empty, so a file that arrives after the check above
        // is kept and the climb ends there.
        if (!QDir().rmdir(folder))
            break;
        folder = parent;
    }
}

// Returns an empty text on success, otherwise the message to show. The media file goes first, so
// its details survive if it cannot be removed. Files already gone are no error, so a call that
// failed on the sidecar can be repeated.
QString DesktopOfflineLibrary::_deleteFileAndSidecar(const QString &path)
{
    if (QFileInfo::exists(path) && !QFile::remove(path))
        return QStringLiteral("The file could not be deleted.");
    const QString sidecar = path + kSidecarSuffix;
    if (QFileInfo::exists(sidecar) && !QFile::remove(sidecar))
        return QStringLiteral("The file details could not be deleted.");
    _cleanupEmptyAncestors(QFileInfo(path).absolutePath());
    return QString();
}

QCoro::Task<> DesktopOfflineLibrary::deleteVideo(QString path)
{
    // Checked before any work starts, since the helper below deletes whatever path it is given.
    if (!isInsideLibrary(path))
        throw std::runtime_error("The file lies outside the offline library.");
    // Removing a large file can take a while on some file systems: off the window's thread.
    auto work = runOffThread([path] { return _deleteFileAndSidecar(path); });
    // The worker hands its failure back as text, which becomes an exception here for whoever
    // awaits the task.
    const QString error = co_await std::move(work);
    if (!error.isEmpty())
        throw std::runtime_error(error.toStdString());
}

QCoro::Task<> DesktopOfflineLibrary::clearAll()
{
    return _withLock([]() -> QCoro::Task<> {
        const QStringList roots { videoRootPath(), pdfRootPath() };
        // A root that does not exist counts as cleared. The first failure stops the run, so the
        // PDF folder is not touched if the video folder could not be removed completely.
        auto work = runOffThread([roots] {
            // removeRecursively deletes links, never what they point to.
            return std::all_of(roots.begin(), roots.end(),
                [](const QString &root) { return !QFileInfo::exists(root) || QDir(root).removeRecursively(); });
        });
        const bool cleared = co_await std::move(work);
        if (!cleared)
            throw std::runtime_error("The offline library could not be cleared.");
    });
}

// Counts media only: files of 1000 and 500 bytes, each with a 300-byte sidecar, total 1500.
// Sidecars and ".part" files add nothing.
qint64 DesktopOfflineLibrary::_totalBytes(const QString &root, const QStringList &extensions)
{
    if (!QFileInfo::exists(root))
        return 0;
    qint64 total = 0;
    for (const QString &path : regularFiles(root)) {
        if (!isMediaFile(path, extensions))
            continue;
        const QFileInfo info(path);
        if (info.exists())
            total += info.size();
    }
    return total;
}

QCoro::Task<qint64> DesktopOfflineLibrary::totalVideoBytes()
{
    // The plain path is enough: a missing folder totals 0 and is not created.
    const QString root = videoRootPath();
    auto total = runOffThread([root] { return _totalBytes(root, QStringList { QStringLiteral(".mp4") }); });
    co_return co_await std::move(total);
}

QCoro::Task<qint64> DesktopOfflineLibrary::totalPdfBytes()
{
    const QString root = pdfRootPath();
    auto total = runOffThread([root] { return _totalBytes(root, QStringList { QStringLiteral(".pdf") }); });
    co_return co_await std::move(total);
}
