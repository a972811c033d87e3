/*
 * Downloads one URL to a final path on a thread of its own, through a ".part" file that is renamed
 * into place once the body has been judged whole. run() builds the thread and its worker and
 * awaits the result; in the worker, start() sends the request, drain() moves bytes to disk and
 * onFinished() judges them, in doubtful cases after a second, ranged request. Cancelling, stalling
 * and body faults each set their mark before aborting the reply, so the handler that follows can
 * tell them apart. Every outcome leaves through finish().
 */
#include "download_transfer.h"

#include "app/restapi/body_checks.h"
#include "platform/async/completer.h"
#include "platform/storage/temporary_file.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QThread>
#include <QTimer>

#include <filesystem>
#include <system_error>

#ifdef Q_OS_WIN
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

// Zero means no override: run() then uses kInactivityLimit. Atomic, so it can be set on one thread
// while run() reads it on another.
std::atomic<qint64> g_inactivityLimitMs { 0 };

// Bytes Qt may hold for a reply before it stops reading the socket: memory stays flat however
// slow the disk is.
constexpr qint64 kReadBufferBytes = 1024 * 1024;
// A full read buffer of 1 MiB is emptied in four reads of this size.
constexpr qint64 kChunkBytes = 256 * 1024;
// Progress reaches the window at most this often, besides every change of the whole percent.
constexpr qint64 kProgressIntervalMs = 250;
// The first bytes kept to judge what the body is.
constexpr qsizetype kHeadBytes = 1028;

// Pushes the file's data through to the disk. The flush comes first because the system call knows
// nothing of bytes still held by QFile; the file must be open, since the call works on its handle.
bool syncToDisk(QFile &file)
{
    if (!file.flush())
        return false;
#ifdef Q_OS_WIN
    return _commit(file.handle()) == 0;
#else
    return ::fdatasync(file.handle()) == 0;
#endif
}

QString networkErrorText(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::InsecureRedirectError:
        return QStringLiteral("The server redirected the download to an insecure address.");
    case QNetworkReply::TooManyRedirectsError:
        return QStringLiteral("The server redirected the download too many times.");
    case QNetworkReply::RemoteHostClosedError:
        return QStringLiteral("The server closed the connection early.");
    case QNetworkReply::HostNotFoundError:
        return QStringLiteral("The download server could not be found.");
    case QNetworkReply::ConnectionRefusedError:
        return QStringLiteral("The download server refused the connection.");
    case QNetworkReply::TimeoutError:
    // abort() also ends a reply with this error. onFinished() deals with cancellations and
    // recorded failures before it asks for this text, so neither is reported as a stall.
    case QNetworkReply::OperationCanceledError:
        return QStringLiteral("The download stalled.");
    case QNetworkReply::SslHandshakeFailedError:
        return QStringLiteral("The secure connection to the download server failed.");
    default:
        break;
    }
    return QStringLiteral("Network download failed");
}

} // namespace

// The first call wins: a later one changes neither the flag nor the reason. The abort is queued
// because the reply belongs to the worker's thread and must be touched there.
void DownloadCancelToken::cancel(const QString &reason)
{
    if (m_cancelled)
        return;
    m_cancelled = true;
    m_reason = reason;
    if (m_worker)
        QMetaObject::invokeMethod(m_worker.data(), &DownloadTransferWorker::abortTransfer, Qt::QueuedConnection);
}

// Affects runs started afterwards, as run() reads the limit once at its beginning. Zero or a
// negative value brings the default back.
void DownloadTransfer::setInactivityLimitForTests(std::chrono::milliseconds limit)
{
    g_inactivityLimitMs = limit.count();
}

