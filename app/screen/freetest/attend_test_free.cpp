/*
 * Runs the screen on which a student answers a test: a bar on top, the current question in the
 * middle and a footer with the action buttons. Taps and swipes are passed on to the session
 * object, while questions and answers are read from the shared question controller. When that
 * controller reports a change a rebuild is queued, and several changes in one turn of the event
 * loop share one rebuild. Going back or closing the window leads to _confirmCloseTest(), which
 * offers to submit the attempt once questions are loaded. The question palette is a second view of
 * the same controller, shown beside the question on a wide page and as a sheet on a narrow one.
 */
#include "app/screen/freetest/attend_test_free.h"

#include "app/context/app_routes.h"
#include "app/controller/test_attempt_controller.h"
#include "app/screen/common/exam_rules.h"
#include "app/screen/common/phone_routes.h"
#include "app/screen/paid_test_series_list/question_content.h"
#include "app/screen/common/home_style.h"
#include "app/screen/paid_courses/learn_widgets.h"
#include "app/screen/paid_test_series_list/test_widgets.h"
#include "app/theme/app_color.h"
#include "app/widget/kit/kit_label.h"
#include "app/widget/kit/label.h"
#include "app/widget/kit/spinner.h"
#include "platform/state/controller_registry.h"
#include "platform/navigation/focus_place.h"
#include "platform/navigation/navigator.h"

#include <QCloseEvent>
#include <QDebug>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The order matters: the position of a letter here is the index with which optionText() finds its
// text.
const QStringList kLetters { QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D") };

// The index must be 0 to 3, as it is not checked. Row 0 is Hindi and row 1 English, so index 2 in
// English reads option_english_c. The table holds pointers, so only the chosen text is copied, and
// an absent one gives an empty string.
QString optionText(const QuestionData &question, int index, bool english)
{
    const std::optional<QString> *values[2][4] = {
        { &question.option_hindi_a, &question.option_hindi_b, &question.option_hindi_c, &question.option_hindi_d },
        { &question.option_english_a, &question.option_english_b, &question.option_english_c,
            &question.option_english_d },
    };
    return values[english ? 1 : 0][index]->value_or(QString());
}

// Old parts go on the next turn of the loop: the tap that asked for the rebuild may still be running
// inside one of them.
void retire(QWidget *widget)
{
    if (!widget)
        return;
    // Hidden and taken from its parent at once, so it is neither seen nor found among the children
    // while it waits to be deleted.
    widget->hide();
    widget->setParent(nullptr);
    widget->deleteLater();
}

// Not visited leaves the switch and takes the slate at the end, which also serves any value
// outside the cases.
QColor classColor(ExamRules::PaletteClass kind)
{
    switch (kind) {
    case ExamRules::PaletteClass::answered:
        return TestColors::green;
    case ExamRules::PaletteClass::notAnswered:
        return TestColors::red;
    case ExamRules::PaletteClass::marked:
        return TestColors::amber;
    case ExamRules::PaletteClass::notVisited:
        break;
    }
    return TestColors::slateLight;
}

// A horizontal drag starts once it has moved this far more sideways than up or down.
constexpr double kDragSlop = 10;

} // namespace

// ---- Construction ----

AttendTestFree::AttendTestFree(AttemptArguments arguments, QWidget *parent)
    : QWidget(parent)
    , _controller(::find<TestQuestionController>())
{
    setObjectName(QStringLiteral("AttendTestFree"));
    setAutoFillBackground(true);
    QPalette palette; // only the roles set here; the rest follow the theme
    palette.setColor(QPalette::Window, AppColor::screenBackground(this));
    setPalette(palette);
    _column = new QVBoxLayout(this);
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(0);
    // The session and the column must both exist before initState(), whose first rebuild reads the
    // one and fills the other.
    _session = new AttendTestSession(std::move(arguments), this, this);
    // Queued, not drawn directly: one action may report several changes, and the report may come
    // from a handler inside a part that the rebuild takes away.
    if (_controller)
        connect(_controller, &Controller::changed, this, [this] { _scheduleRebuild(); });
    initState();
}

AttendTestFree::~AttendTestFree() = default;

// The order counts: begin() precedes the first draw because the bar and the body ask the session
// for its time and readiness. Loading comes last, so the page already has its parts while the
// questions are fetched.
void AttendTestFree::initState()
{
    _session->begin();
    _rebuild();
    _session->_load();
}

bool AttendTestFree::_onScreen() const
{
    Navigator *navigator = Navigator::instance();
    // Without a navigator the page counts as being on screen, so it also works when shown on its
    // own.
    return !navigator || navigator->contains(this);
}

