/*
 * Runs one test attempt from loading the questions to an accepted submission, and tells the screen
 * through m_host when to redraw or ask something. _loadQuestions fills _questions and hands over
 * to _restoreOrStart, which takes up a saved draft or begins afresh and starts the one-second
 * clock. Answers, marks, visits and times are keyed by question id, so a question without an id
 * can be shown but not answered, marked or timed. Coroutines that go on working after a wait first
 * check a QPointer to the run, since it may have been destroyed meanwhile.
 */
#include "desktop_attempt_run.h"

#include "app/controller/homecontroller/usercontroller.h"
#include "app/desktop/online_tests/desktop_test_texts.h"
#include "app/restapi/api_services.h"
#include "app/restapi/replies/reply_rules.h"
#include "app/restapi/test_submit_model_series_service.h"
#include "app/widget/notices.h"
#include "platform/async/clock.h"
#include "platform/json/json.h"
#include "platform/state/controller_registry.h"

#include <QDebug>
#include <QPointer>

#include <algorithm>
#include <stdexcept>

namespace {

QString trimmedOr(const std::optional<QString> &text)
{
    return text.value_or(QString()).trimmed();
}

} // namespace

DesktopAttemptRun::DesktopAttemptRun(const TestSeries &test, bool practice, DesktopAttemptHost *host, QObject *parent)
    : QObject(parent)
    , test(test)
    , practice(practice)
    , m_host(host)
{
    // Provisional values: _restoreOrStart sets the real start, so the time spent loading is not
    // taken from the test.
    _questionStartedAt = Clock::instance().now();
    _startedAt = _questionStartedAt;
    // A missing time or one under a minute makes the test untimed: _durationSeconds stays empty
    // and _tick never ends the attempt. 90 minutes gives 5400.
    const qint64 minutes = test.time.value_or(0);
    if (minutes >= 1)
        _durationSeconds = minutes * 60;
}

DesktopAttemptRun::~DesktopAttemptRun()
{
    stopClocks();
}

// Both timers are made on first need, so either may still be null here.
void DesktopAttemptRun::stopClocks()
{
    if (_clock)
        _clock->stop();
    if (_retryTimer)
        _retryTimer->stop();
}

// Asks the registry at each call instead of keeping the profile. Without a registered
// UserController the result is empty, and _loadQuestions then sends an empty name, email and
// mobile.
std::optional<Profile> DesktopAttemptRun::currentProfile()
{
    if (!ControllerRegistry::instance().isRegistered<UserController>())
        return std::nullopt;
    return ControllerRegistry::instance().find<UserController>()->userProfile.value();
}

// ---- Derived values ----

std::optional<QuestionData> DesktopAttemptRun::_current() const
{
    if (_questions.isEmpty())
        return std::nullopt;
    // The clamp keeps a stray _index inside the list: with 10 questions, 12 gives position 9.
    return _questions.at(std::clamp(_index, 0, int(_questions.size()) - 1));
}

// An untimed test also gives 0, so callers must look at _durationSeconds before taking 0 as the
// end, as _tick does.
qint64 DesktopAttemptRun::_timeLeft() const
{
    if (!_durationSeconds)
        return 0;
    // A deadline against the wall clock: a stalled loop or a sleeping PC adds no time.
    const qint64 left = Clock::instance().now().msecsTo(_startedAt.addSecs(*_durationSeconds)) / 1000;
    // Milliseconds were cut off, not rounded: 1900 ms left gives 1, and 900 ms left already counts
    // as time up.
    return std::max<qint64>(0, left);
}

// Never more than the test's length: a 3600-second test looked at 5000 seconds after its start
// gives 3600. A clock set back before the start gives 0.
qint64 DesktopAttemptRun::_elapsedSeconds() const
{
    qint64 elapsed = std::max<qint64>(0, _startedAt.msecsTo(Clock::instance().now()) / 1000);
    if (_durationSeconds)
        elapsed = std::min(elapsed, *_durationSeconds);
    return elapsed;
}

