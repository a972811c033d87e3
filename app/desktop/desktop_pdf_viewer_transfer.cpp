/*
 * Brings a PDF, from the network or from a local file, into the offline library. The bytes go to a
 * ".part" file while their first bytes are kept aside; only when the transfer and that head pass
 * the checks is the part renamed to its final name, so a half-written file does not appear under
 * it. After the rename the PDF is recorded in the library and the download lists are refreshed,
 * through the installed hooks or else the built-in steps. A failure before that point removes the
 * part file and reaches the caller as an exception.
 */
#include "desktop_pdf_viewer_transfer.h"

#include "app/desktop/media/downloads/desktop_offline_library.h"
#include "app/desktop/media/downloads/downloaded_courses_controller.h"
#include "app/restapi/api_url.h"
#include "platform/state/controller_registry.h"
#include "platform/storage/safe_path.h"
#include "platform/storage/temporary_file.h"

#include <QCoroFuture>
#include <QCoroSignal>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <filesystem>
#include <system_error>

namespace {

// pdfResponseError looks for the PDF marker in the first 1024 + 4 bytes only.
constexpr qsizetype kHeadBytes = 1028;
// A transfer that receives nothing for this long ends as broken off.
constexpr int kInactivityLimitMs = 60000;

QNetworkAccessManager &pdfNetwork()
{
    // Kept for the process: a download outlives the screen that started it.
    static QNetworkAccessManager *manager = new QNetworkAccessManager;
    return *manager;
}

// One process-wide slot. A hook left empty means the built-in step runs in its place.
DesktopPdfLibraryHooks &hooksSlot()
{
    static DesktopPdfLibraryHooks hooks;
    return hooks;
}

// For log lines: scheme, host and path remain, while query values, fragment and credentials are
// dropped.
QString withoutQuery(const QString &url)
{
    return QUrl(url).toString(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo);
}

void removePart(const QString &path)
{
    if (QFile::exists(path) && !QFile::remove(path))
        qDebug().noquote() << "[DesktopPdfViewer] partial file not removed:" << QFileInfo(path).fileName();
}

// std::filesystem::rename replaces an existing target, which QFile::rename refuses to do, so
// saving the same PDF again works. The UTF-16 paths keep non-ASCII file names intact.
void renameIntoPlace(const QString &from, const QString &to)
{
    std::error_code error;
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
        // An empty read is a failure only when the file reports an error; otherwise the loop
        // condition decides whether the end was reached.
        if (buffer.isEmpty() && source.error() != QFileDevice::NoError)
            return source.errorString();
        // Filled across reads until it holds kHeadBytes: a first read of 1 MiB gives all 1028
        // bytes at once, and later reads add nothing.
        if (head->size() < kHeadBytes)
            head->append(buffer.left(kHeadBytes - head->size()));
        if (target.write(buffer) != buffer.size())
            return target.errorString();
    }
    // Buffered bytes may fail only now, for example on a full disk, so the flush result counts as
    // part of the copy.
    if (!target.flush())
        return target.errorString();
    return {};
}

// The library finds a saved PDF by its sidecar.
QCoro::Task<> recordInLibrary(DesktopPdfRecord record)
{
    co_await DesktopOfflineLibrary::instance().recordPdfDownload(
        record.fileName, record.filePath, record.course, record.sourceUrl, record.subTopic, record.title, record.topic);
}

QCoro::Task<> refreshDownloads()
{
    // Without a registered controller there are no lists to refresh, and the PDF is saved all the
    // same.
    ControllerRegistry &registry = ControllerRegistry::instance();
    if (!registry.isRegistered<DownloadedCoursesController>())
        co_return;
    QPointer<DownloadedCoursesController> downloads = registry.find<DownloadedCoursesController>();
    co_await downloads->loadCoursesWithPdfs();
    if (downloads)
        co_await downloads->loadAllDownloadedPdfs();
    if (downloads)
        co_await downloads->calculateStorageUsed();
}

} // namespace

