/*
 * Runs one test attempt: it counts down, tracks the current selection and the seconds spent per
 * question, keeps a draft on the device and sends the scored result. begin() comes before _load(),
 * because it sets a fresh start time and deadlines, which a restored draft then replaces. The
 * answers live in the question controller, while _selectedOption mirrors the question on screen. A
 * move stores the selection, books the time, changes the question and rereads the selection, in
 * that order. Code that uses members after an await first checks its guarded pointers, since the
 * screen may have closed meanwhile.
 */
#include "app/screen/freetest/attend_test_session.h"

#include "app/controller/homecontroller/usercontroller.h"
#include "app/controller/test_attempt_controller.h"
#include "app/restapi/test_submit_model_series_service.h"
#include "app/services/attempt_draft.h"
#include "app/services/test_progress_service.h"
#include "app/widget/notices.h"
#include "platform/async/clock.h"
#include "platform/state/controller_registry.h"
#include "platform/storage/preferences.h"

#include <QDebug>

#include <algorithm>

AttendTestSession::AttendTestSession(AttemptArguments arguments, AttendTestHost *host, QObject *parent)
    : QObject(parent)
    , attempt(std::move(arguments))
    , m_host(host)
    , _controller(::find<TestQuestionController>())
    , _user(::find<UserController>())
{
    // Gives questionSeconds() a valid start before the questions arrive; _load() starts this clock
    // again.
    _questionClockMs = Clock::instance().monotonicMs();
}

AttendTestSession::~AttendTestSession() = default;

// ---- The clock ----

void AttendTestSession::begin()
{
    if (_controller)
        _controller->resetAttemptState();
    // A negative duration counts as 0, so an untimed attempt holds 0 seconds; 30 minutes give
    // 1800.
    _timeInSeconds = std::max(0, attempt.duration) * 60;
    _startedAt = Clock::instance().now();
    startTimer();
    if (_controller)
        _controller->changeLanguage(attempt.language);
}

// Fetches the questions, restores the draft, then settles subject, index, question clock and
// selection before the host draws, so the first drawing already shows the restored state.
QCoro::Task<> AttendTestSession::_load()
{
    QPointer<AttendTestSession> self(this);
    QPointer<TestQuestionController> controller = _controller;
    if (!controller)
        co_return;
    QString name;
    QString email;
    QString mobile;
    if (_user && _user->userProfile.value()) {
        // The strings are copied into the coroutine before it waits; a missing profile or field is
        // sent as an empty string.
        const Profile &profile = *_user->userProfile.value();
        name = profile.name.value_or(QString());
        email = profile.email.value_or(QString());
        mobile = profile.mobile.value_or(QString());
    }
    auto fetchFreeTestDetailListTask = controller->fetchFreeTestDetailList(attempt.testId, name, email, mobile);
    co_await std::move(fetchFreeTestDetailListTask);
    if (!self || !controller)
        co_return;
    std::optional<int> restoredIndex;
    // Without questions the draft is not read, so _draftRead stays false and _saveDraft() leaves
    // the stored draft alone.
    if (!controller->questions.isEmpty()) {
        auto restoreTask = _restoreDraft();
        restoredIndex = co_await std::move(restoreTask);
        if (!self || !controller)
            co_return;
    }
    const QStringList subjects = controller->getSubjects();
    if (!subjects.isEmpty())
        controller->setCurrentSubject(subjects.first());
    // Set after the subject, so the restored position has the last word.
    if (restoredIndex)
        controller->setCurrentQuestionIndex(*restoredIndex);
    // Also set when the load failed: ready means the wait is over, not that there are questions.
    _ready = true;
    // Nothing to answer: the clock stops, and the student leaves without sending an empty attempt.
    if (controller->questions.isEmpty())
        stopClock();
    // The seconds spent loading must not be booked on the first question.
    _restartQuestionClock();
    _syncSelectedOptionFromCurrentQuestion();
    m_host->_rebuild();
}

