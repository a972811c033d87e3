#pragma once

#include "app/screen/download/offline_items.h"
#include "app/screen/download/offline_parts.h"

#include <QPointer>
#include <QWidget>

class LazyColumn;

// The folder screens under the phone Downloads screen: a course lists its topics, a topic its
// sub-topics, a sub-topic its saved files. Each keeps the record it was opened with; pulling a list
// reloads the controller's lists (and so the Downloads screen beneath).
class OfflineCourseScreen : public QWidget
{
    Q_OBJECT
public:
    OfflineCourseScreen(OfflineCourse course, DownloadsController *controller, OfflineParts::Refresh refresh,
        QWidget *parent = nullptr);
    const OfflineCourse &course() const { return m_course; }
    // "3 videos - 1 PDFs - 12 MB" under the header's count.
    static QString headerLine(const OfflineCourse &course);
    static QString topicLine(const OfflineTopic &topic);

private:
    OfflineCourse m_course;
};

class OfflineTopicScreen : public QWidget
{
    Q_OBJECT
public:
    OfflineTopicScreen(
        OfflineTopic topic, DownloadsController *controller, OfflineParts::Refresh refresh, QWidget *parent = nullptr);
    static QString subTopicLine(const OfflineSubTopic &subTopic);

private:
    OfflineTopic m_topic;
};

class OfflineSubTopicScreen : public QWidget
{
    Q_OBJECT
public:
    OfflineSubTopicScreen(OfflineSubTopic subTopic, DownloadsController *controller, OfflineParts::Refresh refresh,
        QWidget *parent = nullptr);
    // The files shown now, newest first.
    const QList<OfflineItem> &items() const { return m_items; }
    // "Video - 12.00 MB" under a file's title.
    static QString itemLine(const OfflineItem &item);
    // Asks, deletes, refreshes, then keeps only the files the refreshed lists still hold.
    QCoro::Task<> _confirmDelete(OfflineItem item);

private:
    void _buildList();
    QWidget *_buildTopicItem(const OfflineItem &item);

    QString m_name;
    QList<OfflineItem> m_items;
    QPointer<DownloadsController> m_controller;
    OfflineParts::Refresh m_refresh;
    LazyColumn *m_rows = nullptr;
};
