/*
 * Saves a PDF into the offline library in stages: folder, part file, check, rename, record,
 * refresh. runDesktopPdfDownload drives that order and fills the part file either by a copy off
 * the GUI thread or by a fetch, so both sources end in the same rename. Once the part file stage
 * begins, a failure up to the rename removes the part file and is rethrown; a failure in the
 * library steps leaves the saved PDF on disk. Those last steps go through one process-wide hooks
 * slot, where an empty hook selects the default coroutine here.
 */
#include "desktop_pdf_viewer_transfer.h"

#include "app/desktop/media/downloads/desktop_offline_library.h"
#include "app/desktop/media/downloads/downloaded_courses_controller.h"
#include "app/restapi/api_url.h"
#include "app/restapi/file_fetch.h"
#include "platform/async/off_thread.h"
#include "platform/state/controller_registry.h"
#include "platform/storage/safe_path.h"
#include "platform/storage/temporary_file.h"

#include <QCoroFuture>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QUrl>

#include <filesystem>
#include <system_error>

namespace {

// pdfResponseError looks for the PDF marker in the first 1024 + 4 bytes only.
constexpr qsizetype kHeadBytes = 1028;

DesktopPdfLibraryHooks &hooksSlot()
{
    static DesktopPdfLibraryHooks hooks;
    return hooks;
}

// Failure to delete is only logged: this runs inside a catch block, and the error that stopped the
// download is the one that has to reach the caller.
void removePart(const QString &path)
{
    if (QFile::exists(path) && !QFile::remove(path))
        qDebug().noquote() << "[DesktopPdfViewer] partial file not removed:" << QFileInfo(path).fileName();
}

void renameIntoPlace(const QString &from, const QString &to)
{
    std::error_code error;
    // The error_code overload keeps filesystem_error from being thrown, so callers see a
    // DesktopPdfError. The UTF-16 conversion preserves non-ASCII titles in the path on Windows.
    std::filesystem::rename(
        std::filesystem::path(from.toStdU16String()), std::filesystem::path(to.toStdU16String()), error);
    if (error)
        throw DesktopPdfError(QString::fromStdString(error.message()));
}

// Copies a local file into the part file off the GUI thread; the error text, or empty.
QString copyInto(const QString &from, const QString &to, QByteArray *head)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        return QStringLiteral("%1: %2").arg(from, source.errorString());
    QFile target(to);
    if (QString why; !TemporaryFile::createExclusive(target, QIODevice::WriteOnly, &why))
        return why;
    QByteArray buffer;
    while (!source.atEnd()) {
        buffer = source.read(1 << 20);
        // An empty read counts as a failure only when the file reports an error; otherwise the
        // loop condition decides whether the end was reached.
        if (buffer.isEmpty() && source.error() != QFileDevice::NoError)
            return source.errorString();
        // Collects the start of the file for the PDF check across as many reads as it takes. A
        // first read of 1 MiB supplies all 1028 bytes and later rounds skip this; a first read of
        // 1000 leaves 28 for the next.
        if (head->size() < kHeadBytes)
            head->append(buffer.left(kHeadBytes - head->size()));
        if (target.write(buffer) != buffer.size())
            return target.errorString();
    }
    // Pushes out buffered bytes while the result can still be returned; the destructor would close
    // the file without reporting a failed write.
    if (!target.flush())
        return target.errorString();
    return {};
}

// The library finds a saved PDF by its sidecar.
QCoro::Task<> recordInLibrary(DesktopPdfRecord record)
{
    auto recordPdfDownloadTask = DesktopOfflineLibrary::instance().recordPdfDownload(
        record.fileName, record.filePath, record.course, record.sourceUrl, record.subTopic, record.title, record.topic);
    co_await std::move(recordPdfDownloadTask);
}

QCoro::Task<> refreshDownloads()
{
    ControllerRegistry &registry = ControllerRegistry::instance();
    if (!registry.isRegistered<DownloadedCoursesController>())
        co_return;
    // The controller may be destroyed while a load is suspended, so the pointer is tested again
    // after each await before the next step.
    QPointer<DownloadedCoursesController> downloads = registry.find<DownloadedCoursesController>();
    auto loadCoursesWithPdfsTask = downloads->loadCoursesWithPdfs();
    co_await std::move(loadCoursesWithPdfsTask);
    if (downloads) {
        auto loadAllDownloadedPdfsTask = downloads->loadAllDownloadedPdfs();
        co_await std::move(loadAllDownloadedPdfsTask);
    }
    if (downloads) {
        auto calculateStorageUsedTask = downloads->calculateStorageUsed();
        co_await std::move(calculateStorageUsedTask);
    }
}

} // namespace