// Changes the two time displays in place, without a rebuild, so focus and scroll position are left
// alone. An untimed test skips the bar but still shows the time of the question. There is no
// progress part while no question is drawn.
void AttendTestFree::_refreshClock()
{
    if (_session->isTimed() && _bar)
        _bar->setRemaining(_session->timeInSeconds());
    if (_progress)
        _progress->setTimeText(ExamRules::clockText(_session->questionSeconds()));
}

// ---- Answering and moving ----

void AttendTestFree::_onOptionTap(const QString &letter)
{
    _session->_onOptionTap(letter);
}

void AttendTestFree::_goNext()
{
    _session->_goNext();
}

void AttendTestFree::_goPrevious()
{
    _session->_goPrevious();
}

void AttendTestFree::_onFooterNext()
{
    // A true result opens the submit sheet. The button that leads here reads "Submit test" when
    // there is no next question.
    if (_session->_saveAndNext())
        showSubmitBottomSheet();
}

void AttendTestFree::_onReview()
{
    _session->_onReview();
}

void AttendTestFree::_onClear()
{
    _session->_onClear();
}

void AttendTestFree::_jumpTo(int index)
{
    _session->_jumpTo(index);
}

void AttendTestFree::_selectSubject(const QString &subject)
{
    _session->_selectSubject(subject);
}

void AttendTestFree::_toggleLanguage()
{
    _session->_toggleLanguage();
}

void AttendTestFree::_endSwipe(double velocity)
{
    const ExamRules::Swipe move = ExamRules::swipe(velocity, _dragDistance);
    // Zeroed only after swipe() has read it, so this distance is not counted again in the next
    // drag.
    _dragDistance = 0;
    if (move == ExamRules::Swipe::next)
        _goNext();
    else if (move == ExamRules::Swipe::previous)
        _goPrevious();
}

// ---- Sheets and dialogs ----

QCoro::Task<> AttendTestFree::_openPalette()
{
    // Only one palette sheet is open at a time: the flag is raised before the await and lowered
    // once the sheet has closed. The bar is rebuilt both times because it shows this state.
    if (_paletteOpen || !_controller)
        co_return;
    QPointer<AttendTestFree> self(this);
    _paletteOpen = true;
    _rebuildBar();
    auto *palette = new _ExamPalette(
        [self](int index) {
            // The sheet is closed first and the jump made afterwards; the page is checked in
            // between as it may have gone.
            if (Navigator *navigator = Navigator::instance())
                navigator->back();
            if (self)
                self->_jumpTo(index);
        },
        6);
    auto *submit = new TestCta(
        QStringLiteral("Submit test"),
        [self] {
            if (Navigator *navigator = Navigator::instance())
                navigator->back();
            if (!self)
                return;
            self->_session->_persistCurrentSelection(true);
            self->showSubmitBottomSheet();
        },
        KitIcon(IconName::check), false, 50);
    submit->setObjectName(QStringLiteral("paletteSubmit"));
    auto *foot = new QWidget;
    auto *footRow = new QVBoxLayout(foot);
    const int pad = int(16 * testScale());
    footRow->setContentsMargins(pad, pad / 2, pad, pad);
    footRow->addWidget(submit);
    const QString subtitle = attempt().title + QStringLiteral(" · ") + QString::number(_controller->questions.size())
        + QStringLiteral(" questions");
    auto showTestSheetTask = showTestSheet(palette, subtitle, QStringLiteral("Question palette"), foot);
    co_await std::move(showTestSheetTask);
    if (!self)
        co_return;
    _paletteOpen = false;
    _rebuildBar();
}