// Adds the running stretch to the banked time without banking it, so it can be asked at any
// moment. With 40 seconds banked and 5.7 running it gives 45.
qint64 DesktopAttemptRun::_currentQuestionSeconds() const
{
    const std::optional<QuestionData> current = _current();
    qint64 banked = 0;
    if (current && current->id)
        banked = _questionSeconds.value(*current->id).value_or(0);
    return banked + std::max<qint64>(0, _questionStartedAt.msecsTo(Clock::instance().now()) / 1000);
}

// A missing, zero or negative mark counts as 1 per question.
double DesktopAttemptRun::_defaultMark() const
{
    const double mark = test.per_question_mark.value_or(0);
    return mark > 0 ? mark : 1;
}

double DesktopAttemptRun::_negativeMark() const
{
    return DesktopTestTexts::numberIn(test.negative_mark).value_or(0);
}

QString DesktopAttemptRun::_userKey() const
{
    return AttemptDraft::userKeyFor(currentProfile());
}

// Puts each question in one of five groups, with answered and marked together as a group of its
// own. Of 10 questions with 1 to 4 answered, 4 to 6 marked and 1 to 7 visited: 3 answered, 1
// answered and marked, 2 marked, 1 not answered, 3 not visited.
DesktopAttemptRun::Legend DesktopAttemptRun::_legend() const
{
    Legend legend;
    int markedAnswered = 0;
    for (const qint64 id : _marked.ids()) {
        if (_answers.contains(id))
            ++markedAnswered;
    }
    legend.answered = int(_answers.size()) - markedAnswered;
    legend.answeredMarked = markedAnswered;
    legend.marked = int(_marked.size()) - markedAnswered;
    for (const qint64 id : _visited.ids()) {
        if (!_answers.contains(id) && !_marked.contains(id))
            ++legend.notAnswered;
    }
    // Answered and marked ids count as seen even if the visited set lacks them; otherwise such a
    // question would be counted in two groups.
    AttemptIdSet seen = _visited;
    for (const auto &entry : _answers.entries())
        seen.insert(entry.first);
    for (const qint64 id : _marked.ids())
        seen.insert(id);
    // Questions without an id are in none of the sets, so they stay in this count, in line with
    // _paletteState.
    legend.notVisited = std::clamp(int(_questions.size() - seen.size()), 0, int(_questions.size()));
    return legend;
}

// The same grouping as _legend for a single position. A position outside the list or a question
// without an id shows as not visited.
_PaletteState DesktopAttemptRun::_paletteState(int position) const
{
    if (position < 0 || position >= _questions.size() || !_questions.at(position).id)
        return _PaletteState::notVisited;
    const qint64 id = *_questions.at(position).id;
    const bool answered = _answers.contains(id);
    const bool marked = _marked.contains(id);
    if (marked)
        return answered ? _PaletteState::answeredMarked : _PaletteState::marked;
    if (answered)
        return _PaletteState::answered;
    return _visited.contains(id) ? _PaletteState::notAnswered : _PaletteState::notVisited;
}

// The question_hindi field serves as the second language, chosen here by "tamil"; any other value
// prefers English. A blank text falls back to the other one, so the result is empty only when both
// are blank.
QString DesktopAttemptRun::_questionText(const QuestionData &question) const
{
    const QString english = trimmedOr(question.question_english);
    const QString second = trimmedOr(question.question_hindi);
    if (_language == QLatin1String("tamil"))
        return second.isEmpty() ? english : second;
    return english.isEmpty() ? second : english;
}

// Gives four entries in the order a to d, an absent text as an empty string, so a position stands
// for the same option in either language.
QStringList DesktopAttemptRun::_options(const QuestionData &question) const
{
    // Option a alone decides the language of all four.
    if (_language == QLatin1String("english") && !trimmedOr(question.option_english_a).isEmpty())
        return { question.option_english_a.value_or(QString()), question.option_english_b.value_or(QString()),
            question.option_english_c.value_or(QString()), question.option_english_d.value_or(QString()) };
    return { question.option_hindi_a.value_or(QString()), question.option_hindi_b.value_or(QString()),
        question.option_hindi_c.value_or(QString()), question.option_hindi_d.value_or(QString()) };
}

