#pragma once

#include "app/services/attempt_draft.h"
#include "app/desktop/online_tests/desktop_attempt_scoring.h"
#include "app/models/allfreetestmodel/freetestdetailsmodel.h"
#include "app/models/other/profilemodel.h"
#include "app/models/testmodel/questionmodel.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <chrono>
#include <optional>

class ClockTimer;

enum class _PaletteState { answered, notAnswered, marked, answeredMarked, notVisited };

// What an attempt asks of the screen that shows it.
class DesktopAttemptHost
{
public:
    virtual ~DesktopAttemptHost() = default;

    // Whether the screen is still shown and not leaving: work that ends later stops otherwise.
    virtual bool _shown() const = 0;
    virtual void _rebuild() = 0;
    virtual void _refreshClockTexts() = 0;
    virtual void _notice(const QString &title, const QString &text) = 0;
    // An unfinished practice attempt was found: true to continue it (also when asked nothing).
    virtual QCoro::Task<bool> _askContinuePractice(int restored, int total) = 0;
    // Whether the student confirms a submission they asked for.
    virtual QCoro::Task<bool> _askSubmit() = 0;
    // A submission the student asked for did not go through.
    virtual QCoro::Task<> _showSubmitFailure(DesktopAttemptScoring::Outcome outcome) = 0;
    // The time ran out: a question put to the student no longer applies.
    virtual void _dropOpenQuestion() = 0;
    // The backend accepted the attempt.
    virtual void _submitted() = 0;
};

// One test taken on the desktop, without its looks: the questions, the answers, review marks and the
// time on each question, the clock of a timed test, the draft kept on the PC, scoring, submitting and
// retrying. The screen owns it as a child, so its clock and retry timer go with the screen.
class DesktopAttemptRun : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::seconds retryDelay { 15 };
    // A submission that has not answered by then counts as not sent (and is tried again).
    static constexpr std::chrono::seconds submitLimit { 35 };
    static constexpr int saveEveryTicks = 15;

    DesktopAttemptRun(const TestSeries &test, bool practice, DesktopAttemptHost *host, QObject *parent);
    ~DesktopAttemptRun() override;

    const TestSeries test;
    const bool practice;

    // The attempt's state.
    QList<QuestionData> _questions;
    bool _loading = true;
    bool _submitting = false;
    int _index = 0;
    QString _language = QStringLiteral("english");
    AttemptIdMap<QString> _answers;
    AttemptIdSet _marked;
    AttemptIdSet _visited;
    AttemptIdMap<qint64> _questionSeconds;
    QDateTime _questionStartedAt;
    QDateTime _startedAt;
    std::optional<qint64> _durationSeconds;
    bool _timeUp = false;
    bool _expiredWhileClosed = false;
    bool _fiveMinuteNoticeShown = false;
    bool _oneMinuteNoticeShown = false;
    int _ticks = 0;
    ClockTimer *_clock = nullptr;
    std::optional<QString> _submitMessage;
    bool _retryable = true;
    ClockTimer *_retryTimer = nullptr;

    // Derived values.
    std::optional<QuestionData> _current() const;
    qint64 _timeLeft() const;
    qint64 _elapsedSeconds() const;
    qint64 _currentQuestionSeconds() const;
    int _answeredCount() const { return int(_answers.size()); }
    int _notAnsweredCount() const { return int(_questions.size() - _answers.size()); }
    int _reviewCount() const { return int(_marked.size()); }
    double _defaultMark() const;
    double _negativeMark() const;
    QString _userKey() const;
    qint64 _testId() const { return test.id.value_or(0); }

    struct Legend {
        int answered = 0;
        int notAnswered = 0;
        int marked = 0;
        int notVisited = 0;
        int answeredMarked = 0;
    };
    Legend _legend() const;
    _PaletteState _paletteState(int position) const;
    QString _questionText(const QuestionData &question) const;
    QStringList _options(const QuestionData &question) const;
    // Distinct non-blank subjects in order of first appearance.
    QStringList _subjects() const;

    QCoro::Task<> _loadQuestions();
    QCoro::Task<> _restoreOrStart();
    void _startClock();
    void _onTimeUp();
    void _goTo(int position);
    void _selectAnswer(const QString &letter);
    void _clearAnswer();
    void _toggleReview();
    void _markForReviewAndNext();
    void _setLanguage(const QString &language);
    void _captureQuestionTime();
    QCoro::Task<> _saveDraft();
    AttemptDraft _draftFromState();
    QCoro::Task<> _submit(bool autoSubmit = false);

    // Stops the clock and a pending retry (the screen is closing).
    void stopClocks();

    // The signed-in student's profile, when there is one.
    static std::optional<Profile> currentProfile();

private:
    void _tick();

    DesktopAttemptHost *m_host;
};