QCoro::Task<> AttendTestFree::showSubmitBottomSheet()
{
    if (_session->isSubmitting() || !_controller)
        co_return;
    QPointer<AttendTestFree> self(this);
    // Stored before the summary is counted from the controller, so the option chosen last is part
    // of the totals.
    _session->_persistCurrentSelection();
    const ExamRules::SubmitSummary summary = ExamRules::submitSummary(*_controller);
    auto *grid = new TestSummaryGrid(summary.total, summary.attempted, summary.notAttempted, summary.marked);
    grid->setObjectName(QStringLiteral("submitSummary"));
    auto *buttons = new TestSheetButtons(
        QStringLiteral("Go back"), QStringLiteral("Submit"),
        [] {
            if (Navigator *navigator = Navigator::instance())
                navigator->back();
        },
        [self] {
            // Asked again at the tap: a submission may have begun while the sheet was open, and a
            // second one must not follow it.
            if (!self || self->_session->isSubmitting())
                return;
            // The sheet goes before the submission starts, so it is not left standing over the
            // result page that _submitted() brings.
            if (Navigator *navigator = Navigator::instance())
                navigator->back();
            self->submitTestData(self->attempt().testId);
        },
        false, false);
    auto *foot = new QWidget;
    auto *footRow = new QVBoxLayout(foot);
    const int pad = int(16 * testScale());
    footRow->setContentsMargins(pad, pad / 2, pad, pad);
    footRow->addWidget(buttons);
    auto showTestSheetTask
        = showTestSheet(grid, QStringLiteral("Your answers are saved. Review the summary before you submit."),
            QStringLiteral("Submit test?"), foot);
    co_await std::move(showTestSheetTask);
}

QCoro::Task<> AttendTestFree::_confirmCloseTest()
{
    // The close button, the back guard and the closing window all lead here, so repeated calls
    // must do no harm. _closing marks a dialog that is already open, and nothing is asked while a
    // submission runs.
    if (!_onScreen() || _session->isSubmitting() || _closing)
        co_return;
    // Nothing was loaded to answer: leaving sends nothing.
    if (!_controller || _controller->questions.isEmpty()) {
        _leaveWithoutSubmitting();
        co_return;
    }
    QPointer<AttendTestFree> self(this);
    _closing = true;
    // The two handlers close the dialog with a value: false goes on with the test, true submits
    // and ends it.
    auto showTestDialogTask = showTestDialog(
        QStringLiteral("Continue test"),
        QStringLiteral("Your saved answers will be submitted and this test cannot be continued."),
        [] {
            if (Navigator *navigator = Navigator::instance())
                navigator->back(false);
        },
        [] {
            if (Navigator *navigator = Navigator::instance())
                navigator->back(true);
        },
        QStringLiteral("Close test"), QStringLiteral("Close test?"), true, false);
    const QVariant answer = co_await std::move(showTestDialogTask);
    if (!self)
        co_return;
    _closing = false;
    // An invalid QVariant reads as false, so a dialog that ends without an answer submits nothing.
    // The page is checked again because it may have been left while the dialog was open.
    if (answer.toBool() && _onScreen()) {
        auto submitTestDataTask = submitTestData(attempt().testId);
        co_await std::move(submitTestDataTask);
    }
}

void AttendTestFree::_leaveWithoutSubmitting()
{
    _session->stopClock();
    Navigator *navigator = Navigator::instance();
    if (!navigator)
        return;
    // The guard set in showEvent() refuses each step back, so it has to be removed first;
    // otherwise back() would ask about closing instead of leaving.
    navigator->setBackGuard(this, {});
    navigator->back();
}

// ---- After a submission ----

void AttendTestFree::_submitted(qint64 testId)
{
    const QVariantMap arguments
        = ResultArguments { testId, attempt().packageId, QStringLiteral("Test Series"), attempt().title, true }
              .toArguments();
    // The window and the flag are copied to locals because replace() may take this page away,
    // after which its members must not be read.
    QPointer<QWidget> window = this->window();
    const bool closeWindow = _closeWindowAfterSubmit;
    // Removed before the close() at the end, which eventFilter() could otherwise hold back again.
    if (window)
        window->removeEventFilter(this);
    if (Navigator *navigator = Navigator::instance()) {
        if (QWidget *page = AppRoutes::build(QStringLiteral("ResultPage"), arguments))
            navigator->replace(page, QStringLiteral("ResultPage"));
    }
    // Carries out the window close that was held back until the attempt was sent.
    if (closeWindow && window)
        window->close();
}

void AttendTestFree::_submissionEnded()
{
    // Forgets a held-back window close, so a later submission from the sheet does not shut the
    // window. The rebuild then brings the busy mark of the footer up to date.
    _closeWindowAfterSubmit = false;
    _scheduleRebuild();
}

// ---- Events ----

void AttendTestFree::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (Navigator *navigator = Navigator::instance()) {
        QPointer<AttendTestFree> self(this);
        // The guard answers false every time, so a step back never leaves by itself; the dialog it
        // opens decides.
        navigator->setBackGuard(this, [self] {
            if (self)
                self->_confirmCloseTest();
            return false;
        });
    }
    // Watches the window for its close event. Installing the same filter again on a later show
    // does not add a second one in Qt.
    if (QWidget *top = window(); top && top != this)
        top->installEventFilter(this);
}

