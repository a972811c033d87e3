/*
 * Shows the questions of one test in two tabs: the solutions with the student's answers, and a
 * practice round that is answered afresh and submitted. The constructor draws a spinner and starts
 * the load after the next frame; _loadSolutionData then reads marks, timings and subjects and
 * rebuilds. Actions change plain members such as the subject, the filter, the indexes and the
 * answers, and then either rebuild everything or swap just the page and the footer, which are
 * built anew from those members. The submissions and the dialog are coroutines that can outlive
 * the screen, so they check a QPointer to it after waiting, before touching its members.
 */
#include "app/screen/result/view_solution.h"

#include "app/screen/result/result_parts.h"
#include "app/screen/result/solution_html.h"

#include "app/context/app_engine.h"
#include "app/controller/test_details_controller.h"
#include "app/restapi/test_submit_model_series_service.h"
#include "app/screen/paid_test_series_list/question_content.h"
#include "app/screen/common/home_style.h"
#include "app/screen/paid_courses/learn_widgets.h"
#include "app/screen/paid_test_series_list/test_widgets.h"
#include "app/theme/app_color.h"
#include "app/theme/phone_palette.h"
#include "app/widget/kit/kit_label.h"
#include "app/widget/kit/spinner.h"
#include "app/widget/notices.h"
#include "platform/async/clock.h"
#include "platform/state/controller_registry.h"
#include "platform/navigation/navigator.h"
#include "platform/storage/preferences.h"

#include <QAbstractButton>
#include <QDebug>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace {

using namespace ResultParts;