// Streams the reply into the open file and reports the outcome in the returned struct: HTTP
// errors, broken connections and write errors are fields, not exceptions, and judging them is left
// to the caller.
QCoro::Task<DesktopPdfFetch> fetchDesktopPdf(QString url, std::shared_ptr<QFile> file)
{
    QNetworkRequest request { QUrl(url) };
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(kInactivityLimitMs);
    QNetworkReply *reply = pdfNetwork().get(request);
    auto result = std::make_shared<DesktopPdfFetch>();
    // Runs on each readyRead and once more after the end. The first write error is kept and stops
    // further writing; abort() then finishes the reply, so the wait below ends too.
    auto drain = [reply, file, result] {
        const QByteArray chunk = reply->readAll();
        if (chunk.isEmpty() || !result->writeError.isEmpty())
            return;
        if (result->head.size() < kHeadBytes)
            result->head.append(chunk.left(kHeadBytes - result->head.size()));
        if (file->write(chunk) != chunk.size()) {
            result->writeError = file->errorString();
            reply->abort();
        }
    };
    QObject::connect(reply, &QNetworkReply::readyRead, reply, drain);
    // A reply that has already finished does not emit the signal again, and waiting for it would
    // hang.
    if (!reply->isFinished())
        co_await qCoro(reply, &QNetworkReply::finished);
    // Picks up bytes that arrived after the last readyRead was handled.
    drain();
    if (result->writeError.isEmpty() && !file->flush())
        result->writeError = file->errorString();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // 0 stands for no HTTP response at all, as when the host could not be reached.
    result->status = status.isValid() ? status.toInt() : 0;
    // Qt numbers connection and proxy errors below ContentAccessDenied (201) and HTTP content
    // errors from there on. A 404 (203) is therefore a whole reply, while a timeout or abort (5)
    // is broken off.
    result->brokeOff = reply->error() != QNetworkReply::NoError && reply->error() < QNetworkReply::ContentAccessDenied;
    if (result->status == 0 || result->brokeOff)
        qDebug().noquote() << "[DesktopPdfViewer] request ended without a whole reply:" << withoutQuery(url) << "error"
                           << int(reply->error());
    // The reply belongs to the caller of get(). It may still be emitting finished() here, so it is
    // deleted later from the event loop.
    reply->deleteLater();
    co_return *result;
}

void setDesktopPdfLibraryHooks(DesktopPdfLibraryHooks hooks)
{
    hooksSlot() = std::move(hooks);
}

// The returned path is that of the finished file. The request is taken by value because plan
// refers into it across the waits.
QCoro::Task<QString> runDesktopPdfDownload(DesktopPdfDownloadRequest request)
{
    const DesktopPdfDownloadPlan &plan = request.plan;
    if (!QDir().mkpath(plan.folder))
        throw DesktopPdfError(
            QStringLiteral("The folder %1 could not be created.").arg(QDir::toNativeSeparators(plan.folder)));
    // The folders were made from backend text: they must resolve inside the library, links included.
    if (!SafePath::isInside(plan.root, plan.folder))
        throw DesktopPdfError(QStringLiteral("This PDF cannot be saved under that name."));

    // The part lies beside its target, so the rename stays within one folder: "notes.pdf" is
    // written as "notes.pdf.part".
    const QString partPath = plan.savedPath + QStringLiteral(".part");
    QString source;
    try {
        QByteArray head;
        if (request.localPath) {
            source = *request.localPath;
            // A named future: g++ 12 destroys a lambda made inside a co_await expression twice.
            QFuture<QString> copying = QtConcurrent::run(copyInto, source, partPath, &head);
            // The worker fills head, which lives in this coroutine, so head may be read only after
            // this wait.
            const QString error = co_await copying;
            if (!error.isEmpty())
                throw DesktopPdfError(error);
            // A local copy has no HTTP status; 200 is passed so that the head is judged like that
            // of a successful reply.
            if (const auto rejected = pdfResponseError(200, head))
                throw DesktopPdfError(*rejected);
        } else {
            source = request.url;
            auto part = std::make_shared<QFile>(partPath);
            if (QString why; !TemporaryFile::createExclusive(*part, QIODevice::WriteOnly, &why))
                throw DesktopPdfError(why);
            const DesktopPdfFetch fetch = co_await fetchDesktopPdf(request.url, part);
            // Closed before the rename, because Windows does not rename a file that is open this
            // way.
            part->close();
            // Checked first: a write error aborts the reply, which then also looks broken off and
            // would hide the real reason.
            if (!fetch.writeError.isEmpty())
                throw DesktopPdfError(fetch.writeError);
            if (fetch.status >= 400)
                throw DesktopPdfError(QStringLiteral("Exception: Download failed (%1)").arg(fetch.status));
            if (fetch.status == 0)
                throw DesktopPdfError(QStringLiteral("Please check your internet connection and try again."));
            if (const auto rejected = pdfResponseError(fetch.status, fetch.head))
                throw DesktopPdfError(*rejected);
            // A reply cut short can still carry status 200 and a proper PDF head, so it passes the
            // checks above and is caught here.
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
    // Outside the try block: if recording or refreshing throws, the saved PDF stays on disk.
    if (hooks.record)
        co_await hooks.record(std::move(record));
    else
        co_await recordInLibrary(std::move(record));
    if (hooks.refresh)
        co_await hooks.refresh();
    else
        co_await refreshDownloads();
    co_return plan.savedPath;
}