void AttendTestFree::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Rebuilds only when the wide layout is gained or lost, not at each step of a resize.
    if (isWide() != _wideShown)
        _scheduleRebuild();
}

bool AttendTestFree::isWide() const
{
    // 1000 x 700 is wide, 900 x 1200 is not because it is taller than wide, and 839 x 500 falls
    // short of the minimum width.
    return width() >= 840 && width() > height();
}

// Serves two kinds of watched objects: the window, for its close event, and the widgets of the
// question pane, for swipes. The window branch returns on its own, so mouse events of the window
// are not read as swipes.
bool AttendTestFree::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == window() && watched != this) {
        // Without loaded questions there is nothing to submit, so the close goes through.
        if (event->type() == QEvent::Close && _onScreen() && _controller && !_controller->questions.isEmpty()) {
            // The window stays until the attempt is sent.
            event->ignore();
            if (!_closing && !_session->isSubmitting()) {
                _closeWindowAfterSubmit = true;
                QPointer<AttendTestFree> self(this);
                // The page is passed as a parameter and not captured: parameters are copied into
                // the coroutine's frame, while captures would die with the lambda at the end of
                // this statement, before the coroutine resumes.
                [](QPointer<AttendTestFree> self) -> QCoro::Task<> {
                    auto confirmCloseTestTask = self->_confirmCloseTest();
                    co_await std::move(confirmCloseTestTask);
                    // If nothing is being submitted by now, the wish to close is dropped; kept, it
                    // would make a later submission close the window.
                    if (self && !self->_session->isSubmitting())
                        self->_closeWindowAfterSubmit = false;
                }(self);
            }
            return true;
        }
        return false;
    }
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (mouse->button() == Qt::LeftButton) {
            // Global positions are used because presses and moves may reach different child
            // widgets, each with its own coordinates. The press itself is passed on, so options
            // can still be tapped.
            _pressAt = mouse->globalPosition();
            _lastMoveAt = _pressAt;
            _lastMoveMs = qint64(mouse->timestamp());
            _lastVelocity = 0;
            _dragDistance = 0;
            _dragging = false;
        }
        break;
    }
    case QEvent::MouseMove: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        if (!(mouse->buttons() & Qt::LeftButton))
            break;
        const QPointF at = mouse->globalPosition();
        const QPointF moved = at - _pressAt;
        // Moving 12 sideways and 5 down starts a drag; 12 sideways and 15 down does not, which
        // leaves vertical movement to scrolling. Exactly 10 is not enough.
        if (!_dragging && std::abs(moved.x()) > kDragSlop && std::abs(moved.x()) > std::abs(moved.y())) {
            _dragging = true;
            // The first step covers the whole way since the press, later ones only the way since
            // the last move, so no part is lost or passed on twice.
            _dragBy(moved.x());
        } else if (_dragging) {
            _dragBy(at.x() - _lastMoveAt.x());
        }
        const qint64 ms = qint64(mouse->timestamp());
        // Pixels per second: 8 pixels in 16 ms give 8 * 1000 / 16 = 500. Moves with the same
        // timestamp keep the former value, which avoids a division by zero.
        if (ms > _lastMoveMs)
            _lastVelocity = (at.x() - _lastMoveAt.x()) * 1000.0 / double(ms - _lastMoveMs);
        _lastMoveAt = at;
        _lastMoveMs = ms;
        // Once a drag has begun its moves are eaten, so the widget under the pointer does not
        // react to them.
        if (_dragging)
            return true;
        break;
    }
    case QEvent::MouseButtonRelease: {
        if (!_dragging)
            break;
        auto *mouse = static_cast<QMouseEvent *>(event);
        // A release long after the last move is no fling.
        const bool stale = qint64(mouse->timestamp()) - _lastMoveMs > 100;
        _dragging = false;
        // With a velocity of 0 only the distance is left for swipe() to judge by.
        _endSwipe(stale ? 0 : _lastVelocity);
        // The release is eaten as well, so a swipe that ends over an option does not choose it.
        return true;
    }
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

// A Qt event filter sees only the events of the objects it is installed on, so each child needs it
// too. Children added afterwards are not reached, which is why this is called on the finished
// pane.
void AttendTestFree::_watchSwipes(QWidget *root)
{
    root->installEventFilter(this);
    for (QWidget *child : root->findChildren<QWidget *>())
        child->installEventFilter(this);
}

// ---- Building ----

