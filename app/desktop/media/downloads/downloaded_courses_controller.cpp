/*
 * Runs video downloads into the offline library and keeps the lists shown by the window in step
 * with the disk and the ledger. startVideoDownload reserves the path, writes a ledger entry and
 * leaves the transfer to a coroutine nobody awaits, which records the end and reloads the lists.
 * Two maps, tokens by task id and task ids by file path, tell which entries have a transfer in
 * this process; the task list and the repair at start both rely on them. The first loads run only
 * after leftovers of earlier sessions are settled. Coroutines keep a QPointer to the controller
 * because it may be destroyed while they wait.
 */
#include "downloaded_courses_controller.h"

#include "app/context/app_engine.h"
#include "app/desktop/media/downloads/video_thumbnailer.h"
#include "app/widget/notices.h"
#include "platform/async/clock.h"
#include "platform/async/completer.h"
#include "platform/async/timeout.h"
#include "platform/json/json_values.h"
#include "platform/navigation/scaffold_messenger.h"
#include "platform/storage/safe_path.h"
#include "platform/storage/standard_folders.h"
#include "platform/storage/temporary_file.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QUrl>

#include <algorithm>
#include <stdexcept>

namespace {

// A part file untouched this long has no writer: a running transfer writes far more often, or
// gives up after its inactivity limit and removes the file itself.
constexpr qint64 kStalePartSeconds = 180;

// How long a purge waits for its cancelled transfers to let go of their files.
constexpr std::chrono::milliseconds kPurgeWaitLimit { 10000 };

// One presenter for the whole process, empty until setSnackPresenter fills it. It is returned by
// reference so that the setter can assign to it and _snack can test it.
DownloadedCoursesController::SnackPresenter &snackPresenter()
{
    static DownloadedCoursesController::SnackPresenter presenter;
    return presenter;
}

// toStdString yields UTF-8 whatever the system's code page, so ledger keys and texts made here
// survive the way back through fromStdString.
std::string utf8(const QString &text)
{
    return text.toStdString();
}

// A text field of a ledger entry: absent or null give none; other values their text form.
std::optional<QString> entryText(const Json &entry, const char *key)
{
    // The order matters: at() throws on a missing key, so contains() has to answer first.
    if (!entry.contains(key) || entry.at(key).is_null())
        return std::nullopt;
    return jsonTextForm(entry.at(key));
}

// Only an absent or null field takes the fallback; a field that is present wins, whatever its
// text.
QString entryTextOr(const Json &entry, const char *key, const QString &fallback)
{
    const std::optional<QString> value = entryText(entry, key);
    return value ? *value : fallback;
}

// The address as a log line may show it: scheme, host and path only.
QString loggable(const QString &url)
{
    // Signed links carry their signature in the query and user info may hold a password, so
    // neither may reach the log. A port, if there is one, stays.
    const QUrl address(url);
    return address.adjusted(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo).toString();
}

// The fields a status change merges into an entry (built outside coroutines: GCC 12 mishandles
// braced JSON with string literals inside them).
Json statusFields(const char *status, int progress, const QString &error = QString(), const QString &size = QString())
{
    // An empty size or error adds no key, so the merge leaves the entry's own value alone: a
    // progress update does not touch sizeMB.
    Json fields = Json::object();
    fields["status"] = status;
    fields["progress"] = progress;
    if (!size.isEmpty())
        fields["sizeMB"] = size.toStdString();
    if (!error.isEmpty())
        fields["error"] = error.toStdString();
    return fields;
}

// Thrown when a rule turns a request down, as opposed to a step that failed. The handlers here
// take it as a plain std::exception, so its text reaches the user by way of _failureText and
// should read as a sentence.
class RefusalError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Quality is copied for videos only, so a PDF row keeps that field's default. The source address
// is read from the sidecar; an absent or null one gives an empty string.
OfflineFileMap rowFrom(const DesktopOfflineMediaRecord &record, bool video)
{
    OfflineFileMap row;
    row.path = record.path;
    row.size = record.size;
    row.course = record.course;
    row.topic = record.topic;
    row.subTopic = record.subTopic;
    row.title = record.title;
    row.modifiedAt = record.modifiedAt;
    if (video)
        row.quality = record.quality;
    row.sourceUrl = record.sidecar.contains("sourceUrl") && !record.sidecar.at("sourceUrl").is_null()
        ? jsonTextForm(record.sidecar.at("sourceUrl"))
        : QString();
    return row;
}

// A ledger entry of a video this layout's transfers save (or a local one), not another saver's.
bool isDesktopVideoEntry(const QString &id, const Json &entry)
{
    // The ledger is a file, so an entry may be any JSON value; the object test comes before its
    // fields are read.
    if (!entry.is_object() || entryTextOr(entry, "contentType", QString()) != QLatin1String("video"))
        return false;
    // Either sign is enough. startVideoDownload gives its entries both, the marker and an id that
    // starts with "local_".
    return entryTextOr(entry, "backend", QString()) == QLatin1String(DownloadedCoursesController::backendMarker)
        || id.startsWith(QLatin1String("local_"));
}

} // namespace

DownloadedCoursesController::DownloadedCoursesController(QObject *parent)
    : DownloadsController(parent)
{ }

DownloadedCoursesController::~DownloadedCoursesController()
{
    // Covers a controller destroyed without onClose; onClose empties the map, so a token it
    // cancelled is not cancelled again here. The transfer coroutines hold the tokens too, find
    // their QPointer null later on and leave without touching the controller.
    for (auto &[id, token] : downloadTokens)
        token->cancel(QStringLiteral("App closed"));
}

void DownloadedCoursesController::setSnackPresenter(SnackPresenter presenter)
{
    // Replaces the presenter for every controller of the process; an empty function brings the
    // messenger back into use.
    snackPresenter() = std::move(presenter);
}

void DownloadedCoursesController::_snack(const QString &title, const QString &message, bool success)
{
    // A presenter that is set takes the whole message, and the messenger is not asked at all.
    if (snackPresenter()) {
        snackPresenter()(title, message, success);
        return;
    }
    // Without a messenger the message is dropped silently, so nothing may depend on the user
    // having seen it.
    ScaffoldMessenger *messenger = scaffoldMessengerKey.currentState();
    if (!messenger)
        return;
    SnackBarSpec details;
    details.title = title;
    details.text = message;
    details.background = QColor::fromRgba(success ? Notices::successColor : Notices::errorColor);
    details.textColor = Qt::white;
    messenger->hideCurrentSnackBar();
    messenger->showSnackBar(details);
}

