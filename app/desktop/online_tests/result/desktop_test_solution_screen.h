/*
 * Declares a widget that shows one submitted test and keeps its view state, namely the chosen
 * position, the language and two filters, apart from the question data. The data is reached
 * through a solution controller the screen only points to, while the panels are built from
 * question lists passed in as arguments.
 */
#pragma once

#include "app/models/testmodel/solutionmodel.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

class QVBoxLayout;
class SolutionController;
class DesktopSegmented;

// A submitted test question by question: filters and numbered bubbles on the left, the chosen
// question with its options, verdict, time and explanation in the middle, counts and times on the
// right; English or Tamil.
class DesktopTestSolutionScreen : public QWidget
{
    Q_OBJECT
public:
    DesktopTestSolutionScreen(qint64 testId, const QString &title, QWidget *parent = nullptr);

    // Both are const, so a screen stays bound to one test for its whole life; another test needs
    // another screen.
    const qint64 testId;
    const QString title;

    // These helpers are static and can't read the screen's language, filters or selection, so
    // whatever they depend on has to come in as an argument.
    static QString _answerKey(const std::optional<QString> &value);
    static QString _questionStatus(const AllQuestionList &question);
    static QColor _statusColor(const QString &status);
    static int _questionSeconds(const AllQuestionList &question);
    static double _markValue(const std::optional<QString> &text);
    static QString _markText(double value);
    static QString _formatDuration(int seconds);
    static QStringList _subjects(const QList<AllQuestionList> &questions);
    static QString _decodeEntities(const QString &text);

    QList<AllQuestionList> questions() const;
    QList<AllQuestionList> _filteredQuestions() const;
    int selectedPosition() const { return m_selected; }
    QString language() const { return m_language; }
    QString statusFilter() const { return m_statusFilter; }
    QString subjectFilter() const { return m_subjectFilter; }

    void setLanguage(const QString &language);
    void setStatusFilter(const QString &filter);
    void setSubjectFilter(const QString &subject);
    void setSelectedPosition(int position);

    // Returns a QCoro task that may still be unfinished when the caller gets it, so the questions
    // need not be there yet.
    QCoro::Task<> _load();

private:
    void _rebuild();
    QWidget *_leftPanel(const QList<AllQuestionList> &all, const QList<AllQuestionList> &filtered, int shown);
    QWidget *_questionReview(const AllQuestionList &question, int shown);
    QWidget *_rightPanel(const QList<AllQuestionList> &all);
    QWidget *_optionTile(const QString &letter, const QString &text, const AllQuestionList &question);
    QWidget *_htmlBlock(const QString &text, int pixelSize);
    QWidget *_emptyState(const QString &title, const QString &message);

    // QPointer doesn't own the controller and turns null once it is destroyed, so test it before
    // use.
    QPointer<SolutionController> m_solutionCtrl;
    int m_selected = 0;
    int m_bubbleLeaving = -1; // the position whose bubble was shown before a new selection
    QString m_language = QStringLiteral("english");
    QString m_statusFilter = QStringLiteral("All");
    QString m_subjectFilter = QStringLiteral("All");
    // These three start null; code that runs before they are built has to allow for that.
    DesktopSegmented *m_languageSwitch = nullptr;
    QWidget *m_bodyHost = nullptr;
    QWidget *m_body = nullptr;
};
