#pragma once

#include "platform/state/controller.h"
#include "platform/state/observable.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

// The state of a download task; the positions 0 to 6 are also the background downloader's codes.
// queued, running and paused count as active; failed, cancelled and undefined as issues.
enum class DownloadTaskState { undefined, queued, running, complete, failed, cancelled, paused };

// One saved file as a row of the Downloads pages. Video rows carry a thumbnail (or none) and a
// quality; PDF rows carry neither.
struct OfflineFileMap {
    QString path;
    QString size;
    std::optional<QString> thumbnail;
    QString course;
    QString topic;
    QString subTopic;
    QString title;
    QDateTime modifiedAt;
    std::optional<QString> quality;
    QString sourceUrl;

    bool operator==(const OfflineFileMap &) const = default;
};

// One row of the download activity; a change replaces the row. The rows are also the background
// downloader's task list: a task is found by its savedDir and fileName and removed through
// removeDownloadTask.
struct DownloadTaskView {
    QString taskId;
    QString fileName;
    QString filePath;
    QString packageTitle;
    QString subTopic;
    QString quality;
    DownloadTaskState status = DownloadTaskState::undefined;
    int progress = 0;
    QString sourceUrl;
    QString savedDir;
    bool isLocal = true;

    bool operator==(const DownloadTaskView &) const = default;

    static bool isActive(DownloadTaskState state);
    static bool isIssue(DownloadTaskState state);
    // What a row shows for a state: "Waiting", "Downloading", "Failed" ...
    static QString label(DownloadTaskState state);
};

// What the phone screens read of the offline library and ask of its downloader: the saved lists,
// the task rows and the storage totals, all observable, and the operations on them. The desktop
// downloads controller is the one implementation; the app installs it at start-up, so screens and
// controllers reach it without the desktop folder.
class DownloadsController : public Controller
{
    Q_OBJECT
public:
    using Controller::Controller;

    Observable<QList<OfflineFileMap>> downloadedFiles;
    Observable<QList<OfflineFileMap>> allDownloadedPdfs;
    Observable<QList<DownloadTaskView>> downloadTasks;
    Observable<double> videoStorageMB { 0 };
    Observable<double> pdfStorageMB { 0 };
    Observable<bool> isLoading { false };

    // Returns once the download is registered and its row shows; the transfer then runs on its
    // own. Starting a path that is already downloading returns the running task's id.
    virtual QCoro::Task<QString> startVideoDownload(QString fileName, QString filePath, QString packageTitle,
        QString quality, QString savedDir, QString subTopic, QString topic, QString url, QString videoTitle)
        = 0;
    // Each of these reports its own success or failure to the student and reloads what it changes.
    virtual QCoro::Task<> retryDownload(DownloadTaskView row) = 0;
    virtual QCoro::Task<> cancelDownload(DownloadTaskView row) = 0;
    virtual QCoro::Task<> removeDownloadTask(DownloadTaskView row) = 0;
    // Deletes only paths inside the offline library.
    virtual QCoro::Task<> deleteVideo(QString path) = 0;
    virtual QCoro::Task<> deletePdf(QString path) = 0;

    virtual QCoro::Task<> refreshDownloadTasks() = 0;
    virtual QCoro::Task<> loadDownloadedFiles() = 0;
    virtual QCoro::Task<> loadAllDownloadedPdfs() = 0;
    virtual QCoro::Task<> loadCourses() = 0;
    virtual QCoro::Task<> loadCoursesWithPdfs() = 0;
    virtual QCoro::Task<> calculateStorageUsed() = 0;

    // How the controller is found; installed by the app at start-up (tests install their own).
    using Lookup = std::function<DownloadsController *()>;
    static void install(Lookup lookup);
    // The installed controller, or nullptr when none is installed.
    static DownloadsController *find();
};
