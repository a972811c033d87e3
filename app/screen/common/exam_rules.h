#pragma once

// The small rules of the phone attempt and the page before it: mark texts, the swipe decision,
// the question clock text and the palette's classes and counts.

#include <QList>
#include <QString>

#include <optional>

class TestQuestionController;
struct QuestionData;

namespace ExamRules {

// 2.0 → "2", 0.5 → "0.50", 1/3 → "0.33".
QString markText(double value);
// The negative-mark text as a mark when it reads as a number, else unchanged.
QString negativeLabel(const QString &negativeMark);
// mm:ss of whole seconds, each part at least two digits (3 min 7 s → "03:07").
QString clockText(qint64 seconds);

enum class Swipe { none, next, previous };
// At the end of a horizontal drag: velocity in logical pixels per second (0 when none), the
// distance dragged (negative to the left).
Swipe swipe(double velocity, double distance);

enum class PaletteClass { answered, notAnswered, marked, notVisited };
PaletteClass classify(const TestQuestionController &controller, const QuestionData &question);

struct Counts {
    int answered = 0;
    int notAnswered = 0;
    int marked = 0;
    int notVisited = 0;
    bool operator==(const Counts &) const = default;
};
// Over the questions at these indexes (all when none given).
Counts counts(const TestQuestionController &controller, const std::optional<QList<int>> &indexes = std::nullopt);

// The submit sheet's four numbers: total, attempted, not attempted, marked (answered or not).
struct SubmitSummary {
    int total = 0;
    int attempted = 0;
    int notAttempted = 0;
    int marked = 0;
    bool operator==(const SubmitSummary &) const = default;
};
SubmitSummary submitSummary(const TestQuestionController &controller);

} // namespace ExamRules
