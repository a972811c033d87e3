/*
 * Runs the page of one course: a hero with badge, facts and progress above a topic tree, a lesson
 * list and a preview. Selection flows downward: _loadTopics picks the first topic, _selectTopic
 * its first sub-topic, _selectSubtopic the first lesson, and the refresh methods draw the result.
 * The lists live in shared controllers, whose changed signals lead back to those refresh methods.
 * A coroutine holds a QPointer to the screen and, where a newer choice can overtake it, a
 * generation number, and gives up after an await when either no longer holds. Closing the player
 * or the reviews screen reads progress or reviews again.
 */
#include "app/desktop/course_detail/desktop_course_detail.h"

#include "app/controller/allcoursesvideocontroller/getvideocoursescontroller.h"
#include "app/controller/allcoursesvideocontroller/subjectwisecontroller.h"
#include "app/controller/allcoursesvideocontroller/subtopiccontroller.h"
#include "app/controller/purchase_video_controller.h"
#include "app/desktop/course_detail/course_detail_parts.h"
#include "app/desktop/doubts/desktop_doubt_thread.h"
#include "app/desktop/shell/components/desktop_screen_parts.h"
#include "app/desktop/live_classes/desktop_live_classes.h"
#include "app/desktop/media/desktop_pdf_viewer.h"
#include "app/desktop/reviews/desktop_reviews.h"
#include "app/desktop/media/desktop_video_player.h"
#include "app/desktop/kit/desktop_bars.h"
#include "app/desktop/kit/desktop_buttons.h"
#include "app/desktop/kit/desktop_detail_hero.h"
#include "app/desktop/kit/desktop_indicators.h"
#include "app/desktop/kit/desktop_theme.h"
#include "app/desktop/media/desktop_media_strategy.h"
#include "app/desktop/policy/desktop_back.h"
#include "app/desktop/shell/components/shell_page_components.h"
#include "app/services/video_progress_service.h"
#include "app/widget/kit/kit_icon.h"
#include "app/widget/load_failed_state.h"
#include "app/widget/kit/label.h"
#include "platform/launcher/external_opener.h"
#include "platform/state/controller_registry.h"
#include "platform/navigation/navigator.h"

#include <QEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

using namespace DesktopCourseDetail;

namespace {

// An absent text and an empty one are treated alike: both give the fallback.
QString textOr(const std::optional<QString> &text, const QString &fallback)
{
    return text && !text->isEmpty() ? *text : fallback;
}

} // namespace

// Builds the widgets first and connects the controllers afterwards, so a changed signal always
// finds the contents area in place. No request goes out here; that waits for the first showEvent.
DesktopCourseDetailScreen::DesktopCourseDetailScreen(
    const PurchasesModel &purchase, bool isTestBatch, const QString &contentType, QWidget *parent)
    : QWidget(parent)
    , purchase(purchase)
    , isTestBatch(isTestBatch)
    , contentType(contentType)
    , m_videoCourses(ControllerRegistry::instance().find<GetVideoCoursesController>())
    , m_subtopics(ControllerRegistry::instance().find<SubtopicController>())
    , m_lessons(ControllerRegistry::instance().find<SubjectWiseController>())
{
    setObjectName(QStringLiteral("desktopCourseDetailScreen"));
    setAccessibleName(pageTitle());
    // Must be set before _buildThemed, which builds the hero from it. From here on m_heroPurchase
    // carries the counts and progress that can be refreshed, while purchase keeps the id, title,
    // image and expiry date the screen was opened with.
    m_heroPurchase = purchase;
    auto *scope = new DesktopThemeScope(_buildThemed(), this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scope);

    if (m_videoCourses)
        connect(m_videoCourses, &Controller::changed, this, [this] {
            // This signal covers topics and reviews alike, so the hero is rebuilt only when its
            // rating text really differs from the one last drawn.
            _refreshContents();
            if (_ratingText() != m_heroRating)
                _rebuildHero();
            _refreshReviewsFailure();
        });
    if (m_subtopics)
        connect(m_subtopics, &Controller::changed, this, [this] { _refreshContents(); });
    if (m_lessons)
        connect(m_lessons, &Controller::changed, this, [this] { _refreshLessons(); });
    if (ControllerRegistry::instance().isRegistered<PurchaseVideoController>())
        connect(ControllerRegistry::instance().find<PurchaseVideoController>(), &Controller::changed, this,
            [this] { _takeListedPurchase(); });
    // The first draw: with a package id set and m_loadBegun still false, this shows the spinner
    // rather than an empty course.
    _refreshContents();
    _refreshPreview();
}

DesktopCourseDetailScreen::~DesktopCourseDetailScreen() = default;

// A test batch is not free even when its contentType is "free". The badge, the progress bar and
// the purchase refreshes all depend on this answer.
bool DesktopCourseDetailScreen::isFree() const
{
    return contentType == QLatin1String("free") && !isTestBatch;
}

// A missing id becomes 0, which the loading and refreshing methods take as "nothing to ask for".
qint64 DesktopCourseDetailScreen::_packageId() const
{
    return purchase.test_video_id.value_or(0);
}

// The controller keeps free and paid topics in two lists; a test batch reads the paid one.
// _topicsFailure makes the same choice, and the two must agree or a failure would be shown for the
// wrong list.
QList<CategoryWiseData> DesktopCourseDetailScreen::_topics() const
{
    if (!m_videoCourses)
        return {};
    return !isTestBatch && contentType == QLatin1String("free") ? m_videoCourses->freeSubjects
                                                                : m_videoCourses->paidSubjects;
}

