/*
 * Turns plain values into what an attempt screen shows: mark and clock texts, the meaning of a
 * drag, and a class for each question. The functions keep no state. counts() runs the chosen
 * questions through classify(), so its numbers follow the same precedence, while submitSummary()
 * reads the controller's collections directly and can give a different marked number.
 */
#include "app/screen/common/exam_rules.h"

#include "app/controller/test_attempt_controller.h"
#include "platform/json/json_values.h"

#include <algorithm>
#include <cmath>

namespace ExamRules {

QString markText(double value)
{
    // Whole marks lose their decimals, others are rounded to two: 1.999 becomes "2.00".
    if (std::fmod(value, 1.0) == 0)
        return QString::number(value, 'f', 0);
    return QString::number(value, 'f', 2);
}

QString negativeLabel(const QString &negativeMark)
{
    const std::optional<double> value = parseRealText(negativeMark);
    return value ? markText(*value) : negativeMark;
}

QString clockText(qint64 seconds)
{
    // Negative time shows as 00:00. Minutes are not carried into hours: 3725 s gives 62:05.
    const qint64 whole = std::max<qint64>(0, seconds);
    return QStringLiteral("%1:%2")
        .arg(whole / 60, 2, 10, QLatin1Char('0'))
        .arg(whole % 60, 2, 10, QLatin1Char('0'));
}

Swipe swipe(double velocity, double distance)
{
    // The checks run in order and left wins: a drag of -50 released at +400 is still next. Exactly
    // 300 or 40 is not enough.
    if (velocity < -300)
        return Swipe::next;
    if (distance < -40)
        return Swipe::next;
    if (velocity > 300 || distance > 40)
        return Swipe::previous;
    return Swipe::none;
}

PaletteClass classify(const TestQuestionController &controller, const QuestionData &question)
{
    if (!question.id)
        return PaletteClass::notVisited;
    // An answer outranks a mark for review, so a question with both counts as answered.
    if (controller.isAnswered(question.id))
        return PaletteClass::answered;
    if (controller.isMarkedForReview(question.id))
        return PaletteClass::marked;
    if (controller.isVisited(question.id))
        return PaletteClass::notAnswered;
    return PaletteClass::notVisited;
}

Counts counts(const TestQuestionController &controller, const std::optional<QList<int>> &indexes)
{
    Counts result;
    auto add = [&](const QuestionData &question) {
        switch (classify(controller, question)) {
        case PaletteClass::answered:
            ++result.answered;
            break;
        case PaletteClass::notAnswered:
            ++result.notAnswered;
            break;
        case PaletteClass::marked:
            ++result.marked;
            break;
        case PaletteClass::notVisited:
            ++result.notVisited;
            break;
        }
    };
    if (indexes) {
        for (int index : *indexes) {
            // Indexes outside the list are skipped; a repeated one is counted each time.
            if (index >= 0 && index < controller.questions.size())
                add(controller.questions.at(index));
        }
    } else {
        for (const QuestionData &question : controller.questions)
            add(question);
    }
    return result;
}

SubmitSummary submitSummary(const TestQuestionController &controller)
{
    SubmitSummary summary;
    summary.total = int(controller.questions.size());
    summary.attempted = int(controller.selectedAnswers.size());
    summary.notAttempted = summary.total - summary.attempted;
    summary.marked = int(controller.markedForReview.size());
    return summary;
}

} // namespace ExamRules