// The position in this list is also the option index _optionText expects, so both must keep the
// order A to D.
const QStringList kLetters { QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D") };
// Longest wait for the backend to take a practice.
constexpr std::chrono::milliseconds kSubmitLimit { 35000 };

// The one grouping key for pills, subject filter and palette; they agree because all of them ask
// here. The name is not trimmed, so two spellings that differ in a space are two subjects.
QString subjectOf(const AllQuestionList &question)
{
    const QString name = question.subject_name.value_or(QString());
    return name.isEmpty() ? QStringLiteral("Unknown") : name;
}

// The content follows the width of the scroll area, so long text wraps instead of scrolling
// sideways. The scroll area takes ownership of the content.
QScrollArea *pageScroll(QWidget *content)
{
    auto *scroll = new QScrollArea;
    testClearScrollArea(scroll);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    return scroll;
}

// Margins are final pixels, h left and right, v above and below. The holder becomes the child's
// parent through the layout; a caller that needs uneven margins sets them on the holder's layout
// afterwards, as _buildBody does.
QWidget *padded(QWidget *child, int h, int v)
{
    auto *holder = new QWidget;
    auto *layout = new QVBoxLayout(holder);
    layout->setContentsMargins(h, v, h, v);
    layout->addWidget(child);
    return holder;
}

// The switch of "Reattempt this question".
class PracticeSwitch : public QAbstractButton
{
public:
    // The state is set before anyone can connect to toggled, so building a switch that is already
    // on does not count as the student turning it on.
    explicit PracticeSwitch(bool on)
    {
        setCheckable(true);
        setChecked(on);
        setCursor(Qt::PointingHandCursor);
        const double s = testScale();
        setFixedSize(px(44 * s), px(26 * s));
        setAccessibleName(QStringLiteral("Reattempt this question"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
        painter.setPen(Qt::NoPen);
        painter.setBrush(isChecked() ? TestColors::amber : AppColor::borderColor(this));
        painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
        // The knob keeps 3 units from the edges of the track. In a switch of 44 by 26 the track is
        // 42 by 24 and the knob 18 wide; its left edge stands at 4 when off and at 22 when on.
        const qreal knob = box.height() - 6;
        const qreal x = isChecked() ? box.right() - knob - 3 : box.left() + 3;
        painter.setBrush(Qt::white);
        painter.drawEllipse(QRectF(x, box.top() + 3, knob, knob));
    }
};

// The panel of the practice result dialog.
class PracticeResultPanel : public QWidget
{
public:
    PracticeResultPanel()
    {
        setObjectName(QStringLiteral("practiceResult"));
        setAttribute(Qt::WA_StyledBackground, false);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 20, 20);
        painter.fillPath(path, AppColor::surfaceColor(this));
    }
};

// Sends a practice; throws when no reply comes in time or the sending fails.
QCoro::Task<TestSubmissionReply> sendPractice(TestSubmissionModel model)
{
    // The service lives in the coroutine's own frame and so lasts until the reply has arrived. The
    // model is taken by value for the same reason: the caller's copy need not outlive the wait.
    TestSubmitModelSeriesService service;
    auto sending = service.submitTestSeriesReply(std::move(model), kSubmitLimit);
    TestSubmissionReply reply = co_await std::move(sending);
    co_return reply;
}

} // namespace

// ---- Pager ----

SolutionPager::SolutionPager(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("solutionPager"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

bool SolutionPager::isMoving() const
{
    return m_move && m_move->state() == QAbstractAnimation::Running;
}

// Jumping to the end time makes the animation deliver its last value and its finished signal, so
// the pages land where they belong and the leaving one is retired, just as after a full slide.
void SolutionPager::finishMove()
{
    if (isMoving())
        m_move->setCurrentTime(m_move->duration());
}

// Takes the page over as a child and shows it. Direction 1 slides it in from the right, -1 from
// the left, and 0 swaps it in place. A slide still running is ended first, so that at most two
// pages are in play at once.
void SolutionPager::setPage(QWidget *page, int direction)
{
    finishMove();
    QWidget *old = m_page;
    int scrolled = 0;
    // With direction 0 the same question is usually drawn again, after a tap on an option for
    // instance, so the scroll position carries over. A slide leads to another question and starts
    // at the top.
    if (auto *oldScroll = qobject_cast<QScrollArea *>(old); oldScroll && direction == 0)
        scrolled = oldScroll->verticalScrollBar()->value();
    m_page = page;
    page->setParent(this);
    page->setGeometry(rect());
    page->show();
    if (auto *scroll = qobject_cast<QScrollArea *>(page); scroll && scrolled > 0) {
        QPointer<QScrollArea> guard(scroll);
        // A page just built has no scroll range yet, and a value set now would be cut back to
        // zero. One turn of the loop later the layout has had its chance. The page may have been
        // replaced by then, hence the guard.
        QTimer::singleShot(0, this, [guard, scrolled] {
            if (guard)
                guard->verticalScrollBar()->setValue(scrolled);
        });
    }
    // Without an earlier page, or before the pager has a width, there is nothing to slide across.
    if (!old || direction == 0 || width() <= 0) {
        retire(old);
        return;
    }
    m_leaving = old;
    const int w = width();
    auto *move = new QVariantAnimation(this);
    move->setStartValue(0.0);
    move->setEndValue(1.0);
    move->setDuration(moveMs);
    move->setEasingCurve(QEasingCurve::InOutCubic);
    QPointer<QWidget> incoming(page);
    QPointer<QWidget> leaving(old);
    // Both pages move by the same share of the width and stay side by side. With a width of 360
    // and direction 1, at t = 0.25 the new page stands at 270 and the old one at -90. The width is
    // the one at the start of the slide.
    connect(move, &QVariantAnimation::valueChanged, this, [incoming, leaving, w, direction](const QVariant &value) {
        const double t = value.toDouble();
        if (incoming)
            incoming->move(int(std::lround(direction * w * (1 - t))), 0);
        if (leaving)
            leaving->move(int(std::lround(-direction * w * t)), 0);
    });
    connect(move, &QAbstractAnimation::finished, this, [this, leaving] {
        if (leaving)
            retire(leaving);
        if (m_page)
            m_page->move(0, 0);
    });
    // Put outside the view before the start, or the new page could flash up in its final place for
    // a moment.
    page->move(direction * w, 0);
    m_move = move;
    move->start(QAbstractAnimation::DeleteWhenStopped);
}

// The current page is fitted to the pager. The leaving one gets just the new size, because its
// position belongs to the running slide.
void SolutionPager::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (m_page)
        m_page->setGeometry(rect());
    if (m_leaving)
        m_leaving->resize(size());
}

// ---- Screen ----

ViewSolution::ViewSolution(qint64 testId, bool reattempt, QWidget *parent)
    : QWidget(parent)
    , testId(testId)
    , reattempt(reattempt)
    , _controller(resultController<SolutionController>())
    , _reattempt(reattempt)
{
    // Two members with nearly the same name: reattempt is how the screen was opened and decides
    // whether the solution footer offers the practice switch, while _reattempt is the tab on show
    // and changes with selectTab.
    setObjectName(QStringLiteral("ViewSolution"));
    setAutoFillBackground(true);
    QPalette palette; // only the roles set here; the rest follow the theme
    palette.setColor(QPalette::Window, AppColor::screenBackground(this));
    setPalette(palette);
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    // Practice time is measured on the monotonic clock, so a change of the device's time cannot
    // lengthen or shorten it.
    _questionStartedAt = Clock::instance().monotonicMs();
    if (_controller)
        connect(_controller, &Controller::changed, this, [this] { _scheduleRebuild(); });
    // This first build shows the spinner, because _loaded is set at the end of _loadSolutionData,
    // which runs after the next frame.
    _rebuild();
    QPointer<ViewSolution> self(this);
    afterNextFrame([self] {
        if (self)
            self->_loadSolutionData();
    });
}

// The controller may hold the solution of another test, so its model counts only when the test id
// matches. The pointer leads into the controller's own data: use it at once and do not keep it
// across a wait.
const SolutionModel *ViewSolution::shownSolution() const
{
    if (!_controller || !_controller->solutionModel || _controller->solutionTestId() != testId)
        return nullptr;
    return &*_controller->solutionModel;
}

namespace {

// Returns a copy, and an empty list when the model, its data or the question list is missing, so
// callers need no checks of their own.
QList<AllQuestionList> allQuestions(const SolutionModel *model)
{
    if (!model || !model->data || !model->data->all_question_list)
        return {};
    return *model->data->all_question_list;
}

} // namespace

// Lays an answer practised and accepted on this screen over the first one, as a copy; the
// controller's record stays as it was. Marking the question attended belongs to it, since a
// skipped question has now been answered.
AllQuestionList ViewSolution::_shown(const AllQuestionList &question) const
{
    if (!question.id || !_practised.contains(*question.id))
        return question;
    AllQuestionList shown = question;
    shown.user_selected_ans = _practised.value(*question.id);
    shown.attend = true;
    return shown;
}

QString ViewSolution::_status(const AllQuestionList &question) const
{
    return ResultRules::solutionStatus(_shown(question));
}

// The questions come with practised answers laid over them, so counts, filter and page judge the
// same answer. Until a subject is selected the list is empty.
QList<AllQuestionList> ViewSolution::_subjectQuestions() const
{
    QList<AllQuestionList> out;
    if (_selectedSubject.isEmpty())
        return out;
    for (const AllQuestionList &question : allQuestions(shownSolution())) {
        if (subjectOf(question) == _selectedSubject)
            out.append(_shown(question));
    }
    return out;
}

QList<AllQuestionList> ViewSolution::_filteredQuestions() const
{
    // The position matches the chips built in _buildSolutionsTab: 0 is all, then correct, wrong
    // and skipped. Changing the order there means changing it here; an index outside 1 to 3
    // filters nothing.
    static const QString wanted[] = { QString(), QStringLiteral("correct"), QStringLiteral("wrong"),
        QStringLiteral("skipped") };
    const QList<AllQuestionList> questions = _subjectQuestions();
    if (_filterIndex < 1 || _filterIndex > 3)
        return questions;
    QList<AllQuestionList> out;
    for (const AllQuestionList &question : questions) {
        if (ResultRules::solutionStatus(question) == wanted[_filterIndex])
            out.append(question);
    }
    return out;
}

// The practice round covers every question of the test, across all subjects and whether marked or
// not, and leaves out the practised answers.
QList<AllQuestionList> ViewSolution::_reattemptQuestions() const
{
    return allQuestions(shownSolution());
}

bool ViewSolution::_english() const
{
    return !_controller || _controller->selectedLanguage == QLatin1String("English");
}

// The table holds pointers, so only the chosen text is copied. Row 1 serves English and row 0 any
// other language. The index must be 0 to 3; it is not checked here.
QString ViewSolution::_optionText(const AllQuestionList &question, int index) const
{
    const std::optional<QString> *values[2][4] = {
        { &question.option_hindi_a, &question.option_hindi_b, &question.option_hindi_c, &question.option_hindi_d },
        { &question.option_english_a, &question.option_english_b, &question.option_english_c,
            &question.option_english_d },
    };
    return values[_english() ? 1 : 0][index]->value_or(QString());
}

// ---- Loading ----

QCoro::Task<> ViewSolution::_loadSolutionData()
{
    // Taken before the first wait: on resuming, the screen may be gone, and then even reading a
    // member would be wrong.
    QPointer<ViewSolution> self(this);
    QPointer<SolutionController> controller = _controller;
    if (controller) {
        auto fetchTestSolutionResultTask = controller->fetchTestSolutionResult(testId);
        co_await std::move(fetchTestSolutionResultTask);
    }
    if (!self)
        co_return;
    // Everything a page draws from is filled before _loaded goes up. Without the subjects no
    // subject is selected, and the Solutions tab would come up empty.
    _loadUserReattempts();
    _loadFirstAttemptTimings();
    _extractSubjects();
    _loaded = true;
    _rebuild();
}

// Entries that do not read as a number are skipped: "12", "x", "15" gives 12 and 15. When nothing
// is stored, the marks in memory stay as they are.
void ViewSolution::_loadUserReattempts()
{
    const std::optional<QStringList> stored = Preferences::instance().getStringList(ResultRules::markedKey(testId));
    if (!stored)
        return;
    _userMarkedIds.clear();
    for (const QString &entry : *stored) {
        bool ok = false;
        const qint64 id = entry.toLongLong(&ok);
        if (ok)
            _userMarkedIds.append(id);
    }
}

// Writes the whole list for this test, an empty one too, so that removing the last mark is
// remembered as well.
void ViewSolution::_storeMarks()
{
    QStringList ids;
    for (qint64 id : std::as_const(_userMarkedIds))
        ids << QString::number(id);
    Preferences::instance().setStringList(ResultRules::markedKey(testId), ids);
}

// A stored text that does not decode is logged and leaves the timings untouched; the time chip
// then depends on what the question itself carries.
void ViewSolution::_loadFirstAttemptTimings()
{
    const std::optional<QString> stored = Preferences::instance().getString(ResultRules::timingsKey(testId));
    if (!stored)
        return;
    QString error;
    if (const auto timings = ResultRules::decodeTimings(*stored, &error))
        _firstAttemptTimings = *timings;
    else
        qDebug().noquote() << "Error decoding local timings:" << error;
}

// Subjects keep the order in which they first appear. A selection already made stays; the first
// subject is chosen only when there is none.
void ViewSolution::_extractSubjects()
{
    const SolutionModel *model = shownSolution();
    if (!model || !model->data || !model->data->all_question_list)
        return;
    _subjects.clear();
    for (const AllQuestionList &question : *model->data->all_question_list) {
        const QString subject = subjectOf(question);
        if (!_subjects.contains(subject))
            _subjects.append(subject);
    }
    if (!_subjects.isEmpty() && _selectedSubject.isEmpty())
        _selectedSubject = _subjects.first();
}

// ---- Actions ----

void ViewSolution::selectTab(int index)
{
    // Any index but 1 means the Solutions tab. Practice answers and seconds are not cleared, so a
    // round can be continued after a look at the other tab.
    _reattempt = index == 1;
    _showSolution = false;
    _rebuild();
}

// The current index counts within the filtered list of one subject and means nothing in another,
// so it goes back to the first question. An index without a subject is ignored.
void ViewSolution::selectSubject(int index)
{
    if (index < 0 || index >= _subjects.size())
        return;
    _selectedSubject = _subjects[index];
    _currentIndex = 0;
    _showSolution = false;
    _rebuild();
}

void ViewSolution::selectFilter(int index)
{
    _filterIndex = index;
    _currentIndex = 0;
    _showSolution = false;
    _rebuild();
}

// The index counts within the filtered list, and one outside it is ignored.
void ViewSolution::goToPage(int index, bool animate)
{
    const int count = int(_filteredQuestions().size());
    if (index < 0 || index >= count)
        return;
    // Must be worked out before _currentIndex is overwritten. Going from 2 to 5 gives 1, from 5 to
    // 2 gives -1, and staying put gives 0, which swaps without a slide.
    const int direction = animate ? (index > _currentIndex ? 1 : (index < _currentIndex ? -1 : 0)) : 0;
    _currentIndex = index;
    _showSolution = false;
    _refreshSolutionPage(direction);
}

// Refreshed with direction 0, so the page keeps its scroll position and the explanation opens
// under the toggle the student just tapped.
void ViewSolution::toggleExplanation()
{
    _showSolution = !_showSolution;
    _refreshSolutionPage(0);
}

// Nothing is redrawn here; the redraw hangs on the controller's changed signal, which the
// constructor connects to _scheduleRebuild.
void ViewSolution::toggleLanguage()
{
    if (_controller)
        _controller->changeLanguage(_english() ? QStringLiteral("Tamil") : QStringLiteral("English"));
}

// A marked question is drawn with practice tiles instead of its solution, so the page is refreshed
// along with the footer. An id is held once, and the new list is stored straight away.
void ViewSolution::_toggleUserReattempt(qint64 questionId, bool on)
{
    if (on) {
        if (!_userMarkedIds.contains(questionId))
            _userMarkedIds.append(questionId);
    } else {
        _userMarkedIds.removeAll(questionId);
    }
    _refreshSolutionPage(0);
    _storeMarks();
}

// A second tap on the chosen option takes the answer back: with "b" stored, tapping "B" removes
// it. Letters are kept in lower case, the form _buildReattemptOptionTile compares with. Both tabs
// share these answers, so the visible one decides which page is refreshed.
void ViewSolution::tapPracticeOption(qint64 questionId, const QString &letter)
{
    const QString lower = letter.toLower();
    if (_reattemptAnswers.value(questionId) == lower)
        _reattemptAnswers.remove(questionId);
    else
        _reattemptAnswers.insert(questionId, lower);
    if (_reattempt)
        _refreshPracticePage(0);
    else
        _refreshSolutionPage(0);
}

void ViewSolution::clearPracticeAnswer(qint64 questionId)
{
    _reattemptAnswers.remove(questionId);
    if (_reattempt)
        _refreshPracticePage(0);
    else
        _refreshSolutionPage(0);
}

// Adds the time since the clock last started to the question on show, in whole seconds: 12900 ms
// count as 12. The clock starts again in any case, even when the question has no id to book the
// time on.
void ViewSolution::_addPracticeSeconds()
{
    const QList<AllQuestionList> list = _reattemptQuestions();
    const qint64 now = Clock::instance().monotonicMs();
    if (_reattemptIndex >= 0 && _reattemptIndex < list.size() && list[_reattemptIndex].id) {
        const qint64 id = *list[_reattemptIndex].id;
        _reattemptSeconds[id] += std::max<qint64>(0, (now - _questionStartedAt) / 1000);
    }
    _questionStartedAt = now;
}

void ViewSolution::goToPracticePage(int index, bool animate)
{
    const int count = int(_reattemptQuestions().size());
    if (index < 0 || index >= count)
        return;
    // Must run before _reattemptIndex changes, or the time spent on this question would be booked
    // on the one moved to.
    _addPracticeSeconds();
    const int direction = animate ? (index > _reattemptIndex ? 1 : (index < _reattemptIndex ? -1 : 0)) : 0;
    _reattemptIndex = index;
    _showSolution = false;
    _refreshPracticePage(direction);
}

// Starts the round from zero. The clock restarts too, so the time spent reading the result dialog
// does not count for the first question. Marks and practised answers from the Solutions tab stay.
void ViewSolution::practiceAgain()
{
    _reattemptAnswers.clear();
    _reattemptSeconds.clear();
    _reattemptIndex = 0;
    _questionStartedAt = Clock::instance().monotonicMs();
    _rebuild();
}

// The palette numbers all questions of a subject, so the filter has to be off for its index to
// fit: badge 7 is index 6 in the unfiltered list.
void ViewSolution::paletteSelect(const QString &subject, int index)
{
    _selectedSubject = subject;
    _filterIndex = 0;
    _currentIndex = index;
    _showSolution = false;
    _rebuild();
}

void ViewSolution::finishMoves()
{
    if (m_pager)
        m_pager->finishMove();
}

// Opens a fresh screen in place of this one, with reattempt off, so its footer has no practice
// row. It loads again; nothing held only in this screen's memory goes along.
void ViewSolution::_reviewAnswers()
{
    if (Navigator *navigator = Navigator::instance())
        navigator->replace(new ViewSolution(testId, false), QStringLiteral("ViewSolution"));
}

// ---- Building ----

void ViewSolution::_scheduleRebuild()
{
    // Several change signals within one turn of the loop lead to a single rebuild. _rebuild lowers
    // the flag again.
    if (m_rebuildQueued)
        return;
    m_rebuildQueued = true;
    QTimer::singleShot(0, this, [this] { _rebuild(); });
}

void ViewSolution::_rebuild()
{
    m_rebuildQueued = false;
    // These three lie inside the body about to be replaced. They are cleared first and set again
    // by whichever tab is built; the refresh methods take a missing pager as the sign that a full
    // rebuild is needed.
    m_pager = nullptr;
    m_footer = nullptr;
    m_tabColumn = nullptr;
    swapPart(m_column, m_bar, _buildBar());
    swapPart(m_column, m_body, _buildBody(), 1);
}

QWidget *ViewSolution::_buildBar()
{
    QPointer<ViewSolution> self(this);
    QList<QWidget *> actions;
    auto *language = new LearnBarIcon(KitIcon(IconName::translate), QStringLiteral("Switch language"), [self] {
        if (self)
            self->toggleLanguage();
    }, std::nullopt, _english() ? QStringLiteral("EN") : QStringLiteral("TA"));
    language->setObjectName(QStringLiteral("languageAction"));
    actions << language;
    // The palette jumps to questions of the Solutions tab, so the practice tab goes without it.
    // The language button shows the language now in use, not the one a tap leads to.
    if (!_reattempt) {
        auto *palette = new LearnBarIcon(KitIcon(IconName::gridView), QStringLiteral("Question palette"), [self] {
            if (self)
                self->_showQuestionPalette();
        });
        palette->setObjectName(QStringLiteral("paletteAction"));
        actions << palette;
    }
    auto *bar = _reattempt
        ? new LearnAppBar(QStringLiteral("Practice test"), QStringLiteral("Your first result will not change"), actions)
        : new LearnAppBar(QStringLiteral("Solutions"), QStringLiteral("Your answers and the correct ones"), actions);
    bar->setObjectName(QStringLiteral("solutionBar"));
    return bar;
}

QWidget *ViewSolution::_buildBody()
{
    const double s = testScale();
    auto *holder = new QWidget;
    auto *layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The order of the checks matters: as long as the load runs, a missing model means waiting,
    // not an empty result. The card for missing data is for a load that has ended.
    if (!_controller || _controller->isLoading || !_loaded) {
        layout->addStretch(1);
        layout->addWidget(new Spinner(TestColors::indigo, 3, px(36 * s)), 0, Qt::AlignHCenter);
        layout->addStretch(1);
        return holder;
    }
    const SolutionModel *model = shownSolution();
    if (!model || !model->data) {
        layout->addWidget(padded(new LearnEmptyCard(KitIcon(IconName::quiz), QStringLiteral("No solution data available"),
                                     QStringLiteral("Solutions appear here after the result is published.")),
            px(16 * s), px(20 * s)));
        layout->addStretch(1);
        return holder;
    }
    QPointer<ViewSolution> self(this);
    auto *segment = new LearnSegment({ QStringLiteral("Solutions"), QStringLiteral("Reattempt") }, _reattempt ? 1 : 0,
        [self](int index) {
            if (self)
                QTimer::singleShot(0, self, [self, index] {
                    if (self)
                        self->selectTab(index);
                });
        });
    segment->setObjectName(QStringLiteral("solutionSegment"));
    auto *segmentRow = padded(segment, px(16 * s), px(10 * s));
    segmentRow->layout()->setContentsMargins(px(16 * s), px(12 * s), px(16 * s), px(4 * s));
    layout->addWidget(segmentRow);
    if (!_reattempt) {
        layout->addWidget(_buildSolutionsTab(), 1);
    } else if (_reattemptQuestions().isEmpty()) {
        layout->addWidget(padded(new LearnEmptyCard(KitIcon(IconName::replay), QStringLiteral("No questions to practise"),
                                     QStringLiteral("Mark questions for reattempt from the Solutions tab.")),
            px(16 * s), px(12 * s)));
        layout->addStretch(1);
    } else {
        layout->addWidget(_buildReattemptTab(), 1);
    }
    return holder;
}

QWidget *ViewSolution::_buildSolutionsTab()
{
    const double s = testScale();
    auto *tab = new QWidget;
    tab->setObjectName(QStringLiteral("solutionsTab"));
    m_tabColumn = new QVBoxLayout(tab);
    m_tabColumn->setContentsMargins(0, 0, 0, 0);
    m_tabColumn->setSpacing(px(8 * s));
    // Counted over the whole subject rather than the filtered list, so the numbers on the chips
    // stay the same whichever filter is chosen.
    const ResultRules::StatusCounts counts = ResultRules::countStatuses(_subjectQuestions());
    const QList<AllQuestionList> filtered = _filteredQuestions();
    // The filtered list can have become shorter since the index was set, for example when a
    // practised question changes its status. The reset must come before the list is read at that
    // index.
    if (_currentIndex >= filtered.size())
        _currentIndex = 0;
    QPointer<ViewSolution> self(this);
    auto *top = new QWidget;
    auto *topColumn = new QVBoxLayout(top);
    topColumn->setContentsMargins(px(16 * s), 0, px(16 * s), 0);
    topColumn->setSpacing(px(8 * s));
    if (!_subjects.isEmpty()) {
        // A subject that is not in the list gives -1, which becomes the first pill.
        const int selected = std::max(0, int(_subjects.indexOf(_selectedSubject)));
        auto *pills = new ExamSectionPills(_subjects, QStringList(), selected, [self](int index) {
            QTimer::singleShot(0, self, [self, index] {
                if (self)
                    self->selectSubject(index);
            });
        });
        pills->setObjectName(QStringLiteral("subjectPills"));
        topColumn->addWidget(pills);
    }
    auto *chips = new TestFilterChips({ QStringLiteral("All"), QStringLiteral("Correct %1").arg(counts.correct),
                                          QStringLiteral("Incorrect %1").arg(counts.wrong),
                                          QStringLiteral("Skipped %1").arg(counts.skipped) },
        _filterIndex,
        [self](int index) {
            QTimer::singleShot(0, self, [self, index] {
                if (self)
                    self->selectFilter(index);
            });
        },
        QString(), { std::nullopt, TestColors::green, TestColors::red, std::nullopt });
    chips->setObjectName(QStringLiteral("filterChips"));
    topColumn->addWidget(chips);
    m_tabColumn->addWidget(top);
    // This way out leaves the pager unset, so a later _refreshSolutionPage turns into a full
    // rebuild.
    if (filtered.isEmpty()) {
        m_tabColumn->addWidget(padded(new LearnEmptyCard(KitIcon(IconName::quiz), QStringLiteral("No questions in this filter"),
                                         QStringLiteral("Choose \"All\" to see every question of this section.")),
            px(16 * s), px(4 * s)));
        m_tabColumn->addStretch(1);
        return tab;
    }
    m_pager = new SolutionPager;
    m_pager->setPage(_buildSolutionPage(filtered[_currentIndex], _currentIndex), 0);
    m_tabColumn->addWidget(m_pager, 1);
    m_footer = _buildSolutionFooter();
    if (m_footer)
        m_tabColumn->addWidget(m_footer);
    return tab;
}

// The light way to redraw: the page and the footer are swapped while the pills and chips above
// them stay. It falls back to a full rebuild when there is no pager, when the practice tab is on
// show, or when the filter leaves no question.
void ViewSolution::_refreshSolutionPage(int direction)
{
    if (!m_pager || !m_tabColumn || _reattempt) {
        _rebuild();
        return;
    }
    const QList<AllQuestionList> filtered = _filteredQuestions();
    if (filtered.isEmpty()) {
        _rebuild();
        return;
    }
    if (_currentIndex >= filtered.size())
        _currentIndex = 0;
    m_pager->setPage(_buildSolutionPage(filtered[_currentIndex], _currentIndex), direction);
    swapPart(m_tabColumn, m_footer, _buildSolutionFooter());
}

// Expects a question as _filteredQuestions returns it, with a practised answer already laid over
// the first. The mark decides the form: unmarked, the page shows the solution; marked, it becomes
// a small practice that hides the right answer.
QWidget *ViewSolution::_buildSolutionPage(const AllQuestionList &question, int index)
{
    const double s = testScale();
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("solutionPage"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(px(16 * s), px(4 * s), px(16 * s), px(16 * s));
    column->setSpacing(px(10 * s));
    const QString status = ResultRules::solutionStatus(question);
    const bool marked = question.id && _userMarkedIds.contains(*question.id);
    QList<QWidget *> chips;
    // The number is the position in the filtered list, counted from 1, so the same question can
    // carry another number under another filter.
    chips << new ExamChip(QStringLiteral("Q") + QString::number(index + 1), ExamChipKind::number);
    const QString answer = question.user_selected_ans.value_or(QString()).trimmed().toUpper();
    if (status == QLatin1String("correct"))
        chips << new ExamChip(QStringLiteral("Your answer: ") + answer, ExamChipKind::plus, KitIcon(IconName::checkCircle));
    else if (status == QLatin1String("wrong"))
        chips << new ExamChip(QStringLiteral("Your answer: ") + answer, ExamChipKind::minus, KitIcon(IconName::cancel));
    else
        chips << new ExamChip(QStringLiteral("Skipped"), ExamChipKind::subject, KitIcon(IconName::removeCircle));
    const QString time = ResultRules::timeTakenLabel(question, _firstAttemptTimings);
    if (!time.isEmpty())
        chips << new ExamChip(time, ExamChipKind::time, KitIcon(IconName::schedule));
    const QString marks = question.marks.value_or(QString()).trimmed();
    if (!marks.isEmpty() && marks != QLatin1String("null"))
        chips << new ExamChip(QStringLiteral("+") + marks, ExamChipKind::plus, KitIcon(IconName::addCircle));
    if (marked)
        chips << new ExamChip(QStringLiteral("Reattempt"), ExamChipKind::review, KitIcon(IconName::replay));
    // The cast holds because the list is filled above with ExamChip objects alone. A chip of
    // another type must not be added to it.
    for (QWidget *chip : std::as_const(chips))
        chip->setAccessibleName(static_cast<ExamChip *>(chip)->text());
    const QString questionText
        = (_english() ? question.question_english : question.question_hindi).value_or(QString());
    auto *card = new ExamQuestionCard(chips, _html(questionText, 220, 315));
    card->setObjectName(QStringLiteral("solutionQuestion"));
    column->addWidget(card);
    // For a marked question the tiles show the student's new choice and nothing about right or
    // wrong. A null tile stands for an option without text, so a question with two options shows
    // two tiles.
    for (int i = 0; i < kLetters.size(); ++i) {
        QWidget *option = marked ? _buildReattemptOptionTile(kLetters[i], _optionText(question, i), question)
                                 : _buildOptionCard(kLetters[i], _optionText(question, i), question);
        if (option)
            column->addWidget(option);
    }
    const QString explanation = question.explanation.value_or(QString());
    // The explanation would give the answer away, so a marked question goes without it until it
    // has been practised or the mark is removed.
    if (!marked && !explanation.trimmed().isEmpty()) {
        QPointer<ViewSolution> self(this);
        auto *toggle = new SolutionToggle(_showSolution, [self] {
            // Toggling replaces the page this button sits on, so the work waits until its click
            // handler has returned.
            QTimer::singleShot(0, self, [self] {
                if (self)
                    self->toggleExplanation();
            });
        });
        toggle->setObjectName(QStringLiteral("solutionToggle"));
        column->addWidget(toggle, 0, Qt::AlignRight);
        if (_showSolution) {
            auto *box = new SolutionExplanation(_html(explanation, 220, 315, true), QStringLiteral("Solution"));
            box->setObjectName(QStringLiteral("explanation"));
            column->addWidget(box);
        }
    }
    column->addStretch(1);
    return pageScroll(content);
}

QWidget *ViewSolution::_buildOptionCard(const QString &letter, const QString &optionText, const AllQuestionList &question)
{
    // A null result tells the caller to leave the tile out; an option of mere spaces counts as
    // having no text.
    if (optionText.trimmed().isEmpty())
        return nullptr;
    const QString state = ResultRules::optionState(letter, question);
    const ExamOptionState shown = state == QLatin1String("correct") ? ExamOptionState::correct
        : state == QLatin1String("wrong")                          ? ExamOptionState::wrong
                                                                   : ExamOptionState::none;
    auto *option = new ExamOption(letter.toUpper(), _html(optionText), shown, {});
    option->setObjectName(QStringLiteral("option") + letter);
    option->setAccessibleName(QStringLiteral("Option ") + letter + QStringLiteral(" ") + state);
    return option;
}

QWidget *ViewSolution::_buildReattemptOptionTile(
    const QString &letter, const QString &optionText, const AllQuestionList &question)
{
    if (optionText.isEmpty())
        return nullptr;
    const std::optional<qint64> id = question.id;
    const QString current = id ? _reattemptAnswers.value(*id) : QString();
    // Stored answers are in lower case, so the letter is lowered for the comparison: "b" selects
    // tile B. A question without an id has an empty current answer and matches no tile.
    const bool selected = current == letter.toLower();
    QPointer<ViewSolution> self(this);
    auto *option = new ExamOption(letter, _html(optionText), selected ? ExamOptionState::selected : ExamOptionState::none,
        [self, id, letter] {
            // Questions without an id cannot hold a practice answer.
            if (!id)
                return;
            QTimer::singleShot(0, self, [self, id, letter] {
                if (self)
                    self->tapPracticeOption(*id, letter);
            });
        });
    option->setObjectName(QStringLiteral("practice") + letter);
    option->setAccessibleName(ExamOption::spokenName(letter, optionText));
    return option;
}

QWidget *ViewSolution::_html(const QString &html, double maxH, double maxW, bool muted)
{
    // One view per text, the author's colours kept and the pictures in their place.
    return new SolutionHtmlView(html, QSizeF(maxW, maxH), muted, this);
}

QWidget *ViewSolution::_buildSolutionFooter()
{
    const QList<AllQuestionList> filtered = _filteredQuestions();
    // Must come before the clamp, whose upper bound would be -1 for an empty list and lie below
    // its lower bound.
    if (filtered.isEmpty())
        return nullptr;
    const double s = testScale();
    QPointer<ViewSolution> self(this);
    QWidget *extra = nullptr;
    const int index = std::clamp(_currentIndex, 0, int(filtered.size()) - 1);
    const AllQuestionList &question = filtered[index];
    if (reattempt) {
        extra = new QWidget;
        extra->setObjectName(QStringLiteral("practiceRow"));
        auto *column = new QVBoxLayout(extra);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(px(8 * s));
        auto *row = new QHBoxLayout;
        row->setSpacing(px(8 * s));
        row->addWidget(new TestGlyph(KitIcon(IconName::replay), 18 * s, TestColors::amber));
        row->addWidget(text(QStringLiteral("Reattempt this question"), 700, AppColor::textPrimaryColor(), 13.5 * s), 1);
        const bool marked = question.id && _userMarkedIds.contains(*question.id);
        auto *toggle = new PracticeSwitch(marked);
        toggle->setObjectName(QStringLiteral("reattemptSwitch"));
        // The handlers copy the id because the question is a reference into a list that ends with
        // this method.
        const std::optional<qint64> id = question.id;
        connect(toggle, &QAbstractButton::toggled, this, [self, id](bool on) {
            if (!id)
                return;
            // Marking swaps the footer that holds this switch, so it is done after the switch has
            // finished its own signal. Without an id there is nothing to mark.
            QTimer::singleShot(0, self, [self, id, on] {
                if (self)
                    self->_toggleUserReattempt(*id, on);
            });
        });
        row->addWidget(toggle);
        column->addLayout(row);
        // Clear and save make sense once the question is in practice form, so the buttons come
        // with the mark.
        if (marked) {
            auto *buttons = new TestSheetButtons(QStringLiteral("Clear"), QStringLiteral("Save answer"),
                [self, id] {
                    if (self && id)
                        self->clearPracticeAnswer(*id);
                },
                [self] {
                    if (self && !self->_submitting)
                        self->_submitSingleQuestionReattempt();
                },
                false, _submitting);
            buttons->setObjectName(QStringLiteral("singlePracticeButtons"));
            column->addWidget(buttons);
        }
    }
    const int count = int(filtered.size());
    // An empty function means there is no step in that direction: the first page has no previous
    // one and the last no next. The handlers read _currentIndex at the time of the tap rather than
    // the index of this build.
    auto *footer = new SolutionFooter(index + 1, count,
        index >= 1 ? std::function<void()>([self] {
            if (self)
                self->goToPage(self->_currentIndex - 1, true);
        })
                   : std::function<void()>(),
        index < count - 1 ? std::function<void()>([self] {
            if (self)
                self->goToPage(self->_currentIndex + 1, true);
        })
                          : std::function<void()>(),
        extra);
    footer->setObjectName(QStringLiteral("solutionFooter"));
    return footer;
}

// ---- Practice tab ----

QWidget *ViewSolution::_buildReattemptTab()
{
    const QList<AllQuestionList> list = _reattemptQuestions();
    // The index outlives a reload that may bring a shorter list. The caller has made sure that the
    // list is not empty, so 0 is a valid place.
    if (_reattemptIndex >= list.size())
        _reattemptIndex = 0;
    auto *tab = new QWidget;
    tab->setObjectName(QStringLiteral("reattemptTab"));
    m_tabColumn = new QVBoxLayout(tab);
    m_tabColumn->setContentsMargins(0, 0, 0, 0);
    m_tabColumn->setSpacing(0);
    m_pager = new SolutionPager;
    m_pager->setPage(_buildReattemptPage(list[_reattemptIndex], _reattemptIndex, int(list.size())), 0);
    m_tabColumn->addWidget(m_pager, 1);
    m_footer = _buildReattemptPanel();
    m_tabColumn->addWidget(m_footer);
    return tab;
}

// Counterpart of _refreshSolutionPage for the practice tab: swaps page and panel, and rebuilds in
// full when the tab is not on show, nothing has been built yet or the list is empty.
void ViewSolution::_refreshPracticePage(int direction)
{
    const QList<AllQuestionList> list = _reattemptQuestions();
    if (!m_pager || !m_tabColumn || !_reattempt || list.isEmpty()) {
        _rebuild();
        return;
    }
    if (_reattemptIndex >= list.size())
        _reattemptIndex = 0;
    m_pager->setPage(_buildReattemptPage(list[_reattemptIndex], _reattemptIndex, int(list.size())), direction);
    swapPart(m_tabColumn, m_footer, _buildReattemptPanel());
}

// Shows nothing from the first attempt: no given answer, no time, no right option. Unlike on the
// solution page the marks chip is there in any case, and the number counts across the whole test.
QWidget *ViewSolution::_buildReattemptPage(const AllQuestionList &question, int index, int count)
{
    const double s = testScale();
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("practicePage"));
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(px(16 * s), px(8 * s), px(16 * s), px(16 * s));
    column->setSpacing(px(10 * s));
    QList<QWidget *> chips;
    chips << new ExamChip(QStringLiteral("Q%1 of %2").arg(index + 1).arg(count), ExamChipKind::number);
    chips << new ExamChip(
        QStringLiteral("+") + ResultRules::markChipText(question), ExamChipKind::plus, KitIcon(IconName::addCircle));
    const QString subject = question.subject_name.value_or(QString()).trimmed();
    if (!subject.isEmpty())
        chips << new ExamChip(subject, ExamChipKind::subject);
    for (QWidget *chip : std::as_const(chips))
        chip->setAccessibleName(static_cast<ExamChip *>(chip)->text());
    const QString questionText
        = (_english() ? question.question_english : question.question_hindi).value_or(QString());
    auto *card = new ExamQuestionCard(chips, _html(questionText, 220, 315));
    column->addWidget(card);
    for (int i = 0; i < kLetters.size(); ++i) {
        if (QWidget *tile = _buildReattemptOptionTile(kLetters[i], _optionText(question, i), question))
            column->addWidget(tile);
    }
    column->addStretch(1);
    return pageScroll(content);
}

QWidget *ViewSolution::_buildReattemptPanel()
{
    const double s = testScale();
    const QList<AllQuestionList> list = _reattemptQuestions();
    const bool last = _reattemptIndex >= list.size() - 1;
    // The index is tested against the list before it is read, so a list that has become shorter
    // yields no id and Clear does nothing.
    const std::optional<qint64> id = _reattemptIndex < list.size() ? list[_reattemptIndex].id : std::nullopt;
    auto *panel = new TestFootBar(true);
    panel->setObjectName(QStringLiteral("practicePanel"));
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(px(14 * s), px(10 * s), px(14 * s), px(12 * s));
    column->setSpacing(px(8 * s));
    QPointer<ViewSolution> self(this);
    auto *buttons = new TestSheetButtons(QStringLiteral("Clear"), last ? QStringLiteral("Last question") : QStringLiteral("Save & next"),
        [self, id] {
            if (self && id)
                self->clearPracticeAnswer(*id);
        },
        last ? std::function<void()>() : std::function<void()>([self] {
            if (self)
                self->goToPracticePage(self->_reattemptIndex + 1, true);
        }),
        false, false);
    buttons->setObjectName(QStringLiteral("practiceButtons"));
    // On the last question the button remains as a faded, disabled label, and the way on is to
    // submit below.
    if (last) {
        TestKitButton::Look look = buttons->confirmButton()->look();
        look.fill = testAlpha(look.fill, 0.45);
        buttons->confirmButton()->setLook(look);
        buttons->confirmButton()->setEnabled(false);
    }
    column->addWidget(buttons);
    // While a practice is under way the button gets an empty handler and is disabled. The handler
    // asks again, as a tap may come between the flag going up and the redraw, and so does
    // _submitReattempt itself.
    auto *submit = new TestCta(QStringLiteral("Submit practice"), _submitting ? std::function<void()>() : [self] {
        if (self && !self->_submitting)
            self->_submitReattempt();
    }, KitIcon(IconName::taskAlt), _submitting, 46 * s);
    submit->setObjectName(QStringLiteral("submitPractice"));
    submit->setEnabled(!_submitting);
    column->addWidget(submit);
    KitLabel *note = text(
        QStringLiteral("Submit to see your score and review the correct answers. Your first result will not change."), 500,
        AppColor::textSecondaryColor(), 11.5 * s, 3);
    note->setAlignment(Qt::AlignCenter);
    column->addWidget(note);
    return panel;
}

// ---- Submissions ----

QCoro::Task<> ViewSolution::_submitSingleQuestionReattempt()
{
    const QList<AllQuestionList> filtered = _filteredQuestions();
    if (_submitting || _currentIndex < 0 || _currentIndex >= filtered.size() || !filtered[_currentIndex].id)
        co_return;
    // A copy, as the model, the filter or the page may change while the reply is awaited. The id
    // and the answer are held for the same reason.
    const AllQuestionList question = filtered[_currentIndex];
    const qint64 id = *question.id;
    const QString answer = _reattemptAnswers.value(id);
    if (answer.isEmpty()) {
        errorToast(QStringLiteral("Please select an answer first"));
        co_return;
    }
    QPointer<ViewSolution> self(this);
    // The flag goes up before the redraw, so the new footer already shows its buttons as busy, and
    // a second call returns at the top.
    _submitting = true;
    _refreshSolutionPage(0);
    try {
        // The record of the first attempt holds the right answer the practice is checked against.
        const TestSubmissionModel model = ResultRules::singlePractice(testId, question, answer);
        auto sendPracticeTask = sendPractice(model);
        const TestSubmissionReply reply = co_await std::move(sendPracticeTask);
        if (reply.statusCodeIsNumber(200)) {
            successToast(reply.trimmedMessageOr(QStringLiteral("Reattempt Submitted successfully")));
            // The toast appears even when the student has left; the members may be touched only
            // while the screen still exists.
            if (self) {
                // The answer is laid over the question and the mark is gone before the refresh, so
                // the page comes back as a solution that shows the practised answer. The marks are
                // stored here as well, or the question would be marked again next time.
                _practised.insert(id, answer.toLower());
                _userMarkedIds.removeAll(id);
                _storeMarks();
                _refreshSolutionPage(0);
                if (_currentIndex < _filteredQuestions().size() - 1)
                    goToPage(_currentIndex + 1, true);
            }
        } else {
            // The chosen answer stays in place, so the student can send it again without picking
            // it anew.
            errorToast(reply.trimmedMessageOr(QStringLiteral("Submission failed")));
        }
    } catch (const std::exception &error) {
        errorToast(QStringLiteral("Failed to submit reattempt: ") + QString::fromUtf8(error.what()));
    }
    // Success, refusal and exception all pass here. Without lowering the flag no further practice
    // could be sent from this screen.
    if (!self)
        co_return;
    _submitting = false;
    _refreshSolutionPage(0);
}

QCoro::Task<> ViewSolution::_submitReattempt()
{
    if (_submitting)
        co_return;
    QPointer<ViewSolution> self(this);
    _submitting = true;
    _refreshPracticePage(0);
    try {
        // The list is copied once, so that submission, tally and the total in the dialog speak of
        // the same questions even if the model changes during the wait.
        const QList<AllQuestionList> list = _reattemptQuestions();
        // The shown question's time counts up to now; its clock starts again so no second is counted twice.
        _addPracticeSeconds();
        // The tally is worked out on the device from the answers, not read from the reply. That is
        // why a result can be shown even when the backend has refused the practice.
        ResultRules::PracticeTally tally;
        const TestSubmissionModel model
            = ResultRules::fullPractice(testId, list, _reattemptAnswers, _reattemptSeconds, &tally);
        auto sendPracticeTask = sendPractice(model);
        const TestSubmissionReply reply = co_await std::move(sendPracticeTask);
        const bool accepted = reply.statusCodeIsNumber(200);
        // A refusal because the most allowed practices are done is treated like an accepted round:
        // it is recorded as done and the dialog appears, with another note. Other refusals end in
        // a toast.
        if (accepted || ResultRules::maximumReached(reply)) {
            // The exception goes to the handler below, so a failed write ends in an error toast
            // and the result dialog is not shown.
            if (!Preferences::instance().setBool(ResultRules::doneKey(testId), true))
                throw std::runtime_error("the practice could not be recorded on this device");
            if (self) {
                // Lowered before the dialog opens, not after: the wait lasts until the student
                // chooses, and the panel behind would look busy all that time.
                _submitting = false;
                _refreshPracticePage(0);
                auto showPracticeResultDialogTask = _showPracticeResultDialog(tally, accepted, int(list.size()));
                co_await std::move(showPracticeResultDialogTask);
            }
        } else {
            errorToast(reply.trimmedMessageOr(QStringLiteral("Submission failed")));
        }
    } catch (const std::exception &error) {
        errorToast(QStringLiteral("Failed to submit reattempt test: ") + QString::fromUtf8(error.what()));
    }
    // The screen may also have gone while the dialog was open, when reviewing the answers replaced
    // it.
    if (!self)
        co_return;
    _submitting = false;
    _refreshPracticePage(0);
}

QCoro::Task<> ViewSolution::_showPracticeResultDialog(ResultRules::PracticeTally tally, bool accepted, int total)
{
    QPointer<Navigator> navigator = Navigator::instance();
    // The reply can arrive when another screen covers this one or no navigator exists; then there
    // is no dialog.
    if (!navigator || !isVisible())
        co_return;
    const double s = testScale();
    auto *panel = new PracticeResultPanel;
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(px(20 * s), px(20 * s), px(20 * s), px(18 * s));
    column->setSpacing(px(10 * s));
    column->addWidget(new TestGlyph(KitIcon(IconName::taskAlt, true), 40 * s, TestColors::green), 0, Qt::AlignHCenter);
    KitLabel *heading = text(QStringLiteral("Practice submitted"), 800, AppColor::textPrimaryColor(), 18 * s);
    heading->setAlignment(Qt::AlignCenter);
    column->addWidget(heading, 0, Qt::AlignHCenter);
    const QList<std::tuple<QString, QString, QColor>> rows {
        { QStringLiteral("Score"), QString::number(ResultRules::roundHalfAway(tally.marks)), TestColors::indigo },
        { QStringLiteral("Answered"), QStringLiteral("%1/%2").arg(tally.answered).arg(total), PhonePalette::indigo },
        { QStringLiteral("Correct"), QString::number(tally.correct), TestColors::green },
        { QStringLiteral("Incorrect"), QString::number(tally.wrong), TestColors::red },
    };
    for (const auto &[label, value, color] : rows) {
        // _buildPracticeStatRow: the label, and the value in a pill of the row's colour.
        auto *row = new QHBoxLayout;
        row->addWidget(text(label, 600, AppColor::textSecondaryColor(), 14 * s), 1);
        // Navy and indigo ink would vanish on the dark surface.
        const QColor ink = AppColor::isDark() ? color.lighter(170) : color;
        auto *pill = new KitPill(value, homeFont(800, ink, 14 * s), testAlpha(color, AppColor::isDark() ? 0.28 : 0.12), 10 * s);
        pill->setPadding(12 * s, 4 * s);
        pill->setObjectName(QStringLiteral("stat") + label);
        pill->setAccessibleName(label + QLatin1Char(' ') + value);
        row->addWidget(pill);
        column->addLayout(row);
    }
    KitLabel *note = text(accepted ? QStringLiteral("Your first attempt result and rank are unchanged.")
                                   : QStringLiteral("Practice score is shown here. Your first attempt result and rank are unchanged."),
        500, AppColor::textSecondaryColor(), 12.5 * s, 3);
    note->setObjectName(QStringLiteral("practiceNote"));
    note->setAlignment(Qt::AlignCenter);
    column->addWidget(note);
    QPointer<PracticeResultPanel> guard(panel);
    auto *buttons = new TestSheetButtons(QStringLiteral("Practice again"), QStringLiteral("Review answers"),
        [navigator, guard] {
            // Closing hands the word to whoever awaits the route, and the choice is acted on
            // further down, once the dialog is closed. A panel that is already gone is left alone.
            if (navigator && guard)
                navigator->closeDialog(guard, QStringLiteral("again"));
        },
        [navigator, guard] {
            if (navigator && guard)
                navigator->closeDialog(guard, QStringLiteral("review"));
        },
        false, false);
    column->addWidget(buttons);
    if (QWidget *host = navigator->host()) {
        // Leaves 24 units on each side but does not go below 220. At scale 1 a host 360 wide gives
        // 312, one 800 wide gives 340 and one 200 wide gives 220. The height follows from the
        // width, because the note wraps.
        const int width = std::min(px(340 * s), std::max(220, host->width() - 48));
        panel->setFixedSize(width, panel->layout()->totalHeightForWidth(width));
    }
    DialogOptions options;
    // A tap beside the dialog does not close it, so the student has to pick one of the two
    // buttons.
    options.barrierDismissible = false;
    options.barrierColor = QColor(0, 0, 0, 140);
    const int route = navigator->openDialog(panel, options, QStringLiteral("PracticeResult"));
    QPointer<ViewSolution> self(this);
    auto resultTask = navigator->result(route);
    const QVariant choice = co_await std::move(resultTask);
    // The choice arrives on a later turn of the loop: the student may have left this screen by then,
    // and a replace would then remove whatever screen is on top.
    if (!stillShown(self))
        co_return;
    // Any other result, such as an empty one from a dialog closed in another way, leaves the
    // screen as it is.
    if (choice.toString() == QLatin1String("again"))
        practiceAgain();
    else if (choice.toString() == QLatin1String("review"))
        _reviewAnswers();
}

// ---- Palette ----

QCoro::Task<> ViewSolution::_showQuestionPalette()
{
    const SolutionModel *model = shownSolution();
    if (!model || !model->data || !model->data->all_question_list)
        co_return;
    QPointer<ViewSolution> self(this);
    _SolutionPalette::Inputs in;
    in.subjects = _subjects;
    // The palette gets copies with practised answers laid over them, so it shows the same status
    // as the pages and does not depend on the model while it is open.
    for (const AllQuestionList &question : *model->data->all_question_list)
        in.questions.append(_shown(question));
    in.marked = _userMarkedIds;
    in.selectedSubject = _selectedSubject;
    // The current index counts within the filtered list, whereas the palette numbers the whole
    // subject. With a filter on the two do not fit, and -1 highlights no badge.
    in.currentIndex = _filterIndex == 0 ? _currentIndex : -1;
    in.onSelect = [self](const QString &subject, int index) {
        // The sheet is closed first, so that the screen beneath is on top again when it moves to
        // the chosen question.
        if (Navigator *navigator = Navigator::instance())
            navigator->back();
        if (self)
            self->paletteSelect(subject, index);
    };
    const int total = int(in.questions.size());
    auto *palette = new _SolutionPalette(in);
    auto showTestSheetTask = showTestSheet(palette, QStringLiteral("%1 questions \u00B7 tap one to open it").arg(total),
        QStringLiteral("Question palette"));
    co_await std::move(showTestSheetTask);
}

// Starts with the selected subject open and the others collapsed. _collapsed is the only state
// that changes afterwards; the inputs stay a snapshot from the time of opening.
_SolutionPalette::_SolutionPalette(Inputs inputs, QWidget *parent)
    : QWidget(parent)
    , m_in(std::move(inputs))
{
    setObjectName(QStringLiteral("solutionPalette"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    for (const QString &subject : std::as_const(m_in.subjects)) {
        if (subject != m_in.selectedSubject)
            _collapsed.insert(subject);
    }
    _rebuild();
}

void _SolutionPalette::_rebuild()
{
    const double s = testScale();
    const bool dark = AppColor::isDark();
    const QColor slate = dark ? QColor(0xFF64748B) : PhonePalette::slateLight;
    // The mark wins over the status, so a wrong question marked for practice is amber and not red.
    auto colorOf = [&](const AllQuestionList &question) {
        if (question.id && m_in.marked.contains(*question.id))
            return TestColors::amber;
        const QString status = ResultRules::solutionStatus(question);
        return status == QLatin1String("correct") ? TestColors::green
            : status == QLatin1String("wrong")    ? TestColors::red
                                                  : slate;
    };
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(px(12 * s));
    const ResultRules::StatusCounts all = ResultRules::countStatuses(m_in.questions);
    int marked = 0;
    // A marked question counts twice in the legend, once by its status and once here: 4 correct, 3
    // incorrect, 3 skipped and 2 marked belong to 10 questions, not 12.
    for (const AllQuestionList &question : std::as_const(m_in.questions))
        marked += question.id && m_in.marked.contains(*question.id);
    auto *legend = new PaletteLegend({ { TestColors::green, QStringLiteral("Correct"), all.correct, false },
        { TestColors::red, QStringLiteral("Incorrect"), all.wrong, false },
        { slate, QStringLiteral("Skipped"), all.skipped, false },
        { TestColors::amber, QStringLiteral("Reattempt"), marked, false } });
    legend->setObjectName(QStringLiteral("paletteLegend"));
    column->addWidget(legend);
    QPointer<_SolutionPalette> self(this);
    for (const QString &subject : std::as_const(m_in.subjects)) {
        QList<AllQuestionList> questions;
        for (const AllQuestionList &question : std::as_const(m_in.questions)) {
            // Grouped by the same key and in the same order as _subjectQuestions, so the badge
            // index i is the very index paletteSelect needs.
            if (subjectOf(question) == subject)
                questions.append(question);
        }
        const ResultRules::StatusCounts counts = ResultRules::countStatuses(questions);
        const bool expanded = !_collapsed.contains(subject);
        QList<QWidget *> badges;
        // Badges are made for open sections only; a collapsed one still shows its three counts, in
        // the order correct, wrong, skipped.
        if (expanded) {
            for (int i = 0; i < questions.size(); ++i) {
                const bool current = subject == m_in.selectedSubject && i == m_in.currentIndex;
                auto *badge = new PaletteBadge(QString::number(i + 1), colorOf(questions[i]), false, current,
                    [self, subject, i] {
                        if (self && self->m_in.onSelect)
                            self->m_in.onSelect(subject, i);
                    });
                badge->setAccessibleName(subject + QStringLiteral(" question ") + QString::number(i + 1));
                badges << badge;
            }
        }
        auto *section = new PaletteSection(subject, QStringLiteral("%1 \u00B7 %2 \u00B7 %3").arg(counts.correct).arg(counts.wrong).arg(counts.skipped), expanded,
            [self, subject] {
                if (!self)
                    return;
                // Removing reports whether the subject was collapsed. If it was, the section is
                // now open; if not, it is added and closes.
                if (!self->_collapsed.remove(subject))
                    self->_collapsed.insert(subject);
                // The rebuild removes the section whose tap is being handled, so it waits for the
                // next turn of the loop.
                QTimer::singleShot(0, self, [self] {
                    if (self)
                        self->_rebuild();
                });
            },
            badges, 6);
        column->addWidget(section);
    }
    column->addStretch(1);
    if (m_content) {
        // replaceWidget hands back the old layout item, which belongs to the caller and is deleted
        // here. The old widget is not removed by it and is retired separately.
        delete layout()->replaceWidget(m_content, content);
        retire(m_content);
    } else {
        layout()->addWidget(content);
    }
    content->show();
    m_content = content;
}
