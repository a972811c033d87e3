/*
 * Fetches an offered installer into a private folder and hands it on only after its size and
 * SHA-256 match the offer. _download prepares the folder, clears old files, streams into a ".part"
 * file through streamInto, checks it, renames it and records it as pending. A transfer that ends
 * short leaves its partial file, which a later call for the same version and build resumes.
 * _isIntact repeats the checks on a recorded installer. Failures travel as exceptions, with
 * _UpdateError carrying a sentence for the user.
 */
#include "desktop_updater.h"

#include "platform/async/clock.h"
#include "platform/async/completer.h"
#include "platform/async/off_thread.h"
#include "platform/storage/atomic_file.h"
#include "platform/storage/preferences.h"
#include "platform/storage/standard_folders.h"
#include "platform/storage/temporary_file.h"

#include <QCoroFuture>
#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <filesystem>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// Shown when the folder is refused; the precise reason goes only to the log.
const QString kPolicyRefused = QStringLiteral("Could not check for updates. Please try again later.");

// The update folder must be ours alone: on a shared temporary folder another user could otherwise
// plant or swap the installer that this app runs. Creates it owner-only when missing.
bool ensurePrivateFolder(const QString &folder, QString *why)
{
    // The system calls below need the path in the file system's own encoding.
    const QByteArray native = QFile::encodeName(folder);
#ifdef Q_OS_UNIX
    struct stat info {
    };
    // lstat describes a link itself instead of its target, which is what lets the link check below
    // work.
    if (::lstat(native.constData(), &info) != 0) {
        QDir().mkpath(QFileInfo(folder).absolutePath());
        // EEXIST means something appeared at the path between the two calls. It is not trusted for
        // that: the second lstat reads it and it goes through the same checks as a folder that was
        // already there.
        if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) {
            *why = QStringLiteral("cannot be created");
            return false;
        }
        if (::lstat(native.constData(), &info) != 0) {
            *why = QStringLiteral("cannot be read");
            return false;
        }
    }
    if (S_ISLNK(info.st_mode)) {
        *why = QStringLiteral("is a symbolic link");
        return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        *why = QStringLiteral("is not a folder");
        return false;
    }
    if (info.st_uid != ::geteuid()) {
        *why = QStringLiteral("belongs to another user");
        return false;
    }
    // The mask covers the group and other permission bits. Mode 0700 leaves 0 and passes; 0755
    // leaves 055 and is refused.
    if ((info.st_mode & 077) != 0) {
        *why = QStringLiteral("is open to other users");
        return false;
    }
    return true;
#else
    const QFileInfo info(folder);
    if (info.isSymLink()) {
        *why = QStringLiteral("is a symbolic link");
        return false;
    }
    if (!QDir().mkpath(folder)) {
        *why = QStringLiteral("cannot be created");
        return false;
    }
    return true;
#endif
}

// Tests existence first because ensurePrivateFolder would create a missing folder, and callers
// here only want to look.
bool isPrivateFolder(const QString &folder)
{
    QString why;
    return QFileInfo::exists(folder) && ensurePrivateFolder(folder, &why);
}

// Version and build are both in the name, so the partial file of one offer is not resumed for
// another. Version 2.1.0 with build 45 ends in "2.1.0-b45.exe" if safeVersion leaves the text as
// it is.
QString finalPathFor(const _Offer &offer)
{
    return DesktopUpdater::_folder() + QStringLiteral("/Kestovar-Setup-") + offer.safeVersion() + QStringLiteral("-b")
        + QString::number(offer.build) + QStringLiteral(".exe");
}