QStringList DesktopAttemptRun::_subjects() const
{
    QStringList subjects;
    for (const QuestionData &question : _questions) {
        const QString subject = question.subject_name.value_or(QString());
        if (!subject.trimmed().isEmpty() && !subjects.contains(subject))
            subjects.append(subject);
    }
    return subjects;
}

// ---- Loading, restoring, the clock ----

QCoro::Task<> DesktopAttemptRun::_loadQuestions()
{
    // The run may be deleted during the request, so no member may be read after the wait until
    // self has been checked.
    QPointer<DesktopAttemptRun> self(this);
    const std::optional<Profile> profile = currentProfile();
    // Gathered apart from _questions, so a reply that fails halfway leaves nothing of itself in
    // the attempt.
    QList<QuestionData> loaded;
    try {
        auto request
            = ApiServices::getQuestionListData(_testId(), profile ? profile->name.value_or(QString()) : QString(),
                profile ? profile->email.value_or(QString()) : QString(),
                profile ? profile->mobile.value_or(QString()) : QString());
        const EnvelopeReply reply = co_await std::move(request);
        const Json &body = reply.decodeBody();
        const bool listed = ReplyRules::statusCodeIs200(body) && body.contains("data") && body.at("data").is_array();
        if (listed) {
            for (const Json &item : body.at("data"))
                loaded.append(QuestionData::fromJson(item));
        } else {
            // A refusal does not throw: the code goes on with an empty list, so _loading still
            // ends and the screen is redrawn.
            errorToast(ReplyRules::messageTextOr(body, QStringLiteral("Unable to load test")));
        }
    } catch (const std::exception &error) {
        // A failed load leaves the attempt empty: no clock, and the draft is not touched.
        loaded.clear();
        errorToast(QStringLiteral("Unable to load questions: ") + QString::fromUtf8(error.what()));
    }
    if (!self || !m_host->_shown())
        co_return;
    _questions = loaded;
    _loading = false;
    _questionStartedAt = Clock::instance().now();
    if (const std::optional<QuestionData> current = _current(); current && current->id)
        _visited.insert(*current->id);
    // Drawn before the draft is looked up, so the questions are already visible during that wait.
    m_host->_rebuild();
    if (!_questions.isEmpty()) {
        auto restoreOrStartTask = _restoreOrStart();
        co_await std::move(restoreOrStartTask);
    }
}

