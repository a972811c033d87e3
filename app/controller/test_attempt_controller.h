#pragma once

#include "app/models/testmodel/questionmodel.h"
#include "platform/state/controller.h"

#include <QCoroTask>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <optional>

// One running test attempt of the phone layout: the questions, the chosen answers and whether they
// are right, review marks, visits, the subject and question on screen, and the display language.
// The attempt screen keeps the clock and the submission. A question without an id can be shown but
// never answered, marked or visited.
class TestQuestionController : public Controller
{
    Q_OBJECT
public:
    explicit TestQuestionController(QObject *parent = nullptr);

    bool isLoading = false;
    QList<QuestionData> questions;
    int currentQuestionIndex = 0;
    QMap<qint64, QString> selectedAnswers;
    QMap<qint64, bool> answerCorrectness;
    QSet<qint64> markedForReview;
    QSet<qint64> visitedQuestions;
    std::optional<QString> currentSubject;
    QString selectedLanguage = QStringLiteral("English");

    void onInit() override;

    QCoro::Task<> fetchFreeTestDetailList(qint64 testId, QString name, QString email, QString mobile);
    void resetAttemptState();

    void submitAnswer(std::optional<qint64> questionId, const QString &option);
    void clearAnswer(std::optional<qint64> questionId);
    std::optional<QString> getSelectedOption(std::optional<qint64> questionId) const;
    bool isAnswered(std::optional<qint64> questionId) const;

    void toggleMarkForReview(std::optional<qint64> questionId);
    bool isMarkedForReview(std::optional<qint64> questionId) const;
    void markAsVisited(std::optional<qint64> questionId);
    bool isVisited(std::optional<qint64> questionId) const;

    QStringList getSubjects() const;
    void setCurrentSubject(const std::optional<QString> &subject);
    void setCurrentQuestionIndex(int index);
    void nextQuestion();
    void previousQuestion();
    bool hasNextQuestion() const;
    bool hasPreviousQuestion() const;
    int currentQuestionNumberInSubject() const;
    int currentSubjectQuestionCount() const;
    std::optional<QuestionData> getCurrentQuestion() const;

    void changeLanguage(const QString &language);

private:
    // Indexes of the current subject's questions in ascending order (all when no subject).
    QList<int> subjectIndexes() const;
    // Position of the current index within subjectIndexes(), or -1.
    int subjectPosition(const QList<int> &indexes) const;
};
