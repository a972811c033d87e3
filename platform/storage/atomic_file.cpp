#include "atomic_file.h"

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
    return d->lock.tryLock(timeoutMs);
}

void ExclusiveFileLock::unlock()
{
    d->lock.unlock();
}

bool ExclusiveFileLock::isLocked() const
{
    return d->lock.isLocked();
}
