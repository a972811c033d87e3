#include "downloads_ledger.h"

#include "platform/async/clock.h"
#include "platform/async/off_thread.h"
#include "platform/json/json.h"
#include "platform/json/json_values.h"
#include "platform/storage/standard_folders.h"
#include "platform/storage/temporary_file.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QCoroTimer>
#include <QDeadlineTimer>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

void flushToDisk(QFile &file)
{
    file.flush();
#ifdef Q_OS_WIN
    _commit(file.handle());
#else
    ::fsync(file.handle());
#endif
}

std::filesystem::path fsPath(const QString &path)
{
    return std::filesystem::path(path.toStdU16String());
}

qulonglong parseErrorByte(const Json::exception &error)
{
    if (const auto *parse = dynamic_cast<const Json::parse_error *>(&error))
        return parse->byte;
    return 0;
}

} // namespace

DownloadsLedger &DownloadsLedger::instance()
{
    static DownloadsLedger ledger;
    return ledger;
}

QString DownloadsLedger::metadataFile()
{
    return StandardFolders::documents() + QStringLiteral("/downloads_metadata.json");
}

QString DownloadsLedger::temporaryFile()
{
    // One name per process: two windows writing at once never write into each other's file.
    static const QString suffix = QStringLiteral(".%1.tmp").arg(QCoreApplication::applicationPid());
    return metadataFile() + suffix;
}

QCoro::Task<std::unique_ptr<ExclusiveFileLock>> DownloadsLedger::lockAcrossProcesses()
{
    auto lock = std::make_unique<ExclusiveFileLock>(metadataFile());
    const QDeadlineTimer deadline(kCrossProcessWait);
    // A try is one small file operation; the wait between tries runs on a timer, so the window
    // keeps drawing while another window holds the ledger.
    while (true) {
        // Creating the lock file is a file-system operation: off the window's thread too.
        ExclusiveFileLock *raw = lock.get();
        auto attempt = runOffThread([raw] { return raw->tryLock(0); });
        if (co_await std::move(attempt))
            break;
        if (deadline.hasExpired())
            throw DownloadsLedgerError("The downloads ledger is busy in another window of the app.");
        auto sleepForTask = QCoro::sleepFor(kCrossProcessRetry);
        co_await std::move(sleepForTask);
    }
    co_return lock;
}

QString DownloadsLedger::pdfTaskId(const QString &filePath)
{
    return QStringLiteral("local_pdf_")
        + QString::fromLatin1(filePath.toUtf8().toBase64(QByteArray::Base64UrlEncoding));
}

QString DownloadsLedger::timestamp()
{
    return Clock::instance().now().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
}

QString DownloadsLedger::sizeLabel(qint64 bytes)
{
    return QString::number(static_cast<double>(bytes) / 1048576.0, 'f', 2) + QStringLiteral(" MB");
}

DownloadTaskState DownloadsLedger::statusFromKey(const QString &status)
{
    const QString word = status.toLower();
    if (word == QLatin1String("queued"))
        return DownloadTaskState::queued;
    if (word == QLatin1String("downloading"))
        return DownloadTaskState::running;
    if (word == QLatin1String("complete"))
        return DownloadTaskState::complete;
    if (word == QLatin1String("failed"))
        return DownloadTaskState::failed;
    if (word == QLatin1String("cancelled") || word == QLatin1String("canceled"))
        return DownloadTaskState::cancelled;
    if (word == QLatin1String("paused"))
        return DownloadTaskState::paused;
    return DownloadTaskState::undefined;
}

QString DownloadsLedger::statusWord(DownloadTaskState state)
{
    switch (state) {
    case DownloadTaskState::queued:
        return QStringLiteral("queued");
    case DownloadTaskState::running:
        return QStringLiteral("downloading");
    case DownloadTaskState::complete:
        return QStringLiteral("complete");
    case DownloadTaskState::failed:
        return QStringLiteral("failed");
    case DownloadTaskState::cancelled:
        return QStringLiteral("cancelled");
    case DownloadTaskState::paused:
        return QStringLiteral("paused");
    case DownloadTaskState::undefined:
        break;
    }
    return QStringLiteral("unknown");
}

Json DownloadsLedger::readDownloadMetadataUnlocked()
{
    const QString path = metadataFile();
    QFile file(path);
    if (!file.exists())
        return Json::object();
    if (!file.open(QIODevice::ReadOnly))
        throw DownloadsLedgerError("Could not read the downloads ledger: " + file.errorString().toStdString());
    const QByteArray bytes = file.readAll();
    file.close();
    if (bytes.trimmed().isEmpty())
        return Json::object();

    Json decoded;
    try {
        decoded = Json::parse(bytes.constData(), bytes.constData() + bytes.size());
    } catch (const Json::exception &error) {
        // Bytes that are not UTF-8 fail here too: they are kept in the backup like any other
        // unreadable ledger instead of blocking every later ledger write.
        const QString backup = path + QStringLiteral(".corrupt-") + QString::number(Clock::instance().nowMs());
        if (QFile::copy(path, backup)) {
            try {
                writeDownloadMetadataUnlocked(Json::object());
            } catch (const DownloadsLedgerError &) {
                // The next successful write replaces the ledger anyway.
            }
        }
        // Only where and why the parser stopped: the ledger's text holds titles, paths and addresses.
        qDebug().noquote() << "[Downloads] Corrupt metadata reset. Backup: " + backup
                + QStringLiteral(". Error: parse error %1 at byte %2").arg(error.id).arg(parseErrorByte(error));
        return Json::object();
    }
    if (!decoded.is_object())
        return Json::object();
    return decoded;
}

