/*
 * Reads a stored progress record leniently, so that missing or mistyped fields fall back to 0 or
 * false, and turns it into a percentage.
 */
#include "app/desktop/course_detail/lesson_progress.h"

#include "platform/json/json.h"

#include <algorithm>
#include <cmath>

namespace DesktopCourseDetail {

int LessonProgress::percent() const
{
    if (total < 1)
        return 0;
    // 90 of 120 seconds gives 75; 130 of 120 rounds to 108 and is clamped to 100.
    const long percent = std::lround(static_cast<double>(watched) / static_cast<double>(total) * 100.0);
    return static_cast<int>(std::clamp<long>(percent, 0, 100));
}

LessonProgress LessonProgress::fromRecord(const Json &record)
{
    const auto wholeSeconds = [&record](const char *key) -> qint64 {
        if (!record.is_object())
            return 0;
        const auto found = record.find(key);
        if (found == record.end() || !found->is_number())
            return 0;
        // Read as double so fractional seconds are accepted; the cast drops the fraction, 12.9
        // becoming 12.
        return static_cast<qint64>(found->get<double>());
    };
    LessonProgress progress;
    progress.watched = wholeSeconds("watched");
    progress.total = wholeSeconds("total");
    const auto complete = record.is_object() ? record.find("complete") : record.end();
    progress.complete = complete != record.end() && complete->is_boolean() && complete->get<bool>();
    return progress;
}

} // namespace DesktopCourseDetail