QString DownloadedCoursesController::_failureText(const std::exception &error)
{
    // Besides the snack bars, the ledger's error field gets this text when recording a finished
    // transfer fails. A refused retry, for example, reads "Exception: Download metadata not
    // found."
    return QStringLiteral("Exception: ") + QString::fromUtf8(error.what());
}

bool DownloadedCoursesController::_isLibraryPath(const QString &path)
{
    // The empty path is refused before the library is asked, so a ledger entry without filePath
    // cannot count as lying inside it.
    return !path.isEmpty() && DesktopOfflineLibrary::isInsideLibrary(path);
}

void DownloadedCoursesController::_notifyListeners()
{
    emit changed();
}

void DownloadedCoursesController::onInit()
{
    // The handler's task is dropped here: a QCoro task starts at once and runs on without its
    // handle, and _handleDownloadEvent logs its own failures. The connection is kept so that
    // onClose can end it before the controller is destroyed.
    m_subscription = connect(&DownloadTrackingService::instance(), &DownloadTrackingService::events, this,
        [this](const DownloadProgressEvent &event) { _handleDownloadEvent(event); });
    // The loads start worker threads and read the disk; the first screen is painted before they start.
    afterNextPaint(this, [this] { _startLoads(); });
}

void DownloadedCoursesController::_startLoads()
{
    // Each step runs on its own; a failure of one does not stop the others.
    const auto detach = [](QCoro::Task<> task, const char *what) {
        // The inner lambda captures nothing and takes the task and label as parameters. Parameters
        // live in the coroutine's frame, while captures would die with the temporary closure at
        // the first wait. The handler is needed because an exception in a task nobody awaits would
        // otherwise go unseen.
        [](QCoro::Task<> task, const char *what) -> QCoro::Task<> {
            try {
                co_await std::move(task);
            } catch (const std::exception &error) {
                qDebug().noquote() << QStringLiteral("[Downloads] %1 failed: %2")
                                          .arg(QLatin1String(what), QString::fromUtf8(error.what()));
            }
        }(std::move(task), what);
    };
    // The lists are read once the library and the ledger agree.
    [](QPointer<DownloadedCoursesController> self, auto detach) -> QCoro::Task<> {
        // A failed repair is only logged; the lists are still read afterwards, from whatever state
        // the library and ledger are in.
        try {
            auto settling = self->settleLeftovers();
            co_await std::move(settling);
        } catch (const std::exception &error) {
            qDebug().noquote() << "[Downloads] Repair failed: " + QString::fromUtf8(error.what());
        }
        // Settling waits on disk work, and the controller may be gone when it ends.
        if (!self)
            co_return;
        // Each call runs as far as its first real wait and then returns, so these loads overlap.
        // None of them may count on another having finished.
        detach(self->loadDownloadedFiles(), "Video load");
        detach(self->loadCourses(), "Course map load");
        detach(self->loadCoursesWithPdfs(), "PDF course map load");
        detach(self->loadAllDownloadedPdfs(), "PDF load");
        detach(self->calculateStorageUsed(), "Storage total");
        detach(self->refreshDownloadTasks(), "Task list");
    }(QPointer<DownloadedCoursesController>(this), detach);
}

// Looks for unfinished video entries whose file no transfer here is writing, lets the library
// judge those files, and writes the verdict back: true makes the entry complete, false makes it
// failed. A path missing from the answer leaves its entries as they are.
QCoro::Task<> DownloadedCoursesController::settleLeftovers()
{
    QPointer<DownloadedCoursesController> self(this);
    DownloadsLedger &store = DownloadsLedger::instance();
    try {
        auto sweeping = store.removeLeftoverTemporaries();
        co_await std::move(sweeping);
    } catch (const std::exception &error) {
        qDebug().noquote() << "[Downloads] Leftover ledger files not removed: " + QString::fromUtf8(error.what());
    }
    // A read that fails leaves this coroutine as an exception; _startLoads logs it and goes on to
    // the lists.
    auto reading = store.readDownloadMetadata();
    const Json entries = co_await std::move(reading);
    if (!self)
        co_return;
    QList<UnfinishedVideo> unfinished;
    QHash<QString, QStringList> idsByPath;
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        const Json &entry = it.value();
        const QString id = QString::fromStdString(it.key());
        if (!isDesktopVideoEntry(id, entry))
            continue;
        const QString path = entryTextOr(entry, "filePath", QString());
        // A complete entry has nothing to settle. A path outside the library must not reach the
        // repair, which may remove the file it is given, and a path in m_runningPaths belongs to a
        // transfer that is still writing.
        if (DownloadsLedger::statusFromKey(entryTextOr(entry, "status", QString())) == DownloadTaskState::complete
            || !_isLibraryPath(path) || m_runningPaths.contains(path))
            continue;
        // Several entries may name one file. The first one describes it to the repair, but each id
        // is collected so that all get the verdict: entries a and b with the same path give one
        // UnfinishedVideo and the id list [a, b].
        if (!idsByPath.contains(path)) {
            unfinished << UnfinishedVideo { entryTextOr(entry, "fileName", QFileInfo(path).fileName()), path,
                entryTextOr(entry, "packageTitle", QString()), entryTextOr(entry, "quality", QString()),
                entryTextOr(entry, "sourceUrl", QString()), entryTextOr(entry, "subTopic", QString()),
                entryTextOr(entry, "videoTitle", QFileInfo(path).completeBaseName()),
                entryTextOr(entry, "topic", QStringLiteral("General")) };
        }
        idsByPath[path] << id;
    }
    auto repairing = DesktopOfflineLibrary::instance().repair(unfinished);
    const QHash<QString, bool> settled = co_await std::move(repairing);
    if (!self || settled.isEmpty())
        co_return;
    for (auto it = settled.cbegin(); it != settled.cend(); ++it) {
        qDebug().noquote() << (it.value() ? "[Downloads] adopted a saved video left unrecorded: "
                                          : "[Downloads] removed a saved video not proven whole: ")
                + QFileInfo(it.key()).fileName();
    }
    // Each entry of a settled path says what became of its file; an entry changed meanwhile is left.
    auto change = [settled, idsByPath, now = utf8(DownloadsLedger::timestamp())](Json &ledger) {
        // Stays false when the entries were all removed or altered in the meantime; the ledger
        // then needs no write.
        bool changed = false;
        for (auto path = settled.cbegin(); path != settled.cend(); ++path) {
            const qint64 bytes = path.value() ? QFileInfo(path.key()).size() : 0;
            for (const QString &id : idsByPath.value(path.key())) {
                const std::string key = utf8(id);
                // The entries were read before the repair, and other steps may have run since: a
                // retry erases its entry, and a new start removes the entries of its path. Hence
                // the entry is looked up again and its path and status are tested once more before
                // it is overwritten.
                if (!ledger.contains(key) || !ledger.at(key).is_object())
                    continue;
                Json &entry = ledger[key];
                if (entryTextOr(entry, "filePath", QString()) != path.key()
                    || DownloadsLedger::statusFromKey(entryTextOr(entry, "status", QString()))
                        == DownloadTaskState::complete)
                    continue;
                if (path.value()) {
                    entry["status"] = "complete";
                    entry["progress"] = 100;
                    entry["sizeMB"] = utf8(DownloadsLedger::sizeLabel(bytes));
                    // An adopted file may carry the reason of an earlier failure, which must not
                    // stay beside "complete".
                    entry.erase("error");
                } else {
                    entry["status"] = "failed";
                    entry["progress"] = 0;
                    entry["error"] = "The saved file could not be shown to be whole.";
                }
                entry["updatedAt"] = now;
                changed = true;
            }
        }
        return changed;
    };
    auto recording = store.changeInTurn(std::move(change));
    co_await std::move(recording);
}

