/*
 * Shows a test being taken and turns the student's actions into calls on the attempt run, which
 * holds questions, answers, marks and clocks. After a change the whole body is built again from
 * the run's state by _rebuild; between rebuilds only the clock texts are updated in place. Dialogs
 * are coroutines that share _ask, so the screen may be gone when one resumes and has to be checked
 * before use. Leaving goes through _close or _submitted, which set m_leaving so that the back
 * guard lets the navigation through.
 */
#include "desktop_test_attempt_screen.h"

#include "app/desktop/kit/desktop_bars.h"
#include "app/desktop/kit/desktop_buttons.h"
#include "app/desktop/kit/desktop_card.h"
#include "app/desktop/kit/desktop_dialog.h"
#include "app/desktop/kit/desktop_indicators.h"
#include "app/desktop/kit/desktop_net_image.h"
#include "app/desktop/kit/desktop_style.h"
#include "app/desktop/kit/desktop_theme.h"
#include "app/desktop/online_tests/desktop_attempt_widgets.h"
#include "app/desktop/online_tests/desktop_test_texts.h"
#include "app/desktop/online_tests/result/desktop_test_result_screen.h"
#include "app/desktop/shell/components/desktop_screen_parts.h"
#include "app/desktop/shell/components/purchase_routing.h"
#include "app/widget/kit/body_slot.h"
#include "app/widget/deferred_retry.h"
#include "app/widget/kit/kit_icon.h"
#include "app/widget/kit/kit_label.h"
#include "app/widget/kit/spinner.h"
#include "platform/async/clock.h"
#include "platform/navigation/modal_block.h"
#include "platform/navigation/navigator.h"

#include <QApplication>
#include <QCoroTimer>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTextDocumentFragment>
#include <QToolButton>
#include <QVBoxLayout>

using namespace DesktopAttemptParts;

namespace {

std::function<void(const QString &, const QString &)> &noticePresenter()
{
    // One presenter for the whole process, returned by reference so that the setter can replace it
    // and _notice can call it.
    static std::function<void(const QString &, const QString &)> presenter;
    return presenter;
}

QString trimmedOr(const std::optional<QString> &text)
{
    return text.value_or(QString()).trimmed();
}

// Names a focusable part of the body where its object name is not unique (squares, subject tabs).
constexpr const char *kFocusKey = "attemptFocusKey";

QString focusKeyOf(const QWidget *widget)
{
    // The property wins over the object name, because all squares, and all subject tabs, share one
    // name.
    const QString key = widget->property(kFocusKey).toString();
    return key.isEmpty() ? widget->objectName() : key;
}

// The part of a fresh body that stands where the focused one stood: the same control, or the one that
// took its place (Unmark gone after unmarking, Save & next turned into Submit test).
QWidget *focusCounterpart(QWidget *body, const QString &key)
{
    static const QHash<QString, QString> replacedBy { { QStringLiteral("attemptUnmark"), QStringLiteral("attemptMarkNext") },
        { QStringLiteral("attemptSaveNext"), QStringLiteral("attemptSubmitLast") },
        { QStringLiteral("attemptSubmitLast"), QStringLiteral("attemptSaveNext") } };
    // The control itself is looked for through the whole body before its replacement is tried. A
    // key without a replacement yields an empty string, which is skipped, since it would match any
    // unnamed widget.
    for (const QString &wanted : { key, replacedBy.value(key) }) {
        if (wanted.isEmpty())
            continue;
        const QList<QWidget *> widgets = body->findChildren<QWidget *>();
        for (QWidget *widget : widgets) {
            // Parts that cannot take focus are passed over even when the name fits.
            if (widget->focusPolicy() != Qt::NoFocus && focusKeyOf(widget) == wanted)
                return widget;
        }
    }
    // For a square that is no longer there, the grid's Tab stop stands in, so focus at least stays
    // in the palette.
    if (key.startsWith(QLatin1String("palette_"))) {
        if (auto *grid = body->findChild<PaletteGrid *>(); grid && grid->tabStop() >= 0)
            return grid->boxes().value(grid->tabStop());
    }
    // Null tells _rebuild to put the focus on the screen itself.
    return nullptr;
}

} // namespace

// Applies to every screen of this kind, not to one. An empty function brings back the snack
// message.
void DesktopTestAttemptScreen::setNoticePresenter(std::function<void(const QString &, const QString &)> presenter)
{
    noticePresenter() = std::move(presenter);
}

DesktopTestAttemptScreen::DesktopTestAttemptScreen(
    const TestSeries &test, const QString &title, bool practice, QWidget *parent)
    : QWidget(parent)
    , test(test)
    , title(title)
    , practice(practice)
    , m_run(new DesktopAttemptRun(test, practice, this, this))
{
    setObjectName(QStringLiteral("desktopTestAttemptScreen"));
    setAccessibleName(test.title.value_or(title));

    auto *content = new QWidget;
    m_column = desktopPageColumn(content);
    // An empty body has to stand in the column first, because _rebuild replaces an existing body
    // and does not add one.
    m_body = new QWidget;
    m_column->addWidget(m_body, 1);
    desktopPageScope(this, content);
    // Built before the questions are asked for, so the page has content from the start.
    _rebuild();
    _loadQuestions();
}

DesktopTestAttemptScreen::~DesktopTestAttemptScreen()
{
    // Stopped first, while the screen's members and child widgets still exist.
    m_run->stopClocks();
}

void DesktopTestAttemptScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A show event comes each time the screen appears again; the guard needs to be set only once.
    if (m_started)
        return;
    m_started = true;
    // Going back (the key or the gesture) asks first; only the screen's own ways out close it.
    if (Navigator *navigator = Navigator::instance()) {
        // The guard is kept by the navigator and may be called after the screen is gone, so it
        // holds a QPointer and not this.
        QPointer<DesktopTestAttemptScreen> self(this);
        navigator->setBackGuard(this, [self] {
            // True lets the way back go ahead: the screen is gone already or has decided to close.
            // In every other case the guard answers false and leaves it to the dialog.
            if (!self || self->m_leaving)
                return true;
            // A second press of back while a question is open must not stack another dialog on it.
            if (!self->m_dialog)
                self->_confirmLeave();
            return false;
        });
    }
}

void DesktopTestAttemptScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The overlay stands in no layout, so it has to be resized by hand to keep covering the page.
    if (m_overlay)
        m_overlay->setGeometry(m_overlay->parentWidget()->rect());
    // The palette column and the compact sizes follow the width.
    const int wide = width() >= 1200 + 48 ? 1 : 0;
    // The body is built again only when the width crosses 1248 px, not on every resize step: at
    // 1247 the palette is 300 px wide, at 1248 it is 340.
    if (m_wide != wide) {
        m_wide = wide;
        // While loading, the body is just a spinner that does not depend on the width.
        if (!m_run->_loading)
            _rebuild();
    }
}

// False once leaving has begun, even if the navigator still holds the screen. Coroutines ask this
// after a wait, before they act on an answer.
bool DesktopTestAttemptScreen::_shown() const
{
    Navigator *navigator = Navigator::instance();
    return !m_leaving && navigator && navigator->contains(this);
}

// Stops the clocks in any case; the rest happens only while the navigator holds the screen. The
// result goes to whoever opened it.
void DesktopTestAttemptScreen::_close(const QVariant &result)
{
    m_run->stopClocks();
    Navigator *navigator = Navigator::instance();
    if (!navigator || !navigator->contains(this))
        return;
    // Has to come before back(), whose guard would otherwise ask the student again and hold the
    // screen.
    m_leaving = true;
    if (!navigator->isDialogOpen())
        navigator->back(result);
}

void DesktopTestAttemptScreen::_refreshClockTexts()
{
    // The last five minutes are red: 300 seconds left is red, 301 is not. A test without a limit
    // never is.
    const bool red = m_run->_durationSeconds && m_run->_timeLeft() <= 300;
    // The chip's colour, icon and text are set when it is built, so a change of colour needs a
    // rebuild. That also writes fresh clock texts, hence the return.
    if (m_timerChip && m_timerChip->property("red").toBool() != red) {
        _rebuild();
        return;
    }
    // The label pointers are null while the body shows the spinner or the empty state, and the
    // countdown label is null for an untimed test.
    if (m_timerText && m_run->_durationSeconds)
        m_timerText->setText(DesktopTestTexts::formatTime(m_run->_timeLeft()));
    if (m_questionClock)
        m_questionClock->setText(
            DesktopTestTexts::formatTime(m_run->_currentQuestionSeconds()) + QStringLiteral(" on this question"));
}

void DesktopTestAttemptScreen::_notice(const QString &title, const QString &text)
{
    // A presenter that is set takes the message over completely; no snack is shown beside it.
    if (noticePresenter()) {
        noticePresenter()(title, text);
        return;
    }
    DesktopSnackOptions options;
    options.place = DesktopSnackPlace::top;
    options.duration = std::chrono::seconds(5);
    options.maxWidth = 520;
    // A newer notice takes the place of the one on display and does not wait behind it.
    options.replaceCurrent = true;
    desktopSnack(title, text, options);
}

// ---- Dialogs, leaving ----

QWidget *DesktopTestAttemptScreen::_dialogPanel(
    const QString &title, QWidget *content, const QList<QPushButton *> &buttons)
{
    // A list of QPushButton pointers does not convert to a list of QWidget pointers, so they are
    // copied one by one, in the order they will stand.
    QList<QWidget *> actions;
    for (QPushButton *made : buttons)
        actions.append(made);
    auto *dialog = new DesktopDialogPanel(title, content, actions);
    dialog->setMaximumWidth(520);
    return dialog;
}

// Opens the dialog, waits for its result and returns it; an invalid QVariant means that no answer
// was given. The dialog is handed over by the caller and must not be used by it afterwards.
QCoro::Task<QVariant> DesktopTestAttemptScreen::_ask(QWidget *dialog)
{
    Navigator *navigator = Navigator::instance();
    if (!navigator) {
        // With no navigator nobody else would take the dialog, so it is deleted here.
        delete dialog;
        co_return QVariant();
    }
    DialogOptions options;
    // A click beside the dialog must not count as an answer.
    options.barrierDismissible = false;
    // Set before the dialog opens, so that the back guard and _dropOpenQuestion can tell that a
    // question is open.
    m_dialog = dialog;
    const int route = navigator->openDialog(dialog, options, dialog->objectName());
    // The screen can be destroyed during the waits below. From here on its members are touched
    // only after self has been tested.
    QPointer<DesktopTestAttemptScreen> self(this);
    auto resultTask = navigator->result(route);
    const QVariant answer = co_await std::move(resultTask);
    // Go on after the navigator has finished closing the dialog, not inside it.
    auto sleepForTask = QCoro::sleepFor(std::chrono::milliseconds(0));
    co_await std::move(sleepForTask);
    if (self)
        m_dialog = nullptr;
    co_return answer;
}

// Asks what to do on leaving. True means that the screen is being left or a submission was
// started; false means that the student stays or that nothing could be asked.
QCoro::Task<bool> DesktopTestAttemptScreen::_confirmLeave()
{
    // During a submission, or after time has run out, there is no choice left to offer.
    if (m_run->_submitting || m_run->_timeUp)
        co_return false;
    QPointer<DesktopTestAttemptScreen> self(this);
    // Only a timed test warns that the clock goes on while the student is away.
    auto *text = kitLabel(m_run->_durationSeconds
            ? QStringLiteral("Your answers are saved on this PC. You can come back and continue, "
                             "but the timer keeps running while you are away.")
            : QStringLiteral("Your answers are saved on this PC. You can come back and continue later."),
        DesktopTheme::dialogContent(), 4);
    text->setFixedWidth(440);
    QPushButton *stay = button(
        QStringLiteral("Stay"), DesktopButtonStyle::themed(DesktopButtonKind::text), QStringLiteral("leaveStay"));
    QPushButton *save = button(QStringLiteral("Save and exit"), outlined(), QStringLiteral("leaveSaveAndExit"));
    QPushButton *submit = button(QStringLiteral("Submit test"), filled(), QStringLiteral("leaveSubmit"));
    QWidget *dialog = _dialogPanel(QStringLiteral("Leave this test?"), text, { stay, save, submit });
    dialog->setObjectName(QStringLiteral("leaveTestDialog"));
    // The dialog is the context object of these connections, so they end with it. Each button
    // closes it with the word that the code after the wait compares.
    connect(stay, &QPushButton::clicked, dialog,
        [dialog] { Navigator::instance()->closeDialog(dialog, QStringLiteral("stay")); });
    connect(save, &QPushButton::clicked, dialog,
        [dialog] { Navigator::instance()->closeDialog(dialog, QStringLiteral("save")); });
    connect(submit, &QPushButton::clicked, dialog,
        [dialog] { Navigator::instance()->closeDialog(dialog, QStringLiteral("submit")); });
    auto askTask = _ask(dialog);
    // A dialog closed without an answer gives an empty string, which matches neither word and so
    // counts as staying.
    const QString choice = (co_await std::move(askTask)).toString();
    // The order matters: self is tested before _shown is called on it. The screen may also have
    // begun to leave while the dialog was open.
    if (!self || !self->_shown())
        co_return false;
    if (choice == QLatin1String("save")) {
        auto saveDraftTask = _saveDraft();
        // The draft is written before the screen closes, since the dialog promised that the
        // answers are kept.
        co_await std::move(saveDraftTask);
        // Saving is a second wait, so the screen has to be checked again. The choice to leave was
        // made, hence true.
        if (!self)
            co_return true;
        if (m_run->_clock)
            m_run->_clock->stop();
        _close(true);
        co_return true;
    }
    if (choice == QLatin1String("submit")) {
        // The submission is not waited for, so true says only that it was started, not that it
        // went through.
        _submit(false);
        co_return true;
    }
    co_return false;
}

