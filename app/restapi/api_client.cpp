/*
 * Sends GET and POST requests and turns what comes back, or the failure to get anything, into one
 * envelope. The public calls hand their arguments to _send, which builds the request, awaits the
 * exchange, passes an arrived reply to _handle and finally reports the request through
 * _trackRequest. _handle decodes the body, on a pool thread when it is long, and then runs the
 * session step if the envelope carries a session-ending code. The bearer token read from the
 * request's own headers travels with the reply to that step.
 */
#include "app/restapi/api_client.h"

#include "app/restapi/application_network.h"
#include "app/restapi/replies/reply_rules.h"
#include "app/restapi/request_observer.h"
#include "app/restapi/rest_log.h"
#include "platform/async/clock.h"
#include "platform/async/off_thread.h"
#include "platform/json/json.h"
#include "platform/json/json_values.h"

#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrl>

namespace {

// Bodies larger than this are decoded on a pool thread: from about 100 KiB on, decoding one takes
// more than a few milliseconds of a frame (a home feed with thousands of categories is some 150 KiB).
constexpr qsizetype kOffThreadParseBytes = 64 * 1024;

// In HTTP a line break ends a header, so text holding one would spill into a further header line.
// A NUL character counts as a break here too.
bool hasLineBreak(const QString &text)
{
    return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n')) || text.contains(QChar(0));
}

// "application/json" becomes "application/json; charset=utf-8"; a type that already names a
// charset comes back unchanged.
QString withUtf8Charset(const QString &contentType)
{
    if (contentType.contains(QLatin1String("charset="), Qt::CaseInsensitive))
        return contentType;
    return contentType + QStringLiteral("; charset=utf-8");
}

// Accepts a JSON integer or a string that parses as one, so both 503 and "503" give 503. Any other
// value gives none.
std::optional<int> integerOf(const Json &value)
{
    if (auto integer = jsonInteger(value))
        return static_cast<int>(*integer);
    if (value.is_string()) {
        if (auto parsed = parseIntegerText(toQString(value.get_ref<const std::string &>())))
            return static_cast<int>(*parsed);
    }
    return std::nullopt;
}

} // namespace

QNetworkAccessManager &ApiClient::httpClient()
{
    // A QPointer turns null when the manager is destroyed, so this static cannot keep a dangling
    // address.
    static QPointer<QNetworkAccessManager> manager;
    return applicationNetwork(manager, [](QNetworkAccessManager &created) {
        // Requests are limited by our own clock timer over the whole exchange.
        created.setTransferTimeout(0);
        // Credentials (a bearer token, a password in a sign-in body) never follow a redirect elsewhere.
        created.setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
    });
}

QCoro::Task<ApiEnvelope> ApiClient::getData(QString url, std::optional<ApiHeaders> headers)
{
    // Arguments are moved into by-value parameters: _send is a coroutine, and its frame must own
    // them while it is suspended and the caller's temporaries are gone.
    return _send(QByteArrayLiteral("GET"), std::move(url), std::move(headers), std::nullopt);
}

QCoro::Task<ApiEnvelope> ApiClient::postData(QString url, ApiHeaders headers, std::optional<QString> body)
{
    return _send(QByteArrayLiteral("POST"), std::move(url), std::move(headers), std::move(body));
}

QCoro::Task<ApiEnvelope> ApiClient::postSend(QString url, ApiHeaders headers, std::optional<QString> body)
{
    // The last argument turns on objectAnswerOnly, the one difference from postData.
    return _send(QByteArrayLiteral("POST"), std::move(url), std::move(headers), std::move(body), true);
}