QString DesktopCourseDetailScreen::pageTitle() const
{
    return textOr(purchase.title, isTestBatch ? QStringLiteral("Test batch") : QStringLiteral("Video course"));
}

// When this is false, _chooseLesson opens the lesson at once, because there is no preview to start
// it from.
bool DesktopCourseDetailScreen::showsPreview() const
{
    return m_contents && m_contents->showsPreview();
}

// Returns the content without a parent; the constructor hands it to the theme scope. The hero is
// built last because _rebuildHero needs m_heroSlot.
QWidget *DesktopCourseDetailScreen::_buildThemed()
{
    auto *content = new QWidget;
    auto *column = desktopPageColumn(content);
    QString subtitle = QStringLiteral("My Courses");
    if (isTestBatch)
        subtitle = QStringLiteral("My Courses · Test batch");
    else if (isFree())
        subtitle = QStringLiteral("Video Courses · Free");
    auto *bar = new DesktopPageBar(pageTitle(), subtitle);
    bar->setObjectName(QStringLiteral("coursePageBar"));
    connect(bar, &DesktopPageBar::back, this, [this] { desktopBack(this); });
    column->addWidget(bar);

    auto *body = new QWidget;
    auto *bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(24, 20, 24, 20);
    bodyColumn->setSpacing(0);
    // The hero and the reviews failure each get a layout of their own, so either can be replaced
    // later without disturbing its place among the other widgets.
    m_heroSlot = new QVBoxLayout;
    m_heroSlot->setContentsMargins(0, 0, 0, 0);
    bodyColumn->addLayout(m_heroSlot);
    m_reviewsFailureSlot = new QVBoxLayout;
    m_reviewsFailureSlot->setContentsMargins(0, 0, 0, 0);
    bodyColumn->addLayout(m_reviewsFailureSlot);
    if (!isTestBatch)
        bodyColumn->addWidget(
            new DesktopLiveClassesPanel(QMargins(0, 16, 0, 0), QStringLiteral("video_course"), _packageId()));
    bodyColumn->addSpacing(16);
    m_contents = new ContentsArea;
    bodyColumn->addWidget(m_contents);
    bodyColumn->addStretch(1);

    m_scroll = desktopColumnScroll(body);
    m_scroll->setObjectName(QStringLiteral("courseScroll"));
    // The contents area has a fixed height derived from this viewport, so a resize has to be
    // noticed here; see eventFilter.
    m_scroll->viewport()->installEventFilter(this);
    column->addWidget(m_scroll, 1);

    // The selection and loading handlers are coroutines whose tasks are dropped here. A QCoro task
    // starts at once and runs on without its handle, so each one has to guard itself against the
    // screen going away.
    m_contents->tree()->onTopic = [this](const CategoryWiseData &topic) { _selectTopic(topic); };
    m_contents->tree()->onSubTopic = [this](const SubTopicModel &subTopic) { _selectSubtopic(subTopic); };
    m_contents->lessons()->onLesson = [this](const Lesson &lesson) { _chooseLesson(lesson); };
    m_contents->lessons()->onLoadMore = [this] { _loadMoreContents(); };
    m_contents->preview()->onPlay = [this] { _openSelectedVideo(); };
    m_contents->preview()->onPdf = [this] { _openSelectedPdf(); };
    m_contents->preview()->onDownload = [this] { _downloadSelectedVideo(); };
    connect(m_contents, &ContentsArea::previewShownChanged, this, [this] { _refreshPreview(); });
    _rebuildHero();
    return content;
}

QString DesktopCourseDetailScreen::_ratingText() const
{
    // A test batch asks for no reviews, so the shared list may hold another course's: no rating.
    if (isTestBatch || !m_videoCourses || m_videoCourses->packageReviews.isEmpty())
        return QString();
    const qsizetype count = m_videoCourses->packageReviews.size();
    // An average of 4.5 over 12 reviews gives "4.5 (12 reviews)"; a single review of 4 gives "4.0
    // (1 review)".
    return QString::number(m_videoCourses->avgRating(), 'f', 1) + QStringLiteral(" (") + QString::number(count)
        + (count == 1 ? QStringLiteral(" review)") : QStringLiteral(" reviews)"));
}

// Drops the old strip and builds a new one whenever a failure belongs to this course. The
// reviewsOf key, "Video Package:42" for package 42, tells whose reviews the shared controller last
// dealt with; any other key counts as no failure.
void DesktopCourseDetailScreen::_refreshReviewsFailure()
{
    // A test batch asks for no reviews: whatever the shared controller says is another course's.
    const std::optional<QString> failure = isTestBatch || !m_videoCourses
            || m_videoCourses->reviewsOf != QStringLiteral("Video Package:%1").arg(_packageId())
        ? std::nullopt
        : m_videoCourses->reviewsFailure;
    if (m_reviewsFailure) {
        m_reviewsFailureSlot->removeWidget(m_reviewsFailure);
        // Deleted later, not at once: the strip's own Retry may lead back here while its click is
        // still being handled. Clearing the pointer keeps the next call from removing the same
        // widget twice.
        m_reviewsFailure->deleteLater();
        m_reviewsFailure = nullptr;
    }
    if (!failure)
        return;
    // Retry may be pressed long after this call, so it holds a guarded pointer to the controller
    // and its own copy of the id.
    QPointer<GetVideoCoursesController> courses = m_videoCourses;
    const qint64 packageId = _packageId();
    m_reviewsFailure = new QWidget;
    m_reviewsFailure->setObjectName(QStringLiteral("courseReviewsFailure"));
    auto *around = new QVBoxLayout(m_reviewsFailure);
    around->setContentsMargins(0, 16, 0, 0);
    around->addWidget(new ShellPage::LoadFailedStrip(QStringLiteral("Could not load the reviews. ") + *failure,
        afterClick(this, [courses, packageId] {
            if (courses)
                courses->fetchReviews(packageId, QStringLiteral("Video Package"));
        })));
    m_reviewsFailureSlot->addWidget(m_reviewsFailure);
}

