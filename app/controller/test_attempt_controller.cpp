/*
 * Keeps the state of one test attempt and moves through its questions. Answers, marks and visits
 * are keyed by question id, while navigation works on indexes into questions. The steps, the
 * has-next and has-previous tests and the counters all rest on subjectIndexes, which filters by
 * currentSubject, and on the place of currentQuestionIndex in its result. A call that is ignored
 * for a missing id or a bad index emits no changed(), except clearAnswer.
 */
#include "app/controller/test_attempt_controller.h"

#include "app/controller/controller_support.h"
#include "app/restapi/api_services.h"
#include "app/restapi/replies/reply_rules.h"

#include <QPointer>

#include <algorithm>

TestQuestionController::TestQuestionController(QObject *parent)
    : Controller(parent)
{ }

void TestQuestionController::onInit()
{
    // Only the questions are emptied, and without a signal; answers and marks are left to
    // resetAttemptState.
    questions = {};
}

QCoro::Task<> TestQuestionController::fetchFreeTestDetailList(
    qint64 testId, QString name, QString email, QString mobile)
{
    QPointer<TestQuestionController> self(this);
    isLoading = true;
    emit changed();
    try {
        auto getQuestionListDataTask = ApiServices::getQuestionListData(testId, name, email, mobile);
        const EnvelopeReply reply = co_await std::move(getQuestionListDataTask);
        if (!self)
            co_return;
        const Json envelope = ControllerSupport::decodeEnvelope(reply);
        if (ReplyRules::statusCodeIs200(envelope)) {
            // The index, answers and marks of an earlier attempt stay. resetAttemptState therefore
            // belongs before the fetch, since afterwards it would empty the new questions too.
            questions = ControllerSupport::readList<QuestionData>(ControllerSupport::member(envelope, "data"), "data");
        } else {
            ControllerSupport::errorNotice(ReplyRules::messageTextOrThrow(envelope));
        }
    } catch (const std::exception &error) {
        // The reader's failure names a key and a JSON type only, never a question or its answer.
        if (self)
            ControllerSupport::errorNotice(ControllerSupport::describeFailure("TestQuestion", error));
    }
    if (!self)
        co_return;
    // Reached after success, refusal and exception alike, so a failed load does not leave
    // isLoading raised.
    isLoading = false;
    emit changed();
}

// The display language is kept, so it carries over to the next attempt.
void TestQuestionController::resetAttemptState()
{
    questions = {};
    currentQuestionIndex = 0;
    selectedAnswers.clear();
    answerCorrectness.clear();
    markedForReview.clear();
    visitedQuestions.clear();
    currentSubject.reset();
    emit changed();
}

void TestQuestionController::submitAnswer(std::optional<qint64> questionId, const QString &option)
{
    if (!questionId)
        return;
    const auto it = std::find_if(
        questions.cbegin(), questions.cend(), [&](const QuestionData &question) { return question.id == questionId; });
    if (it == questions.cend())
        return;
    selectedAnswers.insert(*questionId, option);
    // The option is judged against hindi_ans whatever the display language, ignoring case, so "b"
    // matches "B". A new answer replaces the old one in both maps, which keeps their keys the
    // same.
    answerCorrectness.insert(*questionId, option.compare(it->hindi_ans.value_or(QString()), Qt::CaseInsensitive) == 0);
    emit changed();
}

void TestQuestionController::clearAnswer(std::optional<qint64> questionId)
{
    if (questionId) {
        selectedAnswers.remove(*questionId);
        answerCorrectness.remove(*questionId);
    }
    emit changed();
}

std::optional<QString> TestQuestionController::getSelectedOption(std::optional<qint64> questionId) const
{
    if (!questionId || !selectedAnswers.contains(*questionId))
        return std::nullopt;
    return selectedAnswers.value(*questionId);
}

bool TestQuestionController::isAnswered(std::optional<qint64> questionId) const
{
    return questionId && selectedAnswers.contains(*questionId);
}

void TestQuestionController::toggleMarkForReview(std::optional<qint64> questionId)
{
    if (!questionId)
        return;
    // remove() tells whether the id was in the set, so one call both tests and unmarks; the id is
    // inserted only if it was absent.
    if (!markedForReview.remove(*questionId))
        markedForReview.insert(*questionId);
    emit changed();
}