// ---- Questions the attempt asks ----

QCoro::Task<bool> DesktopTestAttemptScreen::_askContinuePractice(int restored, int total)
{
    // Returns true to go on with the saved answers and false to start afresh. The counts come from
    // the caller: 12 and 50 read as "You answered 12 of 50 questions".
    auto *text = kitLabel(QStringLiteral("You answered %1 of %2 questions in an unfinished practice attempt on this PC.")
                              .arg(restored)
                              .arg(total),
        DesktopTheme::dialogContent(), 4);
    text->setFixedWidth(400);
    QPushButton *again = button(QStringLiteral("Start again"), outlined(), QStringLiteral("practiceStartAgain"));
    QPushButton *resume = button(QStringLiteral("Continue"), filled(), QStringLiteral("practiceContinue"));
    QWidget *dialog = _dialogPanel(QStringLiteral("Continue your practice?"), text, { again, resume });
    connect(again, &QPushButton::clicked, dialog, [dialog] { Navigator::instance()->closeDialog(dialog, false); });
    connect(resume, &QPushButton::clicked, dialog, [dialog] { Navigator::instance()->closeDialog(dialog, true); });
    auto askTask = _ask(dialog);
    const QVariant answer = co_await std::move(askTask);
    // Closed without an answer: keep the work.
    co_return !answer.isValid() || answer.toBool();
}

QCoro::Task<bool> DesktopTestAttemptScreen::_askSubmit()
{
    // Asks for a final yes and shows three counts taken from the run at the moment the dialog is
    // built. They do not change while it is open.
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    auto *text = kitLabel(QStringLiteral("Once submitted, this attempt will be saved and cannot be changed."),
        DesktopTheme::dialogContent(), 3);
    text->setFixedWidth(420);
    column->addWidget(text);
    auto *tiles = new QHBoxLayout;
    tiles->setSpacing(10);
    // One colour serves both parts of a tile: at a tenth of its strength as the background, at
    // full strength for the number.
    const auto tile = [](int count, const QString &caption, QRgb color) {
        auto *box = new FilledBox(DesktopColors::withOpacity(color, 0.10), 12);
        auto *inner = new QVBoxLayout(box);
        inner->setContentsMargins(12, 10, 12, 10);
        inner->setSpacing(2);
        inner->addWidget(kitLabel(QString::number(count), DesktopText::metric().withColor(QColor::fromRgba(color))));
        inner->addWidget(kitLabel(caption, DesktopText::small()));
        return box;
    };
    tiles->addWidget(tile(m_run->_answeredCount(), QStringLiteral("Answered"), kAnswered));
    // Uses the grey of unvisited squares and not the red of the palette's "not answered".
    tiles->addWidget(tile(m_run->_notAnsweredCount(), QStringLiteral("Not answered"), kNotVisitedText));
    tiles->addWidget(tile(m_run->_reviewCount(), QStringLiteral("Review"), kReviewAmber));
    column->addLayout(tiles);
    QPushButton *again = button(QStringLiteral("Review Again"), outlined(), QStringLiteral("submitReviewAgain"));
    QPushButton *confirm = button(QStringLiteral("Submit"), filled(), QStringLiteral("submitConfirm"));
    QWidget *dialog = _dialogPanel(QStringLiteral("Submit test?"), content, { again, confirm });
    dialog->setObjectName(QStringLiteral("submitTestDialog"));
    connect(again, &QPushButton::clicked, dialog, [dialog] { Navigator::instance()->closeDialog(dialog, false); });
    connect(confirm, &QPushButton::clicked, dialog, [dialog] { Navigator::instance()->closeDialog(dialog, true); });
    auto askTask = _ask(dialog);
    const QVariant answer = co_await std::move(askTask);
    // No answer converts to false, so a dialog that is closed from outside never submits.
    // _askContinuePractice reads the same case the other way round, as a yes.
    co_return answer.toBool() == true;
}

// Tells the student that the server did not take the submission and waits until the message is
// closed. The outcome is taken by value, because a reference could dangle once the coroutine has
// been suspended.
QCoro::Task<> DesktopTestAttemptScreen::_showSubmitFailure(DesktopAttemptScoring::Outcome outcome)
{
    // The outcome's own message comes first. What follows depends on whether another try can help:
    // saved answers if so, a contact for help if the server refused.
    auto *text = kitLabel(outcome.message
            + (outcome.retryable ? QStringLiteral("\n\nYour answers are saved on this PC. Nothing has been lost.")
                                 : QStringLiteral("\n\nIf you think this is a mistake, contact Kestovar support.")),
        DesktopTheme::dialogContent(), 8);
    text->setFixedWidth(420);
    QPushButton *ok = button(QStringLiteral("OK"), filled(), QStringLiteral("submitFailureOk"));
    QWidget *dialog = _dialogPanel(
        outcome.retryable ? QStringLiteral("Test not submitted yet") : QStringLiteral("Test not accepted"), text,
        { ok });
    dialog->setObjectName(QStringLiteral("submitFailureDialog"));
    connect(ok, &QPushButton::clicked, dialog, [dialog] { Navigator::instance()->closeDialog(dialog, true); });
    auto askTask = _ask(dialog);
    // The answer is dropped; there is only one button.
    co_await std::move(askTask);
}