// Streams the reply into the partial file. Ends at the body's end or at a connection that closed
// early (the caller's length check reports that); throws for every other failure.
QCoro::Task<> streamInto(QNetworkAccessManager &network, QUrl url, QFile &file, qint64 offset, qint64 size,
    std::chrono::milliseconds connectLimit, std::chrono::milliseconds stallLimit,
    std::function<void(qint64 received, bool force)> progress)
{
    QNetworkRequest request(url);
    // Redirects are not followed; a 302 arrives as a status and is refused like other unexpected
    // answers.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // Asks for the bytes uncompressed, since the range offset and the size limit count bytes of
    // the installer itself.
    request.setRawHeader("accept-encoding", "identity");
    if (offset > 0)
        request.setRawHeader("range", "bytes=" + QByteArray::number(offset) + "-");

    // Owns the reply and the watchdog and is the context of every connection. Leaving the
    // coroutine, also by a throw, therefore ends the transfer and the lambdas that hold references
    // to its locals.
    QObject context;
    QNetworkReply *reply = network.get(request);
    reply->setParent(&context);
    ClockTimer *watchdog = Clock::instance().createTimer(&context);
    Completer<bool> done;

    bool headers = false;
    int refusedStatus = 0;
    bool timedOut = false;
    std::exception_ptr failure;
    qint64 received = offset;

    // Runs from several signals and once more after the wait, but acts only the first time a
    // status is known. It must run before a chunk is written, because it decides where in the file
    // writing starts.
    const auto onHeaders = [&] {
        if (headers)
            return;
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (!status.isValid())
            return;
        headers = true;
        // With 500 bytes on disk the request asks for "bytes=500-". A 206 continues at 500, a 200
        // empties the file and counts from 0, and other codes are refused. A 206 to a request
        // without a range is refused too.
        const int code = status.toInt();
        if (code == 200) {
            // The whole file comes: start over.
            file.resize(0);
            file.seek(0);
            received = 0;
        } else if (code == 206 && offset > 0) {
            file.seek(offset);
        } else {
            refusedStatus = code;
        }
        // The limit for connecting ends here; from now on each chunk restarts the stall limit.
        watchdog->start(stallLimit);
        progress(received, true);
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, &context, onHeaders);
    QObject::connect(reply, &QNetworkReply::readyRead, &context, [&] {
        onHeaders();
        const QByteArray chunk = reply->readAll();
        watchdog->start(stallLimit);
        if (refusedStatus != 0 || failure)
            return; // the body of a refused reply is read and dropped
        received += chunk.size();
        // Tested before writing, so excess bytes never reach the disk. With a size of 1000 and 990
        // received, a chunk of 20 makes 1010 and the transfer is aborted.
        if (received > size) {
            failure = std::make_exception_ptr(_UpdateError(QStringLiteral("The update file is bigger than expected.")));
            // The exception is stored instead of thrown because this runs inside a signal handler;
            // the coroutine rethrows it after the wait.
            reply->abort();
            return;
        }
        if (file.write(chunk) != chunk.size()) {
            failure = std::make_exception_ptr(std::runtime_error("the update file could not be written"));
            reply->abort();
            return;
        }
        progress(received, false);
    });
    QObject::connect(watchdog, &ClockTimer::timeout, &context, [&] {
        timedOut = true;
        reply->abort();
    });
    // An aborted reply also finishes, so the timeout and the failures above wake the coroutine
    // through this same signal.
    QObject::connect(reply, &QNetworkReply::finished, &context, [&] { done.complete(true); });
    watchdog->start(connectLimit);
    auto futureTask = done.future();
    co_await std::move(futureTask);
    watchdog->stop();
    // Covers a reply that finished without either signal having reported its status.
    onHeaders();

    // The order matters: an abort of our own also leaves a network error on the reply, so the
    // stored cause and the timeout are looked at before the reply's state.
    if (failure)
        std::rethrow_exception(failure);
    if (timedOut)
        throw std::runtime_error("the update server sent nothing in time");
    if (refusedStatus != 0)
        throw _UpdateError(
            QStringLiteral("The update server answered %1. It will try again next time.").arg(refusedStatus));
    if (!headers)
        throw std::runtime_error(("no answer from the update server: " + reply->errorString()).toStdString());
    // Only logged, because what arrived is still good for a later resume.
    if (reply->error() != QNetworkReply::NoError)
        qDebug().noquote() << "[DesktopUpdater] installer transfer ended early:" << reply->errorString();
    if (!file.flush())
        throw std::runtime_error("the update file could not be written");
    progress(received, true);
}

} // namespace