void DownloadedCoursesController::_removeStaleParts(const QString &folder) const
{
    // The names must match what the transfer writes, the final name plus ".part": a running
    // "intro.mp4" protects "intro.mp4.part". Folders are not compared, so a transfer of the same
    // name elsewhere protects the part here as well, which only means that it is kept longer.
    QSet<QString> running;
    for (auto it = m_runningPaths.cbegin(); it != m_runningPaths.cend(); ++it)
        running.insert(QFileInfo(it.key()).fileName() + QStringLiteral(".part"));
    // The 180 seconds are three times the transfer's inactivity limit of 60 seconds, so a slow
    // transfer has either written again or given up well before its part counts as stale.
    TemporaryFile::removeStaleParts(folder, QStringLiteral("*.part"), running, kStalePartSeconds);
}

void DownloadedCoursesController::onClose()
{
    // Tokens cancelled earlier are passed over and keep the reason they were first given, such as
    // the user's own cancel.
    for (auto &[id, token] : downloadTokens) {
        if (!token->isCancelled())
            token->cancel(QStringLiteral("App closed"));
    }
    downloadTokens.clear();
    // No further event starts a ledger change or a reload after this; those already being handled
    // run on.
    disconnect(m_subscription);
}

QCoro::Task<Json> DownloadedCoursesController::readDownloadMetadata()
{
    return DownloadsLedger::instance().readDownloadMetadata();
}

void DownloadedCoursesController::_mergeWithoutWaiting(const QString &taskId, Json fields)
{
    // Id and fields are parameters, not captures, so they live in the coroutine's frame after this
    // method has returned. A failed write is only logged: the download itself does not depend on
    // it, and later progress and the end are written separately.
    [](DownloadsLedger &ledger, QString taskId, Json fields) -> QCoro::Task<> {
        try {
            auto upsertDownloadMetadataTask = ledger.upsertDownloadMetadata(std::move(taskId), std::move(fields));
            co_await std::move(upsertDownloadMetadataTask);
        } catch (const std::exception &error) {
            qDebug().noquote() << "[Downloads] Progress not recorded: " + QString::fromUtf8(error.what());
        }
    }(DownloadsLedger::instance(), taskId, std::move(fields));
}

// Returns the task id while the transfer is still running. Whatever goes wrong before the
// hand-over is thrown to the caller; anything later ends up in the ledger entry and the log, so a
// returned id says nothing about success.
QCoro::Task<QString> DownloadedCoursesController::startVideoDownload(QString fileName, QString filePath,
    QString packageTitle, QString quality, QString savedDir, QString subTopic, QString topic, QString url,
    QString videoTitle)
{
    // A second start of a running download joins it: its ".part" and entry must stay.
    if (const auto running = m_runningPaths.constFind(filePath); running != m_runningPaths.cend())
        co_return running.value();
    // The folder is tested through an invented file inside it, so it is judged by the same rule as
    // a real file would be, even if it is the library's own root. An empty savedDir is allowed and
    // leaves only the file path to test.
    if (!_isLibraryPath(filePath) || (!savedDir.isEmpty() && !_isLibraryPath(savedDir + QStringLiteral("/x"))))
        throw RefusalError("This file cannot be saved outside the offline library.");

    // Microseconds since the epoch; two starts within one microsecond still get their own id.
    static qint64 lastId = 0;
    // The clock gives milliseconds, so the last three digits come from counting: at 5 ms the first
    // id is 5000, and a second start within that millisecond gets 5001. Taking the larger number
    // also keeps ids rising when the clock is set back.
    lastId = std::max(lastId + 1, Clock::instance().now().toMSecsSinceEpoch() * 1000);
    const QString taskId = QStringLiteral("local_") + QString::number(lastId);
    auto token = std::make_shared<DownloadCancelToken>();
    // In the map before the entry is written, because refreshDownloadTasks shows a running entry
    // without a token as failed.
    downloadTokens[taskId] = token;
    // Reserved before the first wait. A second start for this file that comes while this one is
    // suspended then finds the path and joins, instead of writing to the same ".part".
    m_runningPaths.insert(filePath, taskId);
    // Gives up the path only if this task still holds it. It uses the controller's members, so it
    // may be called only while the controller lives.
    const auto forget = [this, taskId, filePath] {
        downloadTokens.erase(taskId);
        if (m_runningPaths.value(filePath) == taskId)
            m_runningPaths.remove(filePath);
    };

    QPointer<DownloadedCoursesController> self(this);
    try {
        if (!savedDir.isEmpty() && !QDir().mkpath(savedDir))
            throw std::runtime_error("Could not create the download folder.");
        if (!QDir().mkpath(QFileInfo(filePath).absolutePath()))
            throw std::runtime_error("Could not create the download folder.");
        // Created folders are checked again: a link placed meanwhile must not lead outside.
        if (!_isLibraryPath(filePath))
            throw RefusalError("This file cannot be saved outside the offline library.");
        // Earlier entries of this file go, so that it has one row and not one per attempt. This
        // has to come before the new entry is written, which has the same path and would be
        // removed with them.
        auto removeMetadataByFilePathTask = DownloadsLedger::instance().removeMetadataByFilePath(filePath);
        co_await std::move(removeMetadataByFilePathTask);
        // Throws instead of returning, because an id would promise a transfer that is never going
        // to start.
        if (!self)
            throw std::runtime_error("The downloads were closed.");
        // The path is already reserved, so this file's own part name is among the protected ones;
        // only other stale parts in the folder go.
        _removeStaleParts(QFileInfo(filePath).absolutePath());

        Json entry = Json::object();
        entry["contentType"] = "video";
        entry["fileName"] = utf8(fileName);
        entry["filePath"] = utf8(filePath);
        entry["videoTitle"] = utf8(videoTitle);
        entry["packageTitle"] = utf8(packageTitle);
        entry["topic"] = utf8(topic);
        entry["subTopic"] = utf8(subTopic);
        // A placeholder until the transfer completes and its real length is recorded.
        entry["sizeMB"] = "0.00 MB";
        entry["status"] = "downloading";
        entry["progress"] = 0;
        // The full address: a retry needs it, and signed links fail without their query.
        entry["sourceUrl"] = utf8(url);
        entry["quality"] = utf8(quality);
        entry["savedDir"] = utf8(savedDir);
        entry["downloadedAt"] = utf8(DownloadsLedger::timestamp());
        // isDesktopVideoEntry recognises the entry by this marker; without it, other savers'
        // entries could be told apart by the id alone.
        entry["backend"] = backendMarker;
        auto upsertDownloadMetadataTask = DownloadsLedger::instance().upsertDownloadMetadata(taskId, std::move(entry));
        co_await std::move(upsertDownloadMetadataTask);
        if (!self)
            throw std::runtime_error("The downloads were closed.");
        // Brings the new row into downloadTasks before the transfer starts, since _onProgress only
        // updates a row it finds there.
        auto refreshDownloadTasksTask = refreshDownloadTasks();
        co_await std::move(refreshDownloadTasksTask);
        if (!self)
            throw std::runtime_error("The downloads were closed.");
    } catch (...) {
        // Frees the path and the token, or later starts of this file would join a task that never
        // ran. If the entry was already written it stays, and lacking a token it is listed as
        // failed. With the controller gone its maps are gone too, so there is nothing to free.
        if (self)
            forget();
        throw;
    }

    qDebug().noquote() << "[Downloads] started " + fileName + " from " + loggable(url);
    // Not awaited: the coroutine runs to its first wait, the id is returned, and the rest goes on
    // by itself. Its end is told by transferEnded and whenIdle.
    _runLocalVideoDownload(
        token, taskId, Start { fileName, filePath, packageTitle, quality, savedDir, subTopic, topic, url, videoTitle });
    co_return taskId;
}