QCoro::Task<DownloadTransferResult> DownloadTransfer::run(
    QUrl url, QString finalPath, std::shared_ptr<DownloadCancelToken> token, Progress onProgress)
{
    const qint64 limitMs = g_inactivityLimitMs.load();
    const std::chrono::milliseconds limit = limitMs > 0 ? std::chrono::milliseconds(limitMs) : kInactivityLimit;

    auto *thread = new QThread;
    thread->setObjectName(QStringLiteral("download"));
    auto *worker = new DownloadTransferWorker(std::move(url), std::move(finalPath), limit);
    worker->moveToThread(thread);
    // Both objects are released by the thread's end, which the result handler below brings about
    // with quit(); nothing else here deletes them.
    QObject::connect(thread, &QThread::finished, worker, &QObject::deleteLater);
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);

    // Signals of the worker reach this thread through a receiver living here.
    auto receiver = std::make_unique<QObject>();
    Completer<DownloadTransferResult> done;
    QObject::connect(
        worker, &DownloadTransferWorker::progress, receiver.get(), [onProgress](qint64 received, qint64 total) {
            if (onProgress)
                onProgress(received, total);
        });
    QObject::connect(worker, &DownloadTransferWorker::finished, receiver.get(),
        [done, thread](const DownloadTransferResult &result) {
            thread->quit();
            done.complete(result);
        });
    // Set before the thread starts, so a cancel() arriving from here on finds a worker to abort.
    if (token)
        token->m_worker = worker;
    thread->start();
    QMetaObject::invokeMethod(worker, &DownloadTransferWorker::start, Qt::QueuedConnection);
    // A token cancelled before this run had no worker to tell, so its abort is queued here. It
    // comes after start() in the worker's queue and ends the request just sent.
    if (token && token->isCancelled())
        QMetaObject::invokeMethod(worker, &DownloadTransferWorker::abortTransfer, Qt::QueuedConnection);

    auto futureTask = done.future();
    DownloadTransferResult result = co_await std::move(futureTask);
    if (token)
        token->m_worker = nullptr;
    co_return result;
}

// Once the thread runs, this state is used by the worker's own slots on that thread, which is why
// it needs no lock.
struct DownloadTransferWorker::Private {
    QUrl url;
    QString finalPath;
    QString partPath;
    std::chrono::milliseconds inactivityLimit;
    std::unique_ptr<QNetworkAccessManager> network;
    QNetworkReply *reply = nullptr; // the transfer, then the ranged request that proves its end
    bool probing = false;
    int rangeStatus = 0; // the status answering the ranged request; 0 before one came
    QUrl finalUrl;
    bool acceptsRanges = false;
    QByteArray head;
    QFile part;
    QTimer *stallTimer = nullptr;
    QElapsedTimer sinceProgress;
    qint64 received = 0;
    qint64 expected = -1; // the Content-Length, for progress
    qint64 announced = -1; // the length the body is measured against (BodyChecks::announcedLength)
    // Starts at -1 so that even 0 percent counts as a change and is reported.
    int lastPercent = -1;
    bool cancelled = false;
    bool stalled = false;
    bool done = false;
    // Why drain() gave up; empty while nothing is wrong. Set before the abort, since onFinished()
    // prefers it to the reply's own error.
    QString failure;
};

DownloadTransferWorker::DownloadTransferWorker(QUrl url, QString finalPath, std::chrono::milliseconds inactivityLimit)
    : d(std::make_unique<Private>())
{
    d->url = std::move(url);
    d->finalPath = std::move(finalPath);
    d->partPath = d->finalPath + QStringLiteral(".part");
    d->inactivityLimit = inactivityLimit;
}

DownloadTransferWorker::~DownloadTransferWorker()
{
    // Disconnected first, because abort() emits finished() and would otherwise call back into a
    // worker being destroyed.
    if (d->reply) {
        d->reply->disconnect(this);
        d->reply->abort();
        delete d->reply;
    }
}

