// The save side of the lesson lists: the row's save state, the sheets and the saves themselves.

#include "app/screen/common/phone_pages.h"
#include "app/screen/paid_courses/catalogue_frame.h"
#include "app/screen/paid_courses/subject_list_details/lesson_list_screen.h"

#include "app/controller/allcoursesvideocontroller/subjectwisecontroller.h"
#include "app/controller/download_records.h"
#include "app/screen/common/download_helper.h"
#include "app/screen/paid_courses/learn_widgets.h"
#include "app/screen/paid_courses/subject_list_details/lesson_saves.h"
#include "app/theme/phone_palette.h"
#include "app/widget/notices.h"
#include "app/widget/progress_text.h"
#include "platform/launcher/external_opener.h"
#include "platform/navigation/navigator.h"
#include "platform/storage/public_downloads.h"
#include "platform/storage/standard_folders.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QVBoxLayout>

using namespace LessonSaves;

namespace {

QString titleOf(const videocoursesmodel::Data &lesson)
{
    return lesson.title.value_or(QString());
}

} // namespace

// Looked up again on each call and treated as possibly null. Without a controller, saveInfoFor
// returns an empty SaveInfo, savedCount returns 0 and _startDownload reports a failure.
DownloadsController *LessonListScreen::downloads() const
{
    return DownloadsController::find();
}

QCoro::Task<> LessonListScreen::_refreshDownloadedState()
{
    QPointer<LessonListScreen> self(this);
    DownloadsController *controller = downloads();
    if (!controller)
        co_return;
    // Both loads are started before the first wait, so they can overlap. Waiting inside each call
    // would run them one after the other.
    auto files = controller->loadDownloadedFiles();
    auto pdfs = controller->loadAllDownloadedPdfs();
    co_await std::move(files);
    co_await std::move(pdfs);
    // The screen may have been destroyed or have left the navigator during the waits, so both are
    // tested before drawing.
    if (self && self->_isShown())
        self->_render();
}

// The free variant and locked lessons get an empty SaveInfo before any saved list is read. The
// same function feeds _row and _refreshSaveStates, so a new row and the later comparison follow
// one rule.
LessonSaves::SaveInfo LessonListScreen::saveInfoFor(const Lesson &lesson) const
{
    DownloadsController *controller = downloads();
    if (!controller || m_variant == Variant::free || isLocked(lesson))
        return {};
    return _saveStateFor(titleOf(lesson), !lesson.pdf_file.value_or(QString()).isEmpty(), hasVideo(m_variant, lesson),
        _hasDownloadLinks(lesson), controller->downloadedFiles.value(), controller->allDownloadedPdfs.value(),
        controller->downloadTasks.value(), m_in.subTopicTitle);
}

// A lesson counts at most once. One with a video link is looked up only among the saved videos, so
// saving just its notes PDF adds nothing; the PDF list is used only for lessons without a video
// link.
int LessonListScreen::savedCount() const
{
    DownloadsController *controller = downloads();
    if (!controller)
        return 0;
    int count = 0;
    for (const Lesson &lesson : m_controller->lessons) {
        if (!lesson.video_link.value_or(QString()).trimmed().isEmpty()) {
            count += _savedFor(controller->downloadedFiles.value(), titleOf(lesson), m_in.subTopicTitle, true) ? 1 : 0;
        } else if (!lesson.pdf_file.value_or(QString()).trimmed().isEmpty()) {
            count += _savedFor(controller->allDownloadedPdfs.value(), titleOf(lesson), m_in.subTopicTitle, false) ? 1 : 0;
        }
    }
    return count;
}

QString LessonListScreen::_pdfUrl(const Lesson &lesson) const
{
    return m_variant == Variant::testBatch ? _buildFullUrl(lesson.pdf_file) : lesson.pdf_file.value_or(QString());
}

// The package title from the inputs wins, then the title in the loaded package details, then a
// fixed name. A title is only tested trimmed and is returned as it stands. Video and PDF saves
// both build their folder from this, so a change here moves where new files go and where existing
// ones are looked for.
QString LessonListScreen::_courseFolderTitle() const
{
    if (!m_in.packageTitle.trimmed().isEmpty())
        return m_in.packageTitle;
    const auto &details = m_controller->packageDetails;
    if (details && !details->title.value_or(QString()).trimmed().isEmpty())
        return *details->title;
    return QStringLiteral("UnknownCourse");
}

