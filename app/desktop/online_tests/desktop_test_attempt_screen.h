#pragma once

#include "app/desktop/online_tests/desktop_attempt_draft.h"
#include "app/models/allfreetestmodel/freetestdetailsmodel.h"
#include "app/models/testmodel/questionmodel.h"

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>

class ClockTimer;
class KitLabel;
class QHBoxLayout;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

enum class _PaletteState { answered, notAnswered, marked, answeredMarked, notVisited };

// One test taken on the desktop: the questions in English or Tamil, the clock of a timed test, the
// palette, review marks and the time on each question. Everything is kept in a draft on the PC as the
// student works, so a closed screen or program resumes where it stopped; the attempt is scored on the
// PC and submitted when the student asks or the time runs out.
class DesktopTestAttemptScreen : public QWidget
{
    Q_OBJECT
public:
    static constexpr std::chrono::seconds retryDelay { 15 };
    // A submission that has not answered by then counts as not sent (and is tried again).
    static constexpr std::chrono::seconds submitLimit { 35 };
    static constexpr int saveEveryTicks = 15;

    DesktopTestAttemptScreen(
        const TestSeries &test, const QString &title, bool practice = false, QWidget *parent = nullptr);
    ~DesktopTestAttemptScreen() override;

    const TestSeries test;
    const QString title;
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
    void _notice(const QString &title, const QString &text);
    void _goTo(int position);
    void _selectAnswer(const QString &letter);
    void _clearAnswer();
    void _toggleReview();
    void _markForReviewAndNext();
    void _setLanguage(const QString &language);
    void _captureQuestionTime();
    QCoro::Task<> _saveDraft();
    DesktopAttemptDraft _draftFromState();
    QCoro::Task<bool> _confirmLeave();
    QCoro::Task<> _submit(bool autoSubmit = false);

    // The dialog the screen is waiting on (null when none), for tests and the leave key.
    QWidget *openDialog() const { return m_dialog; }

    // Where the top notices go (the window's messenger unless a test replaces it).
    static void setNoticePresenter(std::function<void(const QString &title, const QString &text)> presenter);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void _tick();
    void _rebuild();
    void _refreshClockTexts();
    bool _shown() const;
    void _close(const QVariant &result = {});
    QCoro::Task<QVariant> _ask(QWidget *dialog);
    QWidget *_dialogPanel(const QString &title, QWidget *content, const QList<QPushButton *> &buttons);

    QWidget *_topBar();
    QWidget *_subjectTabs();
    QWidget *_questionArea();
    QWidget *_palette();
    QWidget *_bottomBar();
    QWidget *_timeUpPanel();
    QWidget *_emptyState();
    QWidget *_timerChip();

    QVBoxLayout *m_column = nullptr;
    QWidget *m_body = nullptr;
    QWidget *m_overlay = nullptr;
    KitLabel *m_timerText = nullptr;
    KitLabel *m_questionClock = nullptr;
    QWidget *m_timerChip = nullptr;
    QPointer<QWidget> m_dialog;
    bool m_started = false;
    bool m_leaving = false;
    int m_wide = -1;
};