void DesktopTestAttemptScreen::_dropOpenQuestion()
{
    // Closes the open dialog without a result, and its coroutine goes on as if nothing had been
    // chosen: practice continues, a submission or leaving does not. A dialog is remembered only
    // when a navigator opened it, so the instance is not tested again.
    if (m_dialog)
        Navigator::instance()->closeDialog(m_dialog);
}

// Called for the end of an accepted attempt. Practice goes back to where it was opened and says
// that nothing official changed; an official attempt gives its place to the result screen.
void DesktopTestAttemptScreen::_submitted()
{
    if (practice) {
        _close(true);
        desktopSnack(QStringLiteral("Practice submitted"),
            QStringLiteral("Your official result and leaderboard rank are unchanged."),
            { .duration = std::chrono::seconds(4) });
    } else if (Navigator *navigator = Navigator::instance()) {
        // Set before the replacement, so that neither the back guard nor a coroutine that resumes
        // now treats the attempt as still open.
        m_leaving = true;
        const QString resultTitle = test.title.value_or(QStringLiteral("Test Result"));
        // Replaced and not opened on top, so going back from the result does not lead into the
        // finished attempt.
        navigator->replace(
            new DesktopTestResultScreen(m_run->_testId(), resultTitle), QStringLiteral("/DesktopTestResultScreen"));
    }
}

// ---- Building the screen ----

void DesktopTestAttemptScreen::_rebuild()
{
    // Every change builds the body again: the focus (and with it a reader's place) moves to the same
    // control in the new body before the old one goes.
    QWidget *focused = QApplication::focusWidget();
    // Focus outside the body, in the overlay or in another window part, is left where it is.
    const bool focusInBody = focused && m_body->isAncestorOf(focused);
    // Read now, while the focused widget still stands in the old body.
    const QString focusKey = focusInBody ? focusKeyOf(focused) : QString();
    // These point into the old body. They are cleared before building, because _timerChip and
    // _questionArea set them again; a spinner or an empty state leaves them null.
    m_timerText = nullptr;
    m_questionClock = nullptr;
    m_timerChip = nullptr;
    auto *fresh = new QWidget;
    auto *column = new QVBoxLayout(fresh);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Three bodies are possible, tested in this order: an empty question list means "no questions"
    // only after loading has finished.
    if (m_run->_loading) {
        column->addStretch();
        column->addWidget(new Spinner(QColor::fromRgba(DesktopColors::brand)), 0, Qt::AlignCenter);
        column->addStretch();
    } else if (m_run->_questions.isEmpty()) {
        column->addStretch();
        column->addWidget(_emptyState(), 0, Qt::AlignCenter);
        column->addStretch();
    } else {
        auto *row = new QHBoxLayout;
        row->setContentsMargins(24, 16, 24, 16);
        row->setSpacing(16);
        QWidget *top = _topBar();
        QWidget *subjects = _subjectTabs();
        QWidget *question = _questionArea();
        QWidget *bottom = _bottomBar();
        QWidget *palette = _palette();
        // The same limit as in resizeEvent, which triggers the rebuild; the two have to change
        // together.
        palette->setFixedWidth(width() >= 1200 + 48 ? 340 : 300);
        // The Tab order is the order the parts join the body: the bottom bar's buttons come right
        // after the options, the palette last.
        for (QWidget *part : { top, subjects, question, bottom, palette })
            part->setParent(fresh);
        column->addWidget(top);
        column->addWidget(subjects);
        row->addWidget(question, 1);
        row->addWidget(palette);
        column->addLayout(row, 1);
        column->addWidget(bottom);
    }
    // Still needed after the swap, to be hidden once the focus has moved, so the swap must not
    // destroy it on the spot.
    QWidget *old = m_body;
    m_body = swapLayoutChild(m_body->parentWidget(), m_body, fresh);
    if (focusInBody) {
        // A widget in a hidden parent does not get the focus at once, so the new body is shown
        // first.
        m_body->show();
        if (QWidget *counterpart = focusCounterpart(m_body, focusKey)) {
            // _palette makes the current question the Tab stop. If the focus stood on another
            // square, the stop moves there, so the arrows go on from that place.
            if (auto *box = dynamic_cast<PaletteBox *>(counterpart)) {
                if (auto *grid = qobject_cast<PaletteGrid *>(box->parentWidget()))
                    grid->setTabStop(int(grid->boxes().indexOf(box)));
            }
            counterpart->setFocus(Qt::OtherFocusReason);
        } else {
            // With no counterpart the focus rests on the screen, and does not jump to some
            // unrelated control.
            setFocus(Qt::OtherFocusReason);
        }
        // Hidden only after the focus has left it; Qt moves the focus on by itself when the
        // focused widget is hidden.
        old->hide();
    }

    // An overlay never outlives a rebuild: its texts and buttons are fixed when it is built, so a
    // new state needs a new one.
    if (m_overlay) {
        m_overlay->hide();
        // Deleted later and not at once, so that a rebuild started from one of its own buttons
        // does not destroy that button during the click.
        m_overlay->deleteLater();
        m_overlay = nullptr;
    }
    if (m_run->_timeUp) {
        m_overlay = _timeUpPanel();
        // Inside the page's theme scope, which fills the screen: its buttons and texts take the
        // desktop look (a child of the screen itself would draw in Qt's plain one).
        QWidget *page = m_column->parentWidget();
        m_overlay->setParent(page);
        m_overlay->setGeometry(page->rect());
        // setParent leaves a widget hidden, so it has to be shown; raise then puts it above the
        // body.
        m_overlay->show();
        m_overlay->raise();
    }
}

// A test without questions offers just a way out. Its button closes at once, with no question
// asked, since there are no answers to keep.
QWidget *DesktopTestAttemptScreen::_emptyState()
{
    auto *card = new QWidget;
    card->setFixedWidth(420);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    column->addWidget(new DesktopIconBox(KitIcon(IconName::quiz), DesktopTone::brand, 56), 0, Qt::AlignHCenter);
    auto *text = kitLabel(QStringLiteral("No questions in this test yet."), DesktopText::cardTitle(), 2);
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text);
    QPushButton *back = button(QStringLiteral("Back"), outlined(), QStringLiteral("attemptEmptyBack"));
    connect(back, &QPushButton::clicked, this, [this] { _close(); });
    column->addWidget(back, 0, Qt::AlignHCenter);
    auto *boxed = new DesktopCard(card);
    boxed->setObjectName(QStringLiteral("attemptEmptyState"));
    return boxed;
}

