/*
 * Shows the lessons of one sub-topic for three variants, paid, free and test batch, and opens
 * their videos, PDFs and links. A reload empties the controller's lesson list, fetches the first
 * page and then refreshes the saved state. The controller's changed signal leads to _render, which
 * picks a spinner, failure, empty or list body and patches rows in place. A new set of lesson ids
 * then starts a pass over the stored progress, whose results rebuild the rows. Coroutines hold a
 * guarded pointer because the screen can go while they wait, and a generation counter separates
 * page loads from later reloads.
 */
#include "app/screen/paid_courses/subject_list_details/lesson_list_screen.h"

#include "app/context/app_engine.h"
#include "app/controller/allcoursesvideocontroller/subjectwisecontroller.h"
#include "app/restapi/api_url.h"
#include "app/screen/common/phone_pages.h"
#include "app/screen/common/phone_routes.h"
#include "app/screen/paid_courses/catalogue_frame.h"
#include "app/screen/paid_courses/learn_widgets.h"
#include "app/screen/paid_courses/learn_widgets_catalogue.h"
#include "app/screen/paid_courses/subject_list_details/lesson_completion_rules.h"
#include "app/services/video_progress_service.h"
#include "app/theme/phone_palette.h"
#include "app/widget/content_coming_soon_state.h"
#include "app/widget/curriculum_notice.h"
#include "app/widget/kit/spinner.h"
#include "app/widget/kit/wrap_layout.h"
#include "app/widget/load_failed_state.h"
#include "platform/json/json.h"
#include "platform/state/controller_registry.h"
#include "platform/navigation/focus_place.h"
#include "platform/navigation/navigator.h"

#include <QEvent>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QScrollBar>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Scales a design size by learnScale and rounds to the nearest whole pixel, so 14 at a scale of
// 1.25 becomes 18.
int sc(double value)
{
    return int(std::lround(value * learnScale()));
}

QString clean(const std::optional<QString> &text)
{
    return text.value_or(QString()).trimmed();
}

// Unlike clean, this keeps surrounding spaces, so a text of one blank counts as present here and
// as absent there. The test batch rules below use this form and the other variants use clean.
QString raw(const std::optional<QString> &text)
{
    return text.value_or(QString());
}

} // namespace

// The registry must already hold a SubjectWiseController, because the constructor connects to it
// and starts the first load through it. The last call draws the loading state before it first
// waits, so the screen has a body when construction ends.
LessonListScreen::LessonListScreen(Variant variant, const LessonListInputs &inputs, QWidget *parent)
    : CatalogueFrame(parent)
    , m_variant(variant)
    , m_in(inputs)
    , m_controller(ControllerRegistry::instance().find<SubjectWiseController>())
{
    setAccessibleName(inputs.subTopicTitle);
    // The app bar leaves out the topic line when it would only repeat the sub-topic title. The
    // free variant keeps it even then.
    const bool sameTitles = variant != Variant::free && inputs.topicTitle.trimmed() == inputs.subTopicTitle.trimmed();
    std::function<void()> onBack;
    if (variant == Variant::paid) {
        QPointer<LessonListScreen> self(this);
        // Pops once; a second press while the route goes does nothing. The guard holds only while this
        // route leaves: a Back that closed a sheet over the list leaves the list as it was.
        onBack = [self] {
            Navigator *navigator = Navigator::instance();
            if (!self || self->m_backPressed || !navigator)
                return;
            self->m_backPressed = true;
            navigator->back();
            // Going back may destroy this screen, so the pointer is tested again before any member
            // is touched.
            if (!self)
                return;
            // Looks for this widget or one of its parents in the navigator. A match means the
            // route is still there, so Back is armed again; with no match the route is leaving and
            // further presses stay ignored.
            for (QWidget *at = self; at; at = at->parentWidget()) {
                if (navigator->contains(at)) {
                    self->m_backPressed = false;
                    return;
                }
            }
        };
    }
    const QString title = variant == Variant::free ? CatalogueParts::titleOr(inputs.subTopicTitle, QStringLiteral("Lessons"))
                                                   : inputs.subTopicTitle;
    setAppBar(new LearnAppBar(title,
        sameTitles ? std::nullopt : std::optional<QString>(inputs.topicTitle), {}, onBack));
    connect(m_controller, &Controller::changed, this, &LessonListScreen::_render);
    // Coming back to the foreground reloads from page one, provided the screen is still in the
    // navigator.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive && _isShown())
            _refreshContents();
    });
    _watchDownloads();
    QPointer<LessonListScreen> self(this);
    // Put off until after a paint so that reading the saved files does not hold up the first
    // frame.
    afterNextPaint(this, [self] {
        if (self)
            self->_refreshDownloadedState();
    });
    _refreshContents();
}

void LessonListScreen::_watchDownloads()
{
    DownloadsController *controller = downloads();
    if (!controller || m_variant == Variant::free)
        return;
    // Rows follow the saved lists and the task rows as they change; only rows whose state moved are
    // built again.
    const auto follow = [this] { _refreshSaveStates(); };
    controller->downloadedFiles.watch(this, follow);
    controller->allDownloadedPdfs.watch(this, follow);
    controller->downloadTasks.watch(this, follow);
}

