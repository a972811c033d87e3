/*
 * Turns a finished attempt into the submission model and decides whether the server's reply counts
 * as success. QuestionTimes gathers the seconds spent per question; score reads them beside the
 * answers, prices each question through questionMark and derives the elapsed time through
 * timeTaken. The timings can also be written out as JSON under a key per test. The scoring
 * functions keep no state, so their results depend on their arguments alone.
 */
#include "app/screen/freetest/attend_test_free_scoring.h"

#include "platform/json/json.h"
#include "platform/json/json_values.h"

#include <algorithm>

// Repeated visits to a question add up in one entry, so ids stay unique and keep the order in
// which they were first timed.
void QuestionTimes::add(qint64 questionId, qint64 seconds)
{
    for (auto &entry : m_entries) {
        if (entry.first == questionId) {
            entry.second += seconds;
            return;
        }
    }
    m_entries.append({ questionId, seconds });
}

// Zero can mean either no entry or an entry of zero seconds; contains tells the two apart.
qint64 QuestionTimes::value(qint64 questionId) const
{
    for (const auto &entry : m_entries) {
        if (entry.first == questionId)
            return entry.second;
    }
    return 0;
}

bool QuestionTimes::contains(qint64 questionId) const
{
    return std::any_of(
        m_entries.cbegin(), m_entries.cend(), [questionId](const auto &entry) { return entry.first == questionId; });
}

namespace FreeTestScoring {

double realOrZero(const QString &text)
{
    return parseRealText(text).value_or(0);
}

// The question's own mark wins if it parses and is positive, then the test-wide mark, then 1, so
// the result is above zero.
double questionMark(const QuestionData &question, double perQuestionMark)
{
    const std::optional<double> own = parseRealText(question.marks.value_or(QString()));
    if (own && *own > 0)
        return *own;
    if (perQuestionMark > 0)
        return perQuestionMark;
    return 1;
}

// timeInSeconds is the time left. With 10 minutes and 479 seconds left, 600 - 479 gives 121
// seconds, and (121 + 59) / 60 rounds up to 3 minutes. The clamp keeps the result between zero and
// the full duration.
QPair<qint64, qint64> timeTaken(int durationMinutes, int timeInSeconds)
{
    const qint64 total = std::max<qint64>(0, qint64(durationMinutes) * 60);
    const qint64 seconds = std::clamp<qint64>(total - timeInSeconds, 0, total);
    const qint64 minutes = seconds == 0 ? 0 : (seconds + 59) / 60;
    return { seconds, minutes };
}

TestSubmissionModel score(const QList<QuestionData> &questions, const QMap<qint64, QString> &answers,
    const QuestionTimes &times, const Input &input)
{
    const double negative = realOrZero(input.negativeMark);
    int correct = 0;
    int wrong = 0;
    double marks = 0;
    double wrongMarks = 0;
    TestSubmissionModel model;
    for (const QuestionData &question : questions) {
        // Questions without an id or an answer get no row and affect neither marks nor the wrong
        // count.
        if (!question.id || !answers.contains(*question.id))
            continue;
        const QString answer = answers.value(*question.id);
        const QString right = question.hindi_ans.value_or(QString());
        const double mark = questionMark(question, input.perQuestionMark);
        const bool isCorrect = answer.toLower() == right.toLower();
        AttendedQuestion row;
        row.question_id = QString::number(*question.id);
        row.user_selected_ans = answer.toLower();
        row.right_ans = right.toLower();
        row.time_taken = QString::number(times.value(*question.id));
        model.all_attend_question.append(row);
        if (isCorrect) {
            ++correct;
            marks += mark;
        } else {
            ++wrong;
            wrongMarks += mark;
        }
    }
    const auto [seconds, minutes] = timeTaken(input.durationMinutes, input.timeInSeconds);
    const qsizetype answered = answers.size();
    model.test_id = QString::number(input.testId);
    model.total_attend_question = QString::number(answered);
    model.total_not_answer_question = QString::number(questions.size() - answered);
    model.correct = QString::number(correct);
    model.in_correct = QString::number(wrong);
    model.marks = realTextForm(marks);
    // The penalty is reported separately and is not taken off marks: two wrong answers worth 2
    // each at a rate of 0.25 give 4 * 0.25 = 1.
    model.negative_mark = realTextForm(wrongMarks * negative);
    model.time = QString::number(minutes);
    model.time_taken = QString::number(seconds);
    model.is_practice = false;
    return model;
}

QString timingsKey(qint64 testId)
{
    return QStringLiteral("first_attempt_timing_") + QString::number(testId);
}

QString timingsJson(const QuestionTimes &times)
{
    Json object = Json::object();
    // Both ids and seconds are written as JSON strings, for example "41": "12".
    for (const auto &[id, seconds] : times.entries())
        object[std::to_string(id)] = std::to_string(seconds);
    return QString::fromStdString(dumpJson(object));
}

bool accepted(const TestSubmissionReply &reply)
{
    return reply.statusCodeTextIs200();
}

bool accepted(const Json &body)
{
    return accepted(TestSubmissionReply::fromJson(body));
}

} // namespace FreeTestScoring