QWidget *DesktopTestAttemptScreen::_timerChip()
{
    // The same rule as in _refreshClockTexts. If the two differed, the colours would keep
    // disagreeing and every refresh would build the body again.
    const bool red = m_run->_durationSeconds && m_run->_timeLeft() <= 300;
    auto *chip = new FilledBox(
        red ? QColor::fromRgba(kNotAnswered) : DesktopColors::withOpacity(DesktopColors::white, 0.12), 12);
    chip->setObjectName(QStringLiteral("attemptTimerChip"));
    // Read back by _refreshClockTexts, to tell which colour the chip was built with.
    chip->setProperty("red", red);
    auto *row = new QHBoxLayout(chip);
    row->setContentsMargins(12, 6, 14, 6);
    row->setSpacing(10);
    auto *icon = new QLabel;
    icon->setTextFormat(Qt::PlainText);
    const KitIcon glyph = m_run->_durationSeconds ? KitIcon(IconName::timer) : KitIcon(IconName::allInclusive);
    // Drawn at the screen's pixel ratio, so that the icon stays sharp on a scaled display.
    icon->setPixmap(
        glyph.pixmap(22, red ? QColor(Qt::white) : QColor::fromRgba(DesktopColors::accentYellow), devicePixelRatioF()));
    row->addWidget(icon);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    KitTextStyle big = DesktopText::metric().withColor(Qt::white).withSize(20);
    QFont tabular = big.font();
    if (m_run->_durationSeconds) {
        m_timerText = kitLabel(DesktopTestTexts::formatTime(m_run->_timeLeft()), big);
        m_timerText->setObjectName(QStringLiteral("attemptTimeLeft"));
        // Room for "000:00" is kept from the start, so the bar does not shift as the digits change
        // or minutes drop from three digits to two.
        m_timerText->setMinimumWidth(QFontMetrics(tabular).horizontalAdvance(QStringLiteral("000:00")));
        texts->addWidget(m_timerText);
        texts->addWidget(kitLabel(
            QStringLiteral("Time left"), DesktopText::small().withColor(QColor::fromRgba(DesktopColors::heroText))));
    } else {
        texts->addWidget(kitLabel(QStringLiteral("No limit"), big));
        texts->addWidget(kitLabel(
            QStringLiteral("Untimed test"), DesktopText::small().withColor(QColor::fromRgba(DesktopColors::heroText))));
    }
    row->addLayout(texts);
    // Remembered for untimed tests too. There both the stored and the computed red are false, so
    // no rebuild follows from it.
    m_timerChip = chip;
    return chip;
}

QWidget *DesktopTestAttemptScreen::_topBar()
{
    auto *bar = new GradientBar;
    bar->setFixedHeight(68);
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 0, 24, 0);
    row->setSpacing(14);
    auto *close = new QToolButton;
    close->setObjectName(QStringLiteral("attemptLeave"));
    close->setToolTip(QStringLiteral("Leave test"));
    close->setAccessibleName(QStringLiteral("Leave test"));
    close->setIcon(KitIcon(IconName::close).toQIcon(Qt::white, 22));
    close->setIconSize(QSize(22, 22));
    close->setFixedSize(40, 40);
    close->setAutoRaise(true);
    close->setCursor(Qt::PointingHandCursor);
    close->setStyleSheet(
        QStringLiteral("QToolButton { border: none; border-radius: 20px; background: rgba(255,255,255,0.10); }"
                       "QToolButton:hover { background: rgba(255,255,255,0.20); }"));
    // Takes the same path as going back, so both ways of leaving ask the same question.
    connect(close, &QToolButton::clicked, this, [this] { _confirmLeave(); });
    row->addWidget(close);

    auto *titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(10);
    // The test's own title is preferred; the title given to the screen is used here only without
    // one, and appears in the line below in any case.
    auto *name = kitLabel(test.title.value_or(title), DesktopText::cardTitle().withColor(Qt::white));
    name->setObjectName(QStringLiteral("attemptTitle"));
    titleRow->addWidget(name, 1);
    if (practice)
        titleRow->addWidget(
            new DesktopBadge(QStringLiteral("Practice"), DesktopTone::brand, KitIcon(IconName::replay)));
    titles->addLayout(titleRow);
    // The three values go into a single arg call, which fills all markers in one pass. A title
    // that itself contains "%2" is therefore shown as it is.
    titles->addWidget(kitLabel(
        QStringLiteral("%1 · +%2 / -%3 per question")
            .arg(title, DesktopTestTexts::formatMark(m_run->_defaultMark()), DesktopTestTexts::formatMark(m_run->_negativeMark())),
        DesktopText::small().withColor(QColor::fromRgba(DesktopColors::heroText))));
    row->addLayout(titles, 1);
    row->addWidget(_timerChip());

    // The language choices.
    auto *languages = new FilledBox(DesktopColors::withOpacity(DesktopColors::white, 0.12), 10);
    auto *choiceRow = new QHBoxLayout(languages);
    choiceRow->setContentsMargins(4, 4, 4, 4);
    choiceRow->setSpacing(4);
    // Each pair holds the text on the button and the value compared with, and stored as, the run's
    // language.
    const QList<QPair<QString, QString>> choices { { QStringLiteral("English"), QStringLiteral("english") },
        { QStringLiteral("தமிழ்"), QStringLiteral("tamil") } };
    for (const auto &[text, value] : choices) {
        auto *choice = new QPushButton(text);
        choice->setObjectName(QStringLiteral("attemptLanguage_") + value);
        choice->setAccessibleName(text);
        choice->setCursor(Qt::PointingHandCursor);
        choice->setFont(DesktopText::label().font());
        const bool chosen = m_run->_language == value;
        // Reached by Tab only; the keyboard's mark is the window's focus ring.
        choice->setFocusPolicy(Qt::TabFocus);
        // The look is decided when the button is built, so a change of language shows with the
        // next rebuild.
        choice->setStyleSheet(chosen
                ? QStringLiteral("QPushButton { background: white; color: #1B1F2E; border: none;"
                                 " border-radius: 8px; padding: 6px 14px; }")
                : QStringLiteral("QPushButton { background: transparent; color: white; border: none;"
                                 " border-radius: 8px; padding: 6px 14px; }"));
        // A copy, because value refers to an entry of the local list, which is gone by the time
        // the button is clicked.
        const QString chosenValue = value;
        connect(choice, &QPushButton::clicked, this, [this, chosenValue] { _setLanguage(chosenValue); });
        choiceRow->addWidget(choice);
    }
    row->addWidget(languages);
    return bar;
}

