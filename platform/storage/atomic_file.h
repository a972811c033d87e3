#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

// Replaces the file's content in one step: the data goes to a temporary file beside it, is flushed
// and renamed over the target, so a reader sees the old or the new content, never a mix. Creates
// missing parent folders. On failure answers false and, when asked, a readable reason.
bool writeFileAtomically(const QString &path, const QByteArray &data, QString *error = nullptr);

// Holds an exclusive lock on "<path>.lock" while alive, so two processes (or two writers in one)
// do not rewrite the same file at once. A lock left by a crashed process is taken over.
class ExclusiveFileLock
{
public:
    explicit ExclusiveFileLock(const QString &path);
    ~ExclusiveFileLock();
    ExclusiveFileLock(const ExclusiveFileLock &) = delete;
    ExclusiveFileLock &operator=(const ExclusiveFileLock &) = delete;

    // Tries for at most timeoutMs (0: once). Blocks the calling thread while it waits.
    bool tryLock(int timeoutMs = 0);
    void unlock();
    bool isLocked() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};
