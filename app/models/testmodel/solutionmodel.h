#pragma once

#include "platform/json/json_fwd.h"

#include <QList>
#include <QString>

#include <optional>

// A solved attempt: the student's result summary and every question with its right answer, the
// student's answer and the explanation. Strict keys throw RecordReadError on a wrong JSON type.

struct AttendDetail {
    std::optional<qint64> total_attend_question;
    std::optional<qint64> total_not_answer_question;
    std::optional<qint64> correct;
    std::optional<qint64> in_correct;
    QString marks = QStringLiteral("null"); // text form; "null" when absent
    QString negative_mark = QStringLiteral("null"); // text form; "null" when absent
    std::optional<QString> time;
    std::optional<qint64> attend_time;
    std::optional<QString> status;

    static AttendDetail fromJson(const Json &json);
    Json toJson() const;
};

struct AllQuestionList {
    std::optional<qint64> id;
    std::optional<qint64> test_category_subject_id;
    std::optional<QString> explanation;
    std::optional<QString> question_hindi;
    std::optional<QString> option_hindi_a;
    std::optional<QString> option_hindi_b;
    std::optional<QString> option_hindi_c;
    std::optional<QString> option_hindi_d;
    std::optional<QString> hindi_ans;
    std::optional<QString> marks; // text form; none when absent
    std::optional<QString> question_english;
    std::optional<QString> option_english_a;
    std::optional<QString> option_english_b;
    std::optional<QString> option_english_c;
    std::optional<QString> option_english_d;
    std::optional<QString> subject_name;
    std::optional<QString> category_name;
    std::optional<bool> attend;
    std::optional<QString> user_selected_ans; // the letter chosen; empty or absent when skipped
    std::optional<qint64> is_reattempt; // an integer, or integer text
    std::optional<QString> time_taken; // text form; none when absent

    static AllQuestionList fromJson(const Json &json);
    Json toJson() const;
};

namespace solutionmodel {

struct Data {
    std::optional<AttendDetail> attend_detail;
    std::optional<QList<AllQuestionList>> all_question_list; // none (not empty) when absent

    static Data fromJson(const Json &json);
    Json toJson() const;
};

} // namespace solutionmodel

// Read from the whole reply envelope.
struct SolutionModel {
    std::optional<qint64> status_code;
    std::optional<solutionmodel::Data> data;
    std::optional<QString> message;

    static SolutionModel fromJson(const Json &json);
    Json toJson() const;
};
