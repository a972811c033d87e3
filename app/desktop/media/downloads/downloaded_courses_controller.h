#pragma once

#include "app/controller/downloads_controller.h"
#include "app/desktop/media/downloads/desktop_offline_library.h"
#include "app/desktop/media/downloads/download_tracking_service.h"
#include "app/desktop/media/downloads/download_transfer.h"
#include "app/desktop/media/downloads/downloads_ledger.h"
#include "platform/state/observable.h"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>

// The one owner of download work and of the lists of saved files: runs each lesson download into
// a ".part" file, keeps the ledger and the sidecars, and publishes what is saved and what runs.
class DownloadedCoursesController : public DownloadsController
{
    Q_OBJECT
public:
    explicit DownloadedCoursesController(QObject *parent = nullptr);
    ~DownloadedCoursesController() override;

    // Course → sorted sub-topics of the saved videos / PDFs.
    Observable<CourseGroups> courses;
    Observable<CourseGroups> coursesWithPdfs;
    // downloadedFiles, allDownloadedPdfs, downloadTasks, the storage totals and isLoading: see
    // DownloadsController.

    // The cancel tokens of the transfers running now, by task id.
    std::map<QString, std::shared_ptr<DownloadCancelToken>> downloadTokens;

    // The word stored in "backend" of the entries this controller's downloader writes.
    static constexpr const char *backendMarker = "desktop_http";

    void onInit() override;
    void onClose() override;

    // Returns once the ledger entry exists and the row shows; the transfer then runs on its own.
    // Starting a path that is already downloading returns the running task's id.
    QCoro::Task<QString> startVideoDownload(QString fileName, QString filePath, QString packageTitle, QString quality,
        QString savedDir, QString subTopic, QString topic, QString url, QString videoTitle) override;
    QCoro::Task<> retryDownload(DownloadTaskView row) override;
    QCoro::Task<> cancelDownload(DownloadTaskView row) override;
    QCoro::Task<> removeDownloadTask(DownloadTaskView row) override;
    QCoro::Task<> deleteVideo(QString path) override;
    QCoro::Task<> deletePdf(QString path) override;
    QCoro::Task<> refreshDownloadTasks() override;
    QCoro::Task<> loadDownloadedFiles() override;
    QCoro::Task<> loadAllDownloadedPdfs() override;
    QCoro::Task<> loadCourses() override;
    QCoro::Task<> loadCoursesWithPdfs() override;
    QCoro::Task<> calculateStorageUsed() override;
    QString totalStorageLabel() const;
    QCoro::Task<std::optional<QString>> generateThumbnail(QString videoPath);
    QCoro::Task<> purgeOfflineLibrary();
    QCoro::Task<Json> readDownloadMetadata();

    // The storage label for a number of megabytes.
    static QString storageLabel(double megabytes);

    // Where snack bars go (title, message, success); tests record them. Empty: the root messenger.
    using SnackPresenter = std::function<void(const QString &title, const QString &message, bool success)>;
    static void setSnackPresenter(SnackPresenter presenter);
    // Shows a snack bar there: red with white text, or green for a success.
    static void _snack(const QString &title, const QString &message, bool success);

    // Completes when no transfer of this controller runs any more (tests, shutdown).
    QCoro::Task<> whenIdle();

    // Settles what a run that ended mid-download left (start-up runs it before the lists load): the
    // ledger's temporary files go, and each video put in place while its entry never said it finished
    // is adopted (entry complete) when its own structure proves it whole, or deleted (entry failed),
    // so the Downloads page and the lesson lists agree.
    QCoro::Task<> settleLeftovers();

signals:
    // A transfer ended (complete, failed or cancelled) and its follow-up steps ran.
    void transferEnded(const QString &taskId);
    // A transfer stopped touching its files (before the follow-up steps of transferEnded).
    void transferStopped(const QString &taskId);

private:
    // The start-up loads, in order, none awaited, after the leftovers of an earlier run are settled.
    void _startLoads();
    // Removes the part files in a folder that no transfer of this run fills and that no other window
    // has written to lately.
    void _removeStaleParts(const QString &folder) const;
    struct Start {
        QString fileName, filePath, packageTitle, quality, savedDir, subTopic, topic, url, videoTitle;
    };
    QCoro::Task<> _runLocalVideoDownload(std::shared_ptr<DownloadCancelToken> token, QString taskId, Start start);
    // Replaces the task's row and merges the percent into the ledger without waiting when it is 5
    // or more above the last written one, or 99; answers whether it wrote.
    bool _onProgress(const QString &taskId, const Start &start, int percent, int &lastWritten);
    QCoro::Task<> _handleDownloadEvent(DownloadProgressEvent event);
    void _mergeWithoutWaiting(const QString &taskId, Json fields);
    static QString _failureText(const std::exception &error);
    // A path from the ledger or a row, usable only inside the library roots.
    static bool _isLibraryPath(const QString &path);
    static QString _thumbnailPath(const QString &videoPath);
    void _notifyListeners();
    // Completes once none of these transfers runs any more.
    QCoro::Task<> _transfersStopped(QSet<QString> taskIds);

    QMetaObject::Connection m_subscription;
    QHash<QString, QString> m_runningPaths; // filePath → task id
    int m_running = 0;
    QSet<QString> m_transfers; // task ids whose transfer may still write its part file

    friend class DownloadedCoursesControllerTest;
};