QCoro::Task<ApiEnvelope> ApiClient::_send(QByteArray method, QString url, std::optional<ApiHeaders> headers,
    std::optional<QString> body, bool objectAnswerOnly)
{
    const QString tag = method == "GET" ? QStringLiteral("Http.Get") : QStringLiteral("Http.Post");
    restLog("ApiClient", tag + QStringLiteral(" Url: ") + _sanitizeForLog(url));
    if (headers)
        restLog("ApiClient", tag + QStringLiteral(" Headers: ") + _sanitizeMapForLog(*headers));
    // A monotonic clock keeps the duration right when the system time is changed. It starts before
    // the headers are built and is read again after the reply is handled, so decoding and the
    // session step count as well.
    const qint64 start = Clock::instance().monotonicMs();

    // These three live outside the try because _trackRequest reads them on both the normal and the
    // exception path.
    ApiEnvelope envelope;
    std::optional<QString> errorText;
    std::optional<int> httpStatus;
    try {
        const std::optional<QString> bearer = _requestBearerToken(headers);
        QNetworkRequest request { QUrl(url) };
        bool hasContentType = false;
        for (auto [name, value] : _prepareHeaders(headers)) {
            if (hasLineBreak(name) || hasLineBreak(value)) {
                // Only this header is dropped and the request still goes out. The log gets its
                // name, not its value.
                restLog("ApiClient", tag + QStringLiteral(" dropped a header with a line break: ") + name);
                continue;
            }
            if (method == "POST" && name.compare(QLatin1String("content-type"), Qt::CaseInsensitive) == 0) {
                hasContentType = true;
                // The body is sent as UTF-8 bytes, so the type says so. Without a body the type
                // stays as the caller wrote it.
                if (body)
                    value = withUtf8Charset(value);
            }
            request.setRawHeader(name.toUtf8(), value.toUtf8());
        }
        // A text body without a declared type goes as UTF-8 text (Qt would call it a form otherwise).
        if (method == "POST" && body && !hasContentType)
            request.setRawHeader("Content-Type", "text/plain; charset=utf-8");
        // Sign-in, OTP and reset bodies carry secrets too: no request follows a redirect to another origin.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);

        // GCC 12 mishandles temporaries inside a co_await expression: every argument is built first.
        const QByteArray bytes = body ? body->toUtf8() : QByteArray();
        auto exchange = sendHttp(httpClient(), request, method, bytes, kRequestTimeout, kMaxBodyBytes);
        HttpResult result = co_await std::move(exchange);
        // The status is not judged here: a 404 or 500 that arrived is read by _handle like a 200,
        // and errorText stays unset.
        if (result.arrived) {
            httpStatus = result.status;
            const bool emptyBody = result.body.trimmed().isEmpty();
            Reply reply { result.status, result.reasonPhrase, result.contentType, result.body, result.bodyTooLarge };
            auto handling = _handle(std::move(reply), bearer);
            ReplyEnvelope handled = co_await std::move(handling);
            envelope = std::move(handled.envelope);
            // sessionCheck doubles as "the body was a JSON object". A 200 with the body [1] was
            // read as a success with a list as data, and for a send it is replaced here. Blank
            // bodies and statuses outside 200 to 299 keep the envelope they have.
            if (objectAnswerOnly && !handled.sessionCheck && !emptyBody && result.status >= 200 && result.status <= 299) {
                restLog("ApiClient", tag + QStringLiteral(" the answer to a send is not a JSON object"));
                // httpStatus keeps the status that arrived, so the report can hold 200 beside an
                // envelope whose status_code is 500.
                envelope = _unreadableReplyPayload();
            }
            restLog("ApiClient", tag + QStringLiteral(" Response Code: ") + QString::number(result.status));
        } else {
            errorText = result.errorText;
            envelope = _networkErrorPayload(result.errorKind);
            restLog("ApiClient", tag + QStringLiteral(" Error: ") + _sanitizeForLog(*errorText));
        }
    } catch (const std::exception &error) {
        // The exception ends here and the caller gets an ordinary envelope. If it was thrown after
        // the reply arrived, httpStatus is already set and the report holds both a status and an
        // error text.
        errorText = QString::fromUtf8(error.what());
        envelope = _networkErrorPayload(NetworkErrorKind::Other);
        restLog("ApiClient", tag + QStringLiteral(" Error: ") + _sanitizeForLog(*errorText));
    }
    // Must come before the co_return, which moves the envelope out.
    _trackRequest(errorText, QString::fromLatin1(method), envelope, start, httpStatus, url);
    co_return envelope;
}

