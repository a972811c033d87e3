/*
 * Scores an attempt on the PC and reads the server's answer to it. score walks the questions in
 * order, skips those without an id or an answer, compares each remaining choice with the
 * question's key and fills one submission record, with questionMark giving the worth of a right
 * answer. Both readReply forms end in an Outcome: the text form parses first and hands a parsed
 * reply to the other.
 */
#include "desktop_attempt_scoring.h"

#include "platform/json/json.h"
#include "platform/json/json_values.h"

#include <cmath>

namespace DesktopAttemptScoring {

double questionMark(const QuestionData &question, double defaultMark)
{
    if (question.marks) {
        const std::optional<double> own = parseRealText(*question.marks);
        // A mark such as "0" or "-2" falls through to the default, so a question's own text cannot
        // lower the total.
        if (own && std::isfinite(*own) && *own > 0)
            return *own;
    }
    return defaultMark;
}

TestSubmissionModel score(const QList<QuestionData> &questions, const AttemptIdMap<QString> &answers,
    const AttemptIdMap<qint64> &questionSeconds, const AttemptScoreInput &input)
{
    int correct = 0;
    int wrong = 0;
    double marks = 0;
    QList<AttendedQuestion> attended;
    for (const QuestionData &question : questions) {
        if (!question.id)
            continue;
        const std::optional<QString> chosen = answers.value(*question.id);
        if (!chosen)
            continue;
        const QString right = question.hindi_ans.value_or(QString()).trimmed().toLower();
        const QString letter = chosen->trimmed().toLower();
        AttendedQuestion record;
        record.question_id = QString::number(*question.id);
        record.user_selected_ans = chosen->toLower();
        record.right_ans = right;
        record.time_taken = QString::number(questionSeconds.value(*question.id).value_or(0));
        attended.append(record);
        // An empty key matches nothing, not even an empty choice, so such a question counts as
        // wrong.
        if (!right.isEmpty() && letter == right) {
            ++correct;
            marks += questionMark(question, input.defaultMark);
        } else {
            ++wrong;
        }
    }
    const qint64 answered = answers.size();
    TestSubmissionModel model;
    model.test_id = QString::number(input.testId);
    model.total_attend_question = QString::number(answered);
    model.total_not_answer_question = QString::number(questions.size() - answered);
    model.correct = QString::number(correct);
    model.in_correct = QString::number(wrong);
    model.marks = realTextForm(marks);
    // The deduction travels beside marks and is not taken off it: 3 wrong at 0.25 give 0.75 here.
    model.negative_mark = realTextForm(wrong * input.negativeMark);
    const qint64 elapsed = std::max<qint64>(0, input.elapsedSeconds);
    // A started minute counts as a whole one: 61 seconds give (61 + 59) / 60 = 2, 60 give 1.
    model.time = QString::number(elapsed > 0 ? (elapsed + 59) / 60 : 0);
    model.time_taken = QString::number(elapsed);
    model.is_practice = input.practice;
    model.all_attend_question = attended;
    return model;
}

Outcome readReply(const TestSubmissionReply &reply)
{
    Outcome outcome;
    if (reply.statusCodeTextIs200()) {
        outcome.accepted = true;
        return outcome;
    }
    outcome.message = reply.messageOr(QStringLiteral("The server did not accept the submission."));
    outcome.retryable = !reply.isRefusal();
    return outcome;
}

Outcome readReply(const QString &replyText)
{
    if (const std::optional<TestSubmissionReply> reply = TestSubmissionReply::fromText(replyText))
        return readReply(*reply);
    // accepted stays false and retryable true from the struct's defaults, so the submission may be
    // tried again.
    Outcome outcome;
    outcome.message = QString::fromLatin1(unreachableMessage);
    return outcome;
}

} // namespace DesktopAttemptScoring
