/*
 * Draws the sub-topics of a subject from a list held by a shared controller and opens lesson lists
 * or PDFs from their cards. start() ties render() to the controller's change signal and begins a
 * fetch, and later changes redraw the body as spinner, failure, empty state or cards. After a
 * fetch the paid screen replaces itself by the lesson list when a single direct-content sub-topic
 * is all there is. Once cards are drawn, progress is read for them and the list is drawn again
 * with the figures. Work that resumes after a wait checks a QPointer before it touches the screen.
 */
#include "app/screen/paid_courses/subjectlist_data.h"

#include "app/context/app_engine.h"
#include "app/controller/allcoursesvideocontroller/subtopiccontroller.h"
#include "app/screen/common/phone_pages.h"
#include "app/screen/common/phone_routes.h"
#include "app/screen/common/download_helper.h"
#include "app/screen/paid_courses/catalogue_frame.h"
#include "app/screen/paid_courses/learn_widgets.h"
#include "app/screen/paid_courses/learn_widgets_catalogue.h"
#include "app/screen/paid_courses/subject_list_details/subject_wise_video_list_paid_courses.h"
#include "app/services/video_progress_service.h"
#include "app/widget/content_coming_soon_state.h"
#include "app/widget/curriculum_notice.h"
#include "app/widget/lazy_column.h"
#include "app/widget/load_failed_state.h"
#include "platform/state/controller_registry.h"
#include "platform/navigation/navigator.h"

#include <cmath>

namespace {

int sc(double value)
{
    return int(std::lround(value * learnScale()));
}

// Fits only words whose plural adds an "s". Zero counts as plural: "0 topics".
QString plural(qint64 count, const char *word)
{
    return QStringLiteral("%1 %2%3").arg(count).arg(QString::fromLatin1(word)).arg(count == 1 ? QString() : QStringLiteral("s"));
}

} // namespace

// ---- Shared ----

SubTopicListScreen::SubTopicListScreen(qint64 topicId, qint64 packageId, const QString &topicTitle,
    const QString &packageTitle, const QString &emptyMessage, QWidget *parent)
    : CatalogueFrame(parent)
    , m_controller(ControllerRegistry::instance().find<SubtopicController>())
    , m_topicId(topicId)
    , m_packageId(packageId)
    , m_topicTitle(topicTitle)
    , m_packageTitle(packageTitle)
    , m_emptyMessage(emptyMessage)
{
    setAccessibleName(topicTitle);
    setAppBar(new LearnAppBar(topicTitle, packageTitle));
}

// Must run once the derived class is under construction, because the fetch goes through the
// virtual fetch().
void SubTopicListScreen::start()
{
    connect(m_controller, &Controller::changed, this, &SubTopicListScreen::render);
    // The task is not awaited: it runs up to its first wait here and goes on by itself later.
    _refreshSubtopics();
    render();
}

// The reference points into the shared controller, so a caller that needs the sub-topics beyond a
// later fetch must copy them.
const QList<SubTopicModel> &SubTopicListScreen::shownSubTopics() const
{
    return m_controller->subTopics;
}

// Being held by the navigator is what counts, not the widget's visibility. Without a navigator the
// answer is false.
bool SubTopicListScreen::isShown() const
{
    Navigator *navigator = Navigator::instance();
    return navigator && navigator->contains(this);
}

QCoro::Task<> SubTopicListScreen::_refreshSubtopics()
{
    QPointer<SubTopicListScreen> self(this);
    auto fetchTask = fetch();
    co_await std::move(fetchTask);
    // The screen can be destroyed during the wait, so the pointer is tested before the member
    // call. afterFetch() comes last because it may replace this screen.
    if (self && self->isShown())
        self->afterFetch();
}

