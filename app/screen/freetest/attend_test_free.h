#pragma once

#include "app/screen/freetest/attend_test_session.h"

#include <QCoroTask>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class ExamBar;
class ExamProgress;
class QScrollArea;
class QVBoxLayout;
class TestQuestionController;

// The phone layout's timed test attempt as the student sees it: one question at a time with four
// options, subjects, review marks, a palette, the sheets and the close confirmation. The attempt
// itself (clock, answers, times, submission) is its AttendTestSession. Nothing leaves the player
// without a submission, except an attempt whose questions never arrived.
class AttendTestFree : public QWidget, private AttendTestHost
{
    Q_OBJECT
public:
    static constexpr int lowTimeSeconds = 300;

    explicit AttendTestFree(AttemptArguments arguments, QWidget *parent = nullptr);
    ~AttendTestFree() override;

    // What the attempt was opened with: its session's record.
    const AttemptArguments &attempt() const { return _session->attempt; }
    AttendTestSession *session() const { return _session; }
    int timeInSeconds() const { return _session->timeInSeconds(); }
    QString currentSelection() const { return _session->currentSelection(); }
    const QuestionTimes &timeSpent() const { return _session->timeSpent(); }
    bool isSubmitting() const { return _session->isSubmitting(); }
    bool isTimerRunning() const { return _session->isTimerRunning(); }
    bool isWide() const;
    // The questions are loaded (or failed to load).
    bool isReady() const { return _session->isReady(); }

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
    QCoro::Task<> submitTestData(qint64 testId) { return _session->submitTestData(testId); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void initState();
    void _leaveWithoutSubmitting();

    // AttendTestHost
    bool _onScreen() const override;
    void _scheduleRebuild() override;
    void _rebuild() override;
    void _refreshClock() override;
    void _submitted(qint64 testId) override;
    void _submissionEnded() override;

    void _rebuildBar();
    QWidget *_buildBody();
    QWidget *_buildQuestionPane();
    QWidget *_buildOptionTile(const QString &letter, const QuestionData &question);
    QList<QWidget *> _questionChips(const QuestionData &question) const;
    QWidget *_buildFooter();
    void _watchSwipes(QWidget *root);

    QPointer<TestQuestionController> _controller;
    AttendTestSession *_session = nullptr;
    double _dragDistance = 0;
    bool _closing = false;
    bool _paletteOpen = false;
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
