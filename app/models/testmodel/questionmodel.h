#pragma once

#include "platform/json/json_fwd.h"

#include <QString>

#include <optional>

// One question of a test as the attempt screens show it. The "_hindi" keys carry the platform's
// second language (Tamil), the "_english" keys English; both may hold HTML.
struct QuestionData {
    std::optional<qint64> id;
    std::optional<QString> question_hindi;
    std::optional<QString> option_hindi_a;
    std::optional<QString> option_hindi_b;
    std::optional<QString> option_hindi_c;
    std::optional<QString> option_hindi_d;
    std::optional<QString> hindi_ans; // letter of the right option, either case
    std::optional<QString> marks; // the question's marks as text
    std::optional<QString> question_english;
    std::optional<QString> option_english_a;
    std::optional<QString> option_english_b;
    std::optional<QString> option_english_c;
    std::optional<QString> option_english_d;
    std::optional<QString> subject_name; // the section the question belongs to

    // Strict: a wrong JSON type in any key, dropped ones included, throws RecordReadError.
    static QuestionData fromJson(const Json &json);
};