QString LessonListScreen::_topicFolderTitle() const
{
    return m_in.topicTitle.trimmed().isEmpty() ? QStringLiteral("General") : m_in.topicTitle;
}

void LessonListScreen::_showDownloadNotification(bool success, const QString &message)
{
    const QColor background = success ? PhonePalette::success : PhonePalette::failure;
    // The View button depends on the wording: a success message must contain "download" in any
    // letter case. Both success messages in _startDownload do; rewording one without it would drop
    // the button.
    if (success && message.toLower().contains(QLatin1String("download"))) {
        PhonePages::snackBar(message, background, QStringLiteral("View"),
            [] { PhonePages::pushRoute(QStringLiteral("DownloadVideo"), { { QStringLiteral("showBack"), true } }); });
        return;
    }
    PhonePages::snackBar(message, background);
}

// The lesson is taken by value, as in the other coroutines here, because the coroutine keeps its
// own copy while a sheet is open and the controller may replace its list meanwhile. A lesson with
// a PDF gets the sheet of save choices, which can also offer the video; one without goes straight
// to the quality sheet.
QCoro::Task<> LessonListScreen::_handleDownloadTap(Lesson lesson)
{
    if (!isPurchased()) {
        _showLocked();
        co_return;
    }
    if (!lesson.pdf_file.value_or(QString()).isEmpty()) {
        auto showSaveSheetTask = _showSaveSheet(lesson);
        co_await std::move(showSaveSheetTask);
    } else {
        auto showQualitySheetTask = _showQualitySheet(lesson);
        co_await std::move(showQualitySheetTask);
    }
}

QCoro::Task<> LessonListScreen::_showSaveSheet(Lesson lesson)
{
    QPointer<LessonListScreen> self(this);
    const bool video = hasVideo(m_variant, lesson) && _hasDownloadLinks(lesson);
    QList<QWidget *> options;
    auto option = [&options](const KitIcon &icon, quint32 color, const QString &title, const QString &subtitle,
                      const QString &choice) {
        auto *holder = new QWidget;
        auto *column = new QVBoxLayout(holder);
        column->setContentsMargins(0, 0, 0, 0);
        // The tap passes the holder to closeLearnSheet because the holder already exists, while
        // the option itself is still being constructed when its callback is made.
        auto *item = new LearnSheetOption(icon, QColor::fromRgba(color), title, subtitle, [holder, choice] {
            closeLearnSheet(holder, choice);
        });
        column->addWidget(item);
        options.append(holder);
    };
    if (video)
        option(IconName::smartDisplay, 0xFF0284C7, QStringLiteral("Video in app"),
            QStringLiteral("Choose quality next \u00B7 watch inside Kestovar"), QStringLiteral("video"));
    option(IconName::description, 0xFFE11D48, video ? QStringLiteral("Notes PDF in app") : QStringLiteral("PDF in app"),
        QStringLiteral("Read offline inside Kestovar"), QStringLiteral("pdf"));
    option(IconName::save, 0xFF16A34A, video ? QStringLiteral("Notes PDF to phone") : QStringLiteral("PDF to phone"),
        QStringLiteral("Goes to your Downloads folder"), QStringLiteral("phone"));
    auto showLearnSheetTask = showLearnSheet(QStringLiteral("Save for offline"), titleOf(lesson), options);
    const QVariant choice = co_await std::move(showLearnSheetTask);
    if (!self)
        co_return;
    // A sheet closed without a choice gives an invalid QVariant, which converts to an empty string
    // and matches none of the branches below.
    const QString picked = choice.toString();
    if (picked == QLatin1String("video")) {
        auto showQualitySheetTask = self->_showQualitySheet(lesson);
        co_await std::move(showQualitySheetTask);
    } else if (picked == QLatin1String("pdf")) {
        auto startPdfDownloadTask = self->_startPdfDownload(lesson, self->_pdfUrl(lesson));
        co_await std::move(startPdfDownloadTask);
    } else if (picked == QLatin1String("phone")) {
        auto handlePdfPublicDownloadTask = self->_handlePdfPublicDownload(lesson);
        co_await std::move(handlePdfPublicDownloadTask);
    }
}