bool TestQuestionController::isMarkedForReview(std::optional<qint64> questionId) const
{
    return questionId && markedForReview.contains(*questionId);
}

void TestQuestionController::markAsVisited(std::optional<qint64> questionId)
{
    // A repeated visit emits nothing, so a changed() handler that marks the visible question does
    // not trigger itself endlessly.
    if (!questionId || visitedQuestions.contains(*questionId))
        return;
    visitedQuestions.insert(*questionId);
    emit changed();
}

bool TestQuestionController::isVisited(std::optional<qint64> questionId) const
{
    return questionId && visitedQuestions.contains(*questionId);
}

QStringList TestQuestionController::getSubjects() const
{
    QStringList subjects;
    // Subjects keep the order of first appearance: Maths, Physics, Maths gives Maths, Physics.
    for (const QuestionData &question : questions) {
        if (question.subject_name && !question.subject_name->isEmpty() && !subjects.contains(*question.subject_name))
            subjects.append(*question.subject_name);
    }
    return subjects;
}

void TestQuestionController::setCurrentSubject(const std::optional<QString> &subject)
{
    currentSubject = subject;
    // Jumps to the subject's first question; without a match the index stays. With no subject
    // given, the match is the first question that has no subject_name.
    for (int i = 0; i < questions.size(); ++i) {
        if (questions[i].subject_name == subject) {
            currentQuestionIndex = i;
            break;
        }
    }
    emit changed();
}

void TestQuestionController::setCurrentQuestionIndex(int index)
{
    if (index < 0 || index >= questions.size())
        return;
    currentQuestionIndex = index;
    // The subject follows the question, so the new index lies within subjectIndexes(). A question
    // without a subject turns the filter off.
    currentSubject = questions[index].subject_name;
    emit changed();
}

QList<int> TestQuestionController::subjectIndexes() const
{
    QList<int> indexes;
    const bool all = !currentSubject || currentSubject->isEmpty();
    for (int i = 0; i < questions.size(); ++i) {
        if (all || questions[i].subject_name == currentSubject)
            indexes.append(i);
    }
    return indexes;
}

int TestQuestionController::subjectPosition(const QList<int> &indexes) const
{
    // Gives -1 when the question on screen is outside the current subject; next and previous then
    // do nothing.
    return static_cast<int>(indexes.indexOf(currentQuestionIndex));
}

void TestQuestionController::nextQuestion()
{
    const QList<int> indexes = subjectIndexes();
    const int position = subjectPosition(indexes);
    if (position < 0 || position + 1 >= indexes.size())
        return;
    // Steps through the filtered list, not by index + 1: with the subject at indexes 0, 3 and 5
    // and index 3 current, position 1 leads to index 5. There is no wrap at the end.
    currentQuestionIndex = indexes[position + 1];
    emit changed();
}

void TestQuestionController::previousQuestion()
{
    const QList<int> indexes = subjectIndexes();
    const int position = subjectPosition(indexes);
    if (position <= 0)
        return;
    currentQuestionIndex = indexes[position - 1];
    emit changed();
}

bool TestQuestionController::hasNextQuestion() const
{
    const QList<int> indexes = subjectIndexes();
    const int position = subjectPosition(indexes);
    return position >= 0 && position + 1 < indexes.size();
}

bool TestQuestionController::hasPreviousQuestion() const
{
    return subjectPosition(subjectIndexes()) > 0;
}

int TestQuestionController::currentQuestionNumberInSubject() const
{
    const int position = subjectPosition(subjectIndexes());
    // Numbers start at 1 for display, and 1 is also the answer when the current question is
    // outside the subject.
    return position < 0 ? 1 : position + 1;
}

int TestQuestionController::currentSubjectQuestionCount() const
{
    return static_cast<int>(subjectIndexes().size());
}

std::optional<QuestionData> TestQuestionController::getCurrentQuestion() const
{
    // A fetch replaces questions without moving the index, which may then lie past the end of a
    // shorter list.
    if (questions.isEmpty() || currentQuestionIndex < 0 || currentQuestionIndex >= questions.size())
        return std::nullopt;
    return questions[currentQuestionIndex];
}

void TestQuestionController::changeLanguage(const QString &language)
{
    selectedLanguage = language;
    emit changed();
}