// Replaces the whole hero instead of updating its parts, so badge, facts and progress come from
// the same state. Called once while building, then when the rating text or the purchase's figures
// change.
void DesktopCourseDetailScreen::_rebuildHero()
{
    if (m_hero) {
        m_heroSlot->removeWidget(m_hero);
        m_hero->deleteLater();
    }
    const QString title = pageTitle();
    QString badgeText = QStringLiteral("Free course");
    // An expiry of "2026-03-05" gives "On your account · valid till 5 Mar 2026". A missing or
    // unreadable date leaves the plain "On your account".
    if (!isFree()) {
        const QString day = _courseDay(purchase.expiry_date.value_or(QString()));
        badgeText
            = day.isEmpty() ? QStringLiteral("On your account") : QStringLiteral("On your account · valid till ") + day;
    }
    auto *badge = new DesktopBadge(badgeText, DesktopTone::brand, KitIcon(IconName::verified), true);
    badge->setObjectName(QStringLiteral("courseBadge"));
    badge->setAccessibleName(badgeText);

    const qint64 packageId = _packageId();
    QPushButton *reviews = DesktopButtons::make(QStringLiteral("Reviews"), DesktopButtons::glass());
    reviews->setObjectName(QStringLiteral("courseReviews"));
    reviews->setIcon(KitIcon(IconName::star).toQIcon(Qt::white, 18));
    // The route id from push goes to _afterReviews, which waits for that screen to close and then
    // fetches the reviews again. The id and title are captured by value, so the handler does not
    // depend on this call's locals.
    connect(reviews, &QPushButton::clicked, this, [this, packageId, title] {
        if (Navigator *navigator = Navigator::instance())
            _afterReviews(navigator->push(new DesktopReviewsScreen(packageId, QStringLiteral("Video Package"), title),
                QStringLiteral("/DesktopReviewsScreen")));
    });
    QPushButton *doubt = DesktopButtons::make(QStringLiteral("Ask a doubt"), DesktopButtons::glass());
    doubt->setObjectName(QStringLiteral("courseAskDoubt"));
    doubt->setIcon(KitIcon(IconName::help).toQIcon(Qt::white, 18));
    connect(doubt, &QPushButton::clicked, this, [packageId, title] {
        if (Navigator *navigator = Navigator::instance())
            navigator->push(new DesktopDoubtThreadScreen(packageId, QStringLiteral("Course Doubt"), title),
                QStringLiteral("/DesktopDoubtThreadScreen"));
    });

    QList<QWidget *> facts;
    // A missing or zero count adds no fact, so the hero does not say "0 videos" or "0 PDFs".
    const qint64 videos = m_heroPurchase.total_assign_video.value_or(0);
    if (videos > 0)
        facts << new DesktopHeroFact(
            KitIcon(IconName::playCircle), QString::number(videos) + QStringLiteral(" videos"));
    const qint64 pdfs = m_heroPurchase.total_assign_pdf.value_or(0);
    if (pdfs > 0)
        facts << new DesktopHeroFact(KitIcon(IconName::pictureAsPdf), QString::number(pdfs) + QStringLiteral(" PDFs"));
    // Remembered as the text now on show; the constructor's handler compares against it to decide
    // whether a rebuild is due.
    m_heroRating = _ratingText();
    if (!m_heroRating.isEmpty())
        facts << new DesktopHeroFact(KitIcon(IconName::star), m_heroRating);
    for (QWidget *fact : std::as_const(facts))
        fact->setAccessibleName(static_cast<DesktopHeroFact *>(fact)->text());

    DesktopHeroProgress *progress = nullptr;
    // Progress needs at least one item to count against, so a total of 0 or none shows no bar.
    // With 3 completed of 12 the caption reads "3 of 12 done"; a missing completed count reads as
    // 0.
    const qint64 total = m_heroPurchase.total_items.value_or(0);
    if (!isFree() && total >= 1) {
        progress = new DesktopHeroProgress(QStringLiteral("Your progress"), courseProgressFraction(m_heroPurchase),
            QString::number(courseProgressPercent(m_heroPurchase)) + QStringLiteral("%"),
            QString::number(m_heroPurchase.completed_items.value_or(0)) + QStringLiteral(" of ") + QString::number(total)
                + QStringLiteral(" done"));
        progress->setObjectName(QStringLiteral("courseProgress"));
    }
    m_hero = new DesktopDetailHero(purchase.image.value_or(QString()), title, badge, { reviews, doubt }, facts,
        progress, 170, KitIcon(IconName::smartDisplay));
    m_hero->setObjectName(QStringLiteral("courseHero"));
    m_heroSlot->addWidget(m_hero);
}

