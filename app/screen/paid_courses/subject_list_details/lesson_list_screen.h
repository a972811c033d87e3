#pragma once

#include "app/models/paidcourses/videocoursesmodel.h"
#include "app/screen/common/phone_pages.h"
#include "app/screen/paid_courses/catalogue_frame.h"
#include "app/screen/paid_courses/learn_widgets_lessons.h"
#include "app/screen/paid_courses/subject_list_details/lesson_saves.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QPointer>

#include <optional>

class DownloadsController;
class SubjectWiseController;

// What a lesson list is opened with.
struct LessonListInputs {
    qint64 packageId = 0;
    qint64 topicId = 0;
    qint64 subTopicId = 0;
    QString subTopicTitle;
    std::optional<QString> notice;
    std::optional<QString> noticeColor;
    QString packageTitle;
    QString topicTitle;
    // Test-batch list only.
    bool testPackage = false;
    std::optional<bool> purchased;
};

// The lessons of one sub-topic, page by page: progress header, rows with their state, and what a tap
// opens. The paid, test-batch and free lists differ in the rules the variant names.
class LessonListScreen : public CatalogueFrame
{
    Q_OBJECT
public:
    // free: never locked, never saved, no progress.
    enum class Variant { paid, testBatch, free };
    using Lesson = videocoursesmodel::Data;

    static constexpr int pageEdge = 300;

    const LessonListInputs &inputs() const { return m_in; }
    Variant variant() const { return m_variant; }

    // Rules, by variant.
    static qint64 _durationSeconds(const std::optional<QString> &duration);
    // The seconds a row shows: the free list reads lengths with the kit's rule (decimal minutes too),
    // the paid and test-batch lists with their own.
    static qint64 rowSeconds(Variant variant, const std::optional<QString> &duration);
    static QString _buildFullUrl(const std::optional<QString> &path);
    static bool hasVideo(Variant variant, const Lesson &lesson);
    static bool hasPdf(Variant variant, const Lesson &lesson);
    static bool hasLink(Variant variant, const Lesson &lesson);
    static bool isLinkLesson(Variant variant, const Lesson &lesson);
    static bool _isComingSoon(Variant variant, const Lesson &lesson);
    static LessonKind kindOf(Variant variant, const Lesson &lesson);
    static bool canSave(Variant variant, const Lesson &lesson);
    // What a tap on a video that no player here takes says: why nothing opens, and how to watch it
    // (from a saved copy, where the lesson offers one).
    static QString noPlayerNotice(Variant variant, const Lesson &lesson);
    // The state of a lesson from the lock and the maps of the last completion pass.
    static LessonState stateOf(bool locked, const std::optional<qint64> &id, const QHash<qint64, bool> &completed,
        const QHash<qint64, qint64> &watched);
    static QString lockedMessage(Variant variant);

    bool isPurchased() const;
    bool isLocked(const Lesson &lesson) const;

    // Reload from page 1 (first build, pull, return to the foreground).
    QCoro::Task<> _refreshContents();
    // Fetches the next page when the end is near.
    QCoro::Task<> _loadMore();
    QCoro::Task<> _loadCompletionStatus();
    // A row's tap.
    void open(const Lesson &lesson);
    QCoro::Task<> _handleVideoTap(Lesson lesson);
    QCoro::Task<> _handleOtherUrl(Lesson lesson);
    QCoro::Task<> _handlePdfViewDirect(Lesson lesson);
    // Saving (none of it in the free list).
    QCoro::Task<> _refreshDownloadedState();
    LessonSaves::SaveInfo saveInfoFor(const Lesson &lesson) const;
    // The loaded lessons that are saved.
    int savedCount() const;
    QCoro::Task<> _handleDownloadTap(Lesson lesson);
    QCoro::Task<> _showSaveSheet(Lesson lesson);
    QCoro::Task<> _showQualitySheet(Lesson lesson);
    QCoro::Task<> _startDownload(Lesson lesson, QString label, QString link);
    QCoro::Task<> _startPdfDownload(Lesson lesson, QString url);
    QCoro::Task<> _handlePdfPublicDownload(Lesson lesson);
    void _showDownloadNotification(bool success, const QString &message);
    QString _courseFolderTitle() const;
    QString _topicFolderTitle() const;
    // The free list's openers.
    void _openVideo(const Lesson &lesson);
    void _openPdf(const Lesson &lesson);

    const QHash<qint64, bool> &completed() const { return m_completed; }
    const QHash<qint64, qint64> &watched() const { return m_watched; }
    const QHash<qint64, int> &percent() const { return m_percent; }
    bool loadingMore() const { return m_loadingMore; }
    RefreshList *list() const { return m_list; }
    QList<LessonRow *> rows() const { return m_rows; }

protected:
    LessonListScreen(Variant variant, const LessonListInputs &inputs, QWidget *parent);

private:
    QCoro::Task<> _fetchPage(int page);
    void _render();
    QWidget *_header();
    LessonRow *_row(const Lesson &lesson);
    void _afterBuild();
    bool _isShown() const;
    void _showLocked() const;
    DownloadsController *downloads() const;
    QString _pdfUrl(const Lesson &lesson) const;
    void _showPdfSaved(const QString &path);
    void _watchDownloads();
    void _refreshSaveStates();

    Variant m_variant;
    LessonListInputs m_in;
    SubjectWiseController *m_controller;
    bool m_loadingMore = false;
    bool m_backPressed = false;
    QHash<qint64, bool> m_completed;
    QHash<qint64, qint64> m_watched;
    QHash<qint64, int> m_percent;
    QString m_lastIdKey;
    qint64 m_lastCount = 0;
    quint64 m_reloadGeneration = 0;
    enum class Shown { none, loading, failed, empty, list };
    Shown m_state = Shown::none;
    RefreshList *m_list = nullptr;
    QList<LessonRow *> m_rows;
    QList<qint64> m_rowIds;
    bool m_rowsStale = false;
    QWidget *m_header = nullptr;
    QWidget *m_footer = nullptr;
};