void LessonListScreen::_refreshSaveStates()
{
    if (m_state != Shown::list || !m_list)
        return;
    const QList<Lesson> &lessons = m_controller->lessons;
    // Both bounds are needed, as the controller's lessons can change before _render has brought
    // m_rows into line with them.
    for (int i = 0; i < m_rows.size() && i < lessons.size(); ++i) {
        const LessonSaves::SaveInfo info = saveInfoFor(lessons[i]);
        // Progress is compared as well as state, since a running download changes its progress
        // while its state stays the same.
        if (info.state == m_rows[i]->saveState() && info.progress == m_rows[i]->saveProgress())
            continue;
        LessonRow *fresh = _row(lessons[i]);
        // replaceWidget returns the old layout item, which the caller then owns. Deleting it frees
        // only the item; the old row still exists and is hidden and deleted below.
        delete m_list->column()->replaceWidget(m_rows[i], fresh);
        fresh->show();
        // A save that starts or ends keeps focus on the row's save control, not the next row.
        handFocusOver(m_rows[i], fresh, m_list);
        m_rows[i]->hide();
        // Deletion waits for the event loop, because this may run from within a click on the very
        // row being replaced.
        m_rows[i]->deleteLater();
        m_rows[i] = fresh;
    }
    // The header is rebuilt as well because its chips can include the saved count.
    if (m_header) {
        QWidget *header = _header();
        delete m_list->column()->replaceWidget(m_header, header);
        header->show();
        handFocusOver(m_header, header, m_list);
        m_header->hide();
        m_header->deleteLater();
        m_header = header;
    }
}

bool LessonListScreen::_isShown() const
{
    Navigator *navigator = Navigator::instance();
    return navigator && navigator->contains(this);
}

// ---- Rules ----