void AttendTestFree::_scheduleRebuild()
{
    // The first call raises the flag and starts the timer; further calls before _rebuild() lowers
    // it add nothing. With the page as context, the timer does not fire after the page is
    // destroyed.
    if (_rebuildQueued)
        return;
    _rebuildQueued = true;
    QTimer::singleShot(0, this, [this] { _rebuild(); });
}

void AttendTestFree::_rebuildBar()
{
    // The close, palette and submit buttons keep keyboard and reader focus across the swap.
    const FocusKeeper keep(this);
    ExamBar::Inputs in;
    const int duration = attempt().duration;
    // A duration of 30 minutes gives a total of 30 * 60 = 1800 seconds. Below 1 the attempt is
    // untimed and both values are 0.
    in.remaining = duration >= 1 ? _session->timeInSeconds() : 0;
    in.total = duration >= 1 ? duration * 60 : 0;
    QPointer<AttendTestFree> self(this);
    in.onClose = [self] {
        if (self)
            self->_confirmCloseTest();
    };
    const bool english = !_controller || _controller->selectedLanguage == QLatin1String("English");
    in.languageBadge = english ? QStringLiteral("EN") : QStringLiteral("TA");
    in.onLanguage = [self] {
        if (self)
            self->_toggleLanguage();
    };
    // On a wide page the palette stands beside the question, so the bar gets no action for opening
    // it.
    if (!isWide()) {
        in.onPalette = [self] {
            if (self)
                self->_openPalette();
        };
    }
    in.paletteOpen = _paletteOpen;
    // An untimed attempt shows 00:00 without the low-time look.
    in.lowThreshold = duration >= 1 ? lowTimeSeconds : -1;
    in.submitLabel = QStringLiteral("Submit");
    in.onSubmit = [self] {
        if (!self)
            return;
        self->_session->_persistCurrentSelection(true);
        self->showSubmitBottomSheet();
    };
    auto *bar = new ExamBar(in);
    bar->setObjectName(QStringLiteral("examBar"));
    if (_bar) {
        // replaceWidget() returns the old layout item, which now belongs to the caller, hence the
        // delete. The widget inside is not deleted with it and is left to retire().
        delete _column->replaceWidget(_bar, bar);
        retire(_bar);
    } else {
        _column->insertWidget(0, bar);
    }
    // A part added to a shown screen is shown with it at once, not on a later turn of the loop.
    bar->show();
    _bar = bar;
}

void AttendTestFree::_rebuild()
{
    // An answer, a move or a new language rebuilds the bar, body and footer: focus stays on the same
    // control (the option just chosen, Save & next), never thrown to the bar's first button.
    const FocusKeeper keep(this);
    // Lowered at the start, so a change reported during this rebuild can queue another one.
    _rebuildQueued = false;
    _wideShown = isWide();
    _rebuildBar();
    std::optional<qint64> question;
    if (_controller) {
        if (const auto current = _controller->getCurrentQuestion())
            question = current->id ? *current->id : -1;
    }
    // The offset is kept only when the same question is drawn again, as after choosing an option;
    // another question starts at the top. It must be read before the pointers below are cleared.
    const int scroll = (_paneScroll && question == _shownQuestion) ? _paneScroll->verticalScrollBar()->value() : 0;
    // Both point into the old body. _buildBody() sets them again only when it builds a question
    // pane, so they stay null for the spinner and the empty card.
    _progress = nullptr;
    _paneScroll = nullptr;
    QWidget *body = _buildBody();
    if (_body) {
        delete _column->replaceWidget(_body, body);
        retire(_body);
    } else {
        _column->addWidget(body, 1);
    }
    body->show();
    _body = body;
    QWidget *footer = _buildFooter();
    if (_footer) {
        // Without a new footer there is nothing to swap in, and the old one leaves the layout when
        // retire() takes its parent away.
        if (footer) {
            delete _column->replaceWidget(_footer, footer);
        }
        retire(_footer);
    } else if (footer) {
        _column->addWidget(footer);
    }
    if (footer)
        footer->show();
    _footer = footer;
    _shownQuestion = question;
    if (_paneScroll) {
        QPointer<QScrollArea> pane = _paneScroll;
        // Waits for the next turn of the loop, when the layout has given the pane its height; set
        // now, the value could be cut to the range of a pane not yet laid out.
        QTimer::singleShot(0, this, [pane, scroll] {
            if (pane)
                pane->verticalScrollBar()->setValue(scroll);
        });
        // The question shown counts as visited once it is on screen.
        QPointer<TestQuestionController> controller = _controller;
        QTimer::singleShot(0, this, [controller] {
            if (controller) {
                // Looked up when the timer fires and not captured, since the current question may
                // have changed by then.
                if (const auto current = controller->getCurrentQuestion())
                    controller->markAsVisited(current->id);
            }
        });
    }
}

