#include "atomic_file.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QSaveFile>

bool writeFileAtomically(const QString &path, const QByteArray &data, QString *error)
{
    const auto fail = [error](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        return fail(QStringLiteral("cannot create the folder %1").arg(folder));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(file.errorString());
    if (file.write(data) != data.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return fail(reason);
    }
    if (!file.commit())
        return fail(file.errorString());
    return true;
}

namespace {
// How old a lock file that names no process must be before it counts as left over.
constexpr qint64 kNamelessLockAgeMs = 2000;
} // namespace

struct ExclusiveFileLock::Private {
    explicit Private(const QString &path)
        : lockPath(path + QStringLiteral(".lock"))
        , lock(lockPath)
    { }
    QString lockPath;
    QLockFile lock;
};

ExclusiveFileLock::ExclusiveFileLock(const QString &path)
    : d(std::make_unique<Private>(path))
{
    // Only a lock whose process is gone is stale, however long a live holder keeps it.
    d->lock.setStaleLockTime(0);
}

ExclusiveFileLock::~ExclusiveFileLock() = default;

bool ExclusiveFileLock::tryLock(int timeoutMs)
{
    QDir().mkpath(QFileInfo(d->lockPath).absolutePath());
    if (d->lock.tryLock(timeoutMs))
        return true;
    // A holder killed while writing its lock file leaves one that names no process, and such a file
    // never counts as stale. A live holder names itself within moments of creating the file, so a
    // nameless file older than that is left over; the removal still fails while any live process
    // holds the file's native lock.
    qint64 pid = 0;
    QString host;
    QString application;
    const QFileInfo file(d->lockPath);
    if (d->lock.error() == QLockFile::LockFailedError && !d->lock.getLockInfo(&pid, &host, &application)
        && file.lastModified().msecsTo(QDateTime::currentDateTime()) > kNamelessLockAgeMs
        && d->lock.removeStaleLockFile())
        return d->lock.tryLock(0);
    return false;
}

void ExclusiveFileLock::unlock()
{
    d->lock.unlock();
}

bool ExclusiveFileLock::isLocked() const
{
    return d->lock.isLocked();
}