// Runs on each show. The height is fitted every time, but m_started lets the load begin only once,
// so coming back to the page keeps the chosen topic and lesson.
void DesktopCourseDetailScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    _fitContentsHeight();
    if (m_started)
        return;
    m_started = true;
    // After the first frame: the screen draws before its requests go out.
    QMetaObject::invokeMethod(
        this, [this] { _loadTopics(); }, Qt::QueuedConnection);
}

bool DesktopCourseDetailScreen::eventFilter(QObject *watched, QEvent *event)
{
    if (m_scroll && watched == m_scroll->viewport() && event->type() == QEvent::Resize)
        _fitContentsHeight();
    // The event is passed on, so the viewport still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

void DesktopCourseDetailScreen::_fitContentsHeight()
{
    if (!m_scroll || !m_contents)
        return;
    // The 40 is the body's top and bottom margin of 20 each, so the contents fill the viewport
    // exactly once scrolled to. A viewport of 700 gives 660; one of 500 would give 460 and is
    // raised to 520, leaving the page to scroll.
    const int available = m_scroll->viewport()->height();
    const int height = std::max(available - 40, 520);
    // Setting the height only when it differs avoids needless layout passes, since this is called
    // on shows and on viewport resizes.
    if (m_contents->height() != height || m_contents->minimumHeight() != height)
        m_contents->setFixedHeight(height);
}

// Loads the topics, then the reviews (not for a test batch), then selects the first topic. It also
// serves as the Retry of a failed topic load, so it starts from cleared lists each time.
QCoro::Task<> DesktopCourseDetailScreen::_loadTopics()
{
    QPointer<DesktopCourseDetailScreen> self(this);
    const qint64 packageId = _packageId();
    // Set before the checks below: _refreshContents shows the spinner as long as this is false for
    // a course with an id, and would otherwise keep it when nothing can be asked for.
    m_loadBegun = true;
    if (packageId == 0 || !m_videoCourses || !m_subtopics || !m_lessons) {
        m_loaded = true;
        _refreshContents();
        co_return;
    }
    // The controllers are shared: what another course left in them must not show here.
    m_videoCourses->paidSubjects.clear();
    m_videoCourses->freeSubjects.clear();
    m_subtopics->subTopics.clear();
    m_lessons->lessons.clear();
    // The screen and the shared controller can go away independently during an await, so both are
    // held by guarded pointers and checked before the next use.
    QPointer<GetVideoCoursesController> courses = m_videoCourses;
    if (isTestBatch) {
        auto fetchTestBatchVideoCategoryListTask = courses->fetchTestBatchVideoCategoryList(packageId);
        co_await std::move(fetchTestBatchVideoCategoryListTask);
    } else {
        auto fetchVideoCategoryListTask = courses->fetchVideoCategoryList(packageId, contentType);
        co_await std::move(fetchVideoCategoryListTask);
        if (!self || !courses)
            co_return;
        auto fetchReviewsTask = courses->fetchReviews(packageId, QStringLiteral("Video Package"));
        co_await std::move(fetchReviewsTask);
    }
    if (!self)
        co_return;
    const QList<CategoryWiseData> topics = _topics();
    if (!topics.isEmpty()) {
        // From here a busy controller no longer brings the spinner back over topics already shown,
        // for instance while reviews are being fetched again.
        m_topicsReady = true;
        auto selectTopicTask = _selectTopic(topics.first());
        co_await std::move(selectTopicTask);
        if (!self)
            co_return;
    }
    m_loaded = true;
    _refreshContents();
}

// Takes the topic by value: the caller's reference may point into a shared list or into
// m_selectedTopic, both of which can change while this is suspended. All state below the topic is
// reset and drawn before the request, so the old lessons vanish at once.
QCoro::Task<> DesktopCourseDetailScreen::_selectTopic(CategoryWiseData topic)
{
    QPointer<DesktopCourseDetailScreen> self(this);
    if (!m_subtopics || !m_lessons)
        co_return;
    // With topic A chosen as generation 1 and B as 2 before A's reply, A resumes holding 1, sees 2
    // and stops. Only the newest choice goes on to clear the loading flag and pick a sub-topic.
    const quint64 generation = ++m_topicGeneration;
    // Also outdates any lesson request still running for the previous topic's sub-topic; without
    // this its reply would select a lesson under the new topic.
    ++m_subtopicGeneration;
    m_selectedTopic = topic;
    m_selectedSubtopic.reset();
    m_selectedLesson.reset();
    m_loadingSubtopics = true;
    m_loadingLessons = false;
    m_subtopicsFailure.reset();
    m_lessonsFailure.reset();
    m_lessons->lessons.clear();
    _refreshContents();
    _refreshLessons();
    _refreshPreview();

    const qint64 topicId = topic.id.value_or(0);
    if (isTestBatch) {
        auto fetchTestBatchVideoCategoryListTask = m_subtopics->fetchTestBatchVideoCategoryList(topicId, _packageId());
        co_await std::move(fetchTestBatchVideoCategoryListTask);
    } else {
        auto fetchVideoCategoryListTask = m_subtopics->fetchVideoCategoryList(topicId, _packageId());
        co_await std::move(fetchVideoCategoryListTask);
    }
    // Another topic chosen meanwhile owns the sub-topic list now.
    if (!self || generation != m_topicGeneration || !m_subtopics)
        co_return;
    m_loadingSubtopics = false;
    // Copied whether or not the load worked: no value means no failure. It has to be set before
    // _refreshContents, which passes it on to both the tree and the lessons pane.
    m_subtopicsFailure = m_subtopics->loadFailure;
    _refreshContents();
    // With no sub-topics the chain ends here: no lesson request goes out, and the lessons pane
    // shows either the failure or an empty list.
    if (!m_subtopics->subTopics.isEmpty()) {
        auto selectSubtopicTask = _selectSubtopic(m_subtopics->subTopics.first());
        co_await std::move(selectSubtopicTask);
    }
}

// Starts a sub-topic's lessons at page 1 and selects the first one that arrives. The parameter is
// a copy because callers pass an element of the shared list or m_selectedSubtopic itself, which is
// assigned below.
QCoro::Task<> DesktopCourseDetailScreen::_selectSubtopic(SubTopicModel subTopic)
{
    QPointer<DesktopCourseDetailScreen> self(this);
    if (!m_lessons)
        co_return;
    // _loadMoreContents compares against the same number, so this also drops a further page still
    // on its way for the previous sub-topic.
    const quint64 generation = ++m_subtopicGeneration;
    m_selectedSubtopic = subTopic;
    m_selectedLesson.reset();
    m_loadingLessons = true;
    m_lessonsFailure.reset();
    // The screen's page counter and the controller's paging state are reset together with the
    // list, so paging does not continue from where the previous sub-topic stopped.
    m_lessonPage = 1;
    m_lessons->lessons.clear();
    m_lessons->currentPage = 1;
    m_lessons->hasMore = true;
    _refreshContents();
    _refreshLessons();
    _refreshPreview();

    const qint64 topicId = m_selectedTopic ? m_selectedTopic->id.value_or(0) : 0;
    const qint64 subTopicId = subTopic.id.value_or(0);
    QPointer<SubjectWiseController> lessons = m_lessons;
    if (isTestBatch) {
        auto fetchTestBatchSubjectVideoDetailListTask
            = lessons->fetchTestBatchSubjectVideoDetailList(1, _packageId(), topicId, subTopicId);
        co_await std::move(fetchTestBatchSubjectVideoDetailListTask);
    } else {
        auto fetchSubjectVideoDetailListTask
            = lessons->fetchSubjectVideoDetailList(1, _packageId(), topicId, subTopicId);
        co_await std::move(fetchSubjectVideoDetailListTask);
    }
    // A reply for a sub-topic that is no longer selected is not applied.
    if (!self || generation != m_subtopicGeneration || !lessons)
        co_return;
    if (lessons->lessons.isEmpty())
        m_selectedLesson.reset();
    else
        m_selectedLesson = lessons->lessons.first();
    // Cleared only past the generation check: a late reply must not end the loading state that
    // belongs to a newer request.
    m_loadingLessons = false;
    m_lessonsFailure = lessons->loadFailure;
    _refreshLessons();
    _refreshPreview();
}

// Asks for the next page of the selected sub-topic. m_loadingLessons turns away a second call
// while a page or a first load is running, so the same page is not asked for twice at once.
QCoro::Task<> DesktopCourseDetailScreen::_loadMoreContents()
{
    QPointer<DesktopCourseDetailScreen> self(this);
    if (!m_selectedSubtopic || m_loadingLessons || !m_lessons || !m_lessons->hasMore)
        co_return;
    // Read but not raised: loading more is no new selection, so it must not outdate anything; it
    // only notices when a new selection has outdated it.
    const quint64 generation = m_subtopicGeneration;
    m_loadingLessons = true;
    m_lessonsFailure.reset();
    _refreshLessons();
    // With page 1 loaded this asks for 2. m_lessonPage moves to 2 only on success, so after a
    // failure the next call works out 2 again.
    const int next = m_lessonPage + 1;
    const qint64 topicId = m_selectedTopic ? m_selectedTopic->id.value_or(0) : 0;
    const qint64 subTopicId = m_selectedSubtopic->id.value_or(0);
    QPointer<SubjectWiseController> lessons = m_lessons;
    if (isTestBatch) {
        auto fetchTestBatchSubjectVideoDetailListTask
            = lessons->fetchTestBatchSubjectVideoDetailList(next, _packageId(), topicId, subTopicId);
        co_await std::move(fetchTestBatchSubjectVideoDetailListTask);
    } else {
        auto fetchSubjectVideoDetailListTask
            = lessons->fetchSubjectVideoDetailList(next, _packageId(), topicId, subTopicId);
        co_await std::move(fetchSubjectVideoDetailListTask);
    }
    if (!self || generation != m_subtopicGeneration || !lessons)
        co_return;
    // A page that did not arrive is asked for again, not skipped.
    m_lessonsFailure = lessons->loadFailure;
    if (!m_lessonsFailure)
        m_lessonPage = next;
    m_loadingLessons = false;
    _refreshLessons();
}

// Gives the failure only when it was recorded for this very course. The prefix keeps a batch and a
// video package with the same id apart: "batch:42" against "video:42".
std::optional<QString> DesktopCourseDetailScreen::_topicsFailure() const
{
    if (!m_videoCourses)
        return std::nullopt;
    const bool free = !isTestBatch && contentType == QLatin1String("free");
    const QString key = (isTestBatch ? QStringLiteral("batch:%1") : QStringLiteral("video:%1")).arg(_packageId());
    if ((free ? m_videoCourses->freeSubjectsFailureOf : m_videoCourses->paidSubjectsFailureOf) != key)
        return std::nullopt;
    return free ? m_videoCourses->freeSubjectsFailure : m_videoCourses->paidSubjectsFailure;
}

// Chooses one of four states for the contents area: spinner, failure, empty or the full row. It
// reads everything from current state, so it can be called after any change and as often as
// needed.
void DesktopCourseDetailScreen::_refreshContents()
{
    if (!m_contents)
        return;
    const QList<CategoryWiseData> topics = _topics();
    ContentsArea::Mode mode = ContentsArea::Mode::row;
    // Before the first request goes out the course is loading, not empty.
    const bool notAskedYet = _packageId() != 0 && !m_loadBegun;
    // A failure counts only when there are no topics; topics already held stay on show even if a
    // failure is recorded.
    const std::optional<QString> failure = topics.isEmpty() ? _topicsFailure() : std::nullopt;
    // Loading is tested before failure, so a Retry shows the spinner in place of the old message.
    if ((notAskedYet || (m_videoCourses && m_videoCourses->isLoading)) && !m_topicsReady)
        mode = ContentsArea::Mode::spinner;
    else if (failure)
        mode = ContentsArea::Mode::failed;
    else if (topics.isEmpty())
        mode = ContentsArea::Mode::empty;
    // A load that failed is said as such, never as a course without lessons; Retry loads it again here.
    const QString shownFailure = mode == ContentsArea::Mode::failed ? *failure : QString();
    // The failure is handed over only when its text changes, since changed signals can call this
    // many times with the same state. An emptied text is remembered too, so the same failure
    // coming back later is passed on again.
    if (shownFailure != m_shownContentsFailure) {
        m_shownContentsFailure = shownFailure;
        if (!shownFailure.isEmpty())
            m_contents->setFailure(shownFailure, afterClick(this, [this] { _loadTopics(); }));
    }
    m_contents->setMode(mode);
    if (mode != ContentsArea::Mode::row)
        return;
    // The last argument marks the sub-topics as failed only when no load is running, so the tree
    // is not told of loading and failure together.
    m_contents->tree()->setContents(topics, m_selectedTopic,
        m_subtopics ? m_subtopics->subTopics : QList<SubTopicModel>(), m_selectedSubtopic, m_loadingSubtopics,
        m_subtopicsFailure.has_value() && !m_loadingSubtopics);
    _refreshLessons();
}

// Brings the lessons pane in line with the selection. Its heading is the sub-topic's title, else
// the topic's, else "Lessons".
void DesktopCourseDetailScreen::_refreshLessons()
{
    if (!m_contents || !m_lessons)
        return;
    QString title = QStringLiteral("Lessons");
    if (m_selectedSubtopic && m_selectedSubtopic->title)
        title = *m_selectedSubtopic->title;
    else if (m_selectedTopic && m_selectedTopic->title)
        title = *m_selectedTopic->title;
    // What did not load is said in the lessons pane with its Retry, never as "No lessons here yet".
    std::optional<LessonsPane::Failure> failure;
    // The sub-topic failure comes first because without sub-topics there were no lessons to ask
    // for. Either failure is held back while its own load is running.
    if (m_subtopicsFailure && !m_loadingSubtopics && m_selectedTopic) {
        failure = LessonsPane::Failure { QStringLiteral("Could not load this subject's topics"), *m_subtopicsFailure,
            afterClick(this, [this] {
                if (m_selectedTopic)
                    _selectTopic(*m_selectedTopic);
            }) };
    } else if (m_lessonsFailure && !m_loadingLessons && m_selectedSubtopic) {
        // Lessons already listed mean that a later page failed, so Retry asks for that page and
        // keeps the list. With none listed the first page failed, and Retry selects the sub-topic
        // afresh.
        const bool more = m_lessons->lessons.size() > 0;
        failure = LessonsPane::Failure { QStringLiteral("Could not load the lessons"), *m_lessonsFailure,
            afterClick(this, [this, more] {
                if (more)
                    _loadMoreContents();
                else if (m_selectedSubtopic)
                    _selectSubtopic(*m_selectedSubtopic);
            }) };
    }
    // Title and reason together identify the failure on show. When the failure is gone this is
    // empty, which differs from the remembered text, and the pane is then given no failure.
    const QString shown = failure ? failure->title + QLatin1Char('\n') + failure->reason : QString();
    if (shown != m_shownLessonsFailure) {
        m_shownLessonsFailure = shown;
        m_contents->lessons()->setFailure(std::move(failure));
    }
    // Paging belongs to a sub-topic: without one there is nothing more to ask for.
    const bool hasMore = m_selectedSubtopic && m_lessons->hasMore;
    m_contents->lessons()->sync(title, m_loadingLessons, m_lessons->lessons,
        m_selectedLesson ? m_selectedLesson->id : std::nullopt, hasMore, m_subtopicGeneration);
}

// Reads the saved progress of the selected lesson, then shows both together. A lesson without an
// id, or no lesson at all, is shown at once with default progress.
QCoro::Task<> DesktopCourseDetailScreen::_refreshPreview()
{
    QPointer<DesktopCourseDetailScreen> self(this);
    const quint64 generation = ++m_previewGeneration;
    // Copied before the await, so the progress that arrives is shown with the lesson it was read
    // for. If two lessons are chosen quickly, the first read finds a newer m_previewGeneration and
    // shows nothing.
    const std::optional<Lesson> lesson = m_selectedLesson;
    LessonProgress progress;
    if (lesson && lesson->id && *lesson->id != 0) {
        auto getVideoProgressTask = VideoProgressService::getVideoProgress(_packageId(), *lesson->id);
        const std::optional<Json> record = co_await std::move(getVideoProgressTask);
        if (!self || generation != m_previewGeneration)
            co_return;
        // No record leaves the default progress in place, so the lesson is still shown.
        if (record)
            progress = LessonProgress::fromRecord(*record);
    }
    if (m_contents)
        m_contents->preview()->showLesson(lesson, progress);
}

void DesktopCourseDetailScreen::_chooseLesson(const Lesson &lesson)
{
    // Stored before the refreshes: the argument may refer to a lesson held by the pane, which
    // _refreshLessons updates.
    m_selectedLesson = lesson;
    _refreshLessons();
    _refreshPreview();
    if (!showsPreview())
        _openSelectedContent();
}

DesktopLessonMediaManifest DesktopCourseDetailScreen::_desktopManifestFor(const Lesson &lesson) const
{
    return DesktopLessonMediaManifest::fromLegacyData(lesson);
}

QString DesktopCourseDetailScreen::_pdfUrl(const Lesson &lesson) const
{
    return _desktopManifestFor(lesson).pdfUrl.value_or(QString());
}

// The namespace has to be spelled out: inside the class the bare name would find this member
// instead of the shared rule. A time of "1:30" gives 90; a missing one gives 0.
int DesktopCourseDetailScreen::_durationSeconds(const Lesson &lesson)
{
    return DesktopCourseDetail::_durationSeconds(lesson.time.value_or(QString()));
}

// Blank text and addresses that strict parsing rejects are ignored without a message, so callers
// may pass an empty string when a lesson has no address.
void DesktopCourseDetailScreen::_openInBrowser(const QString &target)
{
    if (target.trimmed().isEmpty())
        return;
    const QUrl url(target.trimmed(), QUrl::StrictMode);
    if (!url.isValid())
        return;
    // The one vetted opener: web addresses only.
    ExternalOpener::openUrl(url);
}

// Decides how a lesson opens, in a fixed order: a link goes to the browser even if the manifest
// also names a video or PDF, then a playable video, then a PDF.
void DesktopCourseDetailScreen::_openSelectedContent()
{
    if (!m_selectedLesson)
        return;
    const DesktopLessonMediaManifest manifest = _desktopManifestFor(*m_selectedLesson);
    if (manifest.contentKind == DesktopContentKind::link) {
        _openInBrowser(manifest.externalUrl.value_or(QString()));
        return;
    }
    if (manifest.hasPlayableVideo()) {
        _openSelectedVideo();
        return;
    }
    if (manifest.hasPdf()) {
        _openSelectedPdf();
        return;
    }
    // The last resort is the external address, or the PDF's when there is none. With neither, the
    // empty string makes _openInBrowser do nothing.
    _openInBrowser(manifest.externalUrl.value_or(manifest.pdfUrl.value_or(QString())));
}

// Called by the preview's play button as well as by _openSelectedContent, so it checks for a link
// itself. The playback plan then decides between the player screen and the browser.
void DesktopCourseDetailScreen::_openSelectedVideo()
{
    if (!m_selectedLesson)
        return;
    const Lesson lesson = *m_selectedLesson;
    const DesktopLessonMediaManifest manifest = _desktopManifestFor(lesson);
    const DesktopPlaybackPlan plan = DesktopPlaybackStrategy::instance().resolve(manifest);
    if (manifest.contentKind == DesktopContentKind::link) {
        _openInBrowser(manifest.externalUrl.value_or(QString()));
        return;
    }
    if (plan.kind != DesktopPlaybackKind::externalBrowser) {
        if (!manifest.hasPlayableVideo())
            return;
        // The sub-topic chosen in the tree wins over the one stored in the lesson; if neither has
        // an id, the player gets 0.
        qint64 subtopicId = 0;
        if (m_selectedSubtopic && m_selectedSubtopic->id)
            subtopicId = *m_selectedSubtopic->id;
        else if (lesson.sub_topic_id)
            subtopicId = *lesson.sub_topic_id;
        // Looked up before the player is created, so no screen is built that nobody would take
        // over.
        Navigator *navigator = Navigator::instance();
        if (!navigator)
            return;
        const int routeId
            = navigator->push(new DesktopVideoPlayerScreen(lesson, _packageId(), subtopicId, _durationSeconds(lesson)),
                QStringLiteral("/DesktopVideoPlayerScreen"));
        _afterPlayer(routeId);
        return;
    }
    _openInBrowser(manifest.externalUrl.value_or(manifest.pdfUrl.value_or(QString())));
}

// Waits until the player's route ends, then refreshes the lesson preview and the course figures.
// The player may have saved progress meanwhile, and the screen itself may be gone by then.
QCoro::Task<> DesktopCourseDetailScreen::_afterPlayer(int routeId)
{
    QPointer<DesktopCourseDetailScreen> self(this);
    QPointer<Navigator> navigator = Navigator::instance();
    if (!navigator)
        co_return;
    auto resultTask = navigator->result(routeId);
    co_await std::move(resultTask);
    // The preview reads the lesson's progress again, the hero the course's.
    if (!self)
        co_return;
    _refreshPreview();
    auto refreshTask = _refreshPurchase();
    co_await std::move(refreshTask);
}

// Waits for the reviews screen to close and fetches the list again. It draws nothing itself: the
// controller's changed signal reaches the constructor's handler, which rebuilds the hero if the
// rating text differs.
QCoro::Task<> DesktopCourseDetailScreen::_afterReviews(int routeId)
{
    QPointer<DesktopCourseDetailScreen> self(this);
    QPointer<Navigator> navigator = Navigator::instance();
    if (!navigator)
        co_return;
    auto resultTask = navigator->result(routeId);
    co_await std::move(resultTask);
    // A test batch asks for no reviews; a video package's rating fact follows the controller's list.
    if (!self || isTestBatch || !m_videoCourses || _packageId() == 0)
        co_return;
    QPointer<GetVideoCoursesController> courses = m_videoCourses;
    auto reviewsTask = courses->fetchReviews(_packageId(), QStringLiteral("Video Package"));
    co_await std::move(reviewsTask);
}

// Fetches this course's current row and passes it to _takeFreshPurchase. No row leaves the hero as
// it is.
QCoro::Task<> DesktopCourseDetailScreen::_refreshPurchase()
{
    // A free course of the catalogue is no purchase: it has no progress to refresh.
    if (isFree() || _packageId() == 0 || !ControllerRegistry::instance().isRegistered<PurchaseVideoController>())
        co_return;
    QPointer<DesktopCourseDetailScreen> self(this);
    QPointer<PurchaseVideoController> purchases = ControllerRegistry::instance().find<PurchaseVideoController>();
    auto reading = purchases->refreshPurchase(_packageId(), _purchaseKind());
    const std::optional<PurchasesModel> fresh = co_await std::move(reading);
    // The course may not be in the listed pages (opened from the catalogue): its fresh row still counts.
    if (self && fresh)
        _takeFreshPurchase(*fresh);
}

// An id alone does not identify a purchase, since this kind is matched with it in
// _takeListedPurchase and sent with it in _refreshPurchase. The text must equal purchase_type
// exactly.
QString DesktopCourseDetailScreen::_purchaseKind() const
{
    return isTestBatch ? QStringLiteral("Test Batch") : QStringLiteral("Video Package");
}

// Runs when the purchase controller changes and takes the first row with this id and kind. If the
// course is not in the list, the hero keeps its figures.
void DesktopCourseDetailScreen::_takeListedPurchase()
{
    if (isFree())
        return;
    const auto *purchases = ControllerRegistry::instance().find<PurchaseVideoController>();
    for (const PurchasesModel &row : purchases->purchaseList) {
        if (row.test_video_id.value_or(0) == _packageId() && row.purchase_type.value_or(QString()) == _purchaseKind()) {
            _takeFreshPurchase(row);
            return;
        }
    }
}

// Both ways of getting a newer row end here. Only the counts and progress are taken over; title,
// image and expiry date stay as the screen was opened with.
void DesktopCourseDetailScreen::_takeFreshPurchase(const PurchasesModel &row)
{
    if (isFree())
        return;
    // These are the fields copied below, so a further copied field must be compared here too or
    // its change would go unseen. An absent value equals an absent value but differs from 0.
    const bool same = row.completed_items == m_heroPurchase.completed_items
        && row.total_items == m_heroPurchase.total_items && row.progress == m_heroPurchase.progress
        && row.total_assign_video == m_heroPurchase.total_assign_video
        && row.total_assign_pdf == m_heroPurchase.total_assign_pdf;
    if (same)
        return;
    m_heroPurchase.completed_items = row.completed_items;
    m_heroPurchase.total_items = row.total_items;
    m_heroPurchase.progress = row.progress;
    m_heroPurchase.total_assign_video = row.total_assign_video;
    m_heroPurchase.total_assign_pdf = row.total_assign_pdf;
    _rebuildHero();
}

void DesktopCourseDetailScreen::_openSelectedPdf()
{
    if (!m_selectedLesson)
        return;
    // A lesson without a PDF address opens nothing.
    const QString url = _pdfUrl(*m_selectedLesson);
    if (url.isEmpty())
        return;
    Navigator *navigator = Navigator::instance();
    if (!navigator)
        return;
    // Besides the address, the viewer gets the lesson, course, topic and sub-topic names, each
    // with a stand-by text for a missing or empty title, so no name passed on is blank.
    navigator->push(
        new DesktopPdfViewerScreen(textOr(m_selectedLesson->title, QStringLiteral("PDF")), url,
            textOr(purchase.title, QStringLiteral("PDF Downloads")),
            m_selectedTopic ? textOr(m_selectedTopic->title, QStringLiteral("General")) : QStringLiteral("General"),
            m_selectedSubtopic ? textOr(m_selectedSubtopic->title, QStringLiteral("General"))
                               : QStringLiteral("General")),
        QStringLiteral("/DesktopPdfViewerScreen"));
}

// Takes the screen as a guarded pointer so that a notice can still be given after the screen has
// been destroyed.
void DesktopCourseDetailScreen::_showDesktopNotice(
    const QPointer<DesktopCourseDetailScreen> &screen, const QString &title, const QString &message)
{
    DesktopSnackOptions options;
    options.duration = std::chrono::seconds(4);
    options.maxWidth = 520;
    options.replaceCurrent = true;
    // A download's outcome after the screen left still says what happened, on the page now shown.
    const Navigator *navigator = Navigator::instance();
    // The notice is tied to this screen only while the navigator still holds it; otherwise the
    // page option keeps its default.
    if (screen && navigator && navigator->contains(screen))
        options.page = screen;
    desktopSnack(title, message, options);
}