// Shows the new percentage in the task list at each call, but writes it to the ledger only now and
// then; the return value tells whether this call queued a write.
bool DownloadedCoursesController::_onProgress(const QString &taskId, const Start &start, int percent, int &lastWritten)
{
    // The rows are edited in a copy that is set back as a whole. A task without a row, as after a
    // purge, changes no list.
    QList<DownloadTaskView> rows = downloadTasks.value();
    for (DownloadTaskView &row : rows) {
        if (row.taskId != taskId)
            continue;
        row = DownloadTaskView { taskId, start.fileName, start.filePath, start.packageTitle, start.subTopic,
            start.quality, DownloadTaskState::running, percent, start.url, start.savedDir, true };
        downloadTasks.set(rows);
        break;
    }
    // A write needs a gain of five points. Counting starts from -1, so 4 is the first value that
    // can be written, and after it 9 or more. 99, the highest value a running transfer reports, is
    // written whatever the gap.
    if (percent >= lastWritten + 5 || percent == 99) {
        lastWritten = percent;
        _mergeWithoutWaiting(taskId, statusFields("downloading", percent));
        return true;
    }
    return false;
}

// Carries one transfer from its start to its recorded end. An exception is turned into a failed
// result, so one path handles all endings: say that the file is let go, record the outcome,
// release token and path, reload the lists, and only then emit transferEnded.
QCoro::Task<> DownloadedCoursesController::_runLocalVideoDownload(
    std::shared_ptr<DownloadCancelToken> token, QString taskId, Start start)
{
    QPointer<DownloadedCoursesController> self(this);
    // Both are set before the first wait, so whenIdle and a purge know of the transfer as soon as
    // it is started. They fall at different times: m_transfers when the file is let go, m_running
    // once the outcome has been recorded.
    ++m_running;
    m_transfers.insert(taskId);
    // Held through a shared pointer because a std::function may be copied; all copies then count
    // on from the same last written percentage.
    auto lastWritten = std::make_shared<int>(-1);
    DownloadTransferResult result;
    try {
        const DownloadTransfer::Progress onProgress = [self, taskId, start, lastWritten](
                                                          qint64 received, qint64 total) {
            // Without an announced length there is no percentage to work out, and the row keeps
            // the one it has.
            if (!self || total <= 0)
                return;
            // Rounds to the nearest whole number and stops at 99, as 100 is left for the recorded
            // completion. Two of three bytes give 66.7 + 0.5, cut to 67; all bytes give 99 + 0.5,
            // cut to 99.
            const int percent = static_cast<int>(
                std::clamp<double>(static_cast<double>(received) / static_cast<double>(total) * 100.0, 0, 99) + 0.5);
            self->_onProgress(taskId, start, std::min(percent, 99), *lastWritten);
        };
        QCoro::Task<DownloadTransferResult> transfer
            = DownloadTransfer::run(QUrl(start.url), start.filePath, token, onProgress);
        result = co_await std::move(transfer);
    } catch (const std::exception &error) {
        result = { DownloadTransferResult::Outcome::failed, QString::fromUtf8(error.what()), 0 };
    }
    if (!self)
        co_return;
    // The id must be removed before the signal goes out: _transfersStopped reacts to the signal by
    // testing m_transfers and would otherwise still find this transfer. Both come before the
    // ledger work, so a purge waits for the file only, not for the record.
    m_transfers.remove(taskId);
    emit transferStopped(taskId);
    // A transfer cancelled while it was failing (its folder wiped by a purge) ends as cancelled.
    if (token->isCancelled() && result.outcome == DownloadTransferResult::Outcome::failed)
        result.outcome = DownloadTransferResult::Outcome::cancelled;

    bool completed = false;
    QString stepFailure;
    try {
        if (result.outcome == DownloadTransferResult::Outcome::complete) {
            // The library's details are recorded before the entry is called complete. If that step
            // throws, the entry ends as failed instead of claiming a completion that was only half
            // recorded.
            auto recordVideoDownloadTask
                = DesktopOfflineLibrary::instance().recordVideoDownload(start.fileName, start.filePath,
                    start.packageTitle, start.quality, start.url, start.subTopic, start.videoTitle, start.topic);
            co_await std::move(recordVideoDownloadTask);
            auto upsertDownloadMetadataTask = DownloadsLedger::instance().upsertDownloadMetadata(
                taskId, statusFields("complete", 100, QString(), DownloadsLedger::sizeLabel(result.bytes)));
            co_await std::move(upsertDownloadMetadataTask);
            completed = true;
        } else if (result.outcome == DownloadTransferResult::Outcome::cancelled) {
            auto upsertDownloadMetadataTask = DownloadsLedger::instance().upsertDownloadMetadata(
                taskId, statusFields("cancelled", 0, QStringLiteral("Download cancelled")));
            co_await std::move(upsertDownloadMetadataTask);
        } else {
            // The general text is needed because statusFields leaves an empty error out, and the
            // entry would then be failed without a reason.
            const QString error = result.error.isEmpty() ? QStringLiteral("Network download failed") : result.error;
            qDebug().noquote() << "[Downloads] " + start.fileName + " failed: " + error;
            auto upsertDownloadMetadataTask
                = DownloadsLedger::instance().upsertDownloadMetadata(taskId, statusFields("failed", 0, error));
            co_await std::move(upsertDownloadMetadataTask);
        }
    } catch (const std::exception &error) {
        // Only noted here and dealt with below, because C++ does not allow co_await inside a catch
        // block.
        stepFailure = _failureText(error);
    }
    if (!stepFailure.isEmpty() && self) {
        // A saved file without its details or entry is still listed by the scan; a part file is not.
        _removeStaleParts(QFileInfo(start.filePath).absolutePath());
        try {
            auto upsertDownloadMetadataTask
                = DownloadsLedger::instance().upsertDownloadMetadata(taskId, statusFields("failed", 0, stepFailure));
            co_await std::move(upsertDownloadMetadataTask);
        } catch (const std::exception &) {
            qDebug().noquote() << "[Downloads] Could not record the failure of " + start.fileName;
        }
    }
    if (!self)
        co_return;
    // Released only after the last ledger write. Until then the entry still counts as having a
    // transfer, and a second start of the file joins this one instead of running into its closing
    // steps. After a purge the token is already gone from the map, and the erase does nothing.
    downloadTokens.erase(taskId);
    if (m_runningPaths.value(start.filePath) == taskId)
        m_runningPaths.remove(start.filePath);
    // Lowered before the reloads, while transferEnded follows them: whoever is already waiting in
    // whenIdle is woken when the lists have been refreshed, and whoever asks during the reload is
    // not held up.
    --m_running;

    try {
        auto refreshDownloadTasksTask = refreshDownloadTasks();
        co_await std::move(refreshDownloadTasksTask);
        // Only a completed transfer adds a file to the library; after a failure or a cancel the
        // task list is all that needs refreshing. The controller is tested again before each load
        // because each one waits.
        if (completed && self) {
            auto loadDownloadedFilesTask = loadDownloadedFiles();
            co_await std::move(loadDownloadedFilesTask);
        }
        if (completed && self) {
            auto loadCoursesTask = loadCourses();
            co_await std::move(loadCoursesTask);
        }
        if (completed && self) {
            auto calculateStorageUsedTask = calculateStorageUsed();
            co_await std::move(calculateStorageUsedTask);
        }
    } catch (const std::exception &error) {
        qDebug().noquote() << "[Downloads] Lists not refreshed: " + QString::fromUtf8(error.what());
    }
    if (self)
        emit transferEnded(taskId);
}