void AttendTestSession::startTimer()
{
    // Widened before the multiplication: as int, the milliseconds would overflow above 2,147,483
    // seconds. An untimed attempt gets deadlines equal to now, which _tick() does not consult.
    const qint64 total = qint64(_timeInSeconds) * 1000;
    _deadlineWallMs = Clock::instance().nowMs() + total;
    _deadlineMonoMs = Clock::instance().monotonicMs() + total;
    _timer = Clock::instance().createTimer(this);
    connect(_timer, &ClockTimer::timeout, this, [this] { _tick(); });
    _timer->start(std::chrono::milliseconds(1000), true);
}

void AttendTestSession::stopClock()
{
    if (_timer)
        _timer->stop();
}

bool AttendTestSession::isTimerRunning() const
{
    return _timer && _timer->isActive();
}

qint64 AttendTestSession::_secondsLeft() const
{
    // The nearer of the two deadlines: a wall clock set back or a monotonic clock that slept
    // through a suspend never gives time back.
    const qint64 byWall = _deadlineWallMs - Clock::instance().nowMs();
    const qint64 byMono = _deadlineMonoMs - Clock::instance().monotonicMs();
    const qint64 leftMs = std::min(byWall, byMono);
    if (leftMs <= 0)
        return 0;
    // Rounds up, so the count reaches 0 only when the deadline has passed: 1 ms left reads as 1
    // second, 59,001 ms as 60.
    return (leftMs + 999) / 1000;
}

// Runs on each timeout of the timer. An untimed attempt only has its display refreshed.
void AttendTestSession::_tick()
{
    if (isTimed()) {
        if (_timeInSeconds > 0) {
            // Taking the smaller value keeps the shown time from rising. The tick that reaches 0
            // only shows it; the following tick finds 0 and ends the attempt.
            _timeInSeconds = int(std::min<qint64>(_timeInSeconds, _secondsLeft()));
        } else {
            // Stopped before the submission, so that later ticks do not start another one.
            _timer->stop();
            _showTimeExpiredDialog();
        }
    }
    m_host->_refreshClock();
}

// Sends the attempt straight away without asking; the submission goes on as a coroutine after this
// returns.
void AttendTestSession::_showTimeExpiredDialog()
{
    if (!m_host->_onScreen() || _submitting)
        return;
    submitTestData(attempt.testId);
}

qint64 AttendTestSession::questionSeconds() const
{
    return (Clock::instance().monotonicMs() - _questionClockMs) / 1000;
}

void AttendTestSession::_restartQuestionClock()
{
    _questionClockMs = Clock::instance().monotonicMs();
}

// Books the time since the last capture on the current question, so it must run before the index
// changes. Only whole seconds count: 4,900 ms add 4, and the rest is dropped as the clock restarts
// at now.
void AttendTestSession::_captureTime()
{
    const qint64 now = Clock::instance().monotonicMs();
    const qint64 seconds = std::max<qint64>(0, (now - _questionClockMs) / 1000);
    if (_controller) {
        const std::optional<QuestionData> question = _controller->getCurrentQuestion();
        if (question && question->id)
            _timeSpent.add(*question->id, seconds);
    }
    _questionClockMs = now;
}

// ---- The draft ----

QString AttendTestSession::_draftOwner() const
{
    // The owner key is derived from the profile, so drafts are looked up per user; without a
    // profile the key is made from an empty optional.
    return AttemptDraft::userKeyFor(_user ? _user->userProfile.value() : std::nullopt);
}