void DownloadsLedger::writeDownloadMetadataUnlocked(const Json &ledger)
{
    const QString path = metadataFile();
    const QString temporary = temporaryFile();
    QDir().mkpath(QFileInfo(path).absolutePath());

    const std::string text = dumpJson(ledger);
    QFile file(temporary);
    if (QString why; !TemporaryFile::createExclusive(file, QIODevice::WriteOnly, &why))
        throw DownloadsLedgerError("Could not write the downloads ledger: " + why.toStdString());
    const qint64 written = file.write(text.data(), static_cast<qint64>(text.size()));
    flushToDisk(file);
    const bool ok = written == static_cast<qint64>(text.size()) && file.error() == QFileDevice::NoError;
    const QString writeError = file.errorString();
    file.close();
    if (!ok)
        throw DownloadsLedgerError("Could not write the downloads ledger: " + writeError.toStdString());

    // Replaces the ledger in one step (an existing target is overwritten), so a failure at any point
    // leaves either the old ledger or the new one, never none.
    std::error_code code;
    std::filesystem::rename(fsPath(temporary), fsPath(path), code);
    if (code)
        throw DownloadsLedgerError("Could not replace the downloads ledger: " + code.message());
}

QCoro::Task<> DownloadsLedger::changeOffThread(std::function<bool(Json &)> change)
{
    // Reading, changing and flushing the ledger can wait behind a large download's write-back:
    // it runs on a pool thread while this turn of the lock stays held.
    auto work = [this, change = std::move(change)] {
        Json ledger = readDownloadMetadataUnlocked();
        if (change(ledger))
            writeDownloadMetadataUnlocked(ledger);
    };
    // Built before the co_await: GCC 12 mishandles temporaries inside a co_await expression.
    QCoro::Task<> running = runOffThread(std::move(work));
    co_await std::move(running);
}

QCoro::Task<> DownloadsLedger::changeInTurn(std::function<bool(Json &)> change)
{
    auto pending = std::make_shared<PendingChange>();
    pending->change = std::move(change);
    if (!m_openRun)
        m_openRun = std::make_shared<ChangeRun>();
    const std::shared_ptr<ChangeRun> run = m_openRun;
    run->push_back(pending);

    auto acquireTask = m_lock.acquire();
    co_await std::move(acquireTask);
    DownloadsLedgerLockHold hold(m_lock);
    if (!pending->done) {
        // The first of the run to get its turn: later changes start a run of their own, and this
        // turn applies every change of this run still waiting. Their own turns then find them done.
        if (m_openRun == run)
            m_openRun.reset();
        ChangeRun waiting;
        for (const std::shared_ptr<PendingChange> &queued : *run) {
            if (!queued->done)
                waiting.push_back(queued);
        }
        QCoro::Task<> applying = applyRun(std::move(waiting));
        co_await std::move(applying);
    }
    if (pending->failure)
        std::rethrow_exception(pending->failure);
}

QCoro::Task<> DownloadsLedger::applyRun(ChangeRun changes)
{
    std::unique_ptr<ExclusiveFileLock> fileLock;
    std::exception_ptr failure;
    try {
        auto lockAcrossProcessesTask = lockAcrossProcesses();
        fileLock = co_await std::move(lockAcrossProcessesTask);
        auto work = [this, changes] { applyChangesUnlocked(changes); };
        QCoro::Task<> running = runOffThread(std::move(work));
        co_await std::move(running);
    } catch (...) {
        failure = std::current_exception();
    }
    if (fileLock) {
        // Unlocking removes the lock file, which can wait behind another write's flush to disk: on
        // a pool thread too, still inside this turn.
        ExclusiveFileLock *lock = fileLock.release();
        auto unlock = [lock] { delete lock; };
        QCoro::Task<> unlocking = runOffThread(std::move(unlock));
        co_await std::move(unlocking);
    }
    for (const std::shared_ptr<PendingChange> &pending : changes) {
        // The ledger could not be locked, read or written: none of these changes is on disk.
        if (failure && !pending->failure)
            pending->failure = failure;
        pending->done = true;
    }
}

void DownloadsLedger::applyChangesUnlocked(const ChangeRun &changes)
{
    // A change that throws may leave the ledger half edited: it is dropped and the others start
    // again from the file, so nothing of it is written.
    while (true) {
        Json ledger = readDownloadMetadataUnlocked();
        bool changed = false;
        bool failed = false;
        for (const std::shared_ptr<PendingChange> &pending : changes) {
            if (pending->failure)
                continue;
            try {
                changed = pending->change(ledger) || changed;
            } catch (...) {
                pending->failure = std::current_exception();
                failed = true;
                break;
            }
        }
        if (failed)
            continue;
        if (changed)
            writeDownloadMetadataUnlocked(ledger);
        return;
    }
}