// Ends in one of three ways: an expired draft of a timed test is restored and submitted at once, a
// live draft is restored and the clock started, or a fresh attempt begins. Only practice asks the
// student first; another test's draft is restored unasked.
QCoro::Task<> DesktopAttemptRun::_restoreOrStart()
{
    QPointer<DesktopAttemptRun> self(this);
    // Taken before the waits, so a later removal uses the key of the profile whose draft was
    // looked up.
    const QString key = _userKey();
    auto loadTask = AttemptDraft::loadFor(currentProfile(), _testId(), practice);
    std::optional<AttemptDraft> draft = co_await std::move(loadTask);
    if (!self || !m_host->_shown())
        co_return;
    // These ids filter the draft: saved entries for questions that are not in the loaded list are
    // dropped below.
    AttemptIdSet ids;
    for (const QuestionData &question : _questions) {
        if (question.id)
            ids.insert(*question.id);
    }
    if (draft && !ids.isEmpty()) {
        // Counts only the answers that will come back: 12 saved answers, 2 of them for questions
        // not in the list, give 10.
        int restored = 0;
        for (const auto &entry : draft->answers.entries()) {
            if (ids.contains(entry.first))
                ++restored;
        }
        // Without a duration the draft is never treated as expired here, whatever isExpired says.
        const bool expiredAndTimed = draft->isExpired(Clock::instance().now()) && _durationSeconds.has_value();
        bool restore = true;
        if (!expiredAndTimed && practice) {
            auto askContinuePracticeTask = m_host->_askContinuePractice(restored, int(_questions.size()));
            const bool resume = co_await std::move(askContinuePracticeTask);
            if (!self || !m_host->_shown())
                co_return;
            restore = resume;
        }
        if (restore) {
            // The original start comes back, so the time the app was closed counts: a 60-minute
            // test begun 40 minutes ago has 20 left.
            _startedAt = draft->startedAt;
            _answers = {};
            for (const auto &[id, letter] : draft->answers.entries()) {
                if (ids.contains(id))
                    _answers.insert(id, letter);
            }
            _marked = {};
            for (const qint64 id : draft->marked.ids()) {
                if (ids.contains(id))
                    _marked.insert(id);
            }
            _visited = {};
            for (const qint64 id : draft->visited.ids()) {
                if (ids.contains(id))
                    _visited.insert(id);
            }
            _questionSeconds = {};
            for (const auto &[id, seconds] : draft->questionSeconds.entries()) {
                if (ids.contains(id))
                    _questionSeconds.insert(id, seconds);
            }
            // The saved position may lie past the end of a shorter list: 25 with 20 questions
            // gives 19.
            _index = std::clamp(draft->index, 0, int(_questions.size()) - 1);
            _language = draft->language;
            // Unlike _startedAt this begins now, so the time the app was closed is not charged to
            // the question shown.
            _questionStartedAt = Clock::instance().now();
            m_host->_rebuild();
            if (expiredAndTimed) {
                // Set before _onTimeUp, which redraws the screen and starts the submission.
                _expiredWhileClosed = true;
                _onTimeUp();
                co_return;
            }
            if (!practice)
                m_host->_notice(QStringLiteral("Attempt restored"),
                    QStringLiteral("Your %1 saved answers are back. The timer kept running while the app was closed.")
                        .arg(restored));
            _startClock();
            co_return;
        }
        // Reached when the student declines to continue. The removal is waited for because the
        // fresh attempt saves its draft for the same test, which a late removal could delete.
        auto removeTask = AttemptDraft::remove(key, _testId(), practice);
        co_await std::move(removeTask);
        if (!self || !m_host->_shown())
            co_return;
        // A fresh attempt: nothing of the old one stays.
        _answers = {};
        _marked = {};
        _visited = {};
        _questionSeconds = {};
        _index = 0;
        if (const std::optional<QuestionData> current = _current(); current && current->id)
            _visited.insert(*current->id);
    }
    // Set after the waits, so neither the draft lookup nor the student's thinking over the
    // question costs test time.
    _startedAt = Clock::instance().now();
    _questionStartedAt = _startedAt;
    m_host->_rebuild();
    _startClock();
    // Saved at once, so the start time is kept even if the app closes before the first regular
    // save.
    auto saveDraftTask = _saveDraft();
    co_await std::move(saveDraftTask);
}

void DesktopAttemptRun::_startClock()
{
    // The timer is made and connected once, then reused; a second connection would run _tick twice
    // a second.
    if (_clock)
        _clock->stop();
    else {
        _clock = Clock::instance().createTimer(this);
        connect(_clock, &ClockTimer::timeout, this, [this] { _tick(); });
    }
    _clock->start(std::chrono::seconds(1), true);
}

void DesktopAttemptRun::_tick()
{
    if (!m_host->_shown() || _timeUp)
        return;
    ++_ticks;
    // Saves at ticks 15, 30 and so on. The task is not awaited, but QCoro tasks start at once, so
    // the state is copied into the draft before the tick goes on.
    if (_ticks % saveEveryTicks == 0)
        _saveDraft();
    if (_durationSeconds) {
        const qint64 left = _timeLeft();
        if (left <= 0) {
            _onTimeUp();
            return;
        }
        // A test of 300 seconds or less skips this notice, as it would appear right at the start.
        // The comparison is a range, since a delayed tick can jump over the exact second.
        if (!_fiveMinuteNoticeShown && left <= 300 && *_durationSeconds > 300) {
            _fiveMinuteNoticeShown = true;
            m_host->_notice(QStringLiteral("5 minutes left"),
                QStringLiteral("The test submits automatically when the time is up."));
        } else if (!_oneMinuteNoticeShown && left <= 60 && *_durationSeconds > 60) {
            _oneMinuteNoticeShown = true;
            m_host->_notice(
                QStringLiteral("1 minute left"), QStringLiteral("Your answers will be submitted automatically."));
        }
    }
    m_host->_refreshClockTexts();
}

