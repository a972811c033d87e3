#pragma once

#include "app/desktop/media/downloads/downloads_ledger_lock.h"
#include "platform/json/json.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

// One saved media file as the scan finds it; every text is non-null.
struct DesktopOfflineMediaRecord {
    QString path;
    QString title;
    QString course;
    QString topic;
    QString subTopic;
    QString size;
    QDateTime modifiedAt;
    QString quality;
    Json sidecar = Json::object();

    bool operator==(const DesktopOfflineMediaRecord &) const = default;
};

// A video a download put in place whose ledger entry never said it finished (the program ended
// between the two steps), with the entry's details.
struct UnfinishedVideo {
    QString fileName, filePath, packageTitle, quality, sourceUrl, subTopic, title, topic;
};

// Courses in the order each first appears (newest file first), each with its sorted sub-topics.
using CourseGroups = std::vector<std::pair<QString, QStringList>>;

// The saved content under "video_courses" and "pdf_courses" in the documents folder, with one
// "<media>.meta.json" sidecar beside each saved file. The saved files and sidecars are its whole
// state; sidecar writes, repair and wiping run one at a time under its own lock.
class DesktopOfflineLibrary
{
public:
    static DesktopOfflineLibrary &instance();

    DesktopOfflineLibrary(const DesktopOfflineLibrary &) = delete;
    DesktopOfflineLibrary &operator=(const DesktopOfflineLibrary &) = delete;

    QCoro::Task<> recordVideoDownload(QString fileName, QString filePath, QString packageTitle, QString quality,
        QString sourceUrl, QString subTopic, QString title, QString topic);
    QCoro::Task<> recordPdfDownload(QString fileName, QString filePath, QString packageTitle, QString sourceUrl,
        QString subTopic, QString title, QString topic);

    // ".mp4" files of the video root / ".pdf" files of the PDF root, newest first.
    QCoro::Task<QList<DesktopOfflineMediaRecord>> listVideoItems();
    QCoro::Task<QList<DesktopOfflineMediaRecord>> listPdfItems();
    QCoro::Task<CourseGroups> groupVideoCourses();
    QCoro::Task<CourseGroups> groupPdfCourses();

    // Deletes sidecars whose media file is gone.
    QCoro::Task<> repair();
    // The same, then settles each unfinished video whose file is in place, so the library and the
    // ledger agree: one with its sidecar is kept as it is; one without is recorded from its entry
    // when its own structure proves it whole, and deleted otherwise. Answers the paths kept (true)
    // and deleted (false); a path whose file is not there is left out.
    QCoro::Task<QHash<QString, bool>> repair(QList<UnfinishedVideo> unfinished);
    // Deletes a saved video or PDF with its sidecar and the folders that become empty. A path
    // outside both roots is refused.
    QCoro::Task<> deleteVideo(QString path);
    // Deletes both roots with everything in them.
    QCoro::Task<> clearAll();
    QCoro::Task<qint64> totalVideoBytes();
    QCoro::Task<qint64> totalPdfBytes();

    // Whether a path lies inside one of the two roots (by path components, links resolved).
    static bool isInsideLibrary(const QString &path);
    static QString videoRootPath();
    static QString pdfRootPath();

    // The sidecar's text for the given fields, as written: one line, keys in their fixed order.
    static QByteArray encodeSidecar(const Json &sidecar);
    // The size label: MB with two decimals and " MB".
    static QString sizeLabel(qint64 bytes);

private:
    DesktopOfflineLibrary() = default;

    template <typename Action> auto _withLock(Action action) -> decltype(action());
    QCoro::Task<> _writeSidecar(QString mediaPath, Json sidecar);
    static QList<DesktopOfflineMediaRecord> _scanMediaItems(const QString &root, const QStringList &extensions);
    static Json _readSidecar(const QString &mediaPath);
    static QString _safeString(const Json &value);
    static CourseGroups _groupByCourse(const QList<DesktopOfflineMediaRecord> &records);
    static void _repairRoot(const QString &root);
    static Json _videoSidecar(const QString &fileName, const QString &filePath, const QString &packageTitle,
        const QString &quality, const QString &sourceUrl, const QString &subTopic, const QString &title,
        const QString &topic);
    // Whether a saved video's own bytes prove it whole (its kind's first bytes, its boxes adding up).
    static bool _provenWholeVideo(const QString &path);
    static void _safeDelete(const QString &path);
    // Empty on success, else the reason.
    static QString _deleteFileAndSidecar(const QString &path);
    static void _cleanupEmptyAncestors(const QString &folder);
    static qint64 _totalBytes(const QString &root, const QStringList &extensions);
    static QString _videoRoot();
    static QString _pdfRoot();
    static QString _documentsDir();

    DownloadsLedgerLock m_lock;
};

template <typename Action> auto DesktopOfflineLibrary::_withLock(Action action) -> decltype(action())
{
    auto acquireTask = m_lock.acquire();
    co_await std::move(acquireTask);
    DownloadsLedgerLockHold hold(m_lock);
    auto actionTask = action();
    co_return co_await std::move(actionTask);
}
