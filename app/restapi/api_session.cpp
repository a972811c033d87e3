// Session-ending replies: confirm with a profile request of our own, then reset the app.
#include "app/restapi/api_client.h"

#include "app/restapi/api_url.h"
#include "app/restapi/rest_log.h"
#include "app/restapi/session_end_host.h"
#include "app/restapi/token_source.h"
#include "platform/async/clock.h"
#include "platform/json/json.h"
#include "platform/json/json_values.h"
#include "platform/storage/preferences.h"

#include <QCoreApplication>
#include <QNetworkRequest>
#include <QUrl>

namespace {

// True from the start of a session reset until its release, so that several replies failing
// together cause one reset. It is a plain bool without a lock, so the code that touches it has to
// stay on one thread.
bool g_handlingTerminalSession = false;
// Not owned. Whoever sets it must pass null before the host is destroyed. Null is allowed and
// means no dialog and no change of screen.
SessionEndHost *g_sessionEndHost = nullptr;

} // namespace

// Tells whether a failing request was sent with the token still in use; a late reply to an older
// token must not end the present session. Only the request's token is trimmed, so " abc " matches
// a stored "abc". An empty token or the word "null" in any letter case never matches.
bool ApiClient::isCurrentRequestToken(
    const std::optional<QString> &requestToken, const std::optional<QString> &storedToken)
{
    if (!requestToken || !storedToken)
        return false;
    const QString token = requestToken->trimmed();
    if (token.isEmpty() || token.compare(QLatin1String("null"), Qt::CaseInsensitive) == 0)
        return false;
    return token == *storedToken;
}

bool ApiClient::isHandlingTerminalSession()
{
    return g_handlingTerminalSession;
}

void ApiClient::setSessionEndHost(SessionEndHost *host)
{
    g_sessionEndHost = host;
}

QString ApiClient::_sessionTitle(const Json &reply)
{
    // Upper-casing lets "account_deleted" match as well. A missing or unknown code falls through
    // to the general title.
    const QString code = jsonTextForm(JsonRecord::field(reply, "error_code")).toUpper();
    if (code == QLatin1String("DEVICE_SESSION_REPLACED"))
        return QStringLiteral("Signed in on another device");
    if (code == QLatin1String("ACCOUNT_DELETED"))
        return QStringLiteral("Account unavailable");
    if (code == QLatin1String("ACCOUNT_SUSPENDED"))
        return QStringLiteral("Account access restricted");
    return QStringLiteral("Session expired");
}

QString ApiClient::_sessionMessage(const Json &reply)
{
    const Json &message = JsonRecord::field(reply, "message");
    // Null is tested before the conversion, so the text form of a null value is never shown. A
    // message of spaces only trims to empty and gets the default sentence.
    const QString text = message.is_null() ? QString() : jsonTextForm(message).trimmed();
    return text.isEmpty() ? QStringLiteral("Please sign in again to continue.") : text;
}

// Decides what the caller sees when a reply claims that the session is over. The claim stands only
// if the request used the stored token, a separate profile request confirms it, and the token is
// still the same afterwards. Every other outcome, including an exception, ends in the temporary
// 503 reply at the bottom, and the student stays signed in.
QCoro::Task<ApiEnvelope> ApiClient::_resolveSessionPayload(Json reply, std::optional<QString> requestToken)
{
    try {
        auto readTask = TokenSource::read();
        const std::optional<QString> stored = co_await std::move(readTask);
        if (isCurrentRequestToken(requestToken, stored)) {
            auto confirmation = _confirmedSessionError(*stored);
            std::optional<Json> confirming = co_await std::move(confirmation);
            if (confirming) {
                // The confirmation takes time, and a new sign-in may have replaced the token
                // meanwhile. Without this second read, the old token's failure would wipe the new
                // session.
                auto readTask = TokenSource::read();
                const std::optional<QString> storedAgain = co_await std::move(readTask);
                if (storedAgain == stored) {
                    // The reset goes on while the caller gets the confirming reply.
                    _handleTerminalSession(*confirming, *stored);
                    // Moving the reply out is fine although the reset is still running, because
                    // that coroutine took its own copies of the reply and the token.
                    co_return std::move(*confirming);
                }
            }
        }
    } catch (const std::exception &error) {
        restLog("ApiClient",
            QStringLiteral("Session validation failed: ") + _sanitizeForLog(QString::fromUtf8(error.what())));
    }
    // These four fields are overwritten in the original reply; any other fields it had stay in
    // place.
    reply["status"] = false;
    reply["status_code"] = 503;
    reply["error_code"] = "REQUEST_FAILED";
    reply["message"] = "Unable to load this page. Please try again.";
    co_return reply;
}