QCoro::Task<> LessonListScreen::_showQualitySheet(Lesson lesson)
{
    QPointer<LessonListScreen> self(this);
    // This list is fixed for the whole coroutine. The sheet returns only an index, so the labels
    // shown and the link picked later must come from the same list in the same order.
    const QList<QPair<QString, QString>> kept = qualityOptions(lesson);
    if (kept.isEmpty())
        co_return;
    QStringList labels;
    for (const auto &option : kept)
        labels.append(option.first);
    const QString recommended = LearnQualityOption::recommendedOf(labels);
    QList<QWidget *> children;
    for (int i = 0; i < kept.size(); ++i) {
        auto *holder = new QWidget;
        auto *column = new QVBoxLayout(holder);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(new LearnQualityOption(kept[i].first, kept[i].first == recommended, [holder, i] {
            closeLearnSheet(holder, i);
        }));
        children.append(holder);
    }
    children.append(CatalogueParts::centredText(QStringLiteral("Saved videos play only inside the Kestovar app."), PhonePalette::messageGrey));
    auto showLearnSheetTask = showLearnSheet(QStringLiteral("Choose video quality"), titleOf(lesson), children);
    const QVariant choice = co_await std::move(showLearnSheetTask);
    // The validity test matters because an invalid QVariant converts to 0, which would start the
    // first quality after a mere dismissal.
    if (!self || !choice.isValid())
        co_return;
    const int index = choice.toInt();
    if (index < 0 || index >= kept.size())
        co_return;
    const QString label = kept[index].first;
    const QString link = kept[index].second;
    auto showSaveVideoSheetTask = showSaveVideoSheet(
        [self, lesson, label, link] {
            if (self)
                self->_startDownload(lesson, label, link);
        },
        label, titleOf(lesson));
    co_await std::move(showSaveVideoSheetTask);
}

// Prepares the folder, stops if the file is already there, claims the path, checks the link and
// any earlier task, and then hands the download to the controller. Failures are thrown so that one
// handler releases the claim and shows the message.
QCoro::Task<> LessonListScreen::_startDownload(Lesson lesson, QString label, QString link)
{
    QPointer<LessonListScreen> self(this);
    DownloadsController *controller = downloads();
    const QString course = _courseFolderTitle();
    const QString topic = _topicFolderTitle();
    const QString subTopic = m_in.subTopicTitle;
    QString claimed;
    try {
        if (!controller)
            throw SaveError("Downloads are not available.");
        const QString fileName = videoFileName(titleOf(lesson), label);
        const QString root = StandardFolders::documents() + QStringLiteral("/video_courses");
        const Target target = targetFor(root, course, topic, subTopic, fileName);
        if (!QDir().mkpath(target.folder))
            throw SaveError("The folder for the video cannot be made.");
        const QFileInfo existing(target.path);
        // An empty file does not count as downloaded. This exit comes before the claim, so there
        // is nothing to release.
        if (existing.exists() && existing.size() > 0) {
            _showDownloadNotification(true, QStringLiteral("Already downloaded. Open it from Downloads."));
            auto refreshDownloadTasksTask = controller->refreshDownloadTasks();
            co_await std::move(refreshDownloadTasksTask);
            co_return;
        }
        // The claim is taken before the first wait on this path. During that wait another tap can
        // run, and it is then refused here instead of starting a second download to the same file.
        if (!claim(target.path))
            throw SaveError("This video is already downloading.");
        // Set only once the claim has succeeded. Had another save held the path, the handler would
        // see an empty string and leave that save's claim alone.
        claimed = target.path;
        auto validateVideoDownloadUrlTask = _validateVideoDownloadUrl(link);
        co_await std::move(validateVideoDownloadUrlTask);
        for (const DownloadTaskView &task : controller->downloadTasks.value()) {
            // Folder and file name must both match; the same file name under another topic is a
            // different download.
            if (task.savedDir != target.folder || task.fileName != fileName)
                continue;
            if (DownloadTaskView::isActive(task.status))
                throw SaveError("This video is already downloading.");
            if (task.status != DownloadTaskState::complete) {
                auto removeDownloadTaskTask = controller->removeDownloadTask(task);
                co_await std::move(removeDownloadTaskTask);
            }
        }
        auto startVideoDownloadTask = controller->startVideoDownload(
            fileName, target.path, course, label, target.folder, subTopic, topic, link, titleOf(lesson));
        co_await std::move(startVideoDownloadTask);
        release(claimed);
        // Cleared after the release so that an exception from the notification below cannot
        // release the path a second time.
        claimed.clear();
        if (self)
            self->_showDownloadNotification(true, QStringLiteral("Download started in background. Track it from Downloads tab."));
    } catch (const std::exception &error) {
        if (!claimed.isEmpty())
            release(claimed);
        if (self)
            self->_showDownloadNotification(false, QStringLiteral("Failed to start download: ") + QString::fromUtf8(error.what()));
    }
}

