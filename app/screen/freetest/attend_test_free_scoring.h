#pragma once

// Scoring of a phone attempt on the device: marks, deduction, times and the body sent to the
// backend. Pure functions of what the player holds, so every rule is checked without a screen.
// The answer key arrives with the questions; nothing here writes a question or an answer to a log.

#include "app/models/test_submission_model.h"
#include "app/models/testmodel/questionmodel.h"
#include "app/restapi/replies/test_submission_reply.h"
#include "platform/json/json_fwd.h"

#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

// Whole seconds spent per question, kept in the order of each question's first capture.
class QuestionTimes
{
public:
    void add(qint64 questionId, qint64 seconds);
    qint64 value(qint64 questionId) const;
    bool contains(qint64 questionId) const;
    bool isEmpty() const { return m_entries.isEmpty(); }
    const QList<QPair<qint64, qint64>> &entries() const { return m_entries; }

private:
    QList<QPair<qint64, qint64>> m_entries;
};

namespace FreeTestScoring {

struct Input {
    qint64 testId = 0;
    int durationMinutes = 0;
    QString negativeMark;
    double perQuestionMark = 1;
    int timeInSeconds = 0; // remaining
};

// The question's own marks when they read above 0, else the test's mark when above 0, else 1.
double questionMark(const QuestionData &question, double perQuestionMark);
// A text read as a real number, 0 when it does not read.
double realOrZero(const QString &text);
// Seconds taken (duration minus remaining, within 0..duration) and whole minutes rounded up.
QPair<qint64, qint64> timeTaken(int durationMinutes, int timeInSeconds);
// The submission: answered questions only, in question order; correct by lower-case equality
// without trimming; the deduction is the wrong answers' marks times the negative mark.
TestSubmissionModel score(const QList<QuestionData> &questions, const QMap<qint64, QString> &answers,
    const QuestionTimes &times, const Input &input);
// "first_attempt_timing_<id>".
QString timingsKey(qint64 testId);
// {"<question id>":"<seconds>", ...} in first-capture order.
QString timingsJson(const QuestionTimes &times);
// The backend accepted the attempt: status_code is the number 200 or the text "200".
bool accepted(const TestSubmissionReply &reply);
bool accepted(const Json &body);

} // namespace FreeTestScoring
