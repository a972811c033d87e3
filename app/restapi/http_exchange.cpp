#include "app/restapi/http_exchange.h"

#include "platform/async/clock.h"

#include <QNetworkAccessManager>
#include <QPointer>
#include <QScopeGuard>

#include <QCoroSignal>

#include <memory>

namespace {

// Qt's own buffer stops reading from the socket at this size, so the body is taken as it arrives and
// never grows past the caller's cap by more than one such chunk.
constexpr qint64 kReadBufferBytes = 256 * 1024;

struct ExchangeState {
    bool timedOut = false;
    bool tooLarge = false;
    QByteArray body;
};

// Moves what arrived into the state's body; past the cap the reply is aborted and nothing more is kept.
void takeArrivedBytes(ExchangeState &state, QNetworkReply *reply, qsizetype maxBodyBytes)
{
    if (state.tooLarge)
        return;
    const qint64 available = reply->bytesAvailable();
    if (available <= 0)
        return;
    if (state.body.size() + available > maxBodyBytes) {
        state.tooLarge = true;
        state.body.clear();
        reply->abort();
        return;
    }
    state.body += reply->read(available);
}

// Qt flags many statuses as errors (404, 418, 500, even 407); those are still complete replies. Only
// failures of the connection or of the protocol itself mean the reply is not whole.
bool isHttpLevelError(QNetworkReply::NetworkError error)
{
    const int code = static_cast<int>(error);
    const bool brokenExchange
        = (code >= 1 && code <= 99) || (code >= 101 && code <= 104) || error == QNetworkReply::ProtocolFailure;
    return !brokenExchange;
}

} // namespace

NetworkErrorKind classifyNetworkError(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::SslHandshakeFailedError:
        return NetworkErrorKind::Tls;
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TimeoutError: // the socket could not connect in time
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
        return NetworkErrorKind::Connection;
    default:
        return NetworkErrorKind::Other;
    }
}

QCoro::Task<HttpResult> sendHttp(QNetworkAccessManager &manager, QNetworkRequest request, QByteArray verb,
    QByteArray body, std::chrono::milliseconds limit, qsizetype maxBodyBytes)
{
    QNetworkReply *created = nullptr;
    if (verb == "GET")
        created = manager.get(request);
    else if (verb == "POST")
        created = manager.post(request, body);
    else
        created = manager.sendCustomRequest(request, verb, body);
    // The manager may delete the reply first (when it is destroyed itself); never touch it then.
    QPointer<QNetworkReply> reply(created);
    const auto release = qScopeGuard([reply] {
        if (reply)
            reply->deleteLater();
    });

    auto state = std::make_shared<ExchangeState>();
    QNetworkReply *raw = created;
    ClockTimer *timer = Clock::instance().createTimer(raw);
    QObject::connect(timer, &ClockTimer::timeout, raw, [state, raw] {
        state->timedOut = true;
        raw->abort();
    });
    timer->start(limit);
    // Stop taking bytes once the body is larger than anything the app reads.
    QObject::connect(raw, &QNetworkReply::metaDataChanged, raw, [state, raw, maxBodyBytes] {
        const QVariant length = raw->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > maxBodyBytes) {
            state->tooLarge = true;
            raw->abort();
        }
    });
    raw->setReadBufferSize(kReadBufferBytes);
    QObject::connect(raw, &QNetworkReply::readyRead, raw,
        [state, raw, maxBodyBytes] { takeArrivedBytes(*state, raw, maxBodyBytes); });

    if (!raw->isFinished())
        co_await qCoro(raw, &QNetworkReply::finished);

    HttpResult result;
    if (!reply) {
        result.errorText = QStringLiteral("The request was cancelled.");
        co_return result;
    }
    timer->stop();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (state->timedOut) {
        result.errorKind = NetworkErrorKind::Timeout;
        result.errorText = QStringLiteral("The request timed out after %1 ms.").arg(limit.count());
    } else if (state->tooLarge && status.isValid()) {
        result.arrived = true;
        result.status = status.toInt();
        result.bodyTooLarge = true;
    } else if (status.isValid() && isHttpLevelError(reply->error())) {
        result.arrived = true;
        result.status = status.toInt();
        takeArrivedBytes(*state, reply, maxBodyBytes);
        if (state->tooLarge) {
            result.bodyTooLarge = true;
        } else {
            result.reasonPhrase = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray();
            result.contentType = reply->rawHeader("Content-Type");
            result.body = std::move(state->body);
        }
    } else {
        // Headers that arrived before the exchange broke (a close mid-body) do not make a reply.
        result.errorKind = status.isValid() && reply->error() != QNetworkReply::SslHandshakeFailedError
            ? NetworkErrorKind::Other
            : classifyNetworkError(reply->error());
        result.errorText = reply->errorString();
    }
    co_return result;
}
