#pragma once

#include "app/screen/common/phone_routes.h"
#include "app/screen/freetest/attend_test_free_scoring.h"

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <optional>

class ClockTimer;
struct AttemptDraft;
class TestQuestionController;
class UserController;

// What a phone attempt asks of the screen that shows it.
class AttendTestHost
{
public:
    virtual ~AttendTestHost() = default;

    // Whether the player is still the screen on top: work that ends later stops otherwise.
    virtual bool _onScreen() const = 0;
    // The attempt changed in a way the screen draws on its next turn.
    virtual void _scheduleRebuild() = 0;
    // The questions arrived (or failed to): the screen draws them at once.
    virtual void _rebuild() = 0;
    // A second passed: the remaining time and the time on the question follow.
    virtual void _refreshClock() = 0;
    // The backend took the attempt with this test id: the screen leaves for its result.
    virtual void _submitted(qint64 testId) = 0;
    // A submission ended, taken or not (after _submitted when it was taken).
    virtual void _submissionEnded() = 0;
};

// One phone attempt without its looks: the countdown with its two deadlines, the current selection and
// the answers it stores in the question controller, the time on each question, and the submission
// scored on the device with its limit. The remaining time follows a deadline on the app clock, so a
// stalled loop or a suspended machine gives no extra time. The screen owns it as a child, so its clock
// goes with the screen. Every change is written to the attempt's draft (the store the desktop attempt
// uses, under the same key), so a program the system killed opens the attempt again with its answers,
// marks and the time that is really left; an accepted submission removes the draft.
class AttendTestSession : public QObject
{
    Q_OBJECT
public:
    // Longest wait for the backend to take a submission.
    static constexpr std::chrono::milliseconds submitLimit { 35000 };

    AttendTestSession(AttemptArguments arguments, AttendTestHost *host, QObject *parent);
    ~AttendTestSession() override;

    // What the attempt was opened with; its duration is in minutes, below 1 the attempt is untimed.
    const AttemptArguments attempt;

    bool isTimed() const { return attempt.duration >= 1; }
    int timeInSeconds() const { return _timeInSeconds; }
    bool isTimerRunning() const;
    // Whole seconds on the current question since its clock last started.
    qint64 questionSeconds() const;
    QString currentSelection() const { return _selectedOption; }
    const QuestionTimes &timeSpent() const { return _timeSpent; }
    bool isSubmitting() const { return _submitting; }
    // The questions are loaded (or failed to load).
    bool isReady() const { return _ready; }

    // A fresh attempt: the controller reset, the countdown started, the display language set.
    void begin();
    // Asks for the questions; once they are in (or failed), the saved draft of this attempt comes
    // back when there is one (answers, marks, time on each question, the question on screen and the
    // deadline), else the first subject is current; the question clock starts. Without questions the
    // clock stops: there is nothing to send.
    QCoro::Task<> _load();
    void stopClock();

    // Answering and moving.
    void _onOptionTap(const QString &letter);
    void _goNext();
    void _goPrevious();
    // "Save & next": moves on within the subject; on its last question stores the selection and the
    // time and answers true (the submit sheet comes next).
    bool _saveAndNext();
    void _onReview();
    void _onClear();
    void _jumpTo(int index);
    void _selectSubject(const QString &subject);
    void _toggleLanguage();
    void _persistCurrentSelection(bool captureTime = false);

    // Scores and sends the attempt; on acceptance stores the first timings and the completion and
    // hands over to the screen. A second call while one runs, or an attempt without questions, sends
    // nothing.
    QCoro::Task<> submitTestData(qint64 testId);

    // The attempt as its draft holds it.
    AttemptDraft _draftFromState() const;

private:
    void startTimer();
    // Restores the saved draft into the controller and the clock; the question index to show, if any.
    QCoro::Task<std::optional<int>> _restoreDraft();
    // Writes the draft; a failure only goes to the log (the attempt goes on).
    QCoro::Task<> _saveDraft();
    QString _draftOwner() const;
    void _tick();
    qint64 _secondsLeft() const;
    void _captureTime();
    void _syncSelectedOptionFromCurrentQuestion();
    void _restartQuestionClock();
    void _showTimeExpiredDialog();

    AttendTestHost *m_host;
    QPointer<TestQuestionController> _controller;
    QPointer<UserController> _user;
    ClockTimer *_timer = nullptr;
    int _timeInSeconds = 0;
    qint64 _deadlineWallMs = 0;
    qint64 _deadlineMonoMs = 0;
    QString _selectedOption;
    qint64 _questionClockMs = 0;
    QuestionTimes _timeSpent;
    bool _submitting = false;
    bool _ready = false;
    // Set once the saved draft was read: nothing is written over it before.
    bool _draftRead = false;
    QDateTime _startedAt;
};