// A fixed place, so that a later run finds the partial file and the installer again.
QString DesktopUpdater::_folder()
{
    return QDir::cleanPath(StandardFolders::temporary()) + QStringLiteral("/KestovarUpdates");
}

// Removes installers and partial files that are not in keep, and leaves files of other kinds and
// the install log alone. A folder that is missing or not private is left untouched.
QCoro::Task<> DesktopUpdater::_cleanFolder(QSet<QString> keep)
{
    const QString folder = _folder();
    if (!isPrivateFolder(folder))
        co_return;
    // Both sides are cleaned and lowercased, so a difference in letter case cannot get a kept file
    // deleted.
    QSet<QString> kept;
    for (const QString &path : keep)
        kept.insert(QDir::cleanPath(path).toLower());
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::NoDotAndDotDot | QDir::System);
    for (const QFileInfo &entry : entries) {
        if (!entry.isFile())
            continue;
        const QString path = QDir::cleanPath(entry.absoluteFilePath()).toLower();
        if (kept.contains(path) || path.endsWith(QLatin1String("install.log")))
            continue;
        if (path.endsWith(QLatin1String(".exe")) || path.endsWith(QLatin1String(".part"))) {
            if (!QFile::remove(entry.absoluteFilePath()))
                co_return;
        }
    }
}

// Reads in blocks of 1 MiB, so memory use does not grow with the installer. Returns lowercase hex,
// and callers compare it as text, so the expected digest must be lowercase too. Throws when the
// file cannot be opened or read.
QString DesktopUpdater::sha256OfFileSync(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(("cannot open " + file.errorString()).toStdString());
    QCryptographicHash hash(QCryptographicHash::Sha256);
    QByteArray buffer(1048576, Qt::Uninitialized);
    while (true) {
        const qint64 count = file.read(buffer.data(), buffer.size());
        if (count < 0)
            throw std::runtime_error(("cannot read " + file.errorString()).toStdString());
        if (count == 0)
            break;
        // Hashes only the bytes just read; the rest of the buffer is uninitialized or left from
        // the previous block.
        hash.addData(QByteArrayView(buffer.constData(), count));
    }
    return QString::fromLatin1(hash.result().toHex());
}

QCoro::Task<QString> DesktopUpdater::sha256OfFile(QString path)
{
    // A worker thread hashes, so a large installer never stalls the window.
    auto hashing = runOffThread([path] { return sha256OfFileSync(path); });
    co_return co_await std::move(hashing);
}

// Goes from cheap checks to the costly one, so the file is hashed only when its place, kind and
// size already fit. Every failure, a read error included, gives false instead of an exception.
QCoro::Task<bool> DesktopUpdater::_isIntact(DesktopPendingUpdate update)
{
    const QString folder = _folder();
    // A quick test on the text alone; the canonical comparison further down decides.
    if (!update.path.toLower().startsWith(folder.toLower()) || !isPrivateFolder(folder))
        co_return false;
    const QFileInfo info(update.path);
    // isFile follows links, so a link to a regular file has to be ruled out separately.
    if (!info.exists() || info.isSymLink() || !info.isFile())
        co_return false;
    // The canonical parent, not a text prefix: "..", links and look-alike folders do not pass.
    if (QFileInfo(info.canonicalFilePath()).absolutePath() != QFileInfo(folder).canonicalFilePath())
        co_return false;
    if (info.size() != update.size)
        co_return false;
    try {
        auto sha256OfFileTask = sha256OfFile(update.path);
        const QString digest = co_await std::move(sha256OfFileTask);
        co_return digest == update.sha256;
    } catch (const std::exception &error) {
        qDebug().noquote() << "[DesktopUpdater] installer check failed:" << error.what();
    }
    co_return false;
}

