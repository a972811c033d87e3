/*
 * Lets tests drive the downloads screens and read back what those screens asked of the controller.
 * The overridden calls log a line in `calls` and finish without suspending; removing a task or
 * deleting a file also edits the observable lists, which is where a test sees the result. The
 * fixture sizes and themes the root and installs the fake, and its destructor takes both back. Two
 * builders supply rows for the lists.
 */
#include "downloads_support.h"

#include "test_helpers.h"

#include "app/theme/app_fonts.h"
#include "app/theme/lms_theme.h"
#include "platform/display/screen_scale.h"

#include <QTest>

namespace {

// Edits a copy and assigns it back whole, so the observable gets one new value. Rows sharing the
// path go together.
void dropRow(Observable<QList<OfflineFileMap>> &list, const QString &path)
{
    QList<OfflineFileMap> rows = list();
    rows.removeIf([&](const OfflineFileMap &row) { return row.path == path; });
    list = rows;
}

} // namespace

QCoro::Task<QString> FakeDownloads::startVideoDownload(
    QString fileName, QString, QString, QString, QString, QString, QString, QString, QString)
{
    calls << QStringLiteral("start ") + fileName;
    co_return QStringLiteral("task-1");
}

QCoro::Task<> FakeDownloads::retryDownload(DownloadTaskView row)
{
    calls << QStringLiteral("retry ") + row.taskId;
    co_return;
}

QCoro::Task<> FakeDownloads::cancelDownload(DownloadTaskView row)
{
    calls << QStringLiteral("cancel ") + row.taskId;
    co_return;
}

QCoro::Task<> FakeDownloads::removeDownloadTask(DownloadTaskView row)
{
    calls << QStringLiteral("remove ") + row.taskId;
    QList<DownloadTaskView> rows = downloadTasks();
    rows.removeIf([&](const DownloadTaskView &task) { return task.taskId == row.taskId; });
    downloadTasks = rows;
    co_return;
}

QCoro::Task<> FakeDownloads::deleteVideo(QString path)
{
    calls << QStringLiteral("deleteVideo ") + path;
    // A path listed as failing is still logged and the task still completes normally; the row that
    // stays is the sole sign of failure.
    if (!failingDeletes.contains(path))
        dropRow(downloadedFiles, path);
    co_return;
}

QCoro::Task<> FakeDownloads::deletePdf(QString path)
{
    calls << QStringLiteral("deletePdf ") + path;
    if (!failingDeletes.contains(path))
        dropRow(allDownloadedPdfs, path);
    co_return;
}

QCoro::Task<> FakeDownloads::refreshDownloadTasks()
{
    calls << QStringLiteral("refreshDownloadTasks");
    co_return;
}

QCoro::Task<> FakeDownloads::loadDownloadedFiles()
{
    calls << QStringLiteral("loadDownloadedFiles");
    co_return;
}

QCoro::Task<> FakeDownloads::loadAllDownloadedPdfs()
{
    calls << QStringLiteral("loadAllDownloadedPdfs");
    co_return;
}

QCoro::Task<> FakeDownloads::loadCourses()
{
    calls << QStringLiteral("loadCourses");
    co_return;
}

QCoro::Task<> FakeDownloads::loadCoursesWithPdfs()
{
    calls << QStringLiteral("loadCoursesWithPdfs");
    co_return;
}

QCoro::Task<> FakeDownloads::calculateStorageUsed()
{
    calls << QStringLiteral("calculateStorageUsed");
    co_return;
}

DownloadsFixture::DownloadsFixture(bool dark)
{
    AppFonts::load();
    ScreenScale::instance().setScreenSize(QSize(375, 812));
    root->resize(375, 812);
    LmsTheme::applyTo(root.get(), dark ? LmsTheme::dark() : LmsTheme::light());
    // The installed factory hands out a pointer to a member of this fixture, so it must not
    // outlive the fixture.
    FakeDownloads *fake = &downloads;
    DownloadsController::install([fake] { return fake; });
}

DownloadsFixture::~DownloadsFixture()
{
    // Pages go first and the event loop gets a turn for their pending work while the fake is still
    // installed; only then is the factory cleared.
    nav->replaceAll(new QWidget, QStringLiteral("end"), Navigator::Transition::None);
    QTest::qWait(1);
    DownloadsController::install({});
    LmsTheme::setActive(LmsTheme::light());
}

void DownloadsFixture::open(QWidget *page, const QString &name)
{
    show(page, name);
    QTest::qWait(30);
}

OfflineFileMap savedRow(const QString &path, const QString &title, const QString &course, const QString &topic,
    const QString &subTopic, int minutes, const QString &size)
{
    OfflineFileMap row;
    row.path = path;
    row.title = title;
    row.course = course;
    row.topic = topic;
    row.subTopic = subTopic;
    row.size = size;
    // Minutes count from 1 March 2026, 09:00, and may be negative: -100000 lands about 69 days
    // earlier. Widening to qint64 before multiplying keeps large offsets from overflowing int.
    row.modifiedAt = QDateTime(QDate(2026, 3, 1), QTime(9, 0)).addSecs(qint64(minutes) * 60);
    return row;
}

DownloadTaskView taskRow(const QString &id, DownloadTaskState state, int progress, const QString &fileName)
{
    DownloadTaskView task;
    task.taskId = id;
    task.fileName = fileName;
    task.packageTitle = QStringLiteral("Maths Foundation");
    task.status = state;
    task.progress = progress;
    return task;
}