QWidget *AttendTestFree::_buildBody()
{
    const double s = testScale();
    auto centred = [](QWidget *child) {
        auto *holder = new QWidget;
        auto *layout = new QVBoxLayout(holder);
        layout->setContentsMargins(16, 16, 16, 16);
        layout->addStretch(1);
        layout->addWidget(child, 0, Qt::AlignHCenter);
        layout->addStretch(1);
        return holder;
    };
    // Tested before the empty list: until loading ends there may be no questions, and the page
    // would wrongly say that the test has none.
    if (!_controller || !_session->isReady() || _controller->isLoading)
        return centred(new Spinner(TestColors::indigo, 3, int(36 * s)));
    if (_controller->questions.isEmpty()) {
        auto *holder = new QWidget;
        auto *layout = new QVBoxLayout(holder);
        layout->setContentsMargins(int(16 * s), int(24 * s), int(16 * s), int(16 * s));
        layout->setSpacing(int(16 * s));
        auto *card = new LearnEmptyCard(KitIcon(IconName::quiz), QStringLiteral("No questions available"),
            QStringLiteral("This test has no questions yet. Please try again later."));
        layout->addWidget(card);
        QPointer<AttendTestFree> self(this);
        auto *back = new TestCta(QStringLiteral("Go back"), [self] {
            if (self)
                self->_leaveWithoutSubmitting();
        }, KitIcon(IconName::arrowBack));
        back->setObjectName(QStringLiteral("emptyGoBack"));
        layout->addWidget(back);
        layout->addStretch(1);
        return holder;
    }
    const std::optional<QuestionData> question = _controller->getCurrentQuestion();
    // There are questions, but the controller gives none for its current position.
    if (!question) {
        auto *label = kitLabel(QStringLiteral("Invalid question index"),
            homeFont(500, AppColor::textSecondaryColor(), 14 * s));
        return centred(label);
    }
    QWidget *pane = _buildQuestionPane();
    if (!isWide())
        return pane;
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(pane, 1);
    auto *side = new TestBox(KitDecoration { AppColor::surfaceColor(), 0, AppColor::borderColor(), 1, {} });
    side->setObjectName(QStringLiteral("paletteSidePanel"));
    side->setFixedWidth(300);
    auto *sideColumn = new QVBoxLayout(side);
    sideColumn->setContentsMargins(16, 16, 16, 16);
    sideColumn->setSpacing(12);
    KitLabel *heading = kitLabel(QStringLiteral("Question palette"), homeFont(700, AppColor::textPrimaryColor(), 15));
    heading->setAccessibleName(QStringLiteral("Question palette"));
    sideColumn->addWidget(heading);
    auto *scroll = new QScrollArea;
    testClearScrollArea(scroll);
    scroll->setWidgetResizable(true);
    QPointer<AttendTestFree> self(this);
    // Unlike the palette in the sheet, there is nothing to close before the jump, and it is laid
    // out in five columns instead of six.
    scroll->setWidget(new _ExamPalette([self](int index) {
        if (self)
            self->_jumpTo(index);
    }, 5));
    sideColumn->addWidget(scroll, 1);
    layout->addWidget(side);
    return row;
}