// Fetches the PDF itself rather than queueing a task, with a progress display over the whole run.
// The display opens before the try block, so the success path and the handler each have to close
// it.
QCoro::Task<> LessonListScreen::_startPdfDownload(Lesson lesson, QString url)
{
    QPointer<LessonListScreen> self(this);
    DownloadsController *controller = downloads();
    const QString course = _courseFolderTitle();
    const QString topic = _topicFolderTitle();
    const QString subTopic = m_in.subTopicTitle;
    QString claimed;
    showProgress(QStringLiteral("Downloading PDF..."));
    try {
        const QString fileName = pdfFileName(titleOf(lesson));
        const QString root = StandardFolders::documents() + QStringLiteral("/pdf_courses");
        const Target target = targetFor(root, course, topic, subTopic, fileName);
        if (!claim(target.path))
            throw SaveError("This PDF is already being saved.");
        claimed = target.path;
        auto fetchPdfToTask = fetchPdfTo(url, target.path);
        // The size comes from the finished fetch and goes into the record. Saving the record after
        // this wait means a fetch that throws leaves no record behind.
        const qint64 size = co_await std::move(fetchPdfToTask);
        auto saveTask
            = DownloadRecords::save(fileName, target.path, size, course, url, subTopic, topic, titleOf(lesson));
        co_await std::move(saveTask);
        release(claimed);
        claimed.clear();
        // The PDF lists are reloaded after the record is written, so that savedCount and
        // saveInfoFor can find the new file. Without a controller the PDF is still saved and only
        // the reload is skipped.
        if (controller) {
            auto loadAllDownloadedPdfsTask = controller->loadAllDownloadedPdfs();
            co_await std::move(loadAllDownloadedPdfsTask);
            auto loadCoursesWithPdfsTask = controller->loadCoursesWithPdfs();
            co_await std::move(loadCoursesWithPdfsTask);
        }
        auto closeProgressTask = closeProgress();
        co_await std::move(closeProgressTask);
        if (self && self->_isShown())
            self->_render();
        _showPdfSaved(target.path);
    } catch (const std::exception &error) {
        if (!claimed.isEmpty())
            release(claimed);
        // co_await is not allowed inside an exception handler, so the closing is started here
        // without waiting, unlike on the success path.
        closeProgress();
        if (self)
            self->_showDownloadNotification(false, QStringLiteral("Failed to start PDF download: ") + QString::fromUtf8(error.what()));
    }
}

void LessonListScreen::_showPdfSaved(const QString &path)
{
    showPdfSavedDialog(path);
}

// Checks the purchase itself instead of relying on the check made before the sheet opened. This
// path takes no claim and writes no record here; it hands a title and the full address to the
// helper, with "PDF" as the title when the lesson has none.
QCoro::Task<> LessonListScreen::_handlePdfPublicDownload(Lesson lesson)
{
    if (!isPurchased()) {
        _showLocked();
        co_return;
    }
    if (lesson.pdf_file.value_or(QString()).isEmpty())
        co_return;
    auto downloadToPublicStorageTask
        = DownloadHelper::downloadToPublicStorage(lesson.title.value_or(QStringLiteral("PDF")), _pdfUrl(lesson));
    co_await std::move(downloadToPublicStorageTask);
}
