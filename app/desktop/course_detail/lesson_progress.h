#pragma once

#include "platform/json/json_fwd.h"

#include <QtGlobal>

namespace DesktopCourseDetail {

// How far a lesson was watched, from its stored progress record.
struct LessonProgress {
    qint64 watched = 0;
    qint64 total = 0;
    bool complete = false;
    // watched / total in whole percent, 0..100; 0 without a total.
    int percent() const;

    // "watched" and "total" as whole seconds (0 unless numbers), "complete" only when true.
    static LessonProgress fromRecord(const Json &record);
};

} // namespace DesktopCourseDetail
