/*
 * Sends GET and POST requests and turns the finished Qt reply into an HttpReply or an
 * OwnRequestError. Each sending method applies the limits to the request, starts it on the shared
 * manager and awaits finish(), which owns the reply from then on. Inactivity is left to Qt's
 * transfer time-out, while the limit on the whole exchange runs on a clock timer that aborts the
 * reply.
 */
#include "app/restapi/own_request.h"

#include "app/restapi/application_network.h"
#include "platform/async/clock.h"

#include <QCoroNetworkReply>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>

#include <memory>

namespace {

QCoro::Task<HttpReply> finish(QNetworkReply *reply, OwnRequest::Limits limits)
{
    // The coroutine can resume inside the reply's own finished signal, where a direct delete would
    // destroy the object that is still emitting. The deleter runs on return and on throw alike.
    std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> owned(reply, [](QNetworkReply *r) { r->deleteLater(); });
    auto timedOut = std::make_shared<bool>(false);
    ClockTimer *timer = nullptr;
    if (limits.exchange) {
        timer = Clock::instance().createTimer(reply);
        QObject::connect(timer, &ClockTimer::timeout, reply, [reply, timedOut] {
            *timedOut = true;
            reply->abort();
        });
        timer->start(*limits.exchange);
    }
    if (!reply->isFinished()) {
        auto waiting = qCoro(reply).waitForFinished();
        co_await std::move(waiting);
    }
    if (timer)
        timer->stop();

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // The flag outranks the status: if the headers came but the body was still arriving when the
    // exchange limit passed, the request counts as timed out.
    if (*timedOut || !status.isValid()) {
        // Qt's transfer time-out also ends in an abort, which is reported as a cancelled
        // operation.
        const bool transferTimeout = reply->error() == QNetworkReply::OperationCanceledError;
        if (*timedOut || transferTimeout)
            throw OwnRequestError("The server did not answer in time.");
        throw OwnRequestError(reply->errorString().toStdString());
    }
    HttpReply result;
    result.statusCode = status.toInt();
    result.reasonPhrase = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray();
    for (const auto &pair : reply->rawHeaderPairs())
        result.headers.append(pair);
    result.body = reply->readAll();
    co_return result;
}

void applyLimits(QNetworkRequest &request, const OwnRequest::Limits &limits)
{
    if (limits.inactivity)
        request.setTransferTimeout(static_cast<int>(limits.inactivity->count()));
    // These requests may carry the bearer token: never follow a redirect to another host.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
}

} // namespace

QNetworkAccessManager &OwnRequest::network()
{
    static QPointer<QNetworkAccessManager> manager;
    return applicationNetwork(manager);
}

QCoro::Task<HttpReply> OwnRequest::get(QNetworkRequest request, Limits limits)
{
    applyLimits(request, limits);
    auto sending = finish(network().get(request), limits);
    auto result = co_await std::move(sending);
    co_return std::move(result);
}

QCoro::Task<HttpReply> OwnRequest::post(QNetworkRequest request, QByteArray body, Limits limits)
{
    applyLimits(request, limits);
    auto sending = finish(network().post(request, body), limits);
    auto result = co_await std::move(sending);
    co_return std::move(result);
}

QCoro::Task<HttpReply> OwnRequest::post(QNetworkRequest request, QHttpMultiPart *multiPart, Limits limits)
{
    applyLimits(request, limits);
    QNetworkReply *reply = network().post(request, multiPart);
    // Qt reads the body from this object while sending, so it must live as long as the reply.
    multiPart->setParent(reply);
    auto sending = finish(reply, limits);
    auto result = co_await std::move(sending);
    co_return std::move(result);
}
