#pragma once

// The phone solutions of a submitted test, one question a page, by subject, with result filters, a
// palette, the language switch and explanations; and the practice rounds: the whole test again in
// the "Reattempt" tab, or single marked questions. A practice never changes the shared solution
// record: what a single practice answered shows through this screen's own overlay.

#include "app/models/testmodel/solutionmodel.h"
#include "app/screen/result/result_rules.h"
#include "platform/state/controller_registry.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <optional>

class QScrollArea;
class QVBoxLayout;
class QVariantAnimation;
class SolutionController;

// A shared controller of the result screens, or none when the app has not registered it.
template <typename T> T *resultController()
{
    ControllerRegistry &registry = ControllerRegistry::instance();
    return registry.isRegistered<T>() ? registry.find<T>() : nullptr;
}

// One page on screen at a time; a move slides the next page in over 300 ms.
class SolutionPager : public QWidget
{
    Q_OBJECT
public:
    static constexpr int moveMs = 300;
    explicit SolutionPager(QWidget *parent = nullptr);
    // direction: 1 from the right, -1 from the left, 0 at once (the page's scroll position kept).
    void setPage(QWidget *page, int direction);
    QWidget *page() const { return m_page; }
    bool isMoving() const;
    void finishMove();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *m_page = nullptr;
    QPointer<QWidget> m_leaving;
    QPointer<QVariantAnimation> m_move;
};

class ViewSolution : public QWidget
{
    Q_OBJECT
public:
    ViewSolution(qint64 testId, bool reattempt, QWidget *parent = nullptr);

    const qint64 testId;
    const bool reattempt;

    // The controller's record when it belongs to this test, else none.
    const SolutionModel *shownSolution() const;
    bool isLoaded() const { return _loaded; }
    QStringList subjects() const { return _subjects; }
    QString selectedSubject() const { return _selectedSubject; }
    int currentIndex() const { return _currentIndex; }
    int filterIndex() const { return _filterIndex; }
    bool showsReattemptTab() const { return _reattempt; }
    bool showsExplanation() const { return _showSolution; }
    QList<qint64> userMarkedIds() const { return _userMarkedIds; }
    QHash<qint64, QString> reattemptAnswers() const { return _reattemptAnswers; }
    int reattemptIndex() const { return _reattemptIndex; }
    bool isSubmitting() const { return _submitting; }
    QMap<QString, QString> firstAttemptTimings() const { return _firstAttemptTimings; }
    // A question as this screen shows it: with the answer of a single practice, when there is one.
    AllQuestionList _shown(const AllQuestionList &question) const;
    QString _status(const AllQuestionList &question) const;
    QList<AllQuestionList> _subjectQuestions() const;
    QList<AllQuestionList> _filteredQuestions() const;
    QList<AllQuestionList> _reattemptQuestions() const;

    // What a student does (also what the tests drive).
    void selectTab(int index);
    void selectSubject(int index);
    void selectFilter(int index);
    void goToPage(int index, bool animate);
    void toggleExplanation();
    void toggleLanguage();
    void _toggleUserReattempt(qint64 questionId, bool on);
    void tapPracticeOption(qint64 questionId, const QString &letter);
    void clearPracticeAnswer(qint64 questionId);
    void goToPracticePage(int index, bool animate);
    void practiceAgain();
    void paletteSelect(const QString &subject, int index);
    // Runs a running page move to its end.
    void finishMoves();

    QCoro::Task<> _loadSolutionData();
    QCoro::Task<> _showQuestionPalette();
    QCoro::Task<> _submitReattempt();
    QCoro::Task<> _submitSingleQuestionReattempt();
    QCoro::Task<> _showPracticeResultDialog(ResultRules::PracticeTally tally, bool accepted, int total);
    void _reviewAnswers();

private:
    void _loadUserReattempts();
    void _storeMarks();
    void _loadFirstAttemptTimings();
    void _extractSubjects();
    void _addPracticeSeconds();

    void _scheduleRebuild();
    void _rebuild();
    QWidget *_buildBar();
    QWidget *_buildBody();
    QWidget *_buildSolutionsTab();
    QWidget *_buildSolutionPage(const AllQuestionList &question, int index);
    QWidget *_buildOptionCard(const QString &letter, const QString &text, const AllQuestionList &question);
    QWidget *_buildSolutionFooter();
    QWidget *_buildReattemptTab();
    QWidget *_buildReattemptPage(const AllQuestionList &question, int index, int count);
    QWidget *_buildReattemptPanel();
    QWidget *_buildReattemptOptionTile(const QString &letter, const QString &text, const AllQuestionList &question);
    QWidget *_html(const QString &html, double maxH = 80, double maxW = 150, bool muted = false);
    QString _optionText(const AllQuestionList &question, int index) const;
    bool _english() const;
    void _refreshSolutionPage(int direction);
    void _refreshPracticePage(int direction);

    QPointer<SolutionController> _controller;
    QStringList _subjects;
    QString _selectedSubject;
    int _currentIndex = 0;
    int _filterIndex = 0;
    bool _reattempt;
    bool _showSolution = false;
    bool _loaded = false;
    QList<qint64> _userMarkedIds;
    QMap<QString, QString> _firstAttemptTimings;
    QHash<qint64, QString> _reattemptAnswers;
    int _reattemptIndex = 0;
    bool _submitting = false;
    qint64 _questionStartedAt = 0; // monotonic ms
    QHash<qint64, qint64> _reattemptSeconds;
    // Answers of accepted single-question practices, by question id (lower case).
    QHash<qint64, QString> _practised;

    QVBoxLayout *m_column = nullptr;
    QWidget *m_bar = nullptr;
    QWidget *m_body = nullptr;
    QVBoxLayout *m_tabColumn = nullptr;
    SolutionPager *m_pager = nullptr;
    QWidget *m_footer = nullptr;
    bool m_rebuildQueued = false;
};

// The palette sheet's content: the legend and one collapsible section per subject.
class _SolutionPalette : public QWidget
{
    Q_OBJECT
public:
    struct Inputs {
        QStringList subjects;
        QList<AllQuestionList> questions; // as shown
        QList<qint64> marked;
        QString selectedSubject;
        int currentIndex = -1;
        std::function<void(const QString &, int)> onSelect;
        std::function<QString(const AllQuestionList &)> status;
    };
    explicit _SolutionPalette(Inputs inputs, QWidget *parent = nullptr);
    QSet<QString> collapsed() const { return _collapsed; }

private:
    void _rebuild();

    Inputs m_in;
    QSet<QString> _collapsed;
    QWidget *m_content = nullptr;
};
