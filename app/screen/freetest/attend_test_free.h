#pragma once

#include "app/screen/freetest/attend_test_free_scoring.h"

#include <QCoroTask>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class ClockTimer;
class ExamBar;
class ExamProgress;
class QScrollArea;
class QVBoxLayout;
class TestQuestionController;
class UserController;

// The phone layout's timed test attempt: one question at a time with four options, subjects,
// review marks, a palette, and the submission scored on the device. The clock is a deadline on the
// app clock, so a stalled loop or a suspended machine gives no extra time. Nothing leaves the
// player without a submission, except an attempt whose questions never arrived.
class AttendTestFree : public QWidget
{
    Q_OBJECT
public:
    // Longest wait for the backend to take a submission.
    static constexpr int submitLimitMs = 35000;
    static constexpr int lowTimeSeconds = 300;

    AttendTestFree(qint64 testId, int duration, const QString &negativeMark, double perQuestionMark,
        const QString &language, qint64 packageId, const QString &title, QWidget *parent = nullptr);
    ~AttendTestFree() override;

    const qint64 testId;
    const int duration; // minutes; below 1 the attempt is untimed
    const QString negativeMark;
    const double perQuestionMark;
    const QString language;
    const qint64 packageId;
    const QString title;

    int timeInSeconds() const { return _timeInSeconds; }
    QString currentSelection() const { return _selectedOption; }
    const QuestionTimes &timeSpent() const { return _timeSpent; }
    bool isSubmitting() const { return _submitting; }
    bool isTimerRunning() const;
    bool isWide() const;
    // The questions are loaded (or failed to load).
    bool isReady() const { return _ready; }

    // Actions a student takes (also what the tests drive).
    void _onOptionTap(const QString &letter);
    void _goNext();
    void _goPrevious();
    void _onFooterNext();
    void _onReview();
    void _onClear();
    void _jumpTo(int index);
    void _selectSubject(const QString &subject);
    void _toggleLanguage();
    // A horizontal drag ended (velocity in logical pixels per second, 0 when none).
    void _endSwipe(double velocity);
    void _dragBy(double dx) { _dragDistance += dx; }

    QCoro::Task<> _openPalette();
    QCoro::Task<> showSubmitBottomSheet();
    QCoro::Task<> _confirmCloseTest();
    QCoro::Task<> submitTestData(qint64 testId);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void initState();
    QCoro::Task<> _load();
    void startTimer();
    void _tick();
    qint64 _secondsLeft() const;
    void _captureTime();
    void _persistCurrentSelection(bool captureTime = false);
    void _syncSelectedOptionFromCurrentQuestion();
    void _restartQuestionClock();
    void _showTimeExpiredDialog();
    void _leaveWithoutSubmitting();
    bool _onScreen() const;

    void _scheduleRebuild();
    void _rebuild();
    void _rebuildBar();
    QWidget *_buildBody();
    QWidget *_buildQuestionPane();
    QWidget *_buildOptionTile(const QString &letter, const QuestionData &question);
    QList<QWidget *> _questionChips(const QuestionData &question) const;
    QWidget *_buildFooter();
    void _watchSwipes(QWidget *root);

    QPointer<TestQuestionController> _controller;
    QPointer<UserController> _user;
    ClockTimer *_timer = nullptr;
    int _timeInSeconds = 0;
    qint64 _deadlineWallMs = 0;
    qint64 _deadlineMonoMs = 0;
    QString _selectedOption;
    qint64 _questionClockMs = 0;
    QuestionTimes _timeSpent;
    double _dragDistance = 0;
    bool _submitting = false;
    bool _closing = false;
    bool _paletteOpen = false;
    bool _ready = false;
    bool _rebuildQueued = false;
    bool _wideShown = false;
    bool _closeWindowAfterSubmit = false;
    QPointF _pressAt;
    qint64 _pressMs = 0;
    QPointF _lastMoveAt;
    qint64 _lastMoveMs = 0;
    double _lastVelocity = 0;
    bool _dragging = false;

    QVBoxLayout *_column = nullptr;
    ExamBar *_bar = nullptr;
    QWidget *_body = nullptr;
    QWidget *_footer = nullptr;
    ExamProgress *_progress = nullptr;
    QScrollArea *_paneScroll = nullptr;
    std::optional<qint64> _shownQuestion;
};

// The question palette: the legend over all questions and one collapsible section of badges per
// subject. It follows the question controller while it is shown.
class _ExamPalette : public QWidget
{
    Q_OBJECT
public:
    _ExamPalette(std::function<void(int)> onSelect, int columns, QWidget *parent = nullptr);
    QSet<QString> collapsed() const { return _collapsed; }

private:
    void _rebuild();

    std::function<void(int)> _onSelect;
    int _columns;
    QPointer<TestQuestionController> _controller;
    QSet<QString> _collapsed;
    bool _initialised = false;
    QWidget *_content = nullptr;
    bool _queued = false;
};
