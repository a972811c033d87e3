/*
 * Builds the JSON body for a finished test attempt. The attempt writes its own totals and then
 * asks each answered question for its object, keeping the list order. Nothing is computed or
 * checked here, so a text member left empty is sent as empty text.
 */
#include "app/models/test_submission_model.h"

#include "platform/json/json.h"

Json AttendedQuestion::toJson() const
{
    Json json = Json::object();
    json["question_id"] = question_id.toStdString();
    json["user_selected_ans"] = user_selected_ans.toStdString();
    json["right_ans"] = right_ans.toStdString();
    json["time_taken"] = time_taken.toStdString();
    return json;
}

Json TestSubmissionModel::toJson() const
{
    Json json = Json::object();
    json["test_id"] = test_id.toStdString();
    json["total_attend_question"] = total_attend_question.toStdString();
    json["total_not_answer_question"] = total_not_answer_question.toStdString();
    json["correct"] = correct.toStdString();
    json["in_correct"] = in_correct.toStdString();
    json["marks"] = marks.toStdString();
    json["negative_mark"] = negative_mark.toStdString();
    json["time"] = time.toStdString();
    json["time_taken"] = time_taken.value_or(time).toStdString();
    json["is_practice"] = is_practice;
    // Starting from an explicit array makes an attempt without answers send an empty list and not
    // null.
    Json questions = Json::array();
    for (const AttendedQuestion &question : all_attend_question)
        questions.push_back(question.toJson());
    // The list is moved to avoid copying every question, so it must not be used after this line.
    json["all_attend_question"] = std::move(questions);
    return json;
}
