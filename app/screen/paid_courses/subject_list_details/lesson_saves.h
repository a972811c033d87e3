#pragma once

#include "app/controller/downloads_controller.h"
#include "app/models/paidcourses/videocoursesmodel.h"
#include "app/screen/paid_courses/learn_widgets_lessons.h"

#include <QCoroTask>
#include <QList>
#include <QPair>
#include <QString>

#include <optional>
#include <stdexcept>

// The rules of saving lessons for offline use: names and folders, which saved file or task belongs to
// a lesson, and the checks before a video save.
namespace LessonSaves {

// A save that cannot start; the text is what the student reads after the notice's lead-in.
class SaveError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The name key of a text: lower-cased, ".mp4" or ".pdf" dropped at the end, "_" as blanks, runs of
// white space as one blank, trimmed.
QString _dlKey(const std::optional<QString> &text);
// Slash, backslash, colon, asterisk, question mark, double quote, angle brackets and bar become "_".
QString sanitizeFileName(const QString &name);
// One folder name from a title: sanitised, then a safe path segment.
QString folderName(const QString &name);
// "Chapter 1: Basics" and "480p" give "Chapter_1__Basics_480p.mp4"; the PDF form ends in ".pdf".
QString videoFileName(const QString &title, const QString &label);
QString pdfFileName(const QString &title);

// Whether a saved or downloading file name belongs to the lesson title (a video also as "<title> 480p").
bool _nameIsFor(const QString &name, const QString &lessonTitle, bool video);
// A blank sub-topic matches every sub-topic.
bool _sameSubTopic(const QString &text, const QString &screenSubTopic);
// A saved row of the same sub-topic whose title or file name belongs to the lesson.
bool _savedFor(const QList<OfflineFileMap> &saved, const QString &lessonTitle, const QString &screenSubTopic, bool video);

struct SaveInfo {
    SaveState state = SaveState::none;
    int progress = 0;
    std::optional<DownloadTaskView> task;
};
// The save state of a lesson from the saved lists and the task rows, first match wins.
SaveInfo _saveStateFor(const QString &lessonTitle, bool hasPdf, bool hasVideo, bool hasDownloadLinks,
    const QList<OfflineFileMap> &videos, const QList<OfflineFileMap> &pdfs, const QList<DownloadTaskView> &tasks,
    const QString &screenSubTopic);

// The qualities with a non-blank download link, in the order 144p to 1080p, as (label, link).
QList<QPair<QString, QString>> qualityOptions(const videocoursesmodel::Data &lesson);
bool _hasDownloadLinks(const videocoursesmodel::Data &lesson);

// What a HEAD answer means for a video link: empty when the download may start, else the reason.
QString headVerdict(int status, const QString &contentType);
// The link must be http or https; then a HEAD request of 15 s decides. Throws SaveError.
QCoro::Task<> _validateVideoDownloadUrl(QString link);
inline constexpr int headTimeoutMs = 15000;

// The folders: documents/<root>/<course>/<topic>/<sub-topic>, each from the titles as the rules say.
struct Target {
    QString folder; // the sub-topic folder
    QString path; // folder + "/" + file name
};
// Throws SaveError when the path would leave the root.
Target targetFor(const QString &root, const QString &course, const QString &topic, const QString &subTopic,
    const QString &fileName);

// Marks a target as being saved; false when a save of it is already under way (checks included).
bool claim(const QString &path);
void release(const QString &path);

// A streamed GET of a PDF: a whole 2xx reply that is a PDF, written through a partial file and renamed
// over path (replace) or onto a name nobody holds yet. A server that stops sending ends it after the
// fetch's inactivity limit. Throws SaveError with the reason; answers the number of bytes written.
QCoro::Task<qint64> fetchPdfTo(QString url, QString path, bool replace = true);

} // namespace LessonSaves
