#include "platform/cloud/cloud_http.h"

#include "platform/async/capped_reply.h"
#include "platform/json/json.h"
#include "platform/json/json_values.h"
#include "platform/launcher/loopback_host.h"

#include <QCoreApplication>
#include <QDebug>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>

#include <coroutine>
#include <memory>
#include <utility>

namespace {

// An error text taken from a body that is not a Google error object is cut to this length.
constexpr int kPlainErrorChars = 300;

// Waits for the reply to finish, or to be deleted unfinished (its network manager went first, as when
// the app's client is replaced): Qt sends no finished() then, and a plain wait on it would never end.
struct ReplyEnd {
    QNetworkReply *reply;

    bool await_ready() const noexcept { return reply->isFinished(); }
    void await_suspend(std::coroutine_handle<> waiting)
    {
        auto resumed = std::make_shared<bool>(false);
        QObject::connect(reply, &QNetworkReply::finished, reply, [waiting, resumed] {
            if (!std::exchange(*resumed, true))
                waiting.resume();
        });
        // Resumed from the event loop, not from inside the destructor that is deleting the reply.
        QObject::connect(reply, &QObject::destroyed, QCoreApplication::instance(), [waiting, resumed] {
            if (std::exchange(*resumed, true))
                return;
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [waiting] { waiting.resume(); }, Qt::QueuedConnection);
        });
    }
    void await_resume() const noexcept { }
};

} // namespace

QCoro::Task<CloudHttp::Reply> CloudHttp::send(QNetworkAccessManager &network, QNetworkRequest request, QByteArray verb,
    QByteArray body, std::chrono::milliseconds limit, qsizetype maxBodyBytes, std::function<QString(QString)> redact)
{
    // A redirect to another host would carry the body and the Authorization or API-key header there.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    QNetworkReply *created = startRequest(network, request, verb, body);
    // The manager deletes its replies when it goes first; never touch one after that.
    QPointer<QNetworkReply> reply(created);
    const auto release = qScopeGuard([reply] {
        if (reply)
            reply->deleteLater();
    });

    auto state = std::make_shared<CappedReplyState>();
    QNetworkReply *raw = created;
    auto *timer = new QTimer(raw);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, raw, [state, raw] {
        state->timedOut = true;
        raw->abort();
    });
    timer->start(limit);
    // Stop taking bytes once the body is larger than anything the caller reads.
    capReplyBody(raw, state, maxBodyBytes);

    auto awaitedTask = ReplyEnd { raw };
    co_await std::move(awaitedTask);

    if (!reply)
        throw CloudError(CloudError::Kind::Network, QStringLiteral("The request was cancelled."));
    timer->stop();
    if (state->timedOut) {
        throw CloudError(CloudError::Kind::Timeout,
            QStringLiteral("The cloud service did not answer within %1 s.").arg(limit.count() / 1000.0));
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (status.isValid() && !state->tooLarge && isHttpLevelError(reply->error()))
        takeArrivedBytes(*state, reply, maxBodyBytes);
    if (state->tooLarge)
        throw CloudError(CloudError::Kind::BadReply, QStringLiteral("The cloud service's reply is too large."));
    if (!status.isValid() || !isHttpLevelError(reply->error())) {
        // Qt's error text names the address; the key is never in one, and redact() makes sure.
        throw CloudError(CloudError::Kind::Network, redact(reply->errorString()));
    }
    co_return Reply { status.toInt(), std::move(state->body) };
}

CloudError CloudHttp::errorFromReply(const Reply &reply, const std::function<QString(QString)> &redact)
{
    QString message;
    QString status;
    if (const auto parsed = parseJson(reply.body); parsed && parsed->is_object()) {
        const Json &error = JsonRecord::field(*parsed, "error");
        if (error.is_object()) {
            if (const auto text = error.find("message"); text != error.end() && text->is_string())
                message = toQString(text->get<std::string>());
            if (const auto name = error.find("status"); name != error.end() && name->is_string())
                status = toQString(name->get<std::string>());
        } else if (error.is_string()) {
            message = toQString(error.get<std::string>());
        }
    }
    if (message.isEmpty())
        message = QString::fromUtf8(reply.body).simplified().left(kPlainErrorChars);
    if (message.isEmpty())
        message = QStringLiteral("The cloud service answered with HTTP status %1.").arg(reply.status);
    return CloudError(CloudError::Kind::Server, redact(message), reply.status, status);
}

QString CloudHttp::loopbackHostFromEnvironment(const char *variable, const char *component)
{
    const QString value = qEnvironmentVariable(variable).trimmed();
    if (value.isEmpty())
        return {};
    // "host:port" or "[v6]:port".
    const int colon = value.lastIndexOf(QLatin1Char(':'));
    QString host = colon > 0 ? value.left(colon) : QString();
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    bool portValid = false;
    const uint port = colon > 0 ? value.mid(colon + 1).toUInt(&portValid) : 0;
    if (!portValid || port == 0 || port > 65535 || !isLoopbackHost(host)) {
        qDebug().noquote() << QStringLiteral("[%1] %2 ignored: a loopback host:port only")
                                  .arg(QLatin1String(component), QLatin1String(variable));
        return {};
    }
    return value;
}