QWidget *AttendTestFree::_buildQuestionPane()
{
    const double s = testScale();
    // Dereferenced without a check because _buildBody() calls this only after it has found a
    // current question.
    const QuestionData question = *_controller->getCurrentQuestion();
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("questionPane"));
    auto *column = new QVBoxLayout(content);
    const int pad = int(16 * s);
    column->setContentsMargins(pad, int(12 * s), pad, pad);
    column->setSpacing(int(12 * s));
    QPointer<AttendTestFree> self(this);
    const QStringList subjects = _controller->getSubjects();
    if (!subjects.isEmpty()) {
        QStringList badges;
        for (const QString &subject : subjects) {
            QList<int> indexes;
            for (int i = 0; i < _controller->questions.size(); ++i) {
                if (_controller->questions[i].subject_name == subject)
                    indexes << i;
            }
            // The badge reads answered over total: 3 answered out of 10 in a subject give "3/10".
            const int answered = ExamRules::counts(*_controller, indexes).answered;
            badges << QString::number(answered) + QLatin1Char('/') + QString::number(indexes.size());
        }
        // indexOf() gives -1 when the current subject is absent or not in the list; max() turns
        // that into the first pill.
        const int selected = std::max(0, int(subjects.indexOf(_controller->currentSubject.value_or(QString()))));
        auto *pills = new ExamSectionPills(subjects, badges, selected, [self, subjects](int index) {
            if (self && index >= 0 && index < subjects.size())
                self->_selectSubject(subjects[index]);
        });
        pills->setObjectName(QStringLiteral("sectionPills"));
        column->addWidget(pills);
    }
    // Kept in a member so that _refreshClock() can change its time text without a rebuild.
    _progress
        = new ExamProgress(_controller->currentQuestionNumberInSubject(), _controller->currentSubjectQuestionCount(),
            KitIcon(IconName::schedule), ExamRules::clockText(_session->questionSeconds()));
    _progress->setObjectName(QStringLiteral("examProgress"));
    const QString progressLabel = QStringLiteral("Question %1 of %2")
                              .arg(_controller->currentQuestionNumberInSubject())
                              .arg(_controller->currentSubjectQuestionCount());
    _progress->setAccessibleName(progressLabel);
    column->addWidget(_progress);
    const bool english = _controller->selectedLanguage == QLatin1String("English");
    const QString text = (english ? question.question_english : question.question_hindi).value_or(QString());
    auto *card = new ExamQuestionCard(_questionChips(question), QuestionContent::renderHtml(text, this));
    card->setObjectName(QStringLiteral("questionCard"));
    column->addWidget(card);
    for (const QString &letter : kLetters)
        column->addWidget(_buildOptionTile(letter, question));
    column->addStretch(1);
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("questionScroll"));
    testClearScrollArea(scroll);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    _paneScroll = scroll;
    _watchSwipes(scroll);
    return scroll;
}

QList<QWidget *> AttendTestFree::_questionChips(const QuestionData &question) const
{
    QList<QWidget *> chips;
    chips << new ExamChip(
        QStringLiteral("Q") + QString::number(_controller->currentQuestionNumberInSubject()), ExamChipKind::number);
    chips << new ExamChip(QStringLiteral("+") + ExamRules::markText(attempt().perQuestionMark), ExamChipKind::plus,
        KitIcon(IconName::addCircle));
    // U+2212 is the minus sign proper, not the hyphen of the keyboard.
    chips << new ExamChip(QString(QChar(0x2212)) + ExamRules::negativeLabel(attempt().negativeMark),
        ExamChipKind::minus, KitIcon(IconName::removeCircle));
    const QString subject = question.subject_name.value_or(QString()).trimmed();
    if (!subject.isEmpty())
        chips << new ExamChip(subject, ExamChipKind::subject);
    if (_controller->isMarkedForReview(question.id))
        chips << new ExamChip(QStringLiteral("Marked for review"), ExamChipKind::review, KitIcon(IconName::flag));
    return chips;
}

QWidget *AttendTestFree::_buildOptionTile(const QString &letter, const QuestionData &question)
{
    const bool english = _controller->selectedLanguage == QLatin1String("English");
    const QString text = optionText(question, int(kLetters.indexOf(letter)), english);
    const QString stored = _controller->getSelectedOption(question.id).value_or(QString());
    const QString chosen = _session->currentSelection();
    // The session's current choice wins over the stored answer. With "B" stored and "C" just
    // chosen only C is marked; with no current choice the stored B is.
    const bool selected = letter == chosen || (chosen.isEmpty() && stored == letter);
    QPointer<AttendTestFree> self(this);
    auto *option = new ExamOption(letter, QuestionContent::renderHtml(text, this, 80, 150),
        selected ? ExamOptionState::selected : ExamOptionState::none, [self, letter] {
            if (self)
                self->_onOptionTap(letter);
        });
    option->setObjectName(QStringLiteral("option") + letter);
    option->setAccessibleName(ExamOption::spokenName(letter, text));
    return option;
}

// Gives null while there is no question for the buttons to act on; _rebuild() takes that as having
// no footer and retires the old one.
QWidget *AttendTestFree::_buildFooter()
{
    if (!_controller || !_session->isReady() || _controller->questions.isEmpty())
        return nullptr;
    const std::optional<QuestionData> question = _controller->getCurrentQuestion();
    if (!question)
        return nullptr;
    QPointer<AttendTestFree> self(this);
    auto *footer = new ExamFooter(
        _controller->isMarkedForReview(question->id),
        [self] {
            if (self)
                self->_onReview();
        },
        [self] {
            if (self)
                self->_onClear();
        },
        _controller->hasNextQuestion() ? QStringLiteral("Save & next") : QStringLiteral("Submit test"),
        [self] {
            if (self)
                self->_onFooterNext();
        },
        QStringLiteral("Review"), QStringLiteral("Clear"));
    footer->setObjectName(QStringLiteral("examFooter"));
    // Set on each build, because the footer is made anew and would not know that a submission is
    // running.
    footer->nextButton()->setBusy(_session->isSubmitting());
    return footer;
}