// Takes a snapshot of the attempt in the loaded question order. Questions without an id are
// skipped, as answers, marks and visits are all keyed by it.
AttemptDraft AttendTestSession::_draftFromState() const
{
    AttemptDraft draft;
    draft.userKey = _draftOwner();
    draft.testId = attempt.testId;
    draft.startedAt = _startedAt;
    // An untimed attempt leaves the duration at the draft's own default.
    if (isTimed())
        draft.durationSeconds = qint64(attempt.duration) * 60;
    if (!_controller)
        return draft;
    for (const QuestionData &question : std::as_const(_controller->questions)) {
        if (!question.id)
            continue;
        const qint64 id = *question.id;
        if (const auto answer = _controller->selectedAnswers.constFind(id); answer != _controller->selectedAnswers.cend())
            draft.answers.insert(id, *answer);
        if (_controller->markedForReview.contains(id))
            draft.marked.insert(id);
        if (_controller->visitedQuestions.contains(id))
            draft.visited.insert(id);
    }
    for (const auto &[id, seconds] : _timeSpent.entries())
        draft.questionSeconds.insert(id, seconds);
    draft.index = _controller->currentQuestionIndex;
    draft.language = _controller->selectedLanguage.toLower();
    return draft;
}

// Expects loaded questions: with an empty list the upper bound of the final clamp would be -1,
// below its lower bound.
QCoro::Task<std::optional<int>> AttendTestSession::_restoreDraft()
{
    QPointer<AttendTestSession> self(this);
    auto loadTask = AttemptDraft::loadFor(_user ? _user->userProfile.value() : std::nullopt, attempt.testId, false);
    const std::optional<AttemptDraft> draft = co_await std::move(loadTask);
    if (!self || !_controller)
        co_return std::nullopt;
    // Set even when no draft was found, otherwise a new attempt could never be saved.
    _draftRead = true;
    if (!draft)
        co_return std::nullopt;
    // Draft entries are matched against the loaded questions, so an id that is no longer in the
    // test is ignored.
    QList<qint64> ids;
    for (const QuestionData &question : std::as_const(_controller->questions)) {
        if (question.id)
            ids.append(*question.id);
    }
    for (const auto &[id, letter] : draft->answers.entries()) {
        if (ids.contains(id))
            _controller->submitAnswer(id, letter);
    }
    for (const qint64 id : draft->marked.ids()) {
        // The controller only offers a toggle here, so an existing mark must be left alone or it
        // would be removed.
        if (ids.contains(id) && !_controller->isMarkedForReview(id))
            _controller->toggleMarkForReview(id);
    }
    for (const qint64 id : draft->visited.ids()) {
        if (ids.contains(id))
            _controller->markAsVisited(id);
    }
    for (const auto &[id, seconds] : draft->questionSeconds.entries()) {
        if (ids.contains(id))
            _timeSpent.add(id, seconds);
    }
    // The attempt keeps its first start: the clock ran on while the program was gone.
    _startedAt = draft->startedAt;
    if (isTimed()) {
        // The time left comes from the first start: a 30-minute attempt begun 12 minutes ago has
        // 1,800,000 - 720,000 = 1,080,000 ms, so 1080 seconds. The clamp gives 0 when the time ran
        // out, and no more than the full duration when the wall clock now reads earlier than the
        // start.
        const qint64 totalMs = qint64(attempt.duration) * 60 * 1000;
        const qint64 leftMs = std::clamp<qint64>(
            _startedAt.toMSecsSinceEpoch() + totalMs - Clock::instance().nowMs(), 0, totalMs);
        _timeInSeconds = int((leftMs + 999) / 1000);
        // Both deadlines move together, because _secondsLeft() takes the nearer one.
        _deadlineWallMs = Clock::instance().nowMs() + leftMs;
        _deadlineMonoMs = Clock::instance().monotonicMs() + leftMs;
    }
    // Keeps a saved index within the loaded list: 12 in a test of 10 questions becomes 9.
    co_return std::clamp(draft->index, 0, int(_controller->questions.size()) - 1);
}