// Returns at once when nothing runs. The count is tested again after each ended transfer, so
// downloads started during the wait are waited for as well.
QCoro::Task<> DownloadedCoursesController::whenIdle()
{
    QPointer<DownloadedCoursesController> self(this);
    while (self && m_running > 0) {
        // A completer per wait, not a signal awaiter: two transfers ending in one turn report twice,
        // and the second report would reach an awaiter the first one already ended.
        Completer<bool> ended;
        // The second connection ends the wait with false if the controller is destroyed; without
        // it the coroutine would never be resumed.
        const QMetaObject::Connection connections[] = {
            connect(this, &DownloadedCoursesController::transferEnded, this, [ended] { ended.complete(true); }),
            connect(this, &QObject::destroyed, [ended] { ended.complete(false); }),
        };
        auto waiting = ended.future();
        const bool stillHere = co_await std::move(waiting);
        // Both connections are cut before the next round, so a later signal cannot reach a
        // completer that has already served its turn.
        for (const QMetaObject::Connection &connection : connections)
            QObject::disconnect(connection);
        if (!stillHere)
            co_return;
    }
}

QCoro::Task<> DownloadedCoursesController::cancelDownload(DownloadTaskView row)
{
    QPointer<DownloadedCoursesController> self(this);
    try {
        // The refusal lands in the handler below and is shown as a snack; the caller does not get
        // an exception.
        if (!row.isLocal)
            throw RefusalError("This download cannot be cancelled on Windows.");
        // A row can outlast its transfer, so a missing token is no error. One that was cancelled
        // before keeps its first reason.
        if (const auto it = downloadTokens.find(row.taskId); it != downloadTokens.end() && !it->second->isCancelled())
            it->second->cancel(QStringLiteral("User cancelled"));
        // Written here too, so that a row without a running transfer also ends as cancelled. A
        // transfer that was still running writes its own cancelled entry when it stops, with
        // progress 0.
        auto upsertDownloadMetadataTask
            = DownloadsLedger::instance().upsertDownloadMetadata(row.taskId, statusFields("cancelled", row.progress));
        co_await std::move(upsertDownloadMetadataTask);
        if (self) {
            auto refreshDownloadTasksTask = refreshDownloadTasks();
            co_await std::move(refreshDownloadTasksTask);
        }
    } catch (const std::exception &error) {
        _snack(QStringLiteral("Unable to cancel"), _failureText(error), false);
    }
}