QWidget *DesktopTestAttemptScreen::_subjectTabs()
{
    QHBoxLayout *row = nullptr;
    QWidget *bar = whiteBar(52, 8, &row);
    const QStringList subjects = m_run->_subjects();
    // Tabs help only when there is something to switch between. With one subject or none, a
    // stretch takes their place and keeps the note about saving on the right.
    if (subjects.size() >= 2) {
        auto *tabs = new QWidget;
        auto *tabRow = new QHBoxLayout(tabs);
        tabRow->setContentsMargins(0, 0, 0, 0);
        tabRow->setSpacing(8);
        const std::optional<QuestionData> current = m_run->_current();
        // A question without a subject counts under the empty name, here and in the loop below
        // alike, so the two compare equal.
        const QString currentSubject = current ? current->subject_name.value_or(QString()) : QString();
        for (const QString &subject : subjects) {
            int count = 0;
            int first = -1;
            for (int i = 0; i < m_run->_questions.size(); ++i) {
                // One pass finds both the number on the tab and the question it opens. For
                // subjects in the order A, A, B, A, tab A shows 3 and opens index 0, tab B shows 1
                // and opens index 2.
                if (m_run->_questions.at(i).subject_name.value_or(QString()) == subject) {
                    ++count;
                    if (first < 0)
                        first = i;
                }
            }
            auto *pill = new DesktopPill(subject, subject == currentSubject, count);
            pill->setObjectName(QStringLiteral("attemptSubject"));
            // All tabs share an object name; this key lets the focus return to the right one after
            // a rebuild.
            pill->setProperty(kFocusKey, QStringLiteral("subject_") + subject);
            connect(pill, &QAbstractButton::clicked, this, [this, first] { _goTo(first); });
            tabRow->addWidget(pill);
        }
        tabRow->addStretch();
        auto *scroll = new QScrollArea;
        setScrollBody(scroll, tabs);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        // Many subjects scroll sideways only; the bar's height is fixed and leaves no room for a
        // second row.
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        scroll->setFixedHeight(44);
        // The tabs are the Tab stops, not the area around them.
        scroll->setFocusPolicy(Qt::NoFocus);
        row->addWidget(scroll, 1);
    } else {
        row->addStretch(1);
    }
    row->addWidget(new DesktopMeta(KitIcon(IconName::save), QStringLiteral("Answers are saved on this PC as you go")));
    return bar;
}

QWidget *DesktopTestAttemptScreen::_questionArea()
{
    const std::optional<QuestionData> current = m_run->_current();
    auto *inner = new QWidget;
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(24, 22, 24, 24);
    column->setSpacing(16);
    auto *header = new QHBoxLayout;
    header->setSpacing(10);
    // The run counts questions from 0, the student from 1.
    auto *pill = new DesktopBadge(QStringLiteral("Question %1").arg(m_run->_index + 1), DesktopTone::brand);
    pill->setObjectName(QStringLiteral("attemptQuestionNumber"));
    header->addWidget(pill);
    QString of = QStringLiteral("of %1").arg(m_run->_questions.size());
    const QString subject = current ? trimmedOr(current->subject_name) : QString();
    if (!subject.isEmpty())
        of += QStringLiteral(" · ") + subject;
    header->addWidget(kitLabel(of, DesktopText::small()));
    // Marks are kept by question id, so a question without one cannot show the badge.
    if (current && current->id && m_run->_marked.contains(*current->id))
        header->addWidget(
            new DesktopBadge(QStringLiteral("Marked for review"), DesktopTone::review, KitIcon(IconName::bookmark)));
    header->addStretch();
    auto *clock = new QHBoxLayout;
    clock->setSpacing(6);
    auto *clockIcon = new QLabel;
    clockIcon->setTextFormat(Qt::PlainText);
    clockIcon->setPixmap(
        KitIcon(IconName::schedule).pixmap(16, QColor::fromRgba(DesktopColors::mutedText), devicePixelRatioF()));
    clock->addWidget(clockIcon);
    // The same wording as in _refreshClockTexts, which overwrites this label; a change to one
    // needs the other.
    m_questionClock
        = kitLabel(DesktopTestTexts::formatTime(m_run->_currentQuestionSeconds()) + QStringLiteral(" on this question"),
            DesktopText::small());
    m_questionClock->setObjectName(QStringLiteral("attemptQuestionClock"));
    clock->addWidget(m_questionClock);
    header->addLayout(clock);
    column->addLayout(header);

    if (current) {
        QWidget *question = htmlBlock(m_run->_questionText(*current), 17);
        question->setObjectName(QStringLiteral("attemptQuestionText"));
        column->addWidget(question);
        const QStringList texts = m_run->_options(*current);
        // Answers are looked up by id. A question that has none, or is not answered yet, gives an
        // empty string, which equals no letter, so no row is drawn as chosen.
        const QString chosen = current->id ? m_run->_answers.value(*current->id).value_or(QString()) : QString();
        const QStringList letters { QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
            QStringLiteral("d") };
        // There are always four rows. value() gives an empty string past the end of the list, so a
        // question with two texts shows "-" for c and d.
        for (int i = 0; i < 4; ++i) {
            const QString letter = letters.at(i);
            // The letter is captured by value, because the loop's variable ends with each turn. It
            // is the answer itself, not a position.
            column->addWidget(
                new OptionRow(letter, texts.value(i), chosen == letter, [this, letter] { _selectAnswer(letter); }));
        }
    }
    column->addStretch();
    QScrollArea *scroll = desktopColumnScroll(inner);
    // The question's Tab stop: a reader hears the question, and the arrows scroll a long one.
    scroll->setObjectName(QStringLiteral("attemptQuestion"));
    if (current) {
        // The name is read out, so tags are stripped and line breaks and runs of spaces become
        // single spaces.
        QString plain = QTextDocumentFragment::fromHtml(
            DesktopTestTexts::decodeInstructionHtml(m_run->_questionText(*current)))
                            .toPlainText()
                            .simplified();
        // The question text goes in with the last arg call. Put in earlier, a "%3" inside it would
        // be taken for a marker.
        scroll->setAccessibleName(QStringLiteral("Question %1 of %2: %3")
                                      .arg(m_run->_index + 1)
                                      .arg(m_run->_questions.size())
                                      .arg(plain.isEmpty() ? QStringLiteral("-") : plain));
    }
    auto *card = new DesktopDecoratedBox;
    auto *cardLayout = new QVBoxLayout(card);
    // One pixel of the card stays free around the scroll area, which would otherwise cover its
    // edge.
    cardLayout->setContentsMargins(1, 1, 1, 1);
    cardLayout->addWidget(scroll);
    card->setObjectName(QStringLiteral("attemptQuestionCard"));
    return card;
}

