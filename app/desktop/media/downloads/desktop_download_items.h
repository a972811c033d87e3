#pragma once

#include "app/desktop/media/downloads/downloaded_courses_controller.h"

#include <QDateTime>
#include <QList>
#include <QString>

// One saved file as the Downloads page shows it, made afresh from a row of the controller's lists.
struct DesktopDownloadItem {
    bool isVideo = false;
    QString path;
    QString title;
    QString course;
    QString topic;
    QString subTopic;
    QString size;
    QDateTime modifiedAt;

    bool operator==(const DesktopDownloadItem &) const = default;

    // A null text counts as missing and takes the default; an empty one stays empty.
    static DesktopDownloadItem fromRow(const OfflineFileMap &row, bool isVideo);
};

// Items of one course, topic or sub-topic, newest first. Every count is computed from the items on
// each call.
struct DesktopDownloadGroup {
    QString title;
    QList<DesktopDownloadItem> items;

    QDateTime latest() const;
    int videoCount() const;
    int pdfCount() const;

    bool operator==(const DesktopDownloadGroup &) const = default;
};

struct DesktopDownloadSubTopic : DesktopDownloadGroup {
};

struct DesktopDownloadTopic : DesktopDownloadGroup {
    QList<DesktopDownloadSubTopic> subTopics() const;
};

struct DesktopDownloadCourse : DesktopDownloadGroup {
    QList<DesktopDownloadTopic> topics() const;
    int topicCount() const;
    int subTopicCount() const;
};

// The derivations the page and the course browser make from the controller's lists.
namespace DesktopDownloads {

// The time of a file without a usable date: 1 January 1970, 00:00 local time.
QDateTime unknownTime();

// Trimmed; empty or "null" in any letter case is "General".
QString normaliseGroup(const QString &value);

// The saved videos, then the saved PDFs, one item per row in list order.
QList<DesktopDownloadItem> allItems(const QList<OfflineFileMap> &videos, const QList<OfflineFileMap> &pdfs);

// The items whose title, course, topic or sub-topic contains the trimmed query, any letter case.
QList<DesktopDownloadItem> filterItems(const QList<DesktopDownloadItem> &items, const QString &query);

// Grouped by the exact course text, each newest first; the folders newest first.
QList<DesktopDownloadCourse> courseGroups(const QList<DesktopDownloadItem> &items);

// The items newest first (the Recent view shows the first recentLimit).
QList<DesktopDownloadItem> newestFirst(QList<DesktopDownloadItem> items);
inline constexpr int recentLimit = 20;

// "Waiting", "Downloading"… for a task state.
QString stateLabel(DownloadTaskState state);
// The task's progress as the page shows it, 0..100.
int shownProgress(const DownloadTaskView &task);
// The line under a task's bar: the state, the percentage when at least 1, " - " and the package.
QString taskStatusLine(const DownloadTaskView &task);
// The file name with every "_" shown as a space.
QString taskTitle(const DownloadTaskView &task);

// "3 videos - 2 PDFs": the words stay plural whatever the number.
QString videoPdfCounts(int videos, int pdfs);

} // namespace DesktopDownloads