// A retry is a fresh start under a new id: the old entry is taken out of the ledger, and what the
// row does not carry, the topic and the video title, is read from that entry.
QCoro::Task<> DownloadedCoursesController::retryDownload(DownloadTaskView row)
{
    QPointer<DownloadedCoursesController> self(this);
    try {
        if (!row.isLocal)
            throw RefusalError("This download cannot be retried on Windows.");
        auto old = std::make_shared<Json>();
        DownloadsLedger &store = DownloadsLedger::instance();
        // Named first: GCC 12 destroys a lambda's captures twice when it is built inside co_await.
        auto takeEntry = [&store, id = utf8(row.taskId), old]() {
            // Runs on a pool thread; only the shared entry is handed back.
            auto change = [id, old](Json &ledger) {
                if (!ledger.contains(id) || !ledger.at(id).is_object())
                    throw RefusalError("Download metadata not found.");
                *old = ledger.at(id);
                // The entry was copied out on the line before; after the erase the copy in old is
                // all that is left of it.
                ledger.erase(id);
                return true;
            };
            return store.changeOffThread(change);
        };
        auto withMetadataLockTask = store.withMetadataLock(takeEntry);
        co_await std::move(withMetadataLockTask);
        if (!self)
            co_return;
        // A row without savedDir falls back on the folder of its file, so "Course/intro.mp4" gives
        // "Course".
        const QString folder = row.savedDir.isEmpty() ? QFileInfo(row.filePath).path() : row.savedDir;
        auto startVideoDownloadTask = startVideoDownload(row.fileName, row.filePath, row.packageTitle, row.quality,
            folder, row.subTopic, entryTextOr(*old, "topic", QStringLiteral("General")), row.sourceUrl,
            entryTextOr(*old, "videoTitle", row.fileName));
        co_await std::move(startVideoDownloadTask);
        // The start has returned by now but the transfer is still running, so this tells of the
        // beginning and not of a finished file.
        _snack(QStringLiteral("Retry started"), row.fileName, true);
    } catch (const std::exception &error) {
        _snack(QStringLiteral("Retry failed"), _failureText(error), false);
    }
}

QCoro::Task<> DownloadedCoursesController::removeDownloadTask(DownloadTaskView row)
{
    QPointer<DownloadedCoursesController> self(this);
    try {
        if (!row.isLocal)
            throw RefusalError("This download cannot be removed on Windows.");
        auto removeTaskTask = DownloadsLedger::instance().removeTask(row.taskId);
        co_await std::move(removeTaskTask);
        if (!self)
            co_return;
        // The row's path comes from a user-writable file: only a part file inside the library goes.
        const QString partPath = row.filePath + QStringLiteral(".part");
        // The part goes by way of the stale sweep, not by a direct delete: one that belongs to a
        // running transfer, or was written to within the last 180 seconds, stays for a later
        // sweep. Other stale parts in the same folder go along with it.
        if (!row.filePath.isEmpty() && _isLibraryPath(partPath))
            _removeStaleParts(QFileInfo(partPath).absolutePath());
        auto refreshDownloadTasksTask = refreshDownloadTasks();
        co_await std::move(refreshDownloadTasksTask);
    } catch (const std::exception &error) {
        _snack(QStringLiteral("Unable to remove"), _failureText(error), false);
    }
}

// Rebuilds the whole task list from the ledger, so the rows hold nothing that is not stored there,
// apart from the state corrected for transfers that no longer run.
QCoro::Task<> DownloadedCoursesController::refreshDownloadTasks()
{
    QPointer<DownloadedCoursesController> self(this);
    auto readDownloadMetadataTask = DownloadsLedger::instance().readDownloadMetadata();
    const Json ledger = co_await std::move(readDownloadMetadataTask);
    if (!self)
        co_return;
    QList<DownloadTaskView> rows;
    for (auto it = ledger.begin(); it != ledger.end(); ++it) {
        const Json &entry = it.value();
        const QString id = QString::fromStdString(it.key());
        if (!isDesktopVideoEntry(id, entry))
            continue;
        DownloadTaskState state = DownloadsLedger::statusFromKey(entryTextOr(entry, "status", QString()));
        // The ledger outlives the process. An entry left running by an earlier session has no
        // token here, so its row says failed; only the row is changed, not the stored entry.
        if (state == DownloadTaskState::running && !downloadTokens.count(id))
            state = DownloadTaskState::failed;
        // Finished videos are listed from the library's own records by loadDownloadedFiles, so
        // they have no row here.
        if (state == DownloadTaskState::complete)
            continue;
        DownloadTaskView row;
        row.taskId = id;
        const QString filePath = entryTextOr(entry, "filePath", QString());
        // Without a stored name the part after the last slash serves: "a/b/c.mp4" gives "c.mp4",
        // and an empty path gives an empty name.
        row.fileName = entryTextOr(entry, "fileName", filePath.section(QLatin1Char('/'), -1));
        row.filePath = filePath;
        row.packageTitle = entryTextOr(entry, "packageTitle", QStringLiteral("Video course"));
        row.subTopic = entryTextOr(entry, "subTopic", QString());
        row.quality = entryTextOr(entry, "quality", QString());
        bool ok = false;
        // The value is read through its text form, and a missing field or a text that is no whole
        // number gives 0.
        const int progress = entryTextOr(entry, "progress", QString()).toInt(&ok);
        row.progress = ok ? progress : 0;
        row.sourceUrl = entryTextOr(entry, "sourceUrl", QString());
        row.savedDir = entryTextOr(entry, "savedDir", QString());
        row.status = state;
        row.isLocal = true;
        rows << row;
    }
    // Active downloads come first, then those with an issue, then the rest; within a group the
    // file name decides.
    const auto group = [](const DownloadTaskView &row) {
        return DownloadTaskView::isActive(row.status) ? 0 : DownloadTaskView::isIssue(row.status) ? 1 : 2;
    };
    // The sort is stable, so rows of one group with the same name keep the ledger's order and do
    // not swap places between refreshes.
    std::stable_sort(rows.begin(), rows.end(), [&](const DownloadTaskView &a, const DownloadTaskView &b) {
        if (group(a) != group(b))
            return group(a) < group(b);
        return a.fileName < b.fileName;
    });
    downloadTasks.set(rows);
}

QCoro::Task<> DownloadedCoursesController::loadDownloadedFiles()
{
    QPointer<DownloadedCoursesController> self(this);
    // Lowered again at the end for success and failure alike, since the handler below falls
    // through to it.
    isLoading.set(true);
    QList<OfflineFileMap> rows;
    try {
        auto listVideoItemsTask = DesktopOfflineLibrary::instance().listVideoItems();
        const QList<DesktopOfflineMediaRecord> records = co_await std::move(listVideoItemsTask);
        for (const DesktopOfflineMediaRecord &record : records) {
            OfflineFileMap row = rowFrom(record, true);
            auto generateThumbnailTask = generateThumbnail(record.path);
            // Pictures are made one after another and the list is set only when the last is done.
            // A video without a picture is listed all the same, with an empty thumbnail.
            row.thumbnail = co_await std::move(generateThumbnailTask);
            rows << row;
        }
    } catch (const std::exception &error) {
        qDebug().noquote() << "[Downloads] Windows video library load failed: " + QString::fromUtf8(error.what());
        // A failure halfway gives an empty list, not one that silently lacks some of the videos.
        rows.clear();
    }
    if (!self)
        co_return;
    downloadedFiles.set(rows);
    isLoading.set(false);
}

