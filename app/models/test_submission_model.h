#pragma once

#include "platform/json/json_fwd.h"

#include <QList>
#include <QString>

#include <optional>

// One answered question of a submitted attempt. Every value travels as text.
struct AttendedQuestion {
    QString question_id; // the question's id, decimal
    QString user_selected_ans; // the chosen option letter
    QString right_ans; // the right option letter, lower case
    QString time_taken = QStringLiteral("0"); // seconds on the question

    Json toJson() const;
};

// The body of a finished attempt. Counts, marks and times are computed by the caller; the record
// only carries them in the form the backend expects (text, except is_practice and the list).
struct TestSubmissionModel {
    QString test_id;
    QString total_attend_question;
    QString total_not_answer_question;
    QString correct;
    QString in_correct;
    QString marks;
    QString negative_mark = QStringLiteral("0");
    QString time = QStringLiteral("0"); // whole minutes, rounded up
    std::optional<QString> time_taken; // seconds; the writer falls back to `time`
    bool is_practice = false;
    QList<AttendedQuestion> all_attend_question; // answered questions only, in question order

    Json toJson() const;
};
