/*
 * Turns a stored progress record, or a server position when there is none, into a completion flag,
 * watched seconds and a percentage. A figure that is missing or not numeric falls back to zero or
 * to the caller's duration.
 */
#include "app/screen/paid_courses/subject_list_details/lesson_completion_rules.h"

#include "platform/json/json.h"

#include <QString>

#include <algorithm>
#include <cmath>

namespace {

std::optional<qint64> jsonWhole(const Json &record, const char *key)
{
    if (!record.is_object() || !record.contains(key))
        return std::nullopt;
    const Json &value = record[key];
    if (value.is_number_integer())
        return value.get<qint64>();
    if (value.is_number())
        return qint64(value.get<double>());
    if (value.is_string()) {
        bool ok = false;
        const double parsed = QString::fromStdString(value.get<std::string>()).toDouble(&ok);
        if (ok)
            return qint64(parsed);
    }
    return std::nullopt;
}

} // namespace

namespace LessonCompletionRules {

LessonCompletion completionOf(
    const std::optional<Json> &record, qint64 durationSeconds, std::optional<qint64> serverPosition)
{
    qint64 total = record ? jsonWhole(*record, "total").value_or(0) : 0;
    if (total < 1)
        total = durationSeconds;
    const qint64 watched = record ? jsonWhole(*record, "watched").value_or(0) : serverPosition.value_or(0);
    bool storedComplete = false;
    if (record && record->is_object() && record->contains("complete") && (*record)["complete"].is_boolean())
        storedComplete = (*record)["complete"].get<bool>();
    LessonCompletion out;
    // For a total of 605 seconds the floor gives 544, so 544 watched seconds are enough.
    out.complete = storedComplete || (total > 0 && watched >= qint64(std::floor(double(total) * 0.9)));
    out.watched = watched;
    // The clamp shows 1 of 1000 seconds as 1 percent, and time past the end as 100; otherwise the
    // percentage stays unset.
    if (total > 0 && watched > 0)
        out.percent = int(std::clamp<qint64>(qint64(std::round(double(watched) / double(total) * 100)), 1, 100));
    return out;
}

} // namespace LessonCompletionRules
