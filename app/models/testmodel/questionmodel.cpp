/*
 * Reads one question of a test from its JSON object into a QuestionData, key by key; there is no
 * method for writing it back.
 */
#include "questionmodel.h"

#include "platform/json/json.h"
#include "platform/json/json_values.h"

QuestionData QuestionData::fromJson(const Json &json)
{
    using namespace JsonRecord;
    QuestionData r;
    r.id = getInt(json, "id");
    // Read and dropped: no field holds the value, but the call still checks its type. The same
    // goes for explanation and category_name below.
    getInt(json, "test_category_subject_id");
    getString(json, "explanation");
    r.question_hindi = getString(json, "question_hindi");
    r.option_hindi_a = getString(json, "option_hindi_a");
    r.option_hindi_b = getString(json, "option_hindi_b");
    r.option_hindi_c = getString(json, "option_hindi_c");
    r.option_hindi_d = getString(json, "option_hindi_d");
    r.hindi_ans = getString(json, "hindi_ans");
    r.marks = getString(json, "marks");
    r.question_english = getString(json, "question_english");
    r.option_english_a = getString(json, "option_english_a");
    r.option_english_b = getString(json, "option_english_b");
    r.option_english_c = getString(json, "option_english_c");
    r.option_english_d = getString(json, "option_english_d");
    r.subject_name = getString(json, "subject_name");
    getString(json, "category_name");
    return r;
}