// A non-empty list wins over loading and failure, so the cards stay in place while a refresh runs
// and when it fails.
void SubTopicListScreen::render()
{
    const QList<SubTopicModel> &list = m_controller->subTopics;
    // A failed fetch is said as such, never as "Content coming soon".
    const Shown state = !list.isEmpty()    ? Shown::list
        : m_controller->isLoading         ? Shown::loading
        : m_controller->loadFailure       ? Shown::failed
                                          : Shown::empty;
    // An unchanged spinner, failure or empty body is kept. A list is rebuilt each time, since its
    // rows or progress can differ while the state is the same.
    if (state == m_state && state != Shown::list)
        return;
    m_state = state;
    if (state == Shown::loading) {
        setBody(CatalogueParts::centredSpinner());
        return;
    }
    if (state == Shown::failed) {
        QPointer<SubTopicListScreen> self(this);
        setBody(LoadFailedState::asBody(QStringLiteral("Could not load the topics"), *m_controller->loadFailure,
            afterClick(this, [self] {
                if (self)
                    self->_refreshSubtopics();
            })));
        return;
    }
    if (state == Shown::empty) {
        QPointer<SubTopicListScreen> self(this);
        // The lambda is a coroutine whose capture lives in the closure, so self is read only
        // before the wait. Awaiting the refresh makes the returned task end when the refresh does.
        setBody(new ContentComingSoonState(
            [self]() -> QCoro::Task<> {
                if (self) {
                    auto refreshSubtopicsTask = self->_refreshSubtopics();
                    co_await std::move(refreshSubtopicsTask);
                }
            },
            QStringLiteral("Content coming soon"), m_emptyMessage));
        return;
    }
    QPointer<SubTopicListScreen> self(this);
    auto *page = new RefreshList([self]() -> QCoro::Task<> {
        if (self) {
            auto refreshSubtopicsTask = self->_refreshSubtopics();
            co_await std::move(refreshSubtopicsTask);
        }
    });
    page->setMargins(sc(14), sc(14), sc(14), sc(24));
    page->setSpacing(sc(10));
    for (QWidget *head : headItems())
        page->addItem(head);
    // Only the cards near the view are made: a subject can hold hundreds of sub-topics.
    const QList<SubTopicModel> shown = list;
    // The builder is called for single cards later on, so it holds its own copy of the list.
    // Indexes then still match the count given to reset(), even if the controller's list has
    // changed.
    auto *cards = new LazyColumn(
        [self, shown](int index) -> QWidget * {
            return self && index < shown.size() ? self->card(index, shown.at(index)) : nullptr;
        },
        sc(10), sc(96));
    cards->setObjectName(QStringLiteral("subTopicCards"));
    cards->reset(int(shown.size()));
    page->addItem(cards);
    // Takes up the spare height, so a few cards stay at the top.
    page->addStretch();
    setBody(page);
    // Called once the new body is in place, because it may schedule work that leads to another
    // render().
    drawn();
}

// The name is taken by value because a coroutine that waits can outlive its caller's arguments.
QCoro::Task<> SubTopicListScreen::openLessons(QWidget *screen, QString name)
{
    QPointer<SubTopicListScreen> self(this);
    const int route = PhonePages::push(screen, name);
    auto routeClosedTask = PhonePages::routeClosed(route);
    co_await std::move(routeClosedTask);
    // The lesson list can stay open for long, and this screen may be gone by the time it closes.
    if (self && self->isShown()) {
        auto refreshSubtopicsTask = self->_refreshSubtopics();
        co_await std::move(refreshSubtopicsTask);
    }
}

// Takes over a screen that has no owner yet, so it is deleted here when it cannot be placed.
void SubTopicListScreen::replaceBy(QWidget *screen, const QString &name)
{
    Navigator *navigator = Navigator::instance();
    if (!navigator || !navigator->contains(this)) {
        delete screen;
        return;
    }
    navigator->replace(screen, name);
}

// One direct entry beside an empty ordinary one gives the direct entry. A second direct entry, or
// an ordinary one with 3 videos, gives none. A direct entry counts even when its own figures are
// 0.
std::optional<SubTopicModel> SubTopicListScreen::jumpTarget(const QList<SubTopicModel> &subTopics)
{
    QList<SubTopicModel> direct;
    int other = 0;
    for (const SubTopicModel &subTopic : subTopics) {
        if (subTopic.is_direct_content)
            direct.append(subTopic);
        else if (subTopic.total_video > 0 || subTopic.total_pdf > 0)
            ++other;
    }
    if (direct.size() == 1 && other == 0)
        return direct.first();
    return std::nullopt;
}