void setDesktopPdfLibraryHooks(DesktopPdfLibraryHooks hooks)
{
    // Replaces both hooks together, so passing a struct with only one set returns the other step
    // to its default.
    hooksSlot() = std::move(hooks);
}

// The request is taken by value so that it lives in the coroutine frame; the plan reference below
// stays valid across every suspension.
QCoro::Task<QString> runDesktopPdfDownload(DesktopPdfDownloadRequest request)
{
    const DesktopPdfDownloadPlan &plan = request.plan;
    if (!QDir().mkpath(plan.folder))
        throw DesktopPdfError(
            QStringLiteral("The folder %1 could not be created.").arg(QDir::toNativeSeparators(plan.folder)));
    // The folders were made from backend text: they must resolve inside the library, links included.
    if (!SafePath::isInside(plan.root, plan.folder))
        throw DesktopPdfError(QStringLiteral("This PDF cannot be saved under that name."));

    // The part file sits in the same folder as the result, so the rename stays within one file
    // system and needs no second copy.
    const QString partPath = plan.savedPath + QStringLiteral(".part");
    QString source;
    try {
        QByteArray head;
        if (request.localPath) {
            source = *request.localPath;
            // A named future: g++ 12 destroys a lambda made inside a co_await expression twice.
            auto copying = runOffThread([source, partPath, into = &head] { return copyInto(source, partPath, into); });
            const QString error = co_await std::move(copying);
            if (!error.isEmpty())
                throw DesktopPdfError(error);
            // A copy has no HTTP status, so 200 is passed and only the head bytes differ from file
            // to file.
            if (const auto rejected = pdfResponseError(200, head))
                throw DesktopPdfError(*rejected);
        } else {
            source = request.url;
            auto part = std::make_shared<QFile>(partPath);
            if (QString why; !TemporaryFile::createExclusive(*part, QIODevice::WriteOnly, &why))
                throw DesktopPdfError(why);
            auto fetchFileIntoTask = fetchFileInto(request.url, part);
            const FileFetchResult fetch = co_await std::move(fetchFileIntoTask);
            // Closed before the rename or removal, since Windows refuses either on a file held
            // open this way.
            part->close();
            // The order of these checks picks the message. A write error comes first so that a
            // disk problem is not reported as a network one. Status 404 gives "Download failed
            // (404)", and 0 means no response came. A transfer cut short after a good head passes
            // the PDF check and is caught by the last test.
            if (!fetch.writeError.isEmpty())
                throw DesktopPdfError(fetch.writeError);
            if (fetch.status >= 400)
                throw DesktopPdfError(QStringLiteral("Exception: Download failed (%1)").arg(fetch.status));
            if (fetch.status == 0)
                throw DesktopPdfError(QStringLiteral("Please check your internet connection and try again."));
            if (const auto rejected = pdfResponseError(fetch.status, fetch.head))
                throw DesktopPdfError(*rejected);
            if (fetch.brokeOff)
                throw DesktopPdfError(QStringLiteral("The PDF download was interrupted. Please try again."));
        }
        renameIntoPlace(partPath, plan.savedPath);
    } catch (...) {
        removePart(partPath);
        throw;
    }
    qDebug().noquote() << "[DesktopPdfViewer] saved" << plan.fileName;

    const DesktopPdfLibraryHooks &hooks = hooksSlot();
    DesktopPdfRecord record { plan.fileName, plan.savedPath, plan.courseFolder, source, plan.subTopicFolder, plan.title,
        plan.topicFolder };
    if (hooks.record) {
        auto recordTask = hooks.record(std::move(record));
        co_await std::move(recordTask);
    } else {
        auto recordInLibraryTask = recordInLibrary(std::move(record));
        co_await std::move(recordInLibraryTask);
    }
    // Refreshing follows recording so that the reloaded lists can include the new PDF; if
    // recording throws, this step is not reached.
    if (hooks.refresh) {
        auto refreshTask = hooks.refresh();
        co_await std::move(refreshTask);
    } else {
        auto refreshDownloadsTask = refreshDownloads();
        co_await std::move(refreshDownloadsTask);
    }
    co_return plan.savedPath;
}