void DownloadTransferWorker::start()
{
    // Made here so it lives on this worker's thread.
    d->stallTimer = new QTimer(this);
    // drain() restarts this timer whenever data arrives, so the limit applies to a silent stretch
    // and not to the whole download: a long transfer that keeps delivering is left alone.
    d->stallTimer->setSingleShot(true);
    d->stallTimer->setInterval(d->inactivityLimit);
    connect(d->stallTimer, &QTimer::timeout, this, [this] {
        d->stalled = true;
        if (d->reply)
            d->reply->abort();
    });
    // An abort handled before this slot found neither reply nor timer and could only set the flag.
    // The result has to be sent from here, or run() would wait forever.
    if (d->cancelled) {
        finish({ DownloadTransferResult::Outcome::cancelled, QString(), 0 });
        return;
    }
    d->part.setFileName(d->partPath);
    QString why;
    if (!TemporaryFile::createExclusive(d->part, QIODevice::WriteOnly | QIODevice::Unbuffered, &why)) {
        fail(QStringLiteral("Could not write the file: ") + why);
        return;
    }
    d->network = std::make_unique<QNetworkAccessManager>();
    QNetworkRequest request(d->url);
    // Redirects are followed, but not from https to http; such a step ends in
    // InsecureRedirectError.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(DownloadTransfer::kMaxRedirects);
    d->reply = d->network->get(request);
    d->reply->setReadBufferSize(kReadBufferBytes);
    connect(d->reply, &QNetworkReply::readyRead, this, &DownloadTransferWorker::drain);
    connect(d->reply, &QNetworkReply::finished, this, &DownloadTransferWorker::onFinished);
    d->sinceProgress.start();
    d->stallTimer->start();
}

// With a reply in flight, aborting it leads to onFinished() or onRangeAnswered(), and these report
// the cancellation. Without a timer start() has not run yet and will see the flag itself; once
// done is set there is nothing left to stop.
void DownloadTransferWorker::abortTransfer()
{
    d->cancelled = true;
    if (d->reply)
        d->reply->abort();
    else if (!d->done && d->stallTimer)
        finish({ DownloadTransferResult::Outcome::cancelled, QString(), 0 });
}

// Writes whatever the reply holds to the part file. Runs on each readyRead and once more from
// onFinished(); a recorded failure stops further writing.
void DownloadTransferWorker::drain()
{
    if (!d->reply || !d->failure.isEmpty())
        return;
    d->stallTimer->start();
    // Holds until the first bytes are stored, so the status and type are checked before anything
    // of the body reaches the disk.
    if (d->received == 0) {
        // Only the final answer's body is the file; redirects were followed before this.
        const int status = d->reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status != 200) {
            d->failure = status > 0 ? QStringLiteral("The server answered HTTP %1.").arg(status)
                                    : QStringLiteral("Network download failed");
            // abort() can run onFinished() before it returns, and that clears the reply, so
            // nothing may use it after this line.
            d->reply->abort();
            return;
        }
        const QString type = d->reply->header(QNetworkRequest::ContentTypeHeader).toString().toLower();
        if (type.startsWith(QLatin1String("text/html"))) {
            d->failure = QStringLiteral("The server sent a web page instead of the file.");
            d->reply->abort();
            return;
        }
        const QVariant length = d->reply->header(QNetworkRequest::ContentLengthHeader);
        // Without a Content-Length this stays -1 and no progress is emitted.
        d->expected = length.isValid() ? length.toLongLong() : -1;
        d->announced = BodyChecks::announcedLength(length, d->reply->rawHeader("Content-Encoding"));
    }
    while (d->reply->bytesAvailable() > 0) {
        const QByteArray chunk = d->reply->read(kChunkBytes);
        if (chunk.isEmpty())
            break;
        // Takes just what is still lacking: after a first chunk of 1000 bytes, 28 more come from
        // the next one.
        if (d->head.size() < kHeadBytes)
            d->head.append(chunk.left(kHeadBytes - d->head.size()));
        // A partial write, as on a full disk, counts as a failure too.
        if (d->part.write(chunk) != chunk.size()) {
            d->failure = QStringLiteral("Could not write the file: ") + d->part.errorString();
            d->reply->abort();
            return;
        }
        d->received += chunk.size();
    }
    if (d->expected > 0) {
        // Capped at 99 because the checks and the rename are still to come. With 300 of 1000 bytes
        // this gives 30; with all 1000 it gives 99.
        const int percent = static_cast<int>(std::min<qint64>(99, d->received * 100 / d->expected));
        if (percent != d->lastPercent || d->sinceProgress.elapsed() >= kProgressIntervalMs) {
            d->lastPercent = percent;
            d->sinceProgress.restart();
            emit progress(d->received, d->expected);
        }
    }
}

