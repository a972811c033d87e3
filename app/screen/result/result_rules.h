#pragma once

// The figures of a test's result, leaderboard, solutions and practice rounds, worked out from the
// rank and solution records. Pure functions, so every rule is checked without a screen.

#include "app/models/test_submission_model.h"
#include "app/models/testmodel/solutionmodel.h"
#include "app/models/testmodel/testrankmodel.h"
#include "app/restapi/replies/test_submission_reply.h"
#include "platform/json/json_fwd.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

namespace ResultRules {

// ---- Result page ----

// Text read as a decimal number after trimming; 0 when it does not read ("null" included).
double decimalOrZero(const QString &text);
// Halves away from zero.
qint64 roundHalfAway(double value);
// marks less negative marks of the student's row; 0 for each part missing or unreadable.
double score(const std::optional<MyDetail> &detail);
// correct over attempted, in whole percent within 0..100; 0 without attempted questions.
int accuracyPercent(const std::optional<MyDetail> &detail);

struct Banner {
    QString heading;
    QString line;
};
Banner banner(int accuracy);

// Whole values without decimals, any other with exactly two.
QString formatScore(double value);
// The same for a value held as text; text that does not read gives "0".
QString formatScoreText(const QString &text);

// One subject of the section analysis.
struct SectionRow {
    QString name;
    int correct = 0;
    int wrong = 0;
    int skipped = 0;
    double seconds = 0;
    int percent = 0;
    QString band; // "STRONG", "AVERAGE", "WEAK"
    int total() const { return correct + wrong + skipped; }
};
// "skipped", "correct" or "wrong": not attended or no answer is skipped; answers compared trimmed and
// lower-cased.
QString resultStatus(const AllQuestionList &question);
// Groups by trimmed subject ("Other" for none), in order of first appearance.
QList<SectionRow> sectionRows(const QList<AllQuestionList> &questions);
QString band(int percent);
QColor bandColor(const QString &band);
// "2:05" for 125 seconds.
QString minutesText(double seconds);

// ---- Leaderboard ----

// A sorted copy by rank; a missing rank sorts last.
QList<Leaderboard> sortedRows(const std::optional<QList<Leaderboard>> &rows);
qint64 participants(const std::optional<MyDetail> &detail, qsizetype rowCount);
bool isOwnRow(const Leaderboard &row, const std::optional<MyDetail> &detail);
// The own row's picture, else the signed-in profile's; empty when neither.
QString ownImage(const QList<Leaderboard> &sorted, const std::optional<MyDetail> &detail, const QString &profileImage);

// ---- Solutions ----

// "skipped" (no answer or "null"), "correct" or "wrong", compared trimmed and lower-cased.
QString solutionStatus(const AllQuestionList &question);
struct StatusCounts {
    int correct = 0;
    int wrong = 0;
    int skipped = 0;
};
// The questions by solutionStatus.
StatusCounts countStatuses(const QList<AllQuestionList> &questions);
// "correct", "wrong" or "none" for an option letter: case ignored, nothing trimmed.
QString optionState(const QString &letter, const AllQuestionList &question);
// Seconds on the question: its own time, else the stored first-attempt time when its own is
// missing, "0" or "null"; "" below one second, "45 sec", "1 min 15 sec".
QString timeTakenLabel(const AllQuestionList &question, const QMap<QString, QString> &firstAttemptTimings);
// A stored timings value: an object of text values, else none (error says why).
std::optional<QMap<QString, QString>> decodeTimings(const QString &text, QString *error = nullptr);
// "first_attempt_timing_<id>", "user_marked_reattempts_<id>", "has_done_reattempt_<id>".
QString timingsKey(qint64 testId);
QString markedKey(qint64 testId);
QString doneKey(qint64 testId);

// ---- Practice ----

// The question's marks read as a number; missing or unreadable counts 1.
double markValue(const AllQuestionList &question);
// The "+<marks>" chip text of a practice page: trimmed marks, "1" when empty or "null".
QString markChipText(const AllQuestionList &question);
// Lower-cased equality with the right answer, nothing trimmed.
bool practiceCorrect(const QString &answer, const AllQuestionList &question);
// A real number with at least one decimal: "2.0", "2.5", "0.0".
QString realText(double value);

struct PracticeTally {
    int answered = 0;
    int correct = 0;
    int wrong = 0;
    double marks = 0;
};
// The submission of a whole practice round over `questions` (answers and seconds by question id).
TestSubmissionModel fullPractice(qint64 testId, const QList<AllQuestionList> &questions,
    const QHash<qint64, QString> &answers, const QHash<qint64, qint64> &seconds, PracticeTally *tally = nullptr);
// The submission of one practised question.
TestSubmissionModel singlePractice(qint64 testId, const AllQuestionList &question, const QString &answer);
// The backend refused a further practice because the most allowed are done.
bool maximumReached(const TestSubmissionReply &reply);
bool maximumReached(const Json &reply);

} // namespace ResultRules
