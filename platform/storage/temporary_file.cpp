/*
 * Creates, resumes and clears out partial files without following a link at their name. Resuming
 * keeps a regular file and hands a missing name, a link or another kind of entry to
 * createExclusive, which clears the name through removeEntry before creating. Creating and
 * resuming answer false with a reason on failure; removeStaleParts logs a failed removal and goes
 * on to the next name.
 */
#include "platform/storage/temporary_file.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

#ifndef Q_OS_WIN
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

std::filesystem::path fsPath(const QString &path)
{
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

// Answers false so a caller can report and leave in one statement; a null error drops the reason.
bool failWith(QString *error, const QString &reason)
{
    if (error)
        *error = reason;
    return false;
}

// Removes the entry itself: a link goes, its target stays.
bool removeEntry(const QString &path, QString *error)
{
    std::error_code code;
    // A missing entry leaves the code clear and counts as removed. An empty directory goes too,
    // while a filled one sets the code.
    std::filesystem::remove(fsPath(path), code);
    if (code)
        return failWith(error, QStringLiteral("cannot remove %1: %2").arg(path, QString::fromStdString(code.message())));
    return true;
}

} // namespace

bool TemporaryFile::createExclusive(QFile &file, QIODevice::OpenMode mode, QString *error)
{
    const QString path = file.fileName();
    if (!removeEntry(path, error))
        return false;
    // NewOnly is O_CREAT | O_EXCL: it fails on any entry at the name, a link included, and never
    // creates through one.
    if (!file.open(mode | QIODevice::WriteOnly | QIODevice::NewOnly))
        return failWith(error, QStringLiteral("cannot create %1: %2").arg(path, file.errorString()));
    return true;
}

bool TemporaryFile::openResumable(QFile &file, QString *error)
{
    const QString path = file.fileName();
#ifndef Q_OS_WIN
    // O_NOFOLLOW makes a link at the name fail with ELOOP, which leads to the replacement at the
    // end.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd >= 0) {
        struct stat info {};
        // Asks the open descriptor, not the name, so the entry checked is the one written even if
        // the name changes meanwhile.
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
            // Back to blocking writes; O_NONBLOCK only kept a planted FIFO from stalling the open.
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            if (file.open(fd, QIODevice::ReadWrite, QFileDevice::AutoCloseHandle))
                return true;
            ::close(fd);
            return failWith(error, QStringLiteral("cannot open %1: %2").arg(path, file.errorString()));
        }
        ::close(fd);
    } else if (errno != ENOENT && errno != ELOOP && errno != ENXIO && errno != EISDIR) {
        // Other errors, such as EACCES, end the call and leave the entry in place.
        return failWith(error, QStringLiteral("cannot open %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    }
#else
    const std::filesystem::file_status status = std::filesystem::symlink_status(fsPath(path));
    if (std::filesystem::is_regular_file(status)) {
        if (file.open(QIODevice::ReadWrite))
            return true;
        return failWith(error, QStringLiteral("cannot open %1: %2").arg(path, file.errorString()));
    }
#endif
    return createExclusive(file, QIODevice::ReadWrite, error);
}

void TemporaryFile::removeStaleParts(
    const QString &folder, const QString &pattern, const QSet<QString> &running, qint64 quietSeconds)
{
    if (folder.isEmpty())
        return;
    const QDateTime quiet = QDateTime::currentDateTimeUtc().addSecs(-quietSeconds);
    const QDir dir(folder);
    // QDir::System brings in dangling links, which QDir::Files alone leaves out.
    for (const QString &name : dir.entryList({ pattern }, QDir::Files | QDir::System | QDir::Hidden)) {
        const QFileInfo entry(dir.filePath(name));
        // With quietSeconds at 3600, a file changed 3599 seconds before the cutoff was computed
        // stays and one changed 3601 seconds before goes.
        if (running.contains(name) || !(entry.isSymLink() || entry.lastModified().toUTC() < quiet))
            continue;
        if (QString why; !removeEntry(entry.filePath(), &why))
            qDebug().noquote() << "[TemporaryFile] partial file not removed:" << name;
    }
}