QCoro::Task<ApiEnvelope> ApiClient::handleResponse(Reply reply, std::optional<QString> requestBearerToken)
{
    auto handling = _handle(std::move(reply), std::move(requestBearerToken));
    ReplyEnvelope handled = co_await std::move(handling);
    co_return std::move(handled.envelope);
}

QCoro::Task<ApiClient::ReplyEnvelope> ApiClient::_handle(Reply reply, std::optional<QString> requestBearerToken)
{
    // Checked before any decoding. The false flag also keeps the session step away from this
    // envelope.
    if (reply.bodyTooLarge) {
        restLog("ApiClient", QStringLiteral("Handle Response Error: body over %1 bytes").arg(kMaxBodyBytes));
        co_return ReplyEnvelope { _unreadableReplyPayload(), false };
    }
    ReplyEnvelope result;
    // A body of exactly 65536 bytes is still decoded in place; 65537 bytes go to the pool.
    if (reply.body.size() > kOffThreadParseBytes) {
        // A pool thread decodes it while the window keeps drawing. The reply is this call's own, so
        // the worker shares nothing with the caller.
        auto decode = [reply = std::move(reply)] {
            // Tested when the job starts running, since the application may have begun to close
            // while it was queued.
            if (applicationClosing())
                return ReplyEnvelope { _unreadableReplyPayload(), false };
            // envelopeFromReply takes views, which stay valid because the lambda owns the reply
            // they point into.
            return envelopeFromReply(reply.status, reply.reasonPhrase, reply.contentType, reply.body);
        };
        QCoro::Task<ReplyEnvelope> decoding = runOffThread(std::move(decode));
        result = co_await std::move(decoding);
    } else {
        result = envelopeFromReply(reply.status, reply.reasonPhrase, reply.contentType, reply.body);
    }
    // The HTTP status plays no part: a 200 whose object has the error_code SESSION_EXPIRED comes
    // this way too.
    if (result.sessionCheck && isTerminalSessionPayload(result.envelope)) {
        auto resolving = _resolveSessionPayload(std::move(result.envelope), requestBearerToken);
        ApiEnvelope resolved = co_await std::move(resolving);
        // envelopeFromReply cleaned the envelope that went in. Cleaning again keeps the rule for
        // whatever envelope the session step gives back.
        _removeSecrets(resolved);
        co_return ReplyEnvelope { std::move(resolved), true };
    }
    co_return std::move(result);
}

void ApiClient::_trackRequest(const std::optional<QString> &errorText, const QString &method,
    const ApiEnvelope &envelope, qint64 startMs, std::optional<int> httpStatus, const QString &url)
{
    if (url.contains(QLatin1String("/app-analytics/")))
        return;
    try {
        const qint64 duration = Clock::instance().monotonicMs() - startMs;
        // Success is judged from the envelope, so an HTTP 200 alone does not decide it.
        const bool success = ReplyRules::statusCodeIs200OrStatusTrue(envelope);
        std::optional<int> status = httpStatus;
        // With no HTTP status the envelope's own is used; a failed connection is thus reported
        // with the 503 that _networkErrorPayload sets.
        if (!status)
            status = integerOf(JsonRecord::firstPresent(envelope, { "status_code", "statusCode" }));
        std::optional<QString> error = errorText;
        // The transport's error text wins. An envelope's message is used only for a failure
        // without such a text, and a blank one is left out.
        if (!error && !success) {
            const QString message = ReplyRules::messageText(envelope);
            if (!message.trimmed().isEmpty())
                error = message;
        }
        // Error texts can hold addresses or tokens: they leave the app cleaned like the log.
        if (error)
            error = _sanitizeForLog(*error);
        RequestObserver::report({ duration, error, method, status, success, url });
    } catch (const std::exception &) {
        // A lost report harms no one.
    }
}