QCoro::Task<> AttendTestSession::_saveDraft()
{
    // Before the stored draft was read, a write would replace its answers with the empty state of
    // a fresh start.
    if (!_draftRead || !_controller || _controller->questions.isEmpty() || attempt.testId == 0)
        co_return;
    // The snapshot belongs to the coroutine and no member is used after the wait, so the write
    // does not depend on the session staying alive.
    const AttemptDraft draft = _draftFromState();
    auto saveTask = draft.saveOrLog();
    co_await std::move(saveTask);
}

// ---- Answering and moving ----

void AttendTestSession::_persistCurrentSelection(bool captureTime)
{
    // An empty selection is not passed on, so this never removes an answer; clearAnswer() does
    // that.
    if (_controller && !_selectedOption.isEmpty()) {
        const std::optional<QuestionData> question = _controller->getCurrentQuestion();
        if (question)
            _controller->submitAnswer(question->id, _selectedOption);
    }
    // Captured before the save, so the draft includes these seconds.
    if (captureTime)
        _captureTime();
    auto saving = _saveDraft();
}

// Must follow every change of question made here, or the old letter would be stored as the answer
// to the new question.
void AttendTestSession::_syncSelectedOptionFromCurrentQuestion()
{
    _selectedOption.clear();
    if (!_controller)
        return;
    const std::optional<QuestionData> question = _controller->getCurrentQuestion();
    if (question)
        _selectedOption = _controller->getSelectedOption(question->id).value_or(QString());
}

void AttendTestSession::_onOptionTap(const QString &letter)
{
    if (!_controller)
        return;
    const std::optional<QuestionData> question = _controller->getCurrentQuestion();
    if (!question || !question->id)
        return;
    const QString stored = _controller->getSelectedOption(question->id).value_or(QString());
    // Tapping the stored letter again takes the answer back: with "b" stored, "b" clears it and
    // "c" replaces it.
    _selectedOption = letter == stored ? QString() : letter;
    if (_selectedOption.isEmpty())
        _controller->clearAnswer(question->id);
    else
        _controller->submitAnswer(question->id, _selectedOption);
    m_host->_scheduleRebuild();
    auto saving = _saveDraft();
}

void AttendTestSession::_goNext()
{
    if (!_controller || !_controller->hasNextQuestion())
        return;
    _persistCurrentSelection();
    _captureTime();
    // Comes after the selection and the time are stored, since both go to whichever question is
    // current. The save at the end then records the new index.
    _controller->nextQuestion();
    _syncSelectedOptionFromCurrentQuestion();
    auto saving = _saveDraft();
}

void AttendTestSession::_goPrevious()
{
    if (!_controller || !_controller->hasPreviousQuestion())
        return;
    _persistCurrentSelection();
    _captureTime();
    _controller->previousQuestion();
    _syncSelectedOptionFromCurrentQuestion();
    auto saving = _saveDraft();
}

bool AttendTestSession::_saveAndNext()
{
    if (!_controller)
        return false;
    _persistCurrentSelection();
    // False means the move was made here; true means there is no next question and the caller
    // takes over.
    if (_controller->hasNextQuestion()) {
        _captureTime();
        _controller->nextQuestion();
        _syncSelectedOptionFromCurrentQuestion();
        auto saving = _saveDraft();
        return false;
    }
    _persistCurrentSelection(true);
    return true;
}

void AttendTestSession::_onReview()
{
    if (!_controller)
        return;
    const std::optional<QuestionData> question = _controller->getCurrentQuestion();
    if (!question)
        return;
    _persistCurrentSelection();
    // Toggled before the move, so the mark lands on the question the student was looking at.
    _controller->toggleMarkForReview(question->id);
    _captureTime();
    if (_controller->hasNextQuestion())
        _controller->nextQuestion();
    _syncSelectedOptionFromCurrentQuestion();
    auto saving = _saveDraft();
}

void AttendTestSession::_onClear()
{
    if (!_controller)
        return;
    _selectedOption.clear();
    const std::optional<QuestionData> question = _controller->getCurrentQuestion();
    // Removes the stored answer too; emptying _selectedOption alone would leave it in the
    // controller.
    _controller->clearAnswer(question ? question->id : std::nullopt);
    auto saving = _saveDraft();
}