// Called by the clock or for an expired draft. Once _timeUp is set, moves, answers and marks are
// refused, while submitting still works.
void DesktopAttemptRun::_onTimeUp()
{
    if (_timeUp)
        return;
    _timeUp = true;
    if (_clock)
        _clock->stop();
    // A submission under way is left alone, and _submit below then returns at once. Otherwise an
    // open question is dropped, because the automatic submission asks nothing.
    if (!_submitting)
        m_host->_dropOpenQuestion();
    m_host->_rebuild();
    _submit(true);
}

// ---- Moves and answers ----

void DesktopAttemptRun::_captureQuestionTime()
{
    // The time goes to the question at _index, so this must run before _index changes.
    const std::optional<QuestionData> current = _current();
    if (!current || !current->id)
        return;
    const QDateTime now = Clock::instance().now();
    const qint64 seconds = std::max<qint64>(0, _questionStartedAt.msecsTo(now) / 1000);
    // A stretch of 7600 ms banks 7 seconds and leaves 600 ms running. A second call right after
    // banks nothing, so every save can call it.
    if (seconds > 0) {
        _questionSeconds.insert(*current->id, _questionSeconds.value(*current->id).value_or(0) + seconds);
        // Only whole seconds are banked; the rest keeps counting.
        _questionStartedAt = _questionStartedAt.addSecs(seconds);
    }
}

// A position outside the list changes nothing, so callers may pass a neighbouring one unchecked.
void DesktopAttemptRun::_goTo(int position)
{
    if (_timeUp || position < 0 || position >= _questions.size())
        return;
    _captureQuestionTime();
    _index = position;
    if (const std::optional<QuestionData> current = _current(); current && current->id)
        _visited.insert(*current->id);
    m_host->_rebuild();
    _saveDraft();
}

// The change is saved right away instead of waiting for the next periodic save.
void DesktopAttemptRun::_selectAnswer(const QString &letter)
{
    const std::optional<QuestionData> current = _current();
    if (_timeUp || !current || !current->id)
        return;
    _answers.insert(*current->id, letter);
    m_host->_rebuild();
    _saveDraft();
}

void DesktopAttemptRun::_clearAnswer()
{
    const std::optional<QuestionData> current = _current();
    if (_timeUp || !current || !current->id)
        return;
    // The entry is removed, not blanked, because the answered counts are taken from the size of
    // the map.
    _answers.remove(*current->id);
    m_host->_rebuild();
    _saveDraft();
}

void DesktopAttemptRun::_toggleReview()
{
    const std::optional<QuestionData> current = _current();
    if (_timeUp || !current || !current->id)
        return;
    if (_marked.contains(*current->id))
        _marked.remove(*current->id);
    else
        _marked.insert(*current->id);
    m_host->_rebuild();
    _saveDraft();
}

// Only adds a mark: _toggleReview would take an existing one away, so it is skipped then. On the
// last question the mark is set and the position stays. After the time is up neither call has an
// effect.
void DesktopAttemptRun::_markForReviewAndNext()
{
    const std::optional<QuestionData> current = _current();
    if (current && current->id && !_marked.contains(*current->id))
        _toggleReview();
    if (_index < _questions.size() - 1)
        _goTo(_index + 1);
}

void DesktopAttemptRun::_setLanguage(const QString &language)
{
    _language = language;
    m_host->_rebuild();
}

// ---- Drafts ----

AttemptDraft DesktopAttemptRun::_draftFromState()
{
    // Banks the running time first, so the draft includes the seconds on the current question;
    // this is why the method is not const.
    _captureQuestionTime();
    AttemptDraft draft;
    draft.userKey = _userKey();
    draft.testId = _testId();
    draft.isPractice = practice;
    draft.startedAt = _startedAt;
    draft.durationSeconds = _durationSeconds;
    draft.answers = _answers;
    draft.marked = _marked;
    draft.visited = _visited;
    draft.questionSeconds = _questionSeconds;
    draft.index = _index;
    draft.language = _language;
    return draft;
}

// Writes nothing without questions or with test id 0, so an attempt that failed to load cannot
// replace a stored draft. No member is used after the wait, so no QPointer is needed.
QCoro::Task<> DesktopAttemptRun::_saveDraft()
{
    if (_questions.isEmpty() || _testId() == 0)
        co_return;
    const AttemptDraft draft = _draftFromState();
    auto saveTask = draft.saveOrLog();
    co_await std::move(saveTask);
}