// ---- Palette ----

_ExamPalette::_ExamPalette(std::function<void(int)> onSelect, int columns, QWidget *parent)
    : QWidget(parent)
    , _onSelect(std::move(onSelect))
    , _columns(columns)
    , _controller(::find<TestQuestionController>())
{
    setObjectName(QStringLiteral("examPalette"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (_controller) {
        connect(_controller, &Controller::changed, this, [this] {
            // Joins several changes into one rebuild per turn of the loop, as the page does. The
            // palette listens by itself because the one in the sheet is not part of the page's
            // rebuild.
            if (_queued)
                return;
            _queued = true;
            QTimer::singleShot(0, this, [this] { _rebuild(); });
        });
    }
    _rebuild();
}

void _ExamPalette::_rebuild()
{
    _queued = false;
    if (!_controller)
        return;
    const TestQuestionController &c = *_controller;
    const QStringList subjects = c.getSubjects();
    // Done on the first build only: all subjects except the current one start folded. Later builds
    // keep what the user has opened or folded, even when the current subject changes.
    if (!_initialised) {
        _initialised = true;
        for (const QString &subject : subjects) {
            if (subject != c.currentSubject.value_or(QString()))
                _collapsed.insert(subject);
        }
    }
    const double s = testScale();
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(int(12 * s));
    const ExamRules::Counts all = ExamRules::counts(c);
    auto *legend = new PaletteLegend({ { TestColors::green, QStringLiteral("Answered"), all.answered, false },
        { TestColors::red, QStringLiteral("Not answered"), all.notAnswered, false },
        { TestColors::amber, QStringLiteral("Marked for review"), all.marked, false },
        { QColor(), QStringLiteral("Not visited"), all.notVisited, true } });
    legend->setObjectName(QStringLiteral("paletteLegend"));
    column->addWidget(legend);
    QPointer<_ExamPalette> self(this);
    for (const QString &subject : subjects) {
        QList<int> indexes;
        for (int i = 0; i < c.questions.size(); ++i) {
            if (c.questions[i].subject_name == subject)
                indexes << i;
        }
        const ExamRules::Counts counts = ExamRules::counts(c, indexes);
        // The numbers follow the order of the legend: answered, not answered, marked, not visited,
        // as in "4 · 1 · 2 · 3".
        const QString subtitle = QStringList { QString::number(counts.answered), QString::number(counts.notAnswered),
            QString::number(counts.marked), QString::number(counts.notVisited) }
                                     .join(QStringLiteral(" · "));
        const bool expanded = !_collapsed.contains(subject);
        QList<QWidget *> badges;
        // A folded subject gets no badges at all, so only open sections cost widgets.
        if (expanded) {
            // This counts within the subject and is what the badge shows, while the index is the
            // place in the whole list and is what gets selected. If a subject's first question is
            // at index 20, its badge reads 1 and selects 20.
            int number = 0;
            for (int index : indexes) {
                const ExamRules::PaletteClass kind = ExamRules::classify(c, c.questions[index]);
                auto *badge = new PaletteBadge(QString::number(++number), classColor(kind),
                    kind == ExamRules::PaletteClass::notVisited, index == c.currentQuestionIndex, [self, index] {
                        if (self && self->_onSelect)
                            self->_onSelect(index);
                    });
                badge->setAccessibleName(subject + QStringLiteral(" question ") + QString::number(number));
                badges << badge;
            }
        }
        auto *section = new PaletteSection(subject, subtitle, expanded, [self, subject] {
            if (!self)
                return;
            // remove() tells whether the subject was folded. If it was, removing it opens the
            // section; if not, it is inserted and so folded.
            if (!self->_collapsed.remove(subject))
                self->_collapsed.insert(subject);
            // This replaces the section whose handler is still running; retire() puts off its
            // deletion until the handler has returned.
            self->_rebuild();
        }, badges, _columns);
        column->addWidget(section);
    }
    column->addStretch(1);
    if (_content) {
        delete layout()->replaceWidget(_content, content);
        retire(_content);
    } else {
        layout()->addWidget(content);
    }
    content->show();
    _content = content;
}
