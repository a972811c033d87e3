#include "app/restapi/file_fetch.h"

#include "app/restapi/application_network.h"
#include "app/restapi/body_checks.h"
#include "platform/async/clock.h"

#include <QCoroSignal>
#include <QDebug>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QUrl>

namespace {

// pdfResponseError looks for the PDF marker in the first 1024 + 4 bytes only.
constexpr qsizetype kHeadBytes = 1028;

QNetworkAccessManager &network()
{
    // Kept for the program's life: a download outlives the screen that started it.
    static QPointer<QNetworkAccessManager> manager;
    return applicationNetwork(manager);
}

// Asks the server for the bytes after the ones received (BodyChecks' question). Only the status
// matters, so a reply is dropped as soon as its status is known; no reply in time is no answer.
QCoro::Task<BodyChecks::RangeAnswer> askPastEnd(QUrl url, qint64 received)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setRawHeader("Range", BodyChecks::rangePastEnd(received));
    QNetworkReply *reply = network().get(request);
    ClockTimer *idle = Clock::instance().createTimer(reply);
    QObject::connect(idle, &ClockTimer::timeout, reply, &QNetworkReply::abort);
    idle->start(std::chrono::milliseconds(fileFetchInactivityMs));
    auto status = std::make_shared<int>(0);
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, status] {
        *status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (*status > 0)
            reply->abort();
    });
    if (!reply->isFinished()) {
        auto finishedTask = qCoro(reply, &QNetworkReply::finished);
        co_await std::move(finishedTask);
    }
    idle->stop();
    if (*status <= 0)
        *status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    reply->deleteLater();
    co_return BodyChecks::rangeAnswerOf(*status);
}

} // namespace

bool isFetchableAddress(const QString &url)
{
    const QUrl parsed(url, QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    return parsed.isValid() && !parsed.host().isEmpty()
        && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

QCoro::Task<FileFetchResult> fetchFileInto(QString url, std::shared_ptr<QFile> file, FileFetchProgress progress)
{
    QNetworkRequest request { QUrl(url) };
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply *reply = network().get(request);
    auto result = std::make_shared<FileFetchResult>();
    // The limit runs on the app's clock (tests move it); any sign of life starts it again.
    ClockTimer *idle = Clock::instance().createTimer(reply);
    QObject::connect(idle, &ClockTimer::timeout, reply, [reply, result] {
        result->stalled = true;
        reply->abort();
    });
    const auto alive = [idle] { idle->start(std::chrono::milliseconds(fileFetchInactivityMs)); };
    alive();
    QObject::connect(reply, &QNetworkReply::metaDataChanged, idle, alive);
    QObject::connect(reply, &QNetworkReply::downloadProgress, idle, alive);
    auto drain = [reply, file, result, progress] {
        const QByteArray chunk = reply->readAll();
        if (chunk.isEmpty() || !result->writeError.isEmpty())
            return;
        if (result->head.size() < kHeadBytes)
            result->head.append(chunk.left(kHeadBytes - result->head.size()));
        if (file->write(chunk) != chunk.size()) {
            result->writeError = file->errorString();
            reply->abort();
            return;
        }
        result->received += chunk.size();
        if (progress) {
            const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
            progress(result->received, length.isValid() ? length.toLongLong() : 0);
        }
    };
    QObject::connect(reply, &QNetworkReply::readyRead, reply, drain);
    if (!reply->isFinished()) {
        auto finishedTask = qCoro(reply, &QNetworkReply::finished);
        co_await std::move(finishedTask);
    }
    idle->stop();
    drain();
    if (result->writeError.isEmpty() && !file->flush())
        result->writeError = file->errorString();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    result->status = status.isValid() ? status.toInt() : 0;
    result->brokeOff = result->stalled
        || (reply->error() != QNetworkReply::NoError && reply->error() < QNetworkReply::ContentAccessDenied);
    // The transport takes a connection closed mid-body as the end of any body: a body is whole only
    // when BodyChecks can show it is (the announced length met, or without one the server's answer to
    // a ranged request, else the file's structure). A body of any status that falls short of its length
    // is cut.
    BodyChecks::BodyEnd end;
    end.announced = BodyChecks::announcedLength(
        reply->header(QNetworkRequest::ContentLengthHeader), reply->rawHeader("Content-Encoding"));
    end.received = result->received;
    end.acceptsRanges = reply->rawHeader("Accept-Ranges").trimmed().toLower() == "bytes";
    const bool success = result->status >= 200 && result->status <= 299;
    if (!result->brokeOff && result->writeError.isEmpty() && (success || end.announced >= 0)) {
        QFile saved(file->fileName());
        saved.open(QIODevice::ReadOnly);
        BodyChecks::Verdict verdict = BodyChecks::judge(end, saved);
        if (verdict == BodyChecks::Verdict::askServer) {
            auto probing = askPastEnd(reply->url(), result->received);
            end.rangeAnswer = co_await std::move(probing);
            verdict = BodyChecks::judge(end, saved);
        }
        if (verdict != BodyChecks::Verdict::whole) {
            if (end.announced < 0)
                qDebug().noquote() << "[FileFetch] a body without a length could not be shown to be whole";
            result->brokeOff = true;
        }
    }
    if (result->status == 0 || result->brokeOff)
        qDebug().noquote() << "[FileFetch] request ended without a whole reply:"
                           << QUrl(url).toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo) << "error"
                           << int(reply->error());
    reply->deleteLater();
    co_return *result;
}