// Returns the session-ending envelope only when the server clearly repeats it. A timeout, an
// oversized body or an unrelated error gives nothing, so a poor connection cannot sign the student
// out.
QCoro::Task<std::optional<Json>> ApiClient::_confirmedSessionError(QString storedToken)
{
    try {
        QNetworkRequest request { QUrl(ApiUrl::endpoint(ApiPath::profileGet)) };
        request.setRawHeader("Accept", "application/json");
        request.setRawHeader("Authorization", "Bearer " + storedToken.toUtf8());
        // Redirects are followed only within the same scheme, host and port, which keeps the
        // bearer token from going to another server.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
        auto exchange = sendHttp(
            httpClient(), request, QByteArrayLiteral("POST"), QByteArray(), kSessionConfirmTimeout, kMaxBodyBytes);
        const HttpResult result = co_await std::move(exchange);
        if (!result.arrived) {
            restLog("ApiClient", QStringLiteral("Session confirmation failed: ") + _sanitizeForLog(result.errorText));
            co_return std::nullopt;
        }
        if (result.bodyTooLarge)
            co_return std::nullopt;
        // Only the body counts; its status line plays no part.
        const ReplyEnvelope decoded = envelopeFromReply(200, {}, result.contentType, result.body);
        if (decoded.sessionCheck && isTerminalSessionPayload(decoded.envelope))
            co_return decoded.envelope;
    } catch (const std::exception &error) {
        restLog("ApiClient",
            QStringLiteral("Session confirmation failed: ") + _sanitizeForLog(QString::fromUtf8(error.what())));
    }
    co_return std::nullopt;
}

QCoro::Task<> ApiClient::_handleTerminalSession(Json reply, QString token)
{
    if (g_handlingTerminalSession)
        co_return;
    // Set before the first co_await. If it came later, a second call could pass the check above
    // while this one is suspended.
    g_handlingTerminalSession = true;
    bool tokenMatched = false;
    try {
        auto readTask = TokenSource::read();
        const std::optional<QString> stored = co_await std::move(readTask);
        // An empty store compares unequal to the token, so nothing is cleared when the student has
        // already signed out.
        if (stored == token) {
            tokenMatched = true;
            // Preferences and tokens are cleared before the dialog, so the old session is already
            // gone while the message is on screen. The splash screen comes last, after the
            // dialog's task has finished.
            Preferences::instance().clear();
            auto clearAllTask = TokenSource::clearAll();
            co_await std::move(clearAllTask);
            if (g_sessionEndHost && g_sessionEndHost->isScreenShowing()) {
                auto dialog = g_sessionEndHost->showSessionDialog(_sessionTitle(reply), _sessionMessage(reply));
                co_await std::move(dialog);
            }
            // The host is tested again because it may have been unset while the dialog was
            // awaited.
            if (g_sessionEndHost)
                g_sessionEndHost->replaceAllWithSplash();
        }
    } catch (const std::exception &error) {
        restLog("ApiClient",
            QStringLiteral("Session recovery failed: ") + _sanitizeForLog(QString::fromUtf8(error.what())));
    }
    // After a matched token the guard stays up for a while, so late replies from the old session
    // do not start another reset. The flag is set before the clearing, so this also holds when
    // clearing throws. With no match nothing was reset, and the guard drops at once.
    if (tokenMatched)
        callLater(kSessionGuardHold, QCoreApplication::instance(), [] { g_handlingTerminalSession = false; });
    else
        g_handlingTerminalSession = false;
}
