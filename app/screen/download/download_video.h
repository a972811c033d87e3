#pragma once

#include "app/screen/download/offline_items.h"

#include <QCoroTask>
#include <QPointer>
#include <QSet>
#include <QWidget>

class QLineEdit;
class QScrollArea;
class QVBoxLayout;
class LazyColumn;
class LearnSegmentTabs;
namespace OfflineParts {
class PullToRefresh;
}

// The phone Downloads screen: the offline library as course folders or the newest files, the
// download tasks that run or need attention, and the space the library takes. Everything it shows
// comes from the downloads controller; it keeps only its tab and its search text.
class DownloadVideo : public QWidget
{
    Q_OBJECT
public:
    enum Tab { courses = 0, recent = 1, issues = 2 };
    static constexpr int recentLimit = 20;
    static constexpr int activityLimit = 4;

    explicit DownloadVideo(bool showBack = true, QWidget *parent = nullptr);

    const bool showBack;
    int selectedTab() const { return m_tab; }
    QString query() const { return m_query; }
    void selectTab(int tab);

    // Starts the six loads of the controller together; completes when all have completed.
    QCoro::Task<> _refresh();

    OfflineParts::PullToRefresh *puller() const { return m_puller; }
    // Downloads that finished and that the library does not list yet.
    int settlingCount() const { return int(m_settling.size()); }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void _rebuild();
    // A download that left the task list while it ran has finished: its file settles until the
    // library lists it or a file load begun after it ends.
    void _noteTasks();
    void _noteFiles();
    void _noteLoading();
    QWidget *_buildStorageBar();
    QWidget *_buildDownloadActivity();
    QWidget *_buildTabs();
    void _buildSelectedList();
    // The card of a row of the selected list.
    QWidget *_buildRow(int index);
    QWidget *_buildTaskRow(const DownloadTaskView &task);
    QWidget *_buildFailedTaskCard(const DownloadTaskView &task);
    QWidget *_buildItemCard(const OfflineItem &item);
    QWidget *_buildCourseCard(const OfflineCourse &course);
    QWidget *_buildEmptyState(int tab);

    QPointer<DownloadsController> m_controller;
    int m_tab = courses;
    QString m_query;
    bool m_started = false;

    QVBoxLayout *m_headerColumn = nullptr;
    QWidget *m_header = nullptr;
    QLineEdit *m_search = nullptr;
    QWidget *m_searchBox = nullptr;
    QScrollArea *m_list = nullptr;
    QVBoxLayout *m_listColumn = nullptr;
    LazyColumn *m_rows = nullptr;
    // The library as of the last rebuild, merged and grouped once for the tabs and the list, and the
    // controller's lists it was made from.
    QList<OfflineFileMap> m_groupedFiles;
    QList<OfflineFileMap> m_groupedPdfs;
    QList<OfflineItem> m_allItems;
    QList<OfflineCourse> m_allCourses;
    // What the selected list shows (one of them holds rows).
    QList<OfflineCourse> m_shownCourses;
    QList<OfflineItem> m_shownItems;
    QList<DownloadTaskView> m_shownTasks;
    OfflineParts::PullToRefresh *m_puller = nullptr;
    QSet<QString> m_runningPaths;
    QSet<QString> m_settling;
    bool m_settleLoadBegun = false;
};
