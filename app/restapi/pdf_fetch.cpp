#include "app/restapi/pdf_fetch.h"

#include "app/restapi/application_network.h"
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

} // namespace

bool isFetchableAddress(const QString &url)
{
    const QUrl parsed(url, QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    return parsed.isValid() && !parsed.host().isEmpty()
        && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

QCoro::Task<PdfFetchResult> fetchPdfInto(QString url, std::shared_ptr<QFile> file, PdfFetchProgress progress)
{
    QNetworkRequest request { QUrl(url) };
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply *reply = network().get(request);
    auto result = std::make_shared<PdfFetchResult>();
    // The limit runs on the app's clock (tests move it); any sign of life starts it again.
    ClockTimer *idle = Clock::instance().createTimer(reply);
    QObject::connect(idle, &ClockTimer::timeout, reply, [reply, result] {
        result->stalled = true;
        reply->abort();
    });
    const auto alive = [idle] { idle->start(std::chrono::milliseconds(pdfFetchInactivityMs)); };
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
    // A connection closed before the announced length is a cut body, whatever the transport said.
    // A compressed body is announced by its compressed length, so only a plain one is measured.
    const QVariant announced = reply->header(QNetworkRequest::ContentLengthHeader);
    const QByteArray encoding = reply->rawHeader("Content-Encoding").trimmed().toLower();
    if (announced.isValid() && (encoding.isEmpty() || encoding == "identity") && result->writeError.isEmpty()
        && result->received != announced.toLongLong())
        result->brokeOff = true;
    if (result->status == 0 || result->brokeOff)
        qDebug().noquote() << "[PdfFetch] request ended without a whole reply:"
                           << QUrl(url).toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo) << "error"
                           << int(reply->error());
    reply->deleteLater();
    co_return *result;
}