QCoro::Task<Json> DownloadsLedger::readDownloadMetadata()
{
    auto read = [this]() -> QCoro::Task<Json> {
        auto work = [this] { return readDownloadMetadataUnlocked(); };
        QCoro::Task<Json> reading = runOffThread(std::move(work));
        co_return co_await std::move(reading);
    };
    return withMetadataLock(std::move(read));
}

QCoro::Task<> DownloadsLedger::writeDownloadMetadata(Json ledger)
{
    auto write = [this, ledger = std::make_shared<Json>(std::move(ledger))]() -> QCoro::Task<> {
        auto work = [this, ledger] { writeDownloadMetadataUnlocked(*ledger); };
        QCoro::Task<> writing = runOffThread(std::move(work));
        co_await std::move(writing);
    };
    return withMetadataLock(std::move(write));
}

QCoro::Task<> DownloadsLedger::upsertDownloadMetadata(QString taskId, Json fields)
{
    const std::string id = taskId.toStdString();
    const std::string now = timestamp().toStdString();
    auto change = [id, now, fields = std::move(fields)](Json &ledger) {
        Json entry = Json::object();
        if (ledger.contains(id) && ledger[id].is_object())
            entry = ledger[id];
        if (fields.is_object()) {
            for (auto it = fields.begin(); it != fields.end(); ++it)
                entry[it.key()] = it.value();
        }
        entry["taskId"] = id;
        entry["updatedAt"] = now;
        ledger[id] = std::move(entry);
        return true;
    };
    return changeInTurn(std::move(change));
}

QCoro::Task<> DownloadsLedger::removeMetadataByFilePath(QString filePath)
{
    auto change = [filePath = std::move(filePath)](Json &ledger) {
        Json kept = Json::object();
        for (auto it = ledger.begin(); it != ledger.end(); ++it) {
            const Json &entry = it.value();
            // Compared by the text form of the stored value, whatever its JSON type.
            if (entry.is_object() && jsonTextForm(JsonRecord::field(entry, "filePath")) == filePath)
                continue;
            kept[it.key()] = entry;
        }
        ledger = std::move(kept);
        return true;
    };
    return changeInTurn(std::move(change));
}

QCoro::Task<> DownloadsLedger::removeTask(QString taskId)
{
    auto change = [id = taskId.toStdString()](Json &ledger) {
        ledger.erase(id);
        return true;
    };
    return changeInTurn(std::move(change));
}

QCoro::Task<> DownloadsLedger::removeLeftoverTemporaries()
{
    auto sweep = []() -> QCoro::Task<> {
        auto work = [] {
            const QFileInfo ledger(metadataFile());
            // Every name a writer of the ledger has used: "<ledger>.<pid>.tmp", and "<ledger>.tmp".
            for (const QString &pattern : { ledger.fileName() + QStringLiteral(".*.tmp"),
                     ledger.fileName() + QStringLiteral(".tmp") })
                TemporaryFile::removeStaleParts(ledger.absolutePath(), pattern, {}, 0);
        };
        QCoro::Task<> running = runOffThread(std::move(work));
        co_await std::move(running);
    };
    return withMetadataLock(std::move(sweep));
}

QCoro::Task<> DownloadsLedger::saveDownloadMetadata(QString fileName, QString filePath, qint64 sizeBytes,
    QString packageTitle, QString sourceUrl, QString subTopic, QString topic, QString title)
{
    const std::string id = pdfTaskId(filePath).toStdString();
    const std::string now = timestamp().toStdString();
    Json entry = Json::object();
    entry["taskId"] = id;
    entry["contentType"] = "pdf";
    entry["fileName"] = fileName.toStdString();
    entry["filePath"] = filePath.toStdString();
    entry["videoTitle"] = title.toStdString();
    entry["packageTitle"] = packageTitle.toStdString();
    entry["topic"] = topic.toStdString();
    entry["subTopic"] = subTopic.toStdString();
    entry["sizeMB"] = sizeLabel(sizeBytes).toStdString();
    entry["status"] = "complete";
    entry["progress"] = 100;
    entry["sourceUrl"] = sourceUrl.toStdString();
    entry["quality"] = nullptr;
    entry["savedDir"] = nullptr;
    entry["downloadedAt"] = now;
    entry["updatedAt"] = now;
    auto change = [id, entry = std::move(entry)](Json &ledger) {
        ledger[id] = entry;
        return true;
    };
    return changeInTurn(std::move(change));
}

QCoro::Task<> saveDownloadMetadata(QString fileName, QString filePath, qint64 sizeBytes, QString packageTitle,
    QString sourceUrl, QString subTopic, QString topic, QString title)
{
    return DownloadsLedger::instance().saveDownloadMetadata(std::move(fileName), std::move(filePath), sizeBytes,
        std::move(packageTitle), std::move(sourceUrl), std::move(subTopic), std::move(topic), std::move(title));
}