qint64 LessonListScreen::_durationSeconds(const std::optional<QString> &duration)
{
    // Accepts plain seconds, ISO 8601 style periods and clock text; blank or unknown text gives 0.
    // So "90" is 90 and "abc" is 0.
    const QString text = duration.value_or(QString()).trimmed();
    if (text.isEmpty())
        return 0;
    static const QRegularExpression digits(QStringLiteral("^\\d+$"));
    if (digits.match(text).hasMatch()) {
        bool ok = false;
        const qint64 value = text.toLongLong(&ok);
        // A run of digits too long for 64 bits fails to convert and counts as 0.
        return ok ? value : 0;
    }
    // Each group is optional and a missing one converts to 0, so "PT1H2M3S" gives 3600 + 120 + 3 =
    // 3723 and "PT45M" gives 2700.
    static const QRegularExpression period(
        QStringLiteral("^P(?:T)?(?:(\\d+)H)?(?:(\\d+)M)?(?:(\\d+)S)?$"), QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = period.match(text);
    if (match.hasMatch())
        return match.captured(1).toLongLong() * 3600 + match.captured(2).toLongLong() * 60 + match.captured(3).toLongLong();
    // Two parts are minutes and seconds, three are hours, minutes and seconds: "12:30" gives 750
    // and "1:02:03" gives 3723. Other part counts give 0.
    if (text.contains(QLatin1Char(':'))) {
        const QStringList parts = text.split(QLatin1Char(':'));
        auto part = [&parts](int i) { return parts[i].toLongLong(); }; // 0 where it does not parse
        if (parts.size() == 3)
            return part(0) * 3600 + part(1) * 60 + part(2);
        if (parts.size() == 2)
            return part(0) * 60 + part(1);
        return 0;
    }
    return 0;
}

qint64 LessonListScreen::rowSeconds(Variant variant, const std::optional<QString> &duration)
{
    return variant == Variant::free ? LessonDuration::seconds(duration.value_or(QString())) : _durationSeconds(duration);
}

// Only the scheme and authority of the API base are kept, so a path in the base does not end up in
// file addresses. Under that root "a.pdf" becomes "storage/a.pdf", while "storage/a.pdf" is
// appended unchanged. An empty path stays empty, so callers can still tell that there is no file.
QString LessonListScreen::_buildFullUrl(const std::optional<QString> &path)
{
    const QString value = path.value_or(QString());
    if (value.isEmpty())
        return QString();
    if (value.startsWith(QLatin1String("http")))
        return value;
    const QUrl api(ApiUrl::base());
    const QString root = api.scheme() + QStringLiteral("://") + api.authority() + QLatin1Char('/');
    if (value.contains(QLatin1String("storage/")))
        return root + value;
    return root + QStringLiteral("storage/") + value;
}

bool LessonListScreen::hasVideo(Variant variant, const Lesson &lesson)
{
    return variant != Variant::testBatch ? !clean(lesson.video_link).isEmpty() : !raw(lesson.video_link).isEmpty();
}

bool LessonListScreen::hasPdf(Variant variant, const Lesson &lesson)
{
    return variant != Variant::testBatch ? !clean(lesson.pdf_file).isEmpty() : !raw(lesson.pdf_file).isEmpty();
}

// Paid and free lessons need both a button label and an address. For a test batch the label alone
// is enough, so the address must still be checked when the link is opened.
bool LessonListScreen::hasLink(Variant variant, const Lesson &lesson)
{
    if (variant != Variant::testBatch)
        return !clean(lesson.button_name).isEmpty() && !clean(lesson.url).isEmpty();
    return !raw(lesson.button_name).isEmpty();
}

// In the paid variant a lesson with both a video and a link is still a link lesson. kindOf calls
// it a video, and _handleVideoTap then asks this rule and opens the link. Elsewhere a video rules
// the link out.
bool LessonListScreen::isLinkLesson(Variant variant, const Lesson &lesson)
{
    return variant == Variant::paid ? hasLink(variant, lesson) : hasLink(variant, lesson) && !hasVideo(variant, lesson);
}

// Real content wins over the server's flag: a lesson marked as coming soon that has a video, link
// or PDF is shown as that content. Without any content, the flag or a content type of "video" is
// enough.
bool LessonListScreen::_isComingSoon(Variant variant, const Lesson &lesson)
{
    if (hasVideo(variant, lesson) || hasLink(variant, lesson) || hasPdf(variant, lesson))
        return false;
    return lesson.is_coming_soon || clean(lesson.content_type).toLower() == QLatin1String("video");
}

// The order decides mixed lessons. Coming soon goes first, then video; between a PDF and a link,
// the paid variant picks the PDF and the others pick the link. A lesson with none of these that is
// not coming soon ends as a link when paid and as a PDF otherwise.
LessonKind LessonListScreen::kindOf(Variant variant, const Lesson &lesson)
{
    if (_isComingSoon(variant, lesson))
        return LessonKind::comingSoon;
    if (hasVideo(variant, lesson))
        return LessonKind::video;
    if (variant != Variant::paid)
        return isLinkLesson(variant, lesson) ? LessonKind::link : LessonKind::pdf;
    return hasPdf(variant, lesson) ? LessonKind::pdf : LessonKind::link;
}

// A PDF is enough by itself. Without one the lesson needs both a playable video link and at least
// one of the six download links.
bool LessonListScreen::canSave(Variant variant, const Lesson &lesson)
{
    if (hasPdf(variant, lesson))
        return true;
    if (!hasVideo(variant, lesson))
        return false;
    for (const auto &link : { lesson.video_link_download, lesson.second_p_video_download, lesson.third_p_video_download,
             lesson.for_p_video_download, lesson.five_p_video_download, lesson.six_p_video_download })
        if (!raw(link).isEmpty())
            return true;
    return false;
}

QString LessonListScreen::noPlayerNotice(Variant variant, const Lesson &lesson)
{
    bool saved = false;
    for (const auto &link : { lesson.video_link_download, lesson.second_p_video_download, lesson.third_p_video_download,
             lesson.for_p_video_download, lesson.five_p_video_download, lesson.six_p_video_download })
        saved = saved || !raw(link).isEmpty();
    // The free variant is not told to save the video, because saveInfoFor gives its rows no save
    // state.
    if (variant != Variant::free && saved)
        return QStringLiteral("This video can't stream in the app. Save it, then play it from Downloads.");
    return QStringLiteral("This video can't stream in the app yet.");
}

// Locked outranks done, and done outranks resume. A lesson without an id cannot be looked up and
// stays fresh unless locked. The watched map holds only positions above 10 seconds, so a brief
// look does not produce a resume state.
LessonState LessonListScreen::stateOf(bool locked, const std::optional<qint64> &id, const QHash<qint64, bool> &completed,
    const QHash<qint64, qint64> &watched)
{
    if (locked)
        return LessonState::locked;
    if (id && completed.value(*id))
        return LessonState::done;
    if (id && watched.contains(*id))
        return LessonState::resume;
    return LessonState::fresh;
}

QString LessonListScreen::lockedMessage(Variant variant)
{
    return variant == Variant::testBatch ? QStringLiteral("Enroll in this test batch to watch the videos and open the PDFs.")
                                         : QStringLiteral("Enroll in this course to watch the videos and open the PDFs.");
}

// The first lesson speaks for the whole list. A paid list that is empty, as it is during a reload,
// counts as not purchased. A test package uses the flag from the inputs; another test batch uses
// the first lesson's flag and falls back to the inputs when that is unset.
bool LessonListScreen::isPurchased() const
{
    const QList<Lesson> &lessons = m_controller->lessons;
    if (m_variant == Variant::free)
        return true;
    if (m_variant == Variant::paid)
        return !lessons.isEmpty() && lessons.first().purchase_or_not.value_or(false);
    if (m_in.testPackage || lessons.isEmpty())
        return m_in.purchased.value_or(false);
    return lessons.first().purchase_or_not.value_or(m_in.purchased.value_or(false));
}

bool LessonListScreen::isLocked(const Lesson &lesson) const
{
    // Coming soon lessons are left unlocked even without a purchase, so they do not show a lock
    // over content that is not there yet.
    return !isPurchased() && !_isComingSoon(m_variant, lesson);
}

void LessonListScreen::_showLocked() const
{
    showLearnInfoDialog(QStringLiteral("Locked"), lockedMessage(m_variant), KitIcon(IconName::lock),
        PhonePalette::error, QStringLiteral("OK"));
}

// ---- Loading ----

QCoro::Task<> LessonListScreen::_fetchPage(int page)
{
    if (m_variant != Variant::testBatch)
        return m_controller->fetchSubjectVideoDetailList(page, m_in.packageId, m_in.topicId, m_in.subTopicId);
    return m_controller->fetchTestBatchSubjectVideoDetailList(page, m_in.packageId, m_in.topicId, m_in.subTopicId);
}

// Starts over from page one. The screen's flags and the controller's list are reset and drawn
// before the first wait, so old rows do not stay up during the fetch.
QCoro::Task<> LessonListScreen::_refreshContents()
{
    QPointer<LessonListScreen> self(this);
    // Raised first, so that a _loadMore still waiting finds a different number and returns. It
    // then no longer clears m_loadingMore, which is why that is done on the next line.
    ++m_reloadGeneration;
    m_loadingMore = false;
    // Must be true before _render runs: with the lessons cleared and no loading flag, the empty or
    // failed body would appear instead of the spinner.
    m_controller->isLoading = true;
    m_controller->hasMore = true;
    m_controller->lessons.clear();
    m_controller->currentPage = 1;
    _render();
    SubjectWiseController *controller = m_controller;
    // A test package is fetched by this one call without a page number, and _loadMore turns such
    // lists away at its start.
    if (m_variant == Variant::testBatch && m_in.testPackage) {
        auto fetchTestPackageContentsTask = controller->fetchTestPackageContents(m_in.subTopicId, m_in.packageId);
        co_await std::move(fetchTestPackageContentsTask);
    } else {
        auto fetchPageTask = _fetchPage(1);
        co_await std::move(fetchPageTask);
    }
    if (self && m_variant != Variant::free) {
        auto refreshDownloadedStateTask = self->_refreshDownloadedState();
        co_await std::move(refreshDownloadedStateTask);
    }
}

// Runs on scroll movement, so most of its work is refusing: it stops while a load is running, when
// no pages are left, when no list is up, or when the end is still at least pageEdge away.
QCoro::Task<> LessonListScreen::_loadMore()
{
    if (m_variant == Variant::testBatch && m_in.testPackage)
        co_return;
    if (!m_controller->hasMore || m_loadingMore || m_controller->isLoading || !m_list)
        co_return;
    if (m_list->remaining() >= pageEdge)
        co_return;
    QPointer<LessonListScreen> self(this);
    const quint64 generation = m_reloadGeneration;
    SubjectWiseController *controller = m_controller;
    m_loadingMore = true;
    _render();
    // Worked out but not stored yet; the controller's page number moves on only after the fetch
    // has shown a result.
    const int next = controller->currentPage + 1;
    const qsizetype before = controller->lessons.size();
    auto fetchPageTask = _fetchPage(next);
    co_await std::move(fetchPageTask);
    // A changed generation means a reload has reset the list and the flags. Going on would set the
    // page number of the new list from the old request and could clear the flag of a newer page
    // load.
    if (!self || generation != self->m_reloadGeneration)
        co_return;
    // A failed page is asked for again at the next scroll near the end.
    if (controller->lessons.size() > before || !controller->hasMore)
        controller->currentPage = next;
    self->m_loadingMore = false;
    self->_render();
}

// ---- Body ----

void LessonListScreen::_render()
{
    const QList<Lesson> &lessons = m_controller->lessons;
    // A failed load with nothing to show is said as such, never as "Content coming soon".
    const Shown state = m_controller->isLoading ? Shown::loading
        : lessons.isEmpty()                     ? (m_controller->loadFailure ? Shown::failed : Shown::empty)
                                                : Shown::list;
    // A spinner, failure or empty body that is already up stays as it is when the controller
    // signals again. A list always goes on, since its rows may have changed.
    if (state == m_state && state != Shown::list)
        return;
    const bool fresh = state != m_state || !m_list;
    m_state = state;
    // Leaving the list drops the pointers to its widgets before the body is replaced, so that
    // later calls such as _refreshSaveStates find no list and stop.
    if (state != Shown::list) {
        m_rows.clear();
        m_rowIds.clear();
        m_header = nullptr;
        m_footer = nullptr;
        m_list = nullptr;
    }
    if (state == Shown::loading) {
        setBody(CatalogueParts::centredSpinner());
        return;
    }
    if (state == Shown::failed) {
        QPointer<LessonListScreen> self(this);
        // The failure text can be dereferenced here because the failed state is chosen only when
        // loadFailure is set.
        setBody(LoadFailedState::asBody(QStringLiteral("Could not load the lessons"), *m_controller->loadFailure,
            afterClick(this, [self] {
                if (self)
                    auto refreshing = self->_refreshContents();
            })));
        return;
    }
    if (state == Shown::empty) {
        QPointer<LessonListScreen> self(this);
        setBody(new ContentComingSoonState(
            [self]() -> QCoro::Task<> {
                if (self) {
                    auto refreshContentsTask = self->_refreshContents();
                    co_await std::move(refreshContentsTask);
                }
            },
            QStringLiteral("Content coming soon"), QStringLiteral("New learning content will be added here shortly.")));
        return;
    }
    if (fresh) {
        QPointer<LessonListScreen> self(this);
        auto *list = new RefreshList([self]() -> QCoro::Task<> {
            if (self) {
                auto refreshContentsTask = self->_refreshContents();
                co_await std::move(refreshContentsTask);
            }
        });
        list->setObjectName(QStringLiteral("lessonList"));
        list->setMargins(sc(14), sc(14), sc(14), sc(20));
        list->setSpacing(sc(6));
        // The fixed frame is header, gap, footer and stretch. Rows go in just before the footer
        // later on, so the footer has to be in the column before the first row is added.
        m_header = _header();
        list->addItem(m_header);
        list->column()->addSpacing(sc(6));
        m_footer = new Spinner(LearnColors::navyAction, 2.5, 28);
        m_footer->setObjectName(QStringLiteral("pageSpinner"));
        // The footer keeps its room while hidden: the list's length, and so the position, stay put.
        QSizePolicy policy = m_footer->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        m_footer->setSizePolicy(policy);
        list->addItem(m_footer, 0, Qt::AlignHCenter);
        list->addStretch();
        m_rows.clear();
        m_rowIds.clear();
        setBody(list);
        m_list = list;
        // Only the student's scrolling pages, not layout changes.
        connect(list->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { _loadMore(); });
    }
    // Rows already shown stay when the lessons before them are the same (a page was added); otherwise
    // every row is built again in place, so the scroll position holds.
    bool prefix = m_rowIds.size() <= lessons.size();
    for (int i = 0; prefix && i < m_rowIds.size(); ++i)
        prefix = m_rowIds[i] == lessons[i].id.value_or(-1);
    QVBoxLayout *column = m_list->column();
    // m_rowsStale covers the case where the ids are the same but the progress maps have changed;
    // the prefix test alone would keep the old rows.
    if (!prefix || m_rowsStale) {
        for (int i = 0; i < m_rows.size() && i < lessons.size(); ++i) {
            LessonRow *row = _row(lessons[i]);
            delete column->replaceWidget(m_rows[i], row);
            row->show();
            handFocusOver(m_rows[i], row, m_list);
            m_rows[i]->hide();
            m_rows[i]->deleteLater();
            m_rows[i] = row;
            m_rowIds[i] = lessons[i].id.value_or(-1);
        }
        // Surplus rows come off the end, with m_rowIds shortened in step because both lists share
        // one index. Focus on a removed row goes to the last row left, if there is one.
        while (m_rows.size() > lessons.size()) {
            LessonRow *gone = m_rows.takeLast();
            m_rowIds.removeLast();
            column->removeWidget(gone);
            handFocusOver(gone, m_rows.isEmpty() ? nullptr : m_rows.last(), m_list);
            gone->hide();
            gone->deleteLater();
        }
        m_rowsStale = false;
    }
    for (qsizetype i = m_rows.size(); i < lessons.size(); ++i) {
        LessonRow *row = _row(lessons[i]);
        // The footer's index is looked up for every row, as each insertion moves it down by one.
        column->insertWidget(column->indexOf(m_footer), row);
        // Shown at once (Qt would on its next pass): rows the page holds are in the Tab chain and the
        // reader's tree as soon as they are there.
        row->show();
        m_rows.append(row);
        m_rowIds.append(lessons[i].id.value_or(-1));
    }
    // The header is replaced on each list render because its counts come from the lessons and
    // m_completed, which may both have changed.
    QWidget *header = _header();
    delete column->replaceWidget(m_header, header);
    header->show();
    handFocusOver(m_header, header, m_list);
    m_header->hide();
    m_header->deleteLater();
    m_header = header;
    m_footer->setVisible(m_loadingMore);
    _afterBuild();
}

QWidget *LessonListScreen::_header()
{
    const QList<Lesson> &lessons = m_controller->lessons;
    // The counts cover the lessons loaded so far, so they can grow as pages are added. A lesson
    // with a video and a notes PDF adds to both chips.
    int done = 0;
    int videos = 0;
    int pdfs = 0;
    for (const Lesson &lesson : lessons) {
        if (lesson.id && m_completed.value(*lesson.id))
            ++done;
        videos += hasVideo(m_variant, lesson) ? 1 : 0;
        pdfs += hasPdf(m_variant, lesson) ? 1 : 0;
    }
    const int n = int(lessons.size());
    auto *holder = new QWidget;
    auto *column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(sc(10));
    if (m_variant == Variant::free) {
        auto *chips = new QWidget;
        auto *wrap = new KitWrapLayout(sc(8), sc(8), chips);
        wrap->addWidget(learnFreeTag());
        for (QWidget *chip : learnCountChips(videos, 0, pdfs))
            wrap->addWidget(chip);
        column->addWidget(chips);
        return holder;
    }
    // The test on n avoids dividing by zero; 3 of 12 completed lessons fill the card to 0.25.
    column->addWidget(new LearnProgressCard(QStringLiteral("Your progress"),
        QStringLiteral("%1 of %2 lessons completed").arg(done).arg(n), n > 0 ? double(done) / n : 0.0));
    if (!m_in.notice.value_or(QString()).trimmed().isEmpty())
        column->addWidget(new CurriculumNotice(*m_in.notice, m_in.noticeColor.value_or(QString())));
    if (videos > 0 || pdfs > 0) {
        auto *chips = new QWidget;
        auto *wrap = new KitWrapLayout(sc(8), sc(8), chips);
        if (videos > 0)
            wrap->addWidget(learnChip(IconName::playArrow,
                QStringLiteral("%1 video%2").arg(videos).arg(videos == 1 ? QString() : QStringLiteral("s")),
                PhonePalette::skyTint, PhonePalette::skyDeep));
        if (pdfs > 0)
            wrap->addWidget(learnChip(IconName::description,
                QStringLiteral("%1 PDF%2").arg(pdfs).arg(pdfs == 1 ? QString() : QStringLiteral("s")),
                PhonePalette::errorTint, PhonePalette::errorDeep));
        if (m_variant == Variant::paid) {
            if (const int saved = savedCount(); saved > 0)
                wrap->addWidget(learnChip(IconName::downloadDone, QStringLiteral("%1 saved").arg(saved),
                    PhonePalette::successTint, PhonePalette::success));
        }
        column->addWidget(chips);
    }
    return holder;
}

// Builds a complete row from the lesson and the current progress and save data. A change in that
// data is shown by building a new row and swapping it in, so anything that alters the maps has to
// lead to a rebuild.
LessonRow *LessonListScreen::_row(const Lesson &lesson)
{
    const bool locked = isLocked(lesson);
    const qint64 seconds = rowSeconds(m_variant, lesson.time);
    LessonRow::Inputs in;
    in.title = lesson.title.value_or(QString());
    in.kind = kindOf(m_variant, lesson);
    in.state = stateOf(locked, lesson.id, m_completed, m_watched);
    in.thumbnail = m_variant == Variant::testBatch ? _buildFullUrl(lesson.thumbnail) : lesson.thumbnail.value_or(QString());
    in.clock = LessonDuration::clock(seconds);
    in.duration = LessonDuration::words(seconds);
    in.progress = lesson.id ? m_percent.value(*lesson.id, 0) : 0;
    in.hasNotesPdf = hasVideo(m_variant, lesson) && hasPdf(m_variant, lesson);
    in.watermarked = hasPdf(m_variant, lesson) && lesson.hasPersonalizedPdf() && !locked;
    // The button label is passed on only when there is no video, so a paid lesson that has both
    // keeps its video look.
    in.linkLabel = isLinkLesson(m_variant, lesson) && !hasVideo(m_variant, lesson) ? clean(lesson.button_name) : QString();
    QPointer<LessonListScreen> self(this);
    const LessonSaves::SaveInfo save = saveInfoFor(lesson);
    in.saveState = save.state;
    in.saveProgress = save.state == SaveState::none ? 0 : save.progress;
    if (save.state != SaveState::none) {
        DownloadsController *controller = downloads();
        if (save.state == SaveState::failed && save.task) {
            // The task is copied into the callbacks, since the controller's task list may have
            // changed by the time the button is pressed.
            const DownloadTaskView task = *save.task;
            in.onSave = [controller, task] { controller->retryDownload(task); };
        } else {
            // The row's callbacks can outlast the screen, so each one that calls into it tests the
            // guarded pointer first.
            in.onSave = [self, lesson] {
                if (self)
                    self->_handleDownloadTap(lesson);
            };
        }
        if (save.task) {
            const DownloadTaskView task = *save.task;
            in.onCancel = [controller, task] { controller->cancelDownload(task); };
        }
    }
    in.onOpen = [self, lesson] {
        if (self)
            self->open(lesson);
    };
    // Free lessons do not show progress or completion, so the values worked out above are
    // overwritten. Their notes open through _openPdf, which does not mark the lesson as opened.
    if (m_variant == Variant::free) {
        in.state = LessonState::fresh;
        in.progress = 0;
        in.onNotes = [self, lesson] {
            if (self)
                self->_openPdf(lesson);
        };
    } else if (!locked) {
        in.onNotes = [self, lesson] {
            if (self)
                self->_handlePdfViewDirect(lesson);
        };
    }
    if (!clean(lesson.notice).isEmpty())
        in.notice = new CurriculumNotice(clean(lesson.notice), lesson.notice_color.value_or(QString()));
    return new LessonRow(in);
}

void LessonListScreen::_afterBuild()
{
    if (m_variant == Variant::free)
        return;
    QStringList ids;
    for (const Lesson &lesson : m_controller->lessons)
        ids.append(QString::number(lesson.id.value_or(0)));
    // The joined ids stand for the loaded set, so the progress pass runs again only when lessons
    // are added, removed or reordered.
    const QString key = ids.join(QLatin1Char(','));
    // This exit also ends a cycle: _loadCompletionStatus calls _render, which calls this method
    // again. Without it, each pass would start the next one.
    if (key == m_lastIdKey)
        return;
    m_lastIdKey = key;
    QPointer<LessonListScreen> self(this);
    afterNextPaint(this, [self] {
        if (!self || !self->_isShown())
            return;
        // The server's lesson total, not the count loaded so far.
        const qint64 count = qMax<qint64>(self->m_controller->totalLessons, self->m_controller->lessons.size());
        // The total is handed to the service only when it differs from the last one sent.
        if (count != self->m_lastCount) {
            self->m_lastCount = count;
            VideoProgressService::setSubtopicInfo(self->m_in.packageId, self->m_in.subTopicId, count);
        }
        self->_loadCompletionStatus();
    });
}

QCoro::Task<> LessonListScreen::_loadCompletionStatus()
{
    QPointer<LessonListScreen> self(this);
    // A copy, because the controller may clear or extend its list during the waits inside the
    // loop.
    const QList<Lesson> lessons = m_controller->lessons;
    const qint64 packageId = m_in.packageId;
    // Results gather in local maps and replace the members together at the end, so the rows do not
    // show a half-finished pass.
    QHash<qint64, bool> completed;
    QHash<qint64, qint64> watched;
    QHash<qint64, int> percent;
    std::optional<QMap<qint64, qint64>> positions;
    try {
        for (const Lesson &lesson : lessons) {
            if (!lesson.id)
                continue;
            const qint64 id = *lesson.id;
            auto getVideoProgressTask = VideoProgressService::getVideoProgress(packageId, id);
            const std::optional<Json> record = co_await std::move(getVideoProgressTask);
            std::optional<qint64> position;
            if (!record) {
                // Server positions are fetched at most once in a pass, and only when some lesson
                // has no stored record. An unset optional means not yet asked, which differs from
                // an answer without positions.
                if (!positions) {
                    auto getServerPositionsTask = VideoProgressService::getServerPositions(packageId);
                    positions = co_await std::move(getServerPositionsTask);
                }
                if (positions->contains(id))
                    position = positions->value(id);
            }
            const LessonCompletion figures
                = LessonCompletionRules::completionOf(record, _durationSeconds(lesson.time), position);
            completed.insert(id, figures.complete);
            // Ten seconds or less does not offer to resume, though the percentage below is kept
            // all the same.
            if (figures.watched > 10)
                watched.insert(id, figures.watched);
            if (figures.percent)
                percent.insert(id, *figures.percent);
        }
    } catch (const std::exception &error) {
        qDebug().noquote() << QStringLiteral("[LessonList] progress unreadable: %1").arg(QString::fromUtf8(error.what()));
        // One failed read gives up the whole pass, and the figures from the previous pass stay in
        // use.
        co_return;
    }
    if (!self || !self->_isShown())
        co_return;
    self->m_completed = completed;
    self->m_watched = watched;
    self->m_percent = percent;
    // The lesson ids have not changed, so _render would otherwise keep the rows with their old
    // progress.
    self->m_rowsStale = true;
    self->_render();
}

// ---- Opening ----

void LessonListScreen::open(const Lesson &lesson)
{
    const LessonKind kind = kindOf(m_variant, lesson);
    if (kind == LessonKind::comingSoon)
        return;
    if (m_variant == Variant::free) {
        if (kind == LessonKind::video)
            _openVideo(lesson);
        else if (kind == LessonKind::link)
            PhonePages::pushRoute(
                QStringLiteral("WebViewScreen"), WebViewArguments { lesson.url.value_or(QString()) }.toArguments());
        else
            _openPdf(lesson);
        return;
    }
    if (m_variant == Variant::paid) {
        // A locked paid lesson stops here, before any link or PDF is considered, so links need no
        // purchase check of their own on this path.
        if (isLocked(lesson)) {
            _showLocked();
            return;
        }
        if (kind == LessonKind::video)
            _handleVideoTap(lesson);
        else if (isLinkLesson(m_variant, lesson))
            _handleOtherUrl(lesson);
        else if (kind == LessonKind::pdf)
            _handlePdfViewDirect(lesson);
        return;
    }
    if (kind == LessonKind::video || kind == LessonKind::link)
        _handleVideoTap(lesson);
    else if (kind == LessonKind::pdf)
        _handlePdfViewDirect(lesson);
}

QCoro::Task<> LessonListScreen::_handleVideoTap(Lesson lesson)
{
    // For the paid variant, a lesson that has neither a usable video link nor a link to open ends
    // here, before the purchase check can show a message.
    if (m_variant == Variant::paid
        && (_isComingSoon(m_variant, lesson) || (clean(lesson.video_link).isEmpty() && !isLinkLesson(m_variant, lesson))))
        co_return;
    const bool link = m_variant == Variant::paid ? isLinkLesson(m_variant, lesson)
                                                 : !raw(lesson.button_name).isEmpty() && lesson.url.has_value();
    if (link) {
        auto handleOtherUrlTask = _handleOtherUrl(lesson);
        co_await std::move(handleOtherUrlTask);
        co_return;
    }
    if (!isPurchased()) {
        _showLocked();
        co_return;
    }
    QPointer<LessonListScreen> self(this);
    const QString platform = lesson.video_platform.value_or(QString());
    // The platform has to match one of these lower-case keys exactly. Any other value with a video
    // link falls through to the notice below.
    static const QHash<QString, QString> players { { QStringLiteral("youtube"), QStringLiteral("YoutubeVideoScreen") },
        { QStringLiteral("vimeo"), QStringLiteral("VimeoVideoScreen") },
        { QStringLiteral("bunny"), QStringLiteral("BunnyVideoScreen") } };
    int route = 0;
    if (players.contains(platform) && hasVideo(m_variant, lesson)) {
        // The paid variant passes a trimmed link, in line with how hasVideo tests it; the test
        // batch passes the link untouched.
        HostedVideoArguments video { m_variant == Variant::paid ? clean(lesson.video_link) : raw(lesson.video_link),
            lesson.title.value_or(QString()), std::nullopt, m_in.packageId, _durationSeconds(lesson.time), m_in.subTopicId };
        // The YouTube screen takes the lesson id as an optional value.
        if (lesson.id || platform != QLatin1String("youtube"))
            video.contentId = lesson.id.value_or(0);
        route = PhonePages::pushRoute(players.value(platform), video.toArguments());
    } else if (!raw(lesson.video_link).isEmpty()) {
        // A direct file or stream: only the hosted players open here, so say so rather than do nothing.
        PhonePages::snackBar(noPlayerNotice(m_variant, lesson), LearnColors::navyAction);
    }
    // Waits until the player route has closed and then reads the progress again, since watching
    // may have changed it. The lesson ids are still the same, so _afterBuild would not start this
    // pass.
    auto routeClosedTask = PhonePages::routeClosed(route);
    co_await std::move(routeClosedTask);
    if (self && self->_isShown()) {
        auto loadCompletionStatusTask = self->_loadCompletionStatus();
        co_await std::move(loadCompletionStatusTask);
    }
}

QCoro::Task<> LessonListScreen::_handleOtherUrl(Lesson lesson)
{
    const QString url = lesson.url.value_or(QString());
    // Only an address that ends in ".pdf", in any letter case, is saved as a file. One with a
    // query after the ending, such as "a.pdf?x=1", opens in the web view.
    if (url.toLower().endsWith(QLatin1String(".pdf"))) {
        auto saveLinkedPdfTask = CatalogueParts::saveLinkedPdf(url, QPointer<QWidget>(this));
        co_await std::move(saveLinkedPdfTask);
        co_return;
    }
    PhonePages::pushRoute(QStringLiteral("WebViewScreen"), WebViewArguments { url }.toArguments());
}

// Records the PDF as opened before showing it, which counts the lesson as completed. A lesson
// without an id skips that step and just opens.
QCoro::Task<> LessonListScreen::_handlePdfViewDirect(Lesson lesson)
{
    if (!isPurchased()) {
        _showLocked();
        co_return;
    }
    const QString path = lesson.pdf_file.value_or(QString());
    if (path.isEmpty())
        co_return;
    QPointer<LessonListScreen> self(this);
    const Variant variant = m_variant;
    if (lesson.id) {
        auto markPdfOpenedTask
            = VideoProgressService::markPdfOpened(m_in.packageId, *lesson.id, m_in.subTopicId, lesson.title);
        co_await std::move(markPdfOpenedTask);
        if (!self)
            co_return;
        if (self->_isShown()) {
            // The completed map is changed directly, so the row turns to done at once without
            // another pass over all the lessons.
            self->m_completed.insert(*lesson.id, true);
            self->m_rowsStale = true;
            self->_render();
        }
    }
    PhonePages::pushRoute(QStringLiteral("PDFViewerPage"),
        PdfViewerArguments { variant == Variant::testBatch ? _buildFullUrl(path) : path, lesson.title.value_or(QString()) }
            .toArguments());
}

// The free variant's way to a player. Unlike _handleVideoTap it knows only YouTube and Vimeo, and
// it neither waits for the player to close nor reads the progress again. Any other platform gets
// the notice if there is a link, and nothing happens if there is none.
void LessonListScreen::_openVideo(const Lesson &lesson)
{
    const QString platform = lesson.video_platform.value_or(QString());
    const QString link = clean(lesson.video_link);
    if (platform == QLatin1String("youtube")) {
        const HostedVideoArguments video { link, lesson.title.value_or(QString()), lesson.id, m_in.packageId, 0, 0 };
        PhonePages::pushRoute(QStringLiteral("YoutubeVideoScreen"), video.toArguments());
    } else if (platform == QLatin1String("vimeo")) {
        // Vimeo gets zeros for the lesson and package, whereas the YouTube call above passes both
        // real ids.
        const HostedVideoArguments video { link, lesson.title.value_or(QString()), 0, 0, 0, 0 };
        PhonePages::pushRoute(QStringLiteral("VimeoVideoScreen"), video.toArguments());
    } else if (!link.isEmpty()) {
        PhonePages::snackBar(noPlayerNotice(m_variant, lesson), LearnColors::navyAction);
    }
}

// Opens a free lesson's PDF with its path as it stands, without a purchase check or a progress
// mark. An empty path does nothing, and a lesson without a title gets a general one.
void LessonListScreen::_openPdf(const Lesson &lesson)
{
    const QString path = lesson.pdf_file.value_or(QString());
    if (path.isEmpty())
        return;
    PhonePages::pushRoute(QStringLiteral("PDFViewerPage"),
        PdfViewerArguments { path, lesson.title.value_or(QStringLiteral("PDF View")) }.toArguments());
}