// ---- Submitting ----

QCoro::Task<> DesktopAttemptRun::_submit(bool autoSubmit)
{
    // The clock, the retry timer and the student can each ask for a submission; _submitting lets
    // only one run at a time.
    if (_submitting || _questions.isEmpty())
        co_return;
    QPointer<DesktopAttemptRun> self(this);
    if (!autoSubmit) {
        auto askSubmitTask = m_host->_askSubmit();
        const bool confirmed = co_await std::move(askSubmitTask);
        if (!self || !m_host->_shown() || !confirmed)
            co_return;
        // The time may have run out meanwhile and started its own submission.
        if (_submitting)
            co_return;
    }

    // The order matters: the time is banked before scoring reads _questionSeconds, and _submitting
    // is set before the next wait so that no second submission can slip in.
    _captureQuestionTime();
    _submitting = true;
    m_host->_rebuild();

    AttemptScoreInput input;
    input.testId = _testId();
    input.practice = practice;
    input.elapsedSeconds = _elapsedSeconds();
    input.defaultMark = _defaultMark();
    input.negativeMark = _negativeMark();
    // Scored before the waits below, so the model holds the state at this moment.
    const TestSubmissionModel model = DesktopAttemptScoring::score(_questions, _answers, _questionSeconds, input);
    // What is sent is also on the PC first.
    auto saveDraftTask = _saveDraft();
    co_await std::move(saveDraftTask);
    // Only the object itself is checked here, not _shown: a submission already begun is still sent
    // while the screen is leaving.
    if (!self)
        co_return;

    DesktopAttemptScoring::Outcome outcome;
    try {
        TestSubmitModelSeriesService service;
        auto sending = service.submitTestSeriesReply(model, submitLimit);
        const TestSubmissionReply reply = co_await std::move(sending);
        outcome = DesktopAttemptScoring::readReply(reply);
    } catch (const std::exception &) {
        // Anything thrown while sending or reading the reply counts as retryable, so the draft is
        // kept.
        outcome.accepted = false;
        outcome.retryable = true;
        outcome.message = QString::fromLatin1(DesktopAttemptScoring::unreachableMessage);
    }
    if (!self)
        co_return;

    const QString key = _userKey();
    if (outcome.accepted) {
        // A pending retry would send the accepted attempt again, and a further tick could save the
        // draft that is removed next.
        stopClocks();
        _submitMessage.reset();
        auto removeTask = AttemptDraft::remove(key, _testId(), practice);
        co_await std::move(removeTask);
        if (!self || !m_host->_shown())
            co_return;
        m_host->_submitted();
        co_return;
    }

    // If the screen is leaving after a failure, the draft stays stored for the next opening.
    if (!m_host->_shown())
        co_return;
    // A final refusal drops the draft, so reopening the test does not bring back an attempt that
    // cannot be sent again.
    if (!outcome.retryable) {
        auto removeTask = AttemptDraft::remove(key, _testId(), practice);
        co_await std::move(removeTask);
        if (!self || !m_host->_shown())
            co_return;
    }
    // Cleared before the redraw, so the student or the retry timer can submit again.
    _submitting = false;
    _submitMessage = outcome.message;
    _retryable = outcome.retryable;
    m_host->_rebuild();
    // Only an automatic submission repeats itself: each retryable failure sets one more try in 15
    // seconds. One the student asked for reports its failure instead.
    if (autoSubmit && outcome.retryable) {
        if (!_retryTimer) {
            _retryTimer = Clock::instance().createTimer(this);
            connect(_retryTimer, &ClockTimer::timeout, this, [this] {
                // _submitMessage is set by a failure and reset on acceptance, so the retry acts
                // only while a failure stands.
                if (m_host->_shown() && _submitMessage)
                    _submit(true);
            });
        }
        _retryTimer->stop();
        _retryTimer->start(retryDelay, false);
    } else if (!autoSubmit) {
        auto showSubmitFailureTask = m_host->_showSubmitFailure(outcome);
        co_await std::move(showSubmitFailureTask);
    }
}