// The parameter plural hides the helper of that name here, so irregular plurals can be passed in.
QString SubTopicListScreen::_countLabel(qint64 count, const QString &singular, const QString &plural)
{
    return count == 1 ? QStringLiteral("1 ") + singular : QStringLiteral("%1 %2").arg(count).arg(plural);
}

LearnSubjectCard::Inputs SubTopicListScreen::cardBase(int index, const SubTopicModel &subTopic)
{
    LearnSubjectCard::Inputs card;
    card.index = index;
    card.title = subTopic.title.value_or(QString());
    card.videoCount = int(subTopic.total_video);
    card.pdfCount = int(subTopic.total_pdf);
    // A missing notice and one made of blanks are treated alike: no notice widget is made.
    if (!subTopic.notice.value_or(QString()).trimmed().isEmpty())
        card.notice = new CurriculumNotice(*subTopic.notice, subTopic.notice_color.value_or(QString()));
    return card;
}

// The topic count is always shown, while videos and PDFs are left out at zero: 4 sub-topics with
// 23 videos and no PDF give "4 topics · 23 videos".
QString SubTopicListScreen::summaryLine(const QList<SubTopicModel> &subTopics)
{
    qint64 videos = 0;
    qint64 pdfs = 0;
    for (const SubTopicModel &subTopic : subTopics) {
        videos += subTopic.total_video;
        pdfs += subTopic.total_pdf;
    }
    QStringList parts { plural(subTopics.size(), "topic") };
    if (videos > 0)
        parts.append(plural(videos, "video"));
    if (pdfs > 0)
        parts.append(plural(pdfs, "PDF"));
    return parts.join(QStringLiteral(" \u00B7 "));
}

// ---- Paid ----

SubjectListData::SubjectListData(
    qint64 topicId, qint64 packageId, const QString &topicTitle, const QString &packageTitle, QWidget *parent)
    : SubTopicListScreen(topicId, packageId, topicTitle, packageTitle,
          QStringLiteral("New learning content will be added here shortly."), parent)
{
    // Called here and not in the base constructor, where fetch() would still be pure virtual.
    start();
}

QCoro::Task<> SubjectListData::fetch()
{
    // Cleared before the fetch begins, so the first list drawn after loading may ask for progress
    // again.
    m_progressRequested = false;
    auto fetchVideoCategoryListTask = m_controller->fetchVideoCategoryList(topicId(), packageId());
    co_await std::move(fetchVideoCategoryListTask);
}

void SubjectListData::afterFetch()
{
    const std::optional<SubTopicModel> target = jumpTarget(m_controller->subTopics);
    // At most one jump is made in the life of this screen, however many refreshes end later.
    if (!target || m_jumpMade)
        return;
    m_jumpMade = true;
    LessonListInputs in;
    in.packageId = packageId();
    in.topicId = topicId();
    in.subTopicId = target->id.value_or(0);
    // The lesson list opens directly under the subject, so it carries the subject's title and not
    // that of the sub-topic.
    in.subTopicTitle = topicTitle();
    in.notice = target->notice;
    in.noticeColor = target->notice_color;
    in.packageTitle = packageTitle();
    in.topicTitle = topicTitle();
    replaceBy(new SubjectWiseVideoListPaidCourses(in), QStringLiteral("SubjectWiseVideoListPaidCourses"));
}

// Sums before dividing, so large sub-topics weigh more: 2 of 4 and 1 of 6 give 3 / 10 = 0.3. An
// empty map gives 0, and a missing figure counts as 0.
double SubjectListData::topicFraction(const QMap<qint64, QMap<QString, qint64>> &progress)
{
    qint64 complete = 0;
    qint64 total = 0;
    for (const auto &figures : progress) {
        complete += figures.value(QStringLiteral("complete"));
        total += figures.value(QStringLiteral("total"));
    }
    return total < 1 ? 0.0 : double(complete) / double(total);
}

QList<QWidget *> SubjectListData::headItems()
{
    return { new LearnProgressCard(topicTitle(), summaryLine(m_controller->subTopics), topicFraction(m_progress)) };
}

