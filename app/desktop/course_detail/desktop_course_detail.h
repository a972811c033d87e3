#pragma once

#include "app/controller/allcoursesvideocontroller/getvideocoursescontroller.h"
#include "app/controller/allcoursesvideocontroller/subjectwisecontroller.h"
#include "app/controller/allcoursesvideocontroller/subtopiccontroller.h"
#include "app/desktop/course_detail/course_detail_rules.h"
#include "app/desktop/media/desktop_media_manifest.h"
#include "app/models/paidcourses/subjectdata.h"
#include "app/models/paidcourses/subtopicmodel.h"
#include "app/models/paidcourses/videocoursesmodel.h"
#include "app/models/purchase/purchasesmodel.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QScrollArea;
class QVBoxLayout;
namespace DesktopCourseDetail {
class ContentsArea;
class ContentsTree;
class LessonsPane;
class LessonPreview;
} // namespace DesktopCourseDetail

// One course on the student's account (a video package or a test batch) or a free video course of
// the catalogue: the hero with its facts, the live classes of a video package, and the contents
// (topics, their sub-topics and the paged lessons) with a preview that plays, opens or saves a lesson.
class DesktopCourseDetailScreen : public QWidget
{
    Q_OBJECT
public:
    DesktopCourseDetailScreen(
        const PurchasesModel &purchase, bool isTestBatch, const QString &contentType, QWidget *parent = nullptr);
    ~DesktopCourseDetailScreen() override;

    const PurchasesModel purchase;
    const bool isTestBatch;
    const QString contentType;

    using Lesson = videocoursesmodel::Data;
    struct DownloadOption {
        QString label;
        QString address;
        bool operator==(const DownloadOption &) const = default;
    };

    bool isFree() const;
    qint64 _packageId() const;
    QList<CategoryWiseData> _topics() const;
    QString pageTitle() const;

    QCoro::Task<> _loadTopics();
    QCoro::Task<> _selectTopic(CategoryWiseData topic);
    QCoro::Task<> _selectSubtopic(SubTopicModel subTopic);
    QCoro::Task<> _loadMoreContents();
    // A tap on a lesson row: selects it and, without the preview, opens it.
    void _chooseLesson(const Lesson &lesson);
    void _openSelectedContent();
    void _openSelectedVideo();
    void _openSelectedPdf();
    DesktopLessonMediaManifest _desktopManifestFor(const Lesson &lesson) const;
    QString _pdfUrl(const Lesson &lesson) const;
    static int _durationSeconds(const Lesson &lesson);
    // Needs no screen: a notice still goes out (or to the log) after the screen closed. While the
    // screen is still shown, the notice belongs to it and closes when it leaves.
    static void _showDesktopNotice(
        const QPointer<DesktopCourseDetailScreen> &screen, const QString &title, const QString &message);

    QCoro::Task<> _downloadSelectedVideo();
    static QList<DownloadOption> _downloadOptions(const Lesson &lesson);
    QCoro::Task<std::optional<DownloadOption>> _showVideoQualityPicker(QList<DownloadOption> options);
    QCoro::Task<> _startVideoDownloadOption(Lesson lesson, DownloadOption option);

    const std::optional<CategoryWiseData> &selectedTopic() const { return m_selectedTopic; }
    const std::optional<SubTopicModel> &selectedSubtopic() const { return m_selectedSubtopic; }
    const std::optional<Lesson> &selectedLesson() const { return m_selectedLesson; }
    bool topicsReady() const { return m_topicsReady; }
    bool loadingSubtopics() const { return m_loadingSubtopics; }
    bool loadingLessons() const { return m_loadingLessons; }
    int lessonPage() const { return m_lessonPage; }
    // Whether the preview is shown at the contents area's current width.
    bool showsPreview() const;
    // The load after the first frame has ended (or sent nothing).
    bool loadFinished() const { return m_loaded; }
    DesktopCourseDetail::ContentsArea *contentsArea() const { return m_contents; }

    GetVideoCoursesController *videoCourses() const { return m_videoCourses; }
    SubtopicController *subtopics() const { return m_subtopics; }
    SubjectWiseController *lessonsController() const { return m_lessons; }

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *_buildThemed();
    void _rebuildHero();
    QString _ratingText() const;
    // A failed fetch of this course's reviews: a strip with Retry under the hero, which keeps the last rating.
    void _refreshReviewsFailure();
    void _refreshContents();
    void _refreshLessons();
    // Why this course's topics did not load; none when they did or no fetch failed.
    std::optional<QString> _topicsFailure() const;
    QCoro::Task<> _refreshPreview();
    QCoro::Task<> _afterPlayer(int routeId);
    // Back from the reviews: the rating fact reads the reviews again.
    QCoro::Task<> _afterReviews(int routeId);
    // "Video Package" or "Test Batch": the purchase kind of this course.
    QString _purchaseKind() const;
    // The hero's counts and progress from a fresh copy of this course's purchase.
    void _takeFreshPurchase(const PurchasesModel &row);
    // The same from the purchase history's list, when it holds this course.
    void _takeListedPurchase();
    // The purchase history as it holds this course now (the kind and id of this screen's).
    QCoro::Task<> _refreshPurchase();
    void _openInBrowser(const QString &target);
    void _fitContentsHeight();

    QPointer<GetVideoCoursesController> m_videoCourses;
    QPointer<SubtopicController> m_subtopics;
    QPointer<SubjectWiseController> m_lessons;

    std::optional<CategoryWiseData> m_selectedTopic;
    std::optional<SubTopicModel> m_selectedSubtopic;
    std::optional<Lesson> m_selectedLesson;
    bool m_topicsReady = false;
    bool m_loadingSubtopics = false;
    bool m_loadingLessons = false;
    // Why the selected topic's sub-topics, or the selected sub-topic's lessons, did not load.
    std::optional<QString> m_subtopicsFailure;
    std::optional<QString> m_lessonsFailure;
    // What the failure panels show now, so a change that leaves them as they were keeps them.
    QString m_shownContentsFailure;
    QString m_shownLessonsFailure;
    int m_lessonPage = 1;
    // Stale replies are dropped: each selection bumps its list's generation.
    quint64 m_topicGeneration = 0;
    quint64 m_subtopicGeneration = 0;
    quint64 m_previewGeneration = 0;
    bool m_started = false;
    bool m_loadBegun = false;
    bool m_loaded = false;

    QScrollArea *m_scroll = nullptr;
    QVBoxLayout *m_heroSlot = nullptr;
    QWidget *m_hero = nullptr;
    QString m_heroRating;
    QWidget *m_reviewsFailure = nullptr;
    QVBoxLayout *m_reviewsFailureSlot = nullptr;
    // The purchase the hero's figures come from: the given one until the history holds a newer copy.
    PurchasesModel m_heroPurchase;
    DesktopCourseDetail::ContentsArea *m_contents = nullptr;
};