QCoro::Task<> DownloadedCoursesController::loadAllDownloadedPdfs()
{
    QPointer<DownloadedCoursesController> self(this);
    QList<OfflineFileMap> rows;
    try {
        auto listing = DesktopOfflineLibrary::instance().listPdfItems();
        const QList<DesktopOfflineMediaRecord> records = co_await std::move(listing);
        for (const DesktopOfflineMediaRecord &record : records)
            rows << rowFrom(record, false);
    } catch (const std::exception &error) {
        qDebug().noquote() << "[Downloads] Windows PDF library load failed: " + QString::fromUtf8(error.what());
        rows.clear();
    }
    if (self)
        allDownloadedPdfs.set(rows);
}

QCoro::Task<> DownloadedCoursesController::loadCourses()
{
    QPointer<DownloadedCoursesController> self(this);
    CourseGroups groups;
    try {
        auto groupVideoCoursesTask = DesktopOfflineLibrary::instance().groupVideoCourses();
        groups = co_await std::move(groupVideoCoursesTask);
    } catch (const std::exception &error) {
        qDebug().noquote() << "[Downloads] Windows course map load failed: " + QString::fromUtf8(error.what());
        // After a failure an empty map is shown in place of the previous one.
        groups.clear();
    }
    if (self)
        courses.set(groups);
}

QCoro::Task<> DownloadedCoursesController::loadCoursesWithPdfs()
{
    QPointer<DownloadedCoursesController> self(this);
    CourseGroups groups;
    try {
        auto groupPdfCoursesTask = DesktopOfflineLibrary::instance().groupPdfCourses();
        groups = co_await std::move(groupPdfCoursesTask);
    } catch (const std::exception &error) {
        qDebug().noquote() << "[Downloads] Windows PDF course map load failed: " + QString::fromUtf8(error.what());
        groups.clear();
    }
    if (!self)
        co_return;
    coursesWithPdfs.set(groups);
    // The flat PDF list is read again with the course map, so a caller that refreshes the courses
    // gets both views renewed.
    auto loadAllDownloadedPdfsTask = loadAllDownloadedPdfs();
    co_await std::move(loadAllDownloadedPdfsTask);
}

// Has no handler of its own: if either total fails, both numbers keep their old values and the
// exception goes to the caller.
QCoro::Task<> DownloadedCoursesController::calculateStorageUsed()
{
    QPointer<DownloadedCoursesController> self(this);
    auto totalVideoBytesTask = DesktopOfflineLibrary::instance().totalVideoBytes();
    const qint64 video = co_await std::move(totalVideoBytesTask);
    // Both numbers or neither.
    auto totalPdfBytesTask = DesktopOfflineLibrary::instance().totalPdfBytes();
    const qint64 pdf = co_await std::move(totalPdfBytesTask);
    if (!self)
        co_return;
    // One megabyte is 1024 * 1024 bytes here, so 5242880 bytes give 5.0.
    videoStorageMB.set(static_cast<double>(video) / 1048576.0);
    pdfStorageMB.set(static_cast<double>(pdf) / 1048576.0);
}

QString DownloadedCoursesController::storageLabel(double megabytes)
{
    // The value is in megabytes: 1536 gives "1.5 GB" and 300.4 gives "300 MB". The change of unit
    // comes at exactly 1024.
    if (megabytes >= 1024)
        return QString::number(megabytes / 1024.0, 'f', 1) + QStringLiteral(" GB");
    return QString::number(megabytes, 'f', 0) + QStringLiteral(" MB");
}

QString DownloadedCoursesController::totalStorageLabel() const
{
    return storageLabel(videoStorageMB.value() + pdfStorageMB.value());
}

QString DownloadedCoursesController::_thumbnailPath(const QString &videoPath)
{
    // Named by the whole path: two videos of one name in different folders keep their own picture.
    const QByteArray hash = QCryptographicHash::hash(videoPath.toUtf8(), QCryptographicHash::Sha1).toHex();
    // The hash in hex is always 40 plain characters, so neither the length of the video's path nor
    // the characters in it can make the picture's name unusable.
    return StandardFolders::cache() + QStringLiteral("/thumbnails/") + QString::fromLatin1(hash)
        + QStringLiteral(".jpg");
}

QCoro::Task<std::optional<QString>> DownloadedCoursesController::generateThumbnail(QString videoPath)
{
    try {
        const QString path = _thumbnailPath(videoPath);
        // The name depends on the video's path alone, so a picture once made is used again without
        // opening the video.
        if (QFileInfo::exists(path))
            co_return path;
        auto firstFrameJpegTask = VideoThumbnailer::instance().firstFrameJpeg(videoPath, 300, 85);
        const QByteArray jpeg = co_await std::move(firstFrameJpegTask);
        // Nothing is written when no picture came back, so the next load tries again.
        if (jpeg.isEmpty())
            co_return std::nullopt;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(jpeg);
        file.close();
        if (QFileInfo::exists(path))
            co_return path;
    } catch (const std::exception &error) {
        qDebug().noquote() << "Thumbnail error: " + QString::fromUtf8(error.what());
    }
    // Having no picture is an ordinary answer and not an error; the caller lists the video without
    // one.
    co_return std::nullopt;
}

QCoro::Task<> DownloadedCoursesController::deleteVideo(QString path)
{
    QPointer<DownloadedCoursesController> self(this);
    try {
        auto deleteVideoTask = DesktopOfflineLibrary::instance().deleteVideo(path);
        co_await std::move(deleteVideoTask);
        if (!self)
            co_return;
        // Sent once the file is gone but before the lists are read again, so a listener must not
        // expect the new rows yet.
        _notifyListeners();
        auto loadDownloadedFilesTask = loadDownloadedFiles();
        co_await std::move(loadDownloadedFilesTask);
        if (self) {
            auto loadCoursesTask = loadCourses();
            co_await std::move(loadCoursesTask);
        }
        if (self) {
            auto calculateStorageUsedTask = calculateStorageUsed();
            co_await std::move(calculateStorageUsedTask);
        }
        // Shown even if the controller was closed during the reloads: the message goes through the
        // presenter or messenger of the process, not through the controller's own lists.
        _snack(QStringLiteral("Success"), QStringLiteral("Video deleted successfully"), true);
    } catch (const std::exception &error) {
        _snack(QStringLiteral("Error"), QStringLiteral("Failed to delete video: ") + _failureText(error), false);
    }
}

