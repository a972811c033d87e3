#pragma once

#include "app/models/paidcourses/videocoursesmodel.h"
#include "app/desktop/course_detail/lesson_progress.h"
#include "app/models/purchase/purchasesmodel.h"

#include <QCoroTask>
#include <QString>
#include <QUrl>

#include <chrono>
#include <optional>
#include <stdexcept>

// The pure rules of the course screen: dates, durations, progress, and where a lesson video is saved.
namespace DesktopCourseDetail {

// "5 Mar 2026" from an ISO 8601 date or date-time as written (no zone conversion); empty otherwise.
QString _courseDay(const QString &text);
// The duration shown in rows and the preview: "1 h 30 min", "1 h", "1 min", a text that is no
// number unchanged, nothing for 0 or less.
QString _lessonDuration(const QString &text);
// The duration handed to the player: a number of seconds, or "h:m:s" / "m:s"; else 0.
int _durationSeconds(const QString &text);
bool _hasVideoContent(const videocoursesmodel::Data &lesson);
bool _isPdfContent(const videocoursesmodel::Data &lesson);

// The purchase's progress as a fraction: values above 1 are percentages; clamped to 0..1.
double courseProgressFraction(const PurchasesModel &purchase);
int courseProgressPercent(const PurchasesModel &purchase);

// One safe file or folder name: path and reserved characters become "_", trimmed, "Untitled" when
// empty; then the shared safety core (no control characters, no dot-only name, a length cap).
QString _safeSegment(const QString &text);

// Where a lesson video lands: Documents/video_courses/<course>/<sub-topic>/<lesson>_<label>.mp4.
struct VideoDownloadPlace {
    QString root; // Documents/video_courses
    QString folder; // the sub-topic folder
    QString fileName;
    QString filePath;
};
VideoDownloadPlace videoDownloadPlace(const QString &documents, const std::optional<QString> &courseTitle,
    const std::optional<QString> &subTopicTitle, const std::optional<QString> &lessonTitle, const QString &label);

// A refusal of a download address; its text is shown after "Exception: ".
class DownloadRefusal : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The HEAD pre-flight of a download address. Completes when the download may go on; throws
// DownloadRefusal otherwise. Only http and https addresses are accepted.
QCoro::Task<> validateVideoDownloadUrl(QString address);
inline constexpr std::chrono::milliseconds headTimeout { 15'000 };
// Tests shorten the wait (0 restores 15 s).
void setHeadTimeoutForTest(std::chrono::milliseconds limit);

} // namespace DesktopCourseDetail
