#pragma once

#include "app/desktop/online_tests/desktop_attempt_run.h"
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

class KitLabel;
class QHBoxLayout;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

// One test taken on the desktop: the questions in English or Tamil, the clock of a timed test, the
// palette, review marks and the time on each question. The attempt itself (state, clock, draft,
// scoring, submitting) is a DesktopAttemptRun the screen owns; the screen lays it out, asks the
// student what the attempt needs to know, and forwards its operations.
class DesktopTestAttemptScreen : public QWidget, private DesktopAttemptHost
{
    Q_OBJECT
public:
    static constexpr std::chrono::seconds retryDelay = DesktopAttemptRun::retryDelay;
    static constexpr std::chrono::seconds submitLimit = DesktopAttemptRun::submitLimit;
    static constexpr int saveEveryTicks = DesktopAttemptRun::saveEveryTicks;

    DesktopTestAttemptScreen(
        const TestSeries &test, const QString &title, bool practice = false, QWidget *parent = nullptr);
    ~DesktopTestAttemptScreen() override;

    const TestSeries test;
    const QString title;
    const bool practice;

    // The attempt: its state, clock, draft and submission.
    DesktopAttemptRun *run() const { return m_run; }

    // The attempt's operations, as the screen's buttons and keys use them.
    QCoro::Task<> _loadQuestions() { return m_run->_loadQuestions(); }
    QCoro::Task<> _restoreOrStart() { return m_run->_restoreOrStart(); }
    void _startClock() { m_run->_startClock(); }
    void _onTimeUp() { m_run->_onTimeUp(); }
    void _goTo(int position) { m_run->_goTo(position); }
    void _selectAnswer(const QString &letter) { m_run->_selectAnswer(letter); }
    void _clearAnswer() { m_run->_clearAnswer(); }
    void _toggleReview() { m_run->_toggleReview(); }
    void _markForReviewAndNext() { m_run->_markForReviewAndNext(); }
    void _setLanguage(const QString &language) { m_run->_setLanguage(language); }
    void _captureQuestionTime() { m_run->_captureQuestionTime(); }
    QCoro::Task<> _saveDraft() { return m_run->_saveDraft(); }
    AttemptDraft _draftFromState() { return m_run->_draftFromState(); }
    QCoro::Task<> _submit(bool autoSubmit = false) { return m_run->_submit(autoSubmit); }
    QCoro::Task<bool> _confirmLeave();
    void _notice(const QString &title, const QString &text) override;

    // The dialog the screen is waiting on (null when none), for tests and the leave key.
    QWidget *openDialog() const { return m_dialog; }

    // Where the top notices go (the window's messenger unless a test replaces it).
    static void setNoticePresenter(std::function<void(const QString &title, const QString &text)> presenter);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    bool _shown() const override;
    void _rebuild() override;
    void _refreshClockTexts() override;
    QCoro::Task<bool> _askContinuePractice(int restored, int total) override;
    QCoro::Task<bool> _askSubmit() override;
    QCoro::Task<> _showSubmitFailure(DesktopAttemptScoring::Outcome outcome) override;
    void _dropOpenQuestion() override;
    void _submitted() override;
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

    DesktopAttemptRun *m_run;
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