QCoro::Task<> DownloadedCoursesController::deletePdf(QString path)
{
    QPointer<DownloadedCoursesController> self(this);
    try {
        // PDFs are deleted through the same library call as videos; only the lists reloaded
        // afterwards differ.
        auto deleteVideoTask = DesktopOfflineLibrary::instance().deleteVideo(path);
        co_await std::move(deleteVideoTask);
        if (!self)
            co_return;
        auto loadAllDownloadedPdfsTask = loadAllDownloadedPdfs();
        co_await std::move(loadAllDownloadedPdfsTask);
        if (self) {
            auto loadCoursesWithPdfsTask = loadCoursesWithPdfs();
            co_await std::move(loadCoursesWithPdfsTask);
        }
        if (self) {
            auto calculateStorageUsedTask = calculateStorageUsed();
            co_await std::move(calculateStorageUsedTask);
        }
        _snack(QStringLiteral("Deleted"), QStringLiteral("PDF removed from offline library"), true);
    } catch (const std::exception &error) {
        _snack(QStringLiteral("Error"), QStringLiteral("Failed to delete PDF: ") + _failureText(error), false);
    }
}

// Ends when none of the given ids is in m_transfers any more; an id that was never there counts as
// stopped. The set is taken by value because the coroutine goes on waiting after the call has
// returned.
QCoro::Task<> DownloadedCoursesController::_transfersStopped(QSet<QString> taskIds)
{
    // There is no wait between this test and the connect below, so a transfer cannot stop
    // unnoticed in between.
    if (!taskIds.intersects(m_transfers))
        co_return;
    // A completer rather than awaiting the signal in a loop: two transfers stopping in one turn of
    // the event loop would resume a signal await twice.
    Completer<bool> stopped;
    const QMetaObject::Connection connection
        = connect(this, &DownloadedCoursesController::transferStopped, this, [this, taskIds, stopped] {
              // The stopping transfer has already left m_transfers when the signal arrives.
              // Waiting for a and b, the stop of a still finds b and does nothing; the stop of b
              // completes the wait.
              if (!taskIds.intersects(m_transfers))
                  stopped.complete(true);
          });
    QPointer<DownloadedCoursesController> self(this);
    auto futureTask = stopped.future();
    co_await std::move(futureTask);
    if (self)
        disconnect(connection);
}

// The order is fixed: cancel, wait for the files to be let go, clear the library, then empty the
// lists. Clearing earlier would run into part files that are still open.
QCoro::Task<> DownloadedCoursesController::purgeOfflineLibrary()
{
    QPointer<DownloadedCoursesController> self(this);
    QSet<QString> cancelled;
    for (auto &[id, token] : downloadTokens) {
        if (!token->isCancelled())
            token->cancel(QStringLiteral("Offline library refresh requested"));
        // Transfers cancelled earlier are included, because they may still be closing their files.
        cancelled.insert(id);
    }
    // The transfer coroutines hold their own shared pointers, so their tokens live on although the
    // map is emptied.
    downloadTokens.clear();
    // A cancelled transfer still closes and removes its part file on its own thread; wiping the
    // folders under it fails, so the wipe waits for those transfers to stop (within a bound).
    if (!cancelled.isEmpty()) {
        auto withTimeoutTask = withTimeout(_transfersStopped(cancelled), kPurgeWaitLimit);
        const bool stopped = co_await std::move(withTimeoutTask);
        if (!self)
            co_return;
        if (!stopped)
            qDebug().noquote() << "[Downloads] cancelled transfers still running; clearing the library anyway";
    }
    // Rows of the phone's background downloader do not occur here: every row is this controller's.
    auto clearAllTask = DesktopOfflineLibrary::instance().clearAll();
    co_await std::move(clearAllTask);
    if (!self)
        co_return;
    // The lists are set empty directly; there is nothing left in the cleared library to load them
    // from.
    courses.set({});
    coursesWithPdfs.set({});
    downloadedFiles.set({});
    allDownloadedPdfs.set({});
    downloadTasks.set({});
    // The totals are asked from the library again and not simply set to zero, so the figures shown
    // are those it reports after the clearing.
    auto calculateStorageUsedTask = calculateStorageUsed();
    co_await std::move(calculateStorageUsedTask);
    if (self)
        _notifyListeners();
}

// Carries a report of the tracking service into the ledger and then refreshes the lists. The event
// is taken by value, since the reference the signal handed out need not outlive the first wait.
QCoro::Task<> DownloadedCoursesController::_handleDownloadEvent(DownloadProgressEvent event)
{
    QPointer<DownloadedCoursesController> self(this);
    try {
        DownloadsLedger &store = DownloadsLedger::instance();
        // Runs on a pool thread, folded with the progress merges queued beside it: an entry that is
        // gone is left alone and nothing is written.
        auto change = [event, now = utf8(DownloadsLedger::timestamp())](Json &ledger) {
            const std::string id = utf8(event.taskId);
            if (!ledger.contains(id) || !ledger.at(id).is_object())
                return false;
            Json &entry = ledger[id];
            if (event.status == DownloadTaskState::complete) {
                const QString path = entryTextOr(entry, "filePath", QString());
                // The size is read from the disk and only if the file is really there; otherwise
                // the entry keeps the label it had.
                if (!path.isEmpty() && QFileInfo(path).isFile())
                    entry["sizeMB"] = utf8(DownloadsLedger::sizeLabel(QFileInfo(path).size()));
            }
            entry["status"] = utf8(DownloadsLedger::statusWord(event.status));
            entry["progress"] = event.progress;
            entry["updatedAt"] = now;
            return true;
        };
        QCoro::Task<> applying = store.changeInTurn(std::move(change));
        co_await std::move(applying);
        if (!self)
            co_return;
        auto refreshDownloadTasksTask = refreshDownloadTasks();
        co_await std::move(refreshDownloadTasksTask);
        const bool complete = event.status == DownloadTaskState::complete;
        // Only a completed download can have added a file, so other events stop at the task list.
        // This spares a scan of the library for each progress report.
        if (complete && self) {
            auto loadDownloadedFilesTask = loadDownloadedFiles();
            co_await std::move(loadDownloadedFilesTask);
        }
        if (complete && self) {
            auto loadCoursesTask = loadCourses();
            co_await std::move(loadCoursesTask);
        }
        if (complete && self) {
            auto calculateStorageUsedTask = calculateStorageUsed();
            co_await std::move(calculateStorageUsedTask);
        }
    } catch (const std::exception &error) {
        qDebug().noquote() << "[Downloads] Event not applied: " + QString::fromUtf8(error.what());
    }
}
