#pragma once

#include "app/controller/downloads_controller.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>

// What the phone Downloads screens show of the offline library: the saved files merged into one
// list, and the course / topic / sub-topic folders built from it. Plain values, never changed after
// they are built (a course groups its topics when first asked; see OfflineCourse::topics).

enum class OfflineItemType { video, pdf };

struct OfflineItem {
    OfflineItemType type = OfflineItemType::video;
    QString path;
    QString title;
    QString course;
    QString topic;
    QString subTopic;
    QString sizeLabel;
    double sizeMB = 0;
    QDateTime modifiedAt;
    // modifiedAt in ms since the epoch, taken once: comparing local times converts both on every call.
    qint64 modifiedMs = 0;
    std::optional<QString> thumbnail;
};

// Time of an item without a usable date: 1 January 1970 00:00 local time.
QDateTime offlineEpoch();

// Folder records: set once when built, read through getters only.
class OfflineSubTopic
{
public:
    OfflineSubTopic(QString name, QList<OfflineItem> items);
    const QString &name() const { return m_name; }
    // Newest first.
    const QList<OfflineItem> &items() const { return m_items; }
    QDateTime latestModified() const;
    qint64 latestMs() const { return m_latestMs; }
    double sizeMB() const;
    int videoCount() const;
    int pdfCount() const;

private:
    QString m_name;
    QList<OfflineItem> m_items;
    qint64 m_latestMs = 0;
    QDateTime m_latest;
};

class OfflineTopic
{
public:
    OfflineTopic(QString name, QList<OfflineItem> items);
    const QString &name() const { return m_name; }
    const QList<OfflineItem> &items() const { return m_items; }
    // Newest first.
    const QList<OfflineSubTopic> &subTopics() const { return m_subTopics; }
    QDateTime latestModified() const;
    qint64 latestMs() const { return m_latestMs; }
    int videoCount() const;
    int pdfCount() const;

private:
    QString m_name;
    QList<OfflineItem> m_items;
    qint64 m_latestMs = 0;
    QDateTime m_latest;
    QList<OfflineSubTopic> m_subTopics;
};

class OfflineCourse
{
public:
    OfflineCourse(QString name, QList<OfflineItem> items);
    // Copied, never moved from: a copy shares the grouped topics, and a move would leave none behind.
    OfflineCourse(const OfflineCourse &) = default;
    OfflineCourse &operator=(const OfflineCourse &) = default;
    const QString &name() const { return m_name; }
    const QList<OfflineItem> &items() const { return m_items; }
    // Newest first. Grouped on the first call and kept for every copy of this course: a library of
    // thousands of courses shows a few course cards at a time, and grouping every course's topics
    // up front held the Downloads screen's opening.
    const QList<OfflineTopic> &topics() const;
    QDateTime latestModified() const;
    qint64 latestMs() const { return m_latestMs; }
    double sizeMB() const;
    int videoCount() const;
    int pdfCount() const;

private:
    struct Topics {
        std::once_flag grouped;
        QList<OfflineTopic> list;
    };

    QString m_name;
    QList<OfflineItem> m_items;
    qint64 m_latestMs = 0;
    QDateTime m_latest;
    // Shared by copies, which hold the same items.
    std::shared_ptr<Topics> m_topics = std::make_shared<Topics>();
};

// The rules of the Downloads screens, named as the screens use them.
namespace OfflineRules {

// Both saved lists as items, newest first; rows without a path are left out.
QList<OfflineItem> _allItems(const QList<OfflineFileMap> &videos, const QList<OfflineFileMap> &pdfs);
// Megabytes of a size label ("1.5 GB" → 1536); 0 when it does not parse.
double _sizeToMb(const std::optional<QString> &label);
// "1.5 GB" from 1024 up, else whole megabytes ("1024 MB").
QString _formatSize(double megabytes);
// Underscores as spaces, ".mp4" and ".pdf" removed, trimmed.
QString _cleanName(const QString &text);
// Items whose title, course or topic holds the query (ignoring case); all of them for an empty query.
QList<OfflineItem> _filterItems(const QList<OfflineItem> &items, const QString &query);
// One folder per course value, newest folder first.
QList<OfflineCourse> _buildCourseSummaries(const QList<OfflineItem> &items);

// What a task row shows for its state.
QString taskLabel(DownloadTaskState state);
// How many task rows are active / in an issue state.
int activeCount(const QList<DownloadTaskView> &tasks);
int issueCount(const QList<DownloadTaskView> &tasks);
// The storage bar's subtitle.
QString storageSubtitle(const QList<DownloadTaskView> &tasks);
// The second line of a task row: the label, plus the percent while active and above 0.
QString taskStatusLine(const DownloadTaskView &task);

} // namespace OfflineRules
