/*
 * Turns the selected lesson into a queued video download. The lesson's downloadable variants
 * become label and address pairs; with more than one the student picks in a dialog, and the choice
 * then goes through address validation, a path check and a duplicate check before the downloads
 * controller gets it. The steps are coroutines that may outlive the screen, so the screen, the
 * navigator and the controller are held as QPointers and tested again after waits where they are
 * still needed. Errors thrown while the download is being prepared end as a notice.
 */
#include "app/desktop/course_detail/course_detail_parts.h"
#include "app/desktop/course_detail/desktop_course_detail.h"
#include "app/desktop/kit/desktop_dialog.h"
#include "app/desktop/media/downloads/downloaded_courses_controller.h"
#include "app/widget/kit/label.h"
#include "platform/state/controller_registry.h"
#include "platform/navigation/navigator.h"
#include "platform/storage/safe_path.h"
#include "platform/storage/standard_folders.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QUrl>

using namespace DesktopCourseDetail;

namespace {

// A missing text and an empty one both give the fallback, so a blank title from the backend does
// not leave a gap in a notice or a folder name.
QString textOr(const std::optional<QString> &text, const QString &fallback)
{
    return text && !text->isEmpty() ? *text : fallback;
}

} // namespace

// Keeps the manifest's order, which matters because a single option is taken without asking and
// the picker answers with an index into this list.
QList<DesktopCourseDetailScreen::DownloadOption> DesktopCourseDetailScreen::_downloadOptions(const Lesson &lesson)
{
    QList<DownloadOption> options;
    for (const DesktopDownloadVariant &variant : DesktopLessonMediaManifest::fromLegacyData(lesson).downloadVariants)
        options.append({ variant.quality, variant.uri.toString() });
    return options;
}

QCoro::Task<> DesktopCourseDetailScreen::_downloadSelectedVideo()
{
    QPointer<DesktopCourseDetailScreen> self(this);
    if (!m_selectedLesson)
        co_return;
    // A copy, since the student may select another lesson while the picker is open; the download
    // still concerns the lesson it was started for.
    const Lesson lesson = *m_selectedLesson;
    const QList<DownloadOption> options = _downloadOptions(lesson);
    if (options.isEmpty()) {
        _showDesktopNotice(self, QStringLiteral("Download unavailable"),
            QStringLiteral("This lesson does not have a direct downloadable video file."));
        co_return;
    }
    // With exactly one variant there is nothing to choose, so the picker is skipped.
    DownloadOption chosen = options.first();
    if (options.size() > 1) {
        auto showVideoQualityPickerTask = _showVideoQualityPicker(options);
        const std::optional<DownloadOption> picked = co_await std::move(showVideoQualityPickerTask);
        // Either the screen closed during the choice or the dialog ended without one; both end the
        // download silently, before any notice.
        if (!self || !picked)
            co_return;
        chosen = *picked;
    }
    auto startVideoDownloadOptionTask = _startVideoDownloadOption(lesson, chosen);
    co_await std::move(startVideoDownloadOptionTask);
}

// Shows the labels in a dialog and maps the chosen row back to its option. The result is nullopt
// without a navigator, on a dismissed dialog and on an index outside the list. The options are
// taken by value so that they live in the coroutine while the dialog is open.
QCoro::Task<std::optional<DesktopCourseDetailScreen::DownloadOption>>
DesktopCourseDetailScreen::_showVideoQualityPicker(QList<DownloadOption> options)
{
    QPointer<Navigator> navigator = Navigator::instance();
    if (!navigator)
        co_return std::nullopt;
    QStringList labels;
    for (const DownloadOption &option : std::as_const(options))
        labels << option.label;
    auto *picker = new QualityPicker(labels);
    auto *panel = new DesktopDialogPanel(QString(), picker, {});
    // The panel's title is empty and hidden, so the accessible name set below is what names the
    // dialog.
    panel->titleLabel()->hide();
    panel->setFixedWidth(420);
    panel->setObjectName(QStringLiteral("videoQualityDialog"));
    panel->setAccessibleName(QStringLiteral("Choose video quality"));
    QPointer<DesktopDialogPanel> guard(panel);
    // A negative index closes the dialog with an invalid QVariant, which the code after the wait
    // reads as no choice. Row 0 travels as QVariant(0), which is valid, so the first quality is
    // not mistaken for a dismissal.
    QObject::connect(picker, &QualityPicker::chosen, panel, [navigator, guard](int index) {
        if (navigator && guard)
            navigator->closeDialog(guard, index >= 0 ? QVariant(index) : QVariant());
    });
    const int routeId = navigator->openDialog(panel, DialogOptions {}, QStringLiteral("videoQualityPicker"));
    auto resultTask = navigator->result(routeId);
    const QVariant result = co_await std::move(resultTask);
    if (!result.isValid())
        co_return std::nullopt;
    const int index = result.toInt();
    if (index < 0 || index >= options.size())
        co_return std::nullopt;
    co_return options.at(index);
}

