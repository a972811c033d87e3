#pragma once

#include "platform/json/json_fwd.h"

#include <QtGlobal>

#include <optional>

// One lesson's figures from a completion pass.
struct LessonCompletion {
    bool complete = false;
    qint64 watched = 0;
    std::optional<int> percent;
    bool operator==(const LessonCompletion &other) const = default;
};

// How the phone's lesson lists read a lesson's stored progress record; apart from the screen so the
// list is handed figures, never the record's JSON.
namespace LessonCompletionRules {

// One lesson's figures: the stored record when there is one ("total" and "watched" as whole seconds from
// numbers or numeric text, "complete" only when the boolean true), else the server position. A record
// without a total takes durationSeconds; 90 % of the total watched completes the lesson.
LessonCompletion completionOf(
    const std::optional<Json> &record, qint64 durationSeconds, std::optional<qint64> serverPosition);

} // namespace LessonCompletionRules