void AttendTestSession::_jumpTo(int index)
{
    if (!_controller)
        return;
    // Selection and time are booked on the question being left, before the index changes.
    _persistCurrentSelection();
    _captureTime();
    _controller->setCurrentQuestionIndex(index);
    _syncSelectedOptionFromCurrentQuestion();
    _restartQuestionClock();
    auto saving = _saveDraft();
}

void AttendTestSession::_selectSubject(const QString &subject)
{
    if (!_controller)
        return;
    _persistCurrentSelection();
    // The subject change can alter the current question, so its time is booked first.
    _captureTime();
    _controller->setCurrentSubject(subject);
    _syncSelectedOptionFromCurrentQuestion();
    _restartQuestionClock();
    auto saving = _saveDraft();
}

void AttendTestSession::_toggleLanguage()
{
    if (!_controller)
        return;
    // Any language other than "English" switches to English.
    _controller->changeLanguage(_controller->selectedLanguage == QLatin1String("English") ? QStringLiteral("Tamil")
                                                                                          : QStringLiteral("English"));
    _selectedOption.clear();
    m_host->_scheduleRebuild();
}

// ---- Submission ----

QCoro::Task<> AttendTestSession::submitTestData(qint64 testId)
{
    // Covers both a second tap and the expired countdown arriving while a submission runs.
    if (_submitting || !_controller)
        co_return;
    // An attempt without questions is never sent.
    if (_controller->questions.isEmpty())
        co_return;
    QPointer<AttendTestSession> self(this);
    _submitting = true;
    m_host->_scheduleRebuild();
    // Copied now because the session may be gone when the reply comes, and an accepted attempt
    // must still be recorded.
    const qint64 packageId = attempt.packageId;
    const QString title = attempt.title;
    const QString draftOwner = _draftOwner();
    try {
        // Stores the last selection and the running seconds first, so that the score and the
        // timings below include them.
        _persistCurrentSelection(true);
        FreeTestScoring::Input input;
        input.testId = testId;
        input.durationMinutes = attempt.duration;
        input.negativeMark = attempt.negativeMark;
        input.perQuestionMark = attempt.perQuestionMark;
        input.timeInSeconds = _timeInSeconds;
        const TestSubmissionModel model
            = FreeTestScoring::score(_controller->questions, _controller->selectedAnswers, _timeSpent, input);
        const QString timings = FreeTestScoring::timingsJson(_timeSpent);
        TestSubmitModelSeriesService service;
        auto sending = service.submitTestSeriesReply(model, submitLimit);
        const TestSubmissionReply reply = co_await std::move(sending);
        // The bookkeeping runs even if the screen has closed; only the clock and the host calls
        // need a living session.
        if (FreeTestScoring::accepted(reply)) {
            if (self)
                stopClock();
            auto removeTask = AttemptDraft::remove(draftOwner, testId, false);
            co_await std::move(removeTask);
            Preferences &prefs = Preferences::instance();
            const QString key = FreeTestScoring::timingsKey(testId);
            // Only the first accepted attempt writes its timings; a later one leaves them as they
            // are.
            if (!prefs.contains(key))
                prefs.setString(key, timings);
            TestProgressService::recordCompletion(packageId, testId, title);
            successToast(reply.messageOr(QStringLiteral("Test submitted successfully")));
            if (self && m_host->_onScreen())
                m_host->_submitted(testId);
        } else {
            errorToast(reply.messageOr(QStringLiteral("Test submission failed")));
        }
    } catch (const std::exception &error) {
        errorToast(QStringLiteral("Failed to submit test: ") + QString::fromUtf8(error.what()));
    }
    if (!self)
        co_return;
    // Reset after a refusal or an exception as well, so the student can send again.
    _submitting = false;
    m_host->_submissionEnded();
}