QCoro::Task<> DesktopCourseDetailScreen::_startVideoDownloadOption(Lesson lesson, DownloadOption option)
{
    // Everything the steps need is taken now: the screen may close while they run.
    QPointer<DesktopCourseDetailScreen> self(this);
    const std::optional<QString> courseTitle = purchase.title;
    const std::optional<QString> subTopicTitle
        = m_selectedSubtopic ? m_selectedSubtopic->title : std::optional<QString>();
    const QString topic
        = m_selectedTopic ? textOr(m_selectedTopic->title, QStringLiteral("General")) : QStringLiteral("General");
    QPointer<DownloadedCoursesController> downloads = ControllerRegistry::instance().find<DownloadedCoursesController>();
    try {
        _showDesktopNotice(self, QStringLiteral("Preparing download"),
            textOr(lesson.title, QStringLiteral("Video lesson")) + QStringLiteral(" (") + option.label
                + QStringLiteral(")"));
        // The address is parsed here for the log alone, and only its host is written, so paths and
        // query values stay out of the log.
        const QUrl address(option.address);
        const QString host
            = address.isValid() && !address.host().isEmpty() ? address.host() : QStringLiteral("unknown");
        qDebug().noquote() << QStringLiteral("[DesktopDownload] selected quality=") + option.label
                + QStringLiteral(" host=") + host;
        // Runs before any folder is made, so an address that makes it throw leaves nothing on
        // disk.
        auto validateVideoDownloadUrlTask = validateVideoDownloadUrl(option.address);
        co_await std::move(validateVideoDownloadUrlTask);

        const VideoDownloadPlace place
            = videoDownloadPlace(StandardFolders::documents(), courseTitle, subTopicTitle, lesson.title, option.label);
        if (!QDir().mkpath(place.folder))
            throw std::runtime_error("Could not create the download folder.");
        // Names from the backend are cleaned, and the result must still lie in the library.
        if (!SafePath::isInside(place.root, place.filePath))
            throw std::runtime_error("This file cannot be saved outside the offline library.");
        if (!downloads)
            throw std::runtime_error("Downloads are not available.");
        const QFileInfo existing(place.filePath);
        // An empty file does not count as downloaded, so a zero-byte leftover does not block a new
        // attempt.
        if (existing.exists() && existing.size() > 0) {
            _showDesktopNotice(self,
                QStringLiteral("Already downloaded"), QStringLiteral("Open it from the Downloads section."));
            // The task list is refreshed here too, so that Downloads is up to date when the
            // student follows the notice.
            auto refreshDownloadTasksTask = downloads->refreshDownloadTasks();
            co_await std::move(refreshDownloadTasksTask);
            co_return;
        }
        auto startVideoDownloadTask = downloads->startVideoDownload(place.fileName, place.filePath,
            textOr(courseTitle, QStringLiteral("Video course")), option.label, place.folder,
            textOr(subTopicTitle, QStringLiteral("General")), topic, option.address,
            textOr(lesson.title, QStringLiteral("Lesson")));
        co_await std::move(startVideoDownloadTask);
        // The controller may have gone during the wait; the QPointer is then null and must not be
        // called.
        if (!downloads)
            throw std::runtime_error("Downloads are not available.");
        auto refreshDownloadTasksTask2 = downloads->refreshDownloadTasks();
        co_await std::move(refreshDownloadTasksTask2);
        qDebug().noquote() << QStringLiteral("[DesktopDownload] queued file=") + place.filePath;
        _showDesktopNotice(self, QStringLiteral("Video download in progress"),
            QStringLiteral("Track it from Downloads > Download Activity."));
    } catch (const DownloadRefusal &refusal) {
        // A refusal is shown with the "Exception: " prefix, while the handler below shows other
        // errors with their bare text.
        _showDesktopNotice(self, QStringLiteral("Unable to start download"),
            QStringLiteral("Exception: ") + QString::fromUtf8(refusal.what()));
    } catch (const std::exception &error) {
        _showDesktopNotice(self, QStringLiteral("Unable to start download"), QString::fromUtf8(error.what()));
    }
}