// Decides what the ended transfer amounts to. The order of the tests matters: an aborted reply
// carries an error of its own, so cancellation, stall and recorded failure are looked at before
// the status and the network error.
void DownloadTransferWorker::onFinished()
{
    if (d->done)
        return;
    d->stallTimer->stop();
    // Bytes may still wait in the reply when it finishes. For an empty body this call also makes
    // the status and type checks that no readyRead triggered.
    if (d->failure.isEmpty() && !d->cancelled && !d->stalled && d->reply->error() == QNetworkReply::NoError)
        drain();
    const QNetworkReply::NetworkError error = d->reply->error();
    const int status = d->reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Everything needed from the reply is copied before it is released. This address is the one
    // after redirects, which the ranged request uses.
    d->finalUrl = d->reply->url();
    d->acceptsRanges = d->reply->rawHeader("Accept-Ranges").trimmed().toLower() == "bytes";
    d->reply->deleteLater();
    d->reply = nullptr;

    // Synced before closing, as the sync needs the open handle. The result is judged further down,
    // so that a more telling fault is reported first.
    const bool synced = d->part.isOpen() && syncToDisk(d->part);
    d->part.close();

    if (d->cancelled) {
        finish({ DownloadTransferResult::Outcome::cancelled, QString(), 0 });
        return;
    }
    if (d->stalled)
        return fail(QStringLiteral("The download stalled."));
    if (!d->failure.isEmpty())
        return fail(d->failure);
    // Tested before the network error, because Qt reports an answer such as 404 as an error as
    // well, and the number says more.
    if (status != 200 && status > 0)
        return fail(QStringLiteral("The server answered HTTP %1.").arg(status));
    if (error != QNetworkReply::NoError)
        return fail(networkErrorText(error));
    if (status != 200)
        return fail(QStringLiteral("Network download failed"));
    // A connection closed before the announced length reaches us either as an error or as a short reply,
    // depending on when the socket's close is read; both are the same fault to the student. Without a
    // length the transport cannot tell a whole body from one whose connection closed early: BodyChecks
    // judges either way.
    BodyChecks::BodyEnd end;
    end.announced = d->announced;
    end.received = d->received;
    end.acceptsRanges = d->acceptsRanges;
    QFile saved(d->partPath);
    saved.open(QIODevice::ReadOnly);
    const BodyChecks::Verdict verdict = BodyChecks::judge(end, saved);
    saved.close();
    if (verdict == BodyChecks::Verdict::shortOfLength)
        return fail(networkErrorText(QNetworkReply::RemoteHostClosedError));
    if (verdict == BodyChecks::Verdict::pastLength)
        return fail(QStringLiteral("The server sent more than the announced %1 bytes.").arg(d->announced));
    if (d->received == 0)
        return fail(QStringLiteral("The server sent an empty file."));
    // The Content-Type may be generic or wrong: the body's first bytes say what it is.
    if (BodyChecks::looksLikeWebPage(d->head))
        return fail(QStringLiteral("The server sent a web page instead of the file."));
    // The extension comes from the final path, since the part file's own name ends in ".part".
    if (!BodyChecks::headMatches(BodyChecks::extensionOf(d->finalPath), d->head))
        return fail(QStringLiteral("The server did not return a valid file."));
    if (!synced)
        return fail(QStringLiteral("Could not write the file to disk."));
    if (verdict == BodyChecks::Verdict::whole)
        return publish();
    if (verdict == BodyChecks::Verdict::askServer)
        return askForRangePastEnd();
    fail(networkErrorText(QNetworkReply::RemoteHostClosedError));
}

