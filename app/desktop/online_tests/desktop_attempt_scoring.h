#pragma once

#include "app/services/attempt_draft.h"
#include "app/models/test_submission_model.h"
#include "app/models/testmodel/questionmodel.h"
#include "app/restapi/replies/test_submission_reply.h"

#include <QList>
#include <QString>

#include <optional>

// What the attempt sends: counts, marks and the answered questions, scored on the PC.
struct AttemptScoreInput {
    qint64 testId = 0;
    bool practice = false;
    qint64 elapsedSeconds = 0;
    double defaultMark = 1; // per question, when a question has no mark of its own
    double negativeMark = 0; // per wrong answer
};

namespace DesktopAttemptScoring {

// A question's mark: its own "marks" when that reads as a number above 0, else the default.
double questionMark(const QuestionData &question, double defaultMark);
// The submission record; numbers travel as text ("3.0" for three marks).
TestSubmissionModel score(const QList<QuestionData> &questions, const AttemptIdMap<QString> &answers,
    const AttemptIdMap<qint64> &questionSeconds, const AttemptScoreInput &input);

// How the backend answered a submission it received with HTTP 200.
struct Outcome {
    bool accepted = false;
    QString message; // when not accepted
    bool retryable = true;
};
// Reads the reply: a status code written "200" (number or text) is accepted; 403 and 422 are refusals;
// anything else may be retried.
Outcome readReply(const TestSubmissionReply &reply);
// The same for the reply text; text that is not JSON counts as an unreachable server.
Outcome readReply(const QString &replyText);

inline constexpr const char *unreachableMessage = "Could not reach the server. Check your internet connection.";

} // namespace DesktopAttemptScoring
