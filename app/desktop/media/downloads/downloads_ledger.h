#pragma once

#include "app/controller/downloads_controller.h"
#include "app/desktop/media/downloads/downloads_ledger_lock.h"
#include "platform/json/json_fwd.h"
#include "platform/storage/atomic_file.h"

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>


// A ledger that could not be read as a file or written back.
class DownloadsLedgerError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The downloads ledger "downloads_metadata.json" in the documents folder: one JSON object from task
// id to entry, in insertion order. One instance per process is the only writer; every
// read-modify-write runs inside one turn of its lock, so no change of another turn is lost.
class DownloadsLedger
{
public:
    static DownloadsLedger &instance();

    DownloadsLedger(const DownloadsLedger &) = delete;
    DownloadsLedger &operator=(const DownloadsLedger &) = delete;

    // The ledger path: the documents folder's path followed by "/downloads_metadata.json".
    static QString metadataFile();
    // The file a write goes to before it replaces the ledger; unique to this process.
    static QString temporaryFile();
    // "local_pdf_" and the padded base64url form of the path's UTF-8 bytes.
    static QString pdfTaskId(const QString &filePath);
    // Local time in ISO 8601 with milliseconds, no zone (the ledger's time stamps).
    static QString timestamp();
    // Bytes as MB with two decimals and " MB".
    static QString sizeLabel(qint64 bytes);
    // The state of a stored status word (any letter case; "canceled" too); other words are undefined.
    static DownloadTaskState statusFromKey(const QString &status);
    // The word stored for a state ("unknown" for undefined).
    static QString statusWord(DownloadTaskState state);

    // The whole ledger (an object), read under the lock on a pool thread.
    QCoro::Task<Json> readDownloadMetadata();
    // Replaces the whole ledger, under the lock on a pool thread.
    QCoro::Task<> writeDownloadMetadata(Json ledger);
    // Lays fields over the task's entry (creating it; an existing one keeps its place), with taskId
    // and updatedAt set.
    QCoro::Task<> upsertDownloadMetadata(QString taskId, Json fields);
    // Removes every entry whose filePath is the given path, then writes (also when none matched).
    QCoro::Task<> removeMetadataByFilePath(QString filePath);
    // Removes one task's entry, then writes.
    QCoro::Task<> removeTask(QString taskId);
    // Removes the temporary files that writers ended mid-write left (a killed window's file keeps its
    // process id in its name, so no later write replaces it). Runs in a turn of the lock, which every
    // window takes before it writes: no live window's temporary file is being written meanwhile.
    QCoro::Task<> removeLeftoverTemporaries();
    // Records a saved PDF as one complete entry under its path-derived id (replacing an earlier one).
    QCoro::Task<> saveDownloadMetadata(QString fileName, QString filePath, qint64 sizeBytes, QString packageTitle,
        QString sourceUrl, QString subTopic, QString topic, QString title);

    // For callers holding the lock (inside withMetadataLock), on any thread:
    // Absent or blank file, or JSON other than an object: an empty object. Text that does not decode
    // is copied to a ".corrupt-<ms>" backup and the ledger reset to "{}". A file that exists but
    // cannot be opened throws DownloadsLedgerError.
    Json readDownloadMetadataUnlocked();
    // Writes the ".tmp" file, flushes it to disk and renames it over the ledger in one step, so the
    // ledger is always either the old or the new content. Throws DownloadsLedgerError.
    void writeDownloadMetadataUnlocked(const Json &ledger);
    // Reads the ledger, lets change edit it and, when change answers true, writes it back: all on a
    // pool thread, so a large ledger never stalls the window. Callers hold the lock, so changes still
    // land one at a time in the order they were asked for. What change throws reaches the caller as
    // it was thrown.
    QCoro::Task<> changeOffThread(std::function<bool(Json &)> change);
    // Takes a turn of the lock and applies change in it as changeOffThread does. Changes asked for
    // one after another, with no other turn between them, share one read and one write: the first of
    // them to get its turn applies all that are waiting, in the order asked, and writes once. Each
    // caller resumes only once its change is on disk; what its own change throws reaches it alone
    // and none of its edits are kept. The changes before it then run again on a fresh read, so a
    // change must depend on nothing but the ledger it is given.
    QCoro::Task<> changeInTurn(std::function<bool(Json &)> change);

    // Runs an asynchronous action (a callable returning QCoro::Task<T>) in its turn of the ledger
    // lock; its result or failure reaches this caller only, and a failure does not block the next turn.
    template <typename Action> auto withMetadataLock(Action action) -> decltype(action());

    // The lock itself, for tests that need to see the queue.
    const DownloadsLedgerLock &lock() const { return m_lock; }

private:
    DownloadsLedger() = default;

    // A change waiting in a run of changes that will share one write.
    struct PendingChange {
        std::function<bool(Json &)> change;
        std::exception_ptr failure;
        bool done = false;
    };
    using ChangeRun = std::vector<std::shared_ptr<PendingChange>>;

    // The turn itself: the in-process lock, then the other windows' lock, then action.
    template <typename Action> auto inTurn(Action action) -> decltype(action());
    // Applies the changes of a run not applied yet, on a pool thread, and writes once.
    QCoro::Task<> applyRun(ChangeRun changes);
    // On a pool thread, inside the turn: one read, the changes in order, one write.
    void applyChangesUnlocked(const ChangeRun &changes);

    // The other process's turn is one read and one write; past this wait the action fails.
    static constexpr std::chrono::milliseconds kCrossProcessWait { 10000 };
    static constexpr std::chrono::milliseconds kCrossProcessRetry { 5 };
    // Takes "<ledger>.lock" without blocking the event loop: tries, then tries again on a timer.
    static QCoro::Task<std::unique_ptr<ExclusiveFileLock>> lockAcrossProcesses();

    DownloadsLedgerLock m_lock;
    // The run that later changes still join; none once another kind of turn was asked for after it.
    std::shared_ptr<ChangeRun> m_openRun;
};

template <typename Action> auto DownloadsLedger::withMetadataLock(Action action) -> decltype(action())
{
    // This turn comes after the changes asked for so far: later ones must not be folded into them.
    m_openRun.reset();
    // Named first: GCC 12 mishandles a callable built inside a co_await expression.
    auto turn = inTurn(std::move(action));
    co_return co_await std::move(turn);
}

template <typename Action> auto DownloadsLedger::inTurn(Action action) -> decltype(action())
{
    auto acquireTask = m_lock.acquire();
    co_await std::move(acquireTask);
    DownloadsLedgerLockHold hold(m_lock);
    // Another window of the app may be rewriting the same file: its turn ends before this one reads.
    auto lockAcrossProcessesTask = lockAcrossProcesses();
    const std::unique_ptr<ExclusiveFileLock> fileLock = co_await std::move(lockAcrossProcessesTask);
    auto actionTask = action();
    co_return co_await std::move(actionTask);
}

// Records a saved PDF in the process-wide ledger (see DownloadsLedger::saveDownloadMetadata).
QCoro::Task<> saveDownloadMetadata(QString fileName, QString filePath, qint64 sizeBytes, QString packageTitle,
    QString sourceUrl, QString subTopic, QString topic, QString title);