// Returns the pending update only once the file stands under its final name; on every earlier
// failure it throws and nothing is recorded.
QCoro::Task<DesktopPendingUpdate> DesktopUpdater::_download(_Offer offer, Preferences &prefs)
{
    const QString folder = _folder();
    QString why;
    if (!ensurePrivateFolder(folder, &why)) {
        qDebug().noquote() << "[DesktopUpdater] update folder refused: it" << why;
        throw _UpdateError(kPolicyRefused);
    }
    const QString finalPath = finalPathFor(offer);
    const QString partPath = finalPath + QStringLiteral(".part");
    // Keeps the partial file for resuming and an installer already finished under this name, while
    // those of other offers go.
    QSet<QString> keep;
    keep.insert(finalPath);
    keep.insert(partPath);
    auto cleanFolderTask = _cleanFolder(keep);
    co_await std::move(cleanFolderTask);

    DesktopUpdateState downloading;
    downloading.stage = DesktopUpdateStage::downloading;
    downloading.version = offer.version;
    downloading.build = offer.build;
    downloading.message = offer.message;
    downloading.required = offer.required;
    downloading.total = offer.size;
    // Published before any byte moves, and the progress updates below are copies of this state
    // with a new received count.
    _publish(downloading);

    {
        // Resumed when it is a regular file; a link or anything else at the name is replaced.
        QFile file(partPath);
        if (QString why; !TemporaryFile::openResumable(file, &why))
            throw std::runtime_error(("cannot open the partial file: " + why).toStdString());
        // Taken before the size is read, so that two windows do not append to one partial file.
        // Failing to get it ends this download with a message instead of waiting.
        ExclusiveFileLock lock(partPath);
        if (!lock.tryLock(0))
            throw _UpdateError(QStringLiteral("The update is downloading in another Kestovar window."));
        qint64 offset = file.size();
        // A partial file of full size leaves nothing to ask for, so it starts again: 1000 of 1000
        // bytes becomes offset 0.
        if (offset >= offer.size) {
            file.resize(0);
            offset = 0;
        }
        file.seek(offset);
        qint64 lastPublished = Clock::instance().monotonicMs();
        // Limits how often chunks reach the watchers. The forced calls, at the headers and at the
        // end, go through regardless, so the last figure shown is the true one.
        const auto progress = [&](qint64 received, bool force) {
            const qint64 now = Clock::instance().monotonicMs();
            if (!force && now - lastPublished < progressInterval.count())
                return;
            lastPublished = now;
            _publish(state().copyWith(received));
        };
        // The test value, when set, replaces both the stall and the connect limit.
        const auto stall
            = stallLimitForTests.value_or(std::chrono::duration_cast<std::chrono::milliseconds>(stallLimit));
        const auto connect
            = stallLimitForTests.value_or(std::chrono::duration_cast<std::chrono::milliseconds>(connectLimit));
        // The lock and the file close on every path as this block ends.
        auto streamIntoTask = streamInto(_network(), offer.url, file, offset, offer.size, connect, stall, progress);
        co_await std::move(streamIntoTask);
    }

    // The short file stays on disk, since its length is the offset for the next attempt.
    if (QFileInfo(partPath).size() != offer.size)
        throw _UpdateError(
            QStringLiteral("The update download did not finish. It will continue next time you open the app."));
    auto sha256OfFileTask = sha256OfFile(partPath);
    const QString digest = co_await std::move(sha256OfFileTask);
    if (digest != offer.sha256) {
        // Nothing tells which bytes are wrong, so the file cannot serve as a base for resuming.
        QFile::remove(partPath);
        throw _UpdateError(QStringLiteral("The downloaded update did not pass the safety check, so it was deleted."));
    }
    std::error_code error;
    // Replaces a file already at the final path, which QFile::rename would refuse to do. The block
    // above has closed the partial file by now, as Windows may not rename one that is open.
    std::filesystem::rename(
        QFile::encodeName(partPath).toStdString(), QFile::encodeName(finalPath).toStdString(), error);
    if (error)
        throw std::runtime_error("the update file could not be renamed: " + error.message());
    const DesktopPendingUpdate pending = offer.toPending(finalPath);
    // Saved after the rename, so the record never names a path that the file has not reached.
    _savePending(prefs, pending);
    co_return pending;
}
