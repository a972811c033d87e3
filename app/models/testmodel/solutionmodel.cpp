/*
 * Turns the reply for a solved attempt into records and back into JSON. SolutionModel::fromJson
 * takes the envelope and hands its data object to Data::fromJson, which hands the summary and each
 * question to their own readers; toJson follows the same path outwards. Nothing is caught on the
 * way, so a strict key that throws deep inside one question abandons the whole read. The two
 * directions are not exact mirrors: a value accepted in several JSON types leaves in the type of
 * its field, and a key that was missing can come back.
 */
#include "solutionmodel.h"

#include "app/models/json_value_readers.h"
#include "app/models/record_fields.h"
#include "platform/json/json_values.h"

using RecordFields::nullable;

// marks and negative_mark pass through jsonTextForm, so a number is accepted and held as text, and
// a missing one becomes the text "null". Code that shows these two or calculates with them has to
// test for that word, while the other fields are tested as optionals.
AttendDetail AttendDetail::fromJson(const Json &json)
{
    using namespace JsonRecord;
    AttendDetail r;
    r.total_attend_question = getInt(json, "total_attend_question");
    r.total_not_answer_question = getInt(json, "total_not_answer_question");
    r.correct = getInt(json, "correct");
    r.in_correct = getInt(json, "in_correct");
    r.marks = jsonTextForm(field(json, "marks"));
    r.negative_mark = jsonTextForm(field(json, "negative_mark"));
    r.time = getString(json, "time");
    r.attend_time = getInt(json, "attend_time");
    r.status = getString(json, "status");
    return r;
}

Json AttendDetail::toJson() const
{
    Json json = Json::object();
    json["total_attend_question"] = nullable(total_attend_question);
    json["total_not_answer_question"] = nullable(total_not_answer_question);
    json["correct"] = nullable(correct);
    json["in_correct"] = nullable(in_correct);
    // The field is a plain QString, so it bypasses nullable: a summary read without marks leaves
    // with the four-letter JSON string "null", not a JSON null, and marks that came as a number
    // leave as a string.
    json["marks"] = marks.toStdString();
    json["negative_mark"] = negative_mark.toStdString();
    json["time"] = nullable(time);
    json["attend_time"] = nullable(attend_time);
    json["status"] = nullable(status);
    return json;
}

AllQuestionList AllQuestionList::fromJson(const Json &json)
{
    using namespace JsonRecord;
    AllQuestionList r;
    r.id = getInt(json, "id");
    r.test_category_subject_id = getInt(json, "test_category_subject_id");
    r.explanation = getString(json, "explanation");
    r.question_hindi = getString(json, "question_hindi");
    r.option_hindi_a = getString(json, "option_hindi_a");
    r.option_hindi_b = getString(json, "option_hindi_b");
    r.option_hindi_c = getString(json, "option_hindi_c");
    r.option_hindi_d = getString(json, "option_hindi_d");
    r.hindi_ans = getString(json, "hindi_ans");
    // Unlike AttendDetail::marks, a missing value stays none here, so the two need different tests
    // for absence.
    r.marks = JsonValueReaders::textOrAbsent(field(json, "marks"));
    r.question_english = getString(json, "question_english");
    r.option_english_a = getString(json, "option_english_a");
    r.option_english_b = getString(json, "option_english_b");
    r.option_english_c = getString(json, "option_english_c");
    r.option_english_d = getString(json, "option_english_d");
    r.subject_name = getString(json, "subject_name");
    r.category_name = getString(json, "category_name");
    r.attend = getBool(json, "attend");
    r.user_selected_ans = getString(json, "user_selected_ans");
    // Both 1 and "1" are held as the integer 1, so toJson no longer shows which form came in.
    r.is_reattempt = JsonValueReaders::notifyAsInt(field(json, "is_reattempt"));
    r.time_taken = JsonValueReaders::textOrAbsent(field(json, "time_taken"));
    return r;
}

Json AllQuestionList::toJson() const
{
    Json json = Json::object();
    // Assigning through json[...] creates the key, so each field appears in the written object
    // even when it holds nothing.
    json["id"] = nullable(id);
    json["test_category_subject_id"] = nullable(test_category_subject_id);
    json["explanation"] = nullable(explanation);
    json["question_hindi"] = nullable(question_hindi);
    json["option_hindi_a"] = nullable(option_hindi_a);
    json["option_hindi_b"] = nullable(option_hindi_b);
    json["option_hindi_c"] = nullable(option_hindi_c);
    json["option_hindi_d"] = nullable(option_hindi_d);
    json["hindi_ans"] = nullable(hindi_ans);
    json["marks"] = nullable(marks);
    json["question_english"] = nullable(question_english);
    json["option_english_a"] = nullable(option_english_a);
    json["option_english_b"] = nullable(option_english_b);
    json["option_english_c"] = nullable(option_english_c);
    json["option_english_d"] = nullable(option_english_d);
    json["subject_name"] = nullable(subject_name);
    json["category_name"] = nullable(category_name);
    json["attend"] = nullable(attend);
    json["user_selected_ans"] = nullable(user_selected_ans);
    json["is_reattempt"] = nullable(is_reattempt);
    json["time_taken"] = nullable(time_taken);
    return json;
}

namespace solutionmodel {

// The summary and the questions are read independently, and either may be none. testrankmodel has
// a struct of the same name; the namespaces keep the two definitions apart.
Data Data::fromJson(const Json &json)
{
    Data r;
    if (const auto detail = JsonRecord::getObject(json, "attend_detail"))
        r.attend_detail = AttendDetail::fromJson(*detail);
    if (const auto questions = JsonRecord::getObjectList(json, "all_question_list")) {
        QList<AllQuestionList> list;
        list.reserve(static_cast<qsizetype>(questions->size()));
        for (const Json &element : *questions)
            list.append(AllQuestionList::fromJson(element));
        // Reached for an empty array as well: [] sets the optional to an empty list, and toJson
        // relies on that difference from none.
        r.all_question_list = std::move(list);
    }
    return r;
}

Json Data::toJson() const
{
    Json json = Json::object();
    // Here a member that is none gets no key at all, unlike the fields of the records inside, so
    // with neither member set the result is {}.
    if (attend_detail)
        json["attend_detail"] = attend_detail->toJson();
    if (all_question_list) {
        Json list = Json::array();
        for (const AllQuestionList &question : *all_question_list)
            list.push_back(question.toJson());
        json["all_question_list"] = std::move(list);
    }
    return json;
}

} // namespace solutionmodel

// status_code and message are read whether or not data is there, so a reply without data still
// gives its code and text.
SolutionModel SolutionModel::fromJson(const Json &json)
{
    SolutionModel r;
    r.status_code = JsonRecord::getInt(json, "status_code");
    if (const auto data = JsonRecord::getObject(json, "data"))
        r.data = solutionmodel::Data::fromJson(*data);
    r.message = JsonRecord::getString(json, "message");
    return r;
}

Json SolutionModel::toJson() const
{
    Json json = Json::object();
    json["status_code"] = nullable(status_code);
    if (data)
        json["data"] = data->toJson();
    json["message"] = nullable(message);
    return json;
}