QWidget *SubjectListData::card(int index, const SubTopicModel &subTopic)
{
    LearnSubjectCard::Inputs card = cardBase(index, subTopic);
    // The key is checked first because operator[] on a missing one would insert an empty entry. A
    // total of 0 leaves the card without figures.
    if (subTopic.id && m_progress.contains(*subTopic.id)) {
        const auto &figures = m_progress[*subTopic.id];
        if (figures.value(QStringLiteral("total")) >= 1) {
            card.completed = int(figures.value(QStringLiteral("complete")));
            card.total = int(figures.value(QStringLiteral("total")));
        }
    }
    const QString pdf = subTopic.pdf_file.value_or(QString());
    // True only when the PDF file is all the sub-topic has. With lessons as well, a tap opens the
    // lessons and the file stays behind the view and download actions.
    card.pdfItem = !pdf.isEmpty() && subTopic.total_video == 0 && subTopic.total_pdf == 0;
    QPointer<SubjectListData> self(this);
    if (!pdf.isEmpty()) {
        // The sub-topic is captured by copy, since the reference passed in need not live until the
        // click.
        card.onView = [self, subTopic] {
            if (self)
                self->_openPdf(subTopic);
        };
        const QString title = subTopic.title.value_or(QStringLiteral("PDF"));
        card.onDownload = [title, pdf] { DownloadHelper::downloadToPublicStorage(title, pdf); };
    }
    if (card.pdfItem) {
        card.onTap = card.onView;
    } else {
        card.onTap = [self, subTopic] {
            if (!self)
                return;
            LessonListInputs in;
            in.packageId = self->packageId();
            in.topicId = self->topicId();
            in.subTopicId = subTopic.id.value_or(0);
            in.subTopicTitle = subTopic.title.value_or(QString());
            in.packageTitle = self->packageTitle();
            in.topicTitle = self->topicTitle();
            self->openLessons(new SubjectWiseVideoListPaidCourses(in), QStringLiteral("SubjectWiseVideoListPaidCourses"));
        };
    }
    return new LearnSubjectCard(card);
}

void SubjectListData::_openPdf(const SubTopicModel &subTopic)
{
    PhonePages::pushRoute(QStringLiteral("PDFViewerPage"),
        PdfViewerArguments { subTopic.pdf_file.value_or(QString()), subTopic.title.value_or(QStringLiteral("PDF")) }
            .toArguments());
}

// Runs on every draw of the list, but one fetch leads to one progress read. While loading, the
// list on show can still be an older one, so the read waits for a later draw.
void SubjectListData::drawn()
{
    if (m_controller->isLoading || m_progressRequested)
        return;
    // Set before the read is scheduled, so a draw in between does not schedule a second one.
    m_progressRequested = true;
    QPointer<SubjectListData> self(this);
    const QList<SubTopicModel> list = m_controller->subTopics;
    afterNextPaint(this, [self, list] {
        if (self)
            self->_loadProgress(list);
    });
}

// Reads one sub-topic after another into a local map, which replaces the shown figures only when
// all reads have succeeded.
QCoro::Task<> SubjectListData::_loadProgress(QList<SubTopicModel> subTopics)
{
    QPointer<SubjectListData> self(this);
    // Read before the first wait, so the loop uses locals alone and can run on after the screen is
    // destroyed.
    const qint64 package = packageId();
    QMap<qint64, QMap<QString, qint64>> fresh;
    try {
        for (const SubTopicModel &subTopic : subTopics) {
            if (!subTopic.id)
                continue;
            auto getSubtopicProgressTask = VideoProgressService::getSubtopicProgress(package, *subTopic.id);
            fresh.insert(*subTopic.id, co_await std::move(getSubtopicProgressTask));
        }
    } catch (const std::exception &error) {
        // Figures that cannot be read leave the previous ones in place.
        qDebug().noquote() << QStringLiteral("[SubjectListData] progress unreadable: %1").arg(QString::fromUtf8(error.what()));
        co_return;
    }
    if (!self || !self->isShown())
        co_return;
    self->m_progress = fresh;
    // Redraw the list with the figures; the progress stays requested until the next fetch.
    self->m_progressRequested = true;
    // This reaches drawn() again. With the flag unset it would start another read, and so draw
    // without end.
    self->render();
}
