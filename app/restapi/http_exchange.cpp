#include "app/restapi/http_exchange.h"

#include "platform/async/capped_reply.h"
#include "platform/async/clock.h"

#include <QNetworkAccessManager>
#include <QPointer>
#include <QScopeGuard>

#include <QCoreApplication>

#include <coroutine>
#include <memory>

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

namespace {

// Waits for the reply to finish. A reply that is destroyed unfinished (its manager went away)
// never emits finished(): the waiting request then ends as cancelled on the next turn of the event
// loop, not inside the destructor that is tearing the manager down.
class ReplyEnd
{
public:
    explicit ReplyEnd(QNetworkReply *reply)
        : m_reply(reply)
    {
    }

    bool await_ready() const noexcept { return m_reply->isFinished(); }

    void await_suspend(std::coroutine_handle<> waiter)
    {
        auto links = std::make_shared<std::pair<QMetaObject::Connection, QMetaObject::Connection>>();
        const auto unlink = [links] {
            QObject::disconnect(links->first);
            QObject::disconnect(links->second);
        };
        links->first = QObject::connect(m_reply, &QNetworkReply::finished, [waiter, unlink] {
            unlink();
            waiter.resume();
        });
        links->second = QObject::connect(m_reply, &QObject::destroyed, [waiter, unlink] {
            unlink();
            // Without an application the process is ending: nothing may run any more.
            if (QCoreApplication *app = QCoreApplication::instance())
                QMetaObject::invokeMethod(app, [waiter] { waiter.resume(); }, Qt::QueuedConnection);
        });
    }

    void await_resume() const noexcept { }

private:
    QNetworkReply *m_reply;
};

} // namespace

QCoro::Task<HttpResult> sendHttp(QNetworkAccessManager &manager, QNetworkRequest request, QByteArray verb,
    QByteArray body, std::chrono::milliseconds limit, qsizetype maxBodyBytes)
{
    QNetworkReply *created = startRequest(manager, request, verb, body);
    // The manager may delete the reply first (when it is destroyed itself); never touch it then.
    QPointer<QNetworkReply> reply(created);
    const auto release = qScopeGuard([reply] {
        if (reply)
            reply->deleteLater();
    });

    auto state = std::make_shared<CappedReplyState>();
    QNetworkReply *raw = created;
    ClockTimer *timer = Clock::instance().createTimer(raw);
    QObject::connect(timer, &ClockTimer::timeout, raw, [state, raw] {
        state->timedOut = true;
        raw->abort();
    });
    timer->start(limit);
    // Stop taking bytes once the body is larger than anything the caller reads.
    capReplyBody(raw, state, maxBodyBytes);

    ReplyEnd end(raw);
    co_await end;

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
