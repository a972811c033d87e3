#pragma once

#include "app/screen/download/offline_items.h"
#include "app/screen/download/offline_parts.h"

#include <QPointer>
#include <QWidget>

class KitLabel;
class LazyColumn;

// The folder screens under the phone Downloads screen: a course lists its topics, a topic its
// sub-topics, a sub-topic its saved files. Pulling a list reloads the controller's lists (and so the
// Downloads screen beneath). The course and topic screens build their folder again from the
// controller's lists whenever they are shown again (a file deleted above them is gone from their
// counts), and say so when the folder has emptied.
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

protected:
    void showEvent(QShowEvent *event) override;

private:
    void _fill();

    OfflineCourse m_course;
    QPointer<DownloadsController> m_controller;
    KitLabel *m_count = nullptr;
    KitLabel *m_line = nullptr;
    LazyColumn *m_rows = nullptr;
    QWidget *m_empty = nullptr;
    bool m_shown = false;
};

class OfflineTopicScreen : public QWidget
{
    Q_OBJECT
public:
    OfflineTopicScreen(
        OfflineTopic topic, DownloadsController *controller, OfflineParts::Refresh refresh, QWidget *parent = nullptr);
    static QString subTopicLine(const OfflineSubTopic &subTopic);
    const OfflineTopic &topic() const { return m_topic; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void _fill();

    OfflineTopic m_topic;
    QString m_course;
    QPointer<DownloadsController> m_controller;
    LazyColumn *m_rows = nullptr;
    QWidget *m_empty = nullptr;
    bool m_shown = false;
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
    QWidget *m_empty = nullptr;
};