QWidget *DesktopTestAttemptScreen::_palette()
{
    // The profile may be missing; name and picture then fall back to "Student" and an empty
    // address.
    const std::optional<Profile> profile = DesktopAttemptRun::currentProfile();
    auto *inner = new QWidget;
    auto *column = new QVBoxLayout(inner);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(14);

    auto *who = new QHBoxLayout;
    who->setSpacing(12);
    QString name = profile ? trimmedOr(profile->name) : QString();
    if (name.isEmpty())
        name = QStringLiteral("Student");
    who->addWidget(new DesktopAvatar(name, profile ? profile->profile.value_or(QString()) : QString(), 42));
    auto *whoTexts = new QVBoxLayout;
    whoTexts->setSpacing(0);
    whoTexts->addWidget(kitLabel(name, DesktopText::bodyStrong()));
    whoTexts->addWidget(kitLabel(
        practice ? QStringLiteral("Practice attempt") : QStringLiteral("Official attempt"), DesktopText::small()));
    who->addLayout(whoTexts, 1);
    column->addLayout(who);

    // The run's counts are taken once, so the five entries agree with each other.
    const DesktopAttemptRun::Legend legend = m_run->_legend();
    const auto entry = [](_PaletteState state, int count, const QString &caption) {
        return new LegendEntry(state, count, caption);
    };
    auto *legendGrid = new QGridLayout;
    legendGrid->setHorizontalSpacing(10);
    legendGrid->setVerticalSpacing(8);
    legendGrid->addWidget(entry(_PaletteState::answered, legend.answered, QStringLiteral("Answered")), 0, 0);
    legendGrid->addWidget(entry(_PaletteState::notAnswered, legend.notAnswered, QStringLiteral("Not answered")), 0, 1);
    legendGrid->addWidget(entry(_PaletteState::marked, legend.marked, QStringLiteral("Marked")), 1, 0);
    legendGrid->addWidget(entry(_PaletteState::notVisited, legend.notVisited, QStringLiteral("Not visited")), 1, 1);
    // The longest caption gets a row of its own across both columns.
    legendGrid->addWidget(
        entry(_PaletteState::answeredMarked, legend.answeredMarked, QStringLiteral("Answered and marked (counted)")), 2,
        0, 1, 2);
    column->addLayout(legendGrid);
    column->addWidget(new DesktopDivider);

    // Six to a row at whatever width the column leaves (its scroll bar included).
    auto *grid = new PaletteGrid(6, 38, 8);
    // In the 300 px palette, margins leave 264 px, so squares are at most (264 - 40) / 6 = 37; a
    // scroll bar makes them smaller. In the 340 px one there is room for more than 38, and the
    // full side applies.
    grid->setObjectName(QStringLiteral("paletteGrid"));
    grid->setAccessibleName(QStringLiteral("Questions"));
    for (int i = 0; i < m_run->_questions.size(); ++i) {
        auto *box = new PaletteBox(m_run->_paletteState(i), QString::number(i + 1), 38, i == m_run->_index);
        box->setObjectName(QStringLiteral("paletteBox"));
        // Holds the index and not the shown number, so that the focus finds the same square in the
        // next body.
        box->setProperty(kFocusKey, QStringLiteral("palette_%1").arg(i));
        connect(box, &QAbstractButton::clicked, this, [this, i] { _goTo(i); });
        grid->addBox(box);
    }
    // Comes after the loop, because an index is cut to the squares present. Until then the first
    // square was the stop.
    grid->setTabStop(m_run->_index);
    auto *gridBox = new QWidget;
    auto *gridColumn = new QVBoxLayout(gridBox);
    gridColumn->setContentsMargins(0, 0, 0, 0);
    gridColumn->addWidget(grid);
    // Takes up spare height, so that a few squares stay at the top of the area.
    gridColumn->addStretch();
    QScrollArea *gridScroll = desktopColumnScroll(gridBox);
    // The squares are the stop; the scroll follows them.
    gridScroll->setFocusPolicy(Qt::NoFocus);
    column->addWidget(gridScroll, 1);

    QPushButton *submit
        = button(QStringLiteral("Submit test"), filled(), QStringLiteral("paletteSubmit"), KitIcon(IconName::send));
    // Disabled while a submission is on its way, so that a second one cannot be started from here.
    submit->setEnabled(!m_run->_submitting);
    // The icon is a single still frame of the spinner; it does not turn.
    if (m_run->_submitting)
        submit->setIcon(Spinner::frameIcon(0.3, Qt::white, 18));
    connect(submit, &QPushButton::clicked, this, [this] { _submit(false); });
    column->addWidget(submit);

    auto *card = new DesktopDecoratedBox;
    auto *cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(0, 0, 0, 0);
    cardLayout->addWidget(inner);
    card->setObjectName(QStringLiteral("attemptPalette"));
    return card;
}

