#pragma once

#include "app/desktop/media/downloads/desktop_download_items.h"
#include "app/desktop/media/downloads/downloads_widgets.h"
#include "app/desktop/media/downloads/keyed_widgets.h"

#include <QAbstractButton>
#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>

class KitLabel;
class DesktopPill;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;
class QVariantAnimation;

// Downloads (page 5): the offline library on this PC. Storage summary, the live download activity,
// a search and three views (course folders, the newest files, failed or cancelled downloads). All data
// is the downloads controller's; the page keeps only the view and the search text. Changes of the
// controller update the rows they touch in place, so a running download never rebuilds the page.
class DesktopDownloadsPage : public QWidget
{
    Q_OBJECT
public:
    enum Tab { courses = 0, recent = 1, issues = 2 };

    explicit DesktopDownloadsPage(QWidget *parent = nullptr);

    // The indigo band: heading, status line and three metric boxes.
    class StorageSummary : public DownloadsWidgets::Panel
    {
    public:
        explicit StorageSummary(QWidget *parent = nullptr);
        void setValues(int activeTasks, int videos, int pdfs, const QString &storage);
        QString statusText() const;
        // The value shown above a metric's label ("Videos", "PDFs", "Storage").
        QString metric(const QString &label) const;

    private:
        KitLabel *m_status;
        QList<QPair<QString, KitLabel *>> m_metrics;
    };

    // A task's bar: the progress as a fraction, or a running stripe while the amount is unknown.
    class TaskBar : public QWidget
    {
    public:
        explicit TaskBar(const QColor &color, QWidget *parent = nullptr);
        void setProgress(int percent, bool indeterminate);
        int percent() const { return m_percent; }
        bool isIndeterminate() const { return m_indeterminate; }
        QColor color() const { return m_color; }
        void setColor(const QColor &color);
        QSize sizeHint() const override { return QSize(120, height); }
        static constexpr int height = 7;

    protected:
        void paintEvent(QPaintEvent *event) override;
        void showEvent(QShowEvent *event) override;
        void hideEvent(QHideEvent *event) override;

    private:
        void _animate();
        QColor m_color;
        int m_percent = 0;
        bool m_indeterminate = false;
        qreal m_phase = 0;
        QVariantAnimation *m_animation;
    };

    // One download in the activity panel or the Issues view.
    class TaskTile : public DownloadsWidgets::Panel
    {
    public:
        TaskTile(const DownloadTaskView &task, std::function<void(const DownloadTaskView &)> onRetry,
            std::function<void(const DownloadTaskView &)> onDismiss, QWidget *parent = nullptr);
        void setTask(const DownloadTaskView &task);
        const DownloadTaskView &task() const { return m_task; }
        QString titleText() const;
        QString statusText() const;
        TaskBar *bar() const { return m_bar; }
        QAbstractButton *retryButton() const { return m_retry; }
        QAbstractButton *dismissButton() const { return m_dismiss; }
        // Whether the dismiss button is drawn as a close icon (active rows) or a delete icon.
        bool dismissIsClose() const { return m_dismissIsClose; }

    private:
        void _applyTone();
        DownloadTaskView m_task;
        bool m_issue = false;
        bool m_dismissIsClose = false;
        QWidget *m_iconBox = nullptr;
        KitLabel *m_title;
        TaskBar *m_bar;
        KitLabel *m_status;
        QAbstractButton *m_retry = nullptr;
        QAbstractButton *m_dismiss;
    };

    // A course folder of the Courses view.
    class CourseCard : public DownloadsWidgets::TileButton
    {
    public:
        static constexpr int cardWidth = 360;
        CourseCard(const DesktopDownloadCourse &course, std::function<void(const DesktopDownloadCourse &)> onTap,
            QWidget *parent = nullptr);
        void setCourse(const DesktopDownloadCourse &course);
        const DesktopDownloadCourse &course() const { return m_course; }
        QString countsText() const;

    private:
        DesktopDownloadCourse m_course;
        KitLabel *m_title;
        KitLabel *m_counts;
    };

    // A saved file of the Recent view.
    class FileCard : public DownloadsWidgets::TileButton
    {
    public:
        static constexpr int cardWidth = 300;
        FileCard(const DesktopDownloadItem &item, std::function<void(const DesktopDownloadItem &)> onTap,
            QWidget *parent = nullptr);
        void setItem(const DesktopDownloadItem &item);
        const DesktopDownloadItem &item() const { return m_item; }
        QString titleText() const;
        QString subtitleText() const;
        QString metaText() const;

        static QString subtitleOf(const DesktopDownloadItem &item);

    private:
        void _applyKind();
        DesktopDownloadItem m_item;
        bool m_kindShown = false;
        bool m_shownIsVideo = false;
        QWidget *m_iconBox = nullptr;
        KitLabel *m_title;
        KitLabel *m_subtitle;
        KitLabel *m_meta;
    };

    int tab() const { return m_tab; }
    QString query() const { return m_query; }

    void _setTab(int tab);
    void _setQuery(const QString &query);
    // Starts the six loads of the controller together and waits for all of them.
    QCoro::Task<> _refresh();
    // Opens a saved file in the PDF viewer or the lesson player; a file that is gone (or lies
    // outside the offline library) shows "File missing" instead.
    static void _openDownloadItem(const DesktopDownloadItem &item);
    // Opens the course browser on a copy of the folder as it is now.
    void _showCourseDownloads(const DesktopDownloadCourse &course);

    // What is on screen, for the checks.
    StorageSummary *summary() const { return m_summary; }
    QWidget *activityPanel() const { return m_activity; }
    QList<TaskTile *> activityTiles() const { return m_activeTiles.widgets(); }
    QList<TaskTile *> issueTiles() const { return m_issueTiles.widgets(); }
    QList<CourseCard *> courseCards() const { return m_courseCards.widgets(); }
    QList<FileCard *> recentCards() const { return m_fileCards.widgets(); }
    DesktopPill *chip(int tab) const { return m_chips.value(tab); }
    QLineEdit *searchBox() const { return m_search; }
    QScrollArea *scrollArea() const { return m_scroll; }
    // The empty state shown in the current view, or null.
    QWidget *shownEmptyState() const;

private:
    void _syncSummary();
    void _syncTasks();
    void _syncLibrary();
    void _syncChips();
    void _buildView();
    QWidget *_buildCourseLibrary();
    QWidget *_buildRecentLibrary();
    QWidget *_buildIssueLibrary();
    void _fillCourseLibrary();
    void _fillRecentLibrary();
    void _fillIssueLibrary();

    QPointer<DownloadedCoursesController> m_controller;
    int m_tab = courses;
    QString m_query;

    QScrollArea *m_scroll = nullptr;
    StorageSummary *m_summary = nullptr;
    QWidget *m_activity = nullptr;
    QVBoxLayout *m_activityRows = nullptr;
    QLineEdit *m_search = nullptr;
    QList<DesktopPill *> m_chips;
    QVBoxLayout *m_viewSlot = nullptr;
    QWidget *m_view = nullptr;
    // The current view: its rows, or its empty state when it has none.
    QWidget *m_viewList = nullptr;
    QLayout *m_viewRows = nullptr;
    QWidget *m_viewEmpty = nullptr;

    KeyedWidgets<TaskTile> m_activeTiles;
    KeyedWidgets<TaskTile> m_issueTiles;
    KeyedWidgets<CourseCard> m_courseCards;
    KeyedWidgets<FileCard> m_fileCards;
};