// Sends a second request, for a range placed by the number of bytes received, to learn whether the
// server has more. The part file stays unpublished until onRangeAnswered() has judged the reply.
void DownloadTransferWorker::askForRangePastEnd()
{
    QNetworkRequest request(d->finalUrl);
    // Not followed, so a redirect's own status becomes the answer.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setRawHeader("Range", BodyChecks::rangePastEnd(d->received));
    d->probing = true;
    d->rangeStatus = 0;
    d->reply = d->network->get(request);
    // Only the status matters: the reply is dropped as soon as it is known.
    connect(d->reply, &QNetworkReply::metaDataChanged, this, [this] {
        if (!d->reply)
            return;
        // Stored before the abort, which leads to onRangeAnswered() and replaces the reply's
        // outcome with a cancellation error.
        d->rangeStatus = d->reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (d->rangeStatus > 0)
            d->reply->abort();
    });
    connect(d->reply, &QNetworkReply::finished, this, &DownloadTransferWorker::onRangeAnswered);
    // The question gets the same silence limit as the transfer.
    d->stallTimer->start();
}

// Combines the server's answer with the saved file's contents: proven whole, it is published;
// otherwise the download fails as a connection closed early.
void DownloadTransferWorker::onRangeAnswered()
{
    if (d->done || !d->reply)
        return;
    d->stallTimer->stop();
    // Covers a reply that finished before the metadata handler saw a status.
    if (d->rangeStatus <= 0)
        d->rangeStatus = d->reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    d->reply->deleteLater();
    d->reply = nullptr;
    if (d->cancelled) {
        finish({ DownloadTransferResult::Outcome::cancelled, QString(), 0 });
        return;
    }
    // A question that got no answer in time is no answer: the file's structure decides, as for a
    // server that takes no ranges.
    BodyChecks::BodyEnd end;
    end.received = d->received;
    end.acceptsRanges = true;
    end.rangeAnswer = d->stalled ? BodyChecks::RangeAnswer::unusable : BodyChecks::rangeAnswerOf(d->rangeStatus);
    QFile saved(d->partPath);
    if (!saved.open(QIODevice::ReadOnly) || !BodyChecks::provenWhole(end, saved))
        return fail(networkErrorText(QNetworkReply::RemoteHostClosedError));
    publish();
}

// Reached with the part file synced and closed, so the final name does not appear before its data
// is on disk. Both names share a folder, which keeps this a plain rename and not a copy.
void DownloadTransferWorker::publish()
{
    // Replaces an earlier file of the same name in one step.
    std::error_code code;
    std::filesystem::rename(std::filesystem::path(d->partPath.toStdU16String()),
        std::filesystem::path(d->finalPath.toStdU16String()), code);
    if (code)
        return fail(QStringLiteral("Could not save the file: ") + QString::fromStdString(code.message()));
    const QFileInfo saved(d->finalPath);
    if (!saved.exists() || saved.size() == 0)
        return fail(QStringLiteral("The saved file is missing."));
    // The size is read back from the saved file, not taken from the count of received bytes.
    finish({ DownloadTransferResult::Outcome::complete, QString(), saved.size() });
}

void DownloadTransferWorker::fail(const QString &error)
{
    finish({ DownloadTransferResult::Outcome::failed, error, 0 });
}

// The single way out: the first result counts and later calls do nothing, so run() is answered
// once. Unless the download is complete, the part file is removed, after closing it because
// Windows may refuse to delete an open file.
void DownloadTransferWorker::finish(DownloadTransferResult result)
{
    if (d->done)
        return;
    d->done = true;
    if (d->part.isOpen())
        d->part.close();
    if (result.outcome != DownloadTransferResult::Outcome::complete)
        QFile::remove(d->partPath);
    emit finished(result);
}