QWidget *DesktopTestAttemptScreen::_bottomBar()
{
    QHBoxLayout *row = nullptr;
    QWidget *bar = whiteBar(70, 10, &row);
    // With 10 questions, index 9 is the last. The bar is built only when there is at least one
    // question.
    const bool last = m_run->_index >= m_run->_questions.size() - 1;
    const std::optional<QuestionData> current = m_run->_current();
    const bool marked = current && current->id && m_run->_marked.contains(*current->id);

    // The caption changes on the last question, where there is no next one, but the object name
    // stays, so the focus is found again after a rebuild.
    QPushButton *mark = button(last ? QStringLiteral("Mark for review") : QStringLiteral("Mark for review & next"),
        outlined(), QStringLiteral("attemptMarkNext"), KitIcon(IconName::bookmark));
    connect(mark, &QPushButton::clicked, this, [this] { _markForReviewAndNext(); });
    row->addWidget(mark);
    // Offered only for a marked question, so it disappears once it has done its work;
    // focusCounterpart then passes the focus to Mark for review.
    if (marked) {
        QPushButton *unmark = button(QStringLiteral("Unmark"), outlined(), QStringLiteral("attemptUnmark"));
        connect(unmark, &QPushButton::clicked, this, [this] { _toggleReview(); });
        row->addWidget(unmark);
    }
    QPushButton *clear = button(QStringLiteral("Clear response"), DesktopButtonStyle::themed(DesktopButtonKind::text),
        QStringLiteral("attemptClear"));
    connect(clear, &QPushButton::clicked, this, [this] { _clearAnswer(); });
    row->addWidget(clear);
    row->addStretch(1);
    QPushButton *previous = button(QStringLiteral("Previous"), outlined(), QStringLiteral("attemptPrevious"));
    // On the first question the button stays in place but is disabled, so the step back never asks
    // for index -1.
    previous->setEnabled(m_run->_index > 0);
    connect(previous, &QPushButton::clicked, this, [this] { _goTo(m_run->_index - 1); });
    row->addWidget(previous);
    // The last question has Submit in the place of Save & next, so no step can go past the end.
    if (last) {
        QPushButton *submit = button(QStringLiteral("Submit test"), DesktopButtons::accent(true),
            QStringLiteral("attemptSubmitLast"), KitIcon(IconName::done));
        // Follows the same rule as the palette's button, so neither can submit twice.
        submit->setEnabled(!m_run->_submitting);
        connect(submit, &QPushButton::clicked, this, [this] { _submit(false); });
        row->addWidget(submit);
    } else {
        QPushButton *next = button(QStringLiteral("Save & next"), DesktopButtons::accent(true),
            QStringLiteral("attemptSaveNext"), KitIcon(IconName::chevronRight));
        next->setProperty(DesktopStyle::iconAfterTextProperty, true);
        connect(next, &QPushButton::clicked, this, [this] { _goTo(m_run->_index + 1); });
        row->addWidget(next);
    }
    return bar;
}

// Covers the attempt once time is up and shows one of three states: submitting, failed with
// another try to come, or refused. It is returned without a parent; _rebuild places, sizes and
// shows it.
QWidget *DesktopTestAttemptScreen::_timeUpPanel()
{
    // Partly see-through, so the attempt stays dimly visible behind the card.
    auto *layer = new FilledBox(QColor(10, 12, 40, 170), 0);
    layer->setObjectName(QStringLiteral("attemptTimeUpPanel"));
    // Over the attempt, it is all a student can reach.
    ModalBlock::coverSiblingsWhileShown(layer);
    auto *outer = new QVBoxLayout(layer);
    outer->addStretch();
    auto *card = new QWidget;
    card->setFixedWidth(460);
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    // A stored message is the sign of a failed try; without one the submission counts as running.
    // The retryable flag has a meaning only together with a message.
    const bool failed = m_run->_submitMessage.has_value();
    const KitIcon icon
        = !failed ? KitIcon(IconName::timerOff) : (m_run->_retryable ? KitIcon(IconName::wifiOff) : KitIcon(IconName::error));
    column->addWidget(
        new DesktopIconBox(icon, failed ? DesktopTone::danger : DesktopTone::brand, 56), 0, Qt::AlignLeft);
    const QString heading = !failed
        ? QStringLiteral("Time is up")
        : (m_run->_retryable ? QStringLiteral("Test not submitted yet") : QStringLiteral("Test not accepted"));
    auto *headingLabel = kitLabel(heading, DesktopText::sectionTitle(), 2);
    headingLabel->setObjectName(QStringLiteral("timeUpTitle"));
    column->addWidget(headingLabel);
    QString text;
    // The first two texts name the number of answers and differ in whether the time ran out with
    // the app open or closed. The third reads the stored message, which failed guarantees to
    // exist.
    if (!failed)
        text = m_run->_expiredWhileClosed
            ? QStringLiteral("The time ran out while the app was closed. Submitting your %1 saved answers...")
                  .arg(m_run->_answeredCount())
            : QStringLiteral("Submitting your %1 answers...").arg(m_run->_answeredCount());
    else
        text = *m_run->_submitMessage
            + (m_run->_retryable ? QStringLiteral("\n\nYour answers are saved on this PC. Trying again automatically.")
                          : QStringLiteral("\n\nIf you think this is a mistake, contact Kestovar support."));
    auto *body = kitLabel(text, DesktopText::body(), 8);
    body->setObjectName(QStringLiteral("timeUpText"));
    column->addWidget(body);
    if (!failed) {
        column->addWidget(new Spinner(QColor::fromRgba(DesktopColors::brand), 4, 32), 0, Qt::AlignLeft);
    } else {
        auto *row = new QHBoxLayout;
        row->setSpacing(10);
        QPushButton *close = button(m_run->_retryable ? QStringLiteral("Close and try later") : QStringLiteral("Close"),
            outlined(), QStringLiteral("timeUpClose"));
        // Closes with no leave dialog, which _confirmLeave would refuse to show anyway after time
        // is up.
        connect(close, &QPushButton::clicked, this, [this] {
            m_run->stopClocks();
            _close();
        });
        row->addWidget(close);
        // A refusal would be met again by the same answers, so it offers only Close.
        if (m_run->_retryable) {
            QPushButton *again = button(QStringLiteral("Try again"), filled(), QStringLiteral("timeUpTryAgain"));
            // While an automatic or earlier try is running, the button is shown but cannot be
            // pressed.
            again->setEnabled(!m_run->_submitting);
            // Passes true, where the submit buttons of the palette and the bottom bar pass false.
            connect(again, &QPushButton::clicked, this, afterClick(this, [this] { _submit(true); }));
            row->addWidget(again);
        }
        row->addStretch();
        column->addLayout(row);
    }
    auto *boxed = new DesktopCard(card);
    // Stretches on both sides, and above and below in the outer layout, keep the card in the
    // middle at any window size.
    auto *center = new QHBoxLayout;
    center->addStretch();
    center->addWidget(boxed);
    center->addStretch();
    outer->addLayout(center);
    outer->addStretch();
    return layer;
}
