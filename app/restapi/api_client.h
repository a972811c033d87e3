#pragma once

#include "app/restapi/api_envelope.h"
#include "app/restapi/http_exchange.h"
#include "platform/json/json.h"

#include <QByteArrayView>
#include <QString>
#include <QStringView>

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;
class SessionEndHost;

// Options of the cached GET and POST.
struct ApiCacheOptions {
    std::optional<ApiHeaders> headers; // GET only; the POST takes its headers as an argument
    bool forceRefresh = false;
    bool allowExpiredCache = false;
    bool refreshInBackground = false;
    // Receives the fresh envelope after a successful background refresh.
    std::function<void(const ApiEnvelope &)> onBackgroundRefresh;
    // The same, shared: a receiver may keep it and read it on another thread (it never changes).
    std::function<void(std::shared_ptr<const ApiEnvelope>)> onBackgroundRefreshShared;
};

// The one door to the REST backend. Every outcome, a reply of any status, an unreadable reply or no
// reply at all, becomes an ApiEnvelope; nothing is thrown at callers. Static operations only; all
// requests share one network manager for the whole process.
class ApiClient
{
public:
    static constexpr std::chrono::milliseconds kRequestTimeout { 35000 };
    static constexpr std::chrono::milliseconds kSessionConfirmTimeout { 8000 };
    static constexpr std::chrono::milliseconds kSessionGuardHold { 5000 };
    static constexpr qsizetype kMaxBodyBytes = 32 * 1024 * 1024;
    // Stored replies kept at most; the oldest go first.
    static constexpr qsizetype kMaxCacheEntries = 300;

    ApiClient() = delete;

    static QCoro::Task<ApiEnvelope> getData(QString url, std::optional<ApiHeaders> headers = std::nullopt);
    static QCoro::Task<ApiEnvelope> postData(
        QString url, ApiHeaders headers, std::optional<QString> body = std::nullopt);
    // A send the student wrote (a doubt, a message, a review): as postData, but a 2xx reply whose body
    // is not a JSON object (a list, a bare value, null) is the unreadable reply, never the stand-in
    // "Success" a read gets: only the academy's own answer counts as done. An empty body stays as
    // postData reads it.
    static QCoro::Task<ApiEnvelope> postSend(
        QString url, ApiHeaders headers, std::optional<QString> body = std::nullopt);

    // The reply as the transport received it.
    struct Reply {
        int status = 0;
        QByteArray reasonPhrase;
        QByteArray contentType;
        QByteArray body;
        bool bodyTooLarge = false;
    };
    // Turns one reply into an envelope, including the session check; never throws.
    static QCoro::Task<ApiEnvelope> handleResponse(Reply reply, std::optional<QString> requestBearerToken);

    // The pure part of handleResponse: the envelope of a reply before the session check, and whether
    // the session check applies to it (the body was a JSON object).
    struct ReplyEnvelope {
        ApiEnvelope envelope;
        bool sessionCheck = false;
    };
    static ReplyEnvelope envelopeFromReply(
        int status, QByteArrayView reasonPhrase, QByteArrayView contentType, QByteArrayView body);

    // Response cache kept in the preferences store.
    static QCoro::Task<ApiEnvelope> getDataCached(
        QString url, std::chrono::seconds timeToLive, ApiCacheOptions options = {});
    static QCoro::Task<ApiEnvelope> postDataCached(QString url, std::optional<QString> body, ApiHeaders headers,
        std::chrono::seconds timeToLive, ApiCacheOptions options = {});

    // Session-ending replies.
    static bool isTerminalSessionPayload(const Json &value);
    static bool isCurrentRequestToken(
        const std::optional<QString> &requestToken, const std::optional<QString> &storedToken);
    // True while a session reset runs and for 5 s after it finished.
    static bool isHandlingTerminalSession();
    // Where the reset shows its dialog and returns to the splash (not owned; nullptr: no screen).
    static void setSessionEndHost(SessionEndHost *host);

    // The shared network manager, created on first use.
    static QNetworkAccessManager &httpClient();

    // Inner steps, public so they can be checked on their own.
    static ApiHeaders _prepareHeaders(const std::optional<ApiHeaders> &headers);
    static std::optional<QString> _requestBearerToken(const std::optional<ApiHeaders> &headers);
    static std::optional<Json> _decodeJsonBody(const QString &text);
    static QString _cleanMessage(
        const QString &message, int status, const QString &reasonPhrase, const QString &bodyText);
    static ApiEnvelope _networkErrorPayload(NetworkErrorKind kind);
    // 500 "Something went wrong while reading the server response."
    static ApiEnvelope _unreadableReplyPayload();
    static QString _sanitizeForLog(const QString &text);
    static QString _sanitizeMapForLog(const ApiHeaders &headers);
    // Removes the members the client must never hold ("rozarpay_secret", "firebase_server_key") at any depth.
    static void _removeSecrets(Json &value);

    static QString _cacheKey(
        const QString &method, const QString &url, const QString &body, const std::optional<ApiHeaders> &headers);
    static QString _fnv1a(QStringView text);
    static std::optional<ApiEnvelope> _readCache(
        const QString &key, bool expiredAllowed, std::chrono::seconds timeToLive);
    static void _writeCache(const QString &key, const ApiEnvelope &envelope);
    static bool _isCacheableSuccess(const Json &envelope);
    // What a cached call answers when its request gave no cacheable success: the stored copy of any age
    // when there is one, else the failure. A forced refresh that ends on the stored copy still shows the
    // failure, so a student who asked for fresh data is not left looking at old data as if it were new.
    static ApiEnvelope _storedCopyOr(
        const QString &key, std::chrono::seconds timeToLive, ApiEnvelope failure, bool forceRefresh);

    static QCoro::Task<ApiEnvelope> _resolveSessionPayload(Json reply, std::optional<QString> requestToken);
    static QCoro::Task<std::optional<Json>> _confirmedSessionError(QString storedToken);
    static QCoro::Task<> _handleTerminalSession(Json reply, QString token);
    static QString _sessionTitle(const Json &reply);
    static QString _sessionMessage(const Json &reply);

private:
    static QCoro::Task<ApiEnvelope> _send(QByteArray method, QString url, std::optional<ApiHeaders> headers,
        std::optional<QString> body, bool objectAnswerOnly = false);
    // handleResponse, telling whether the body was a JSON object (sessionCheck).
    static QCoro::Task<ReplyEnvelope> _handle(Reply reply, std::optional<QString> requestBearerToken);
    static void _trackRequest(const std::optional<QString> &errorText, const QString &method,
        const ApiEnvelope &envelope, qint64 startMs, std::optional<int> httpStatus, const QString &url);
    static QCoro::Task<> _refreshCache(QByteArray method, QString key, QString url, std::optional<ApiHeaders> headers,
        std::optional<QString> body, std::function<void(const ApiEnvelope &)> onBackgroundRefresh,
        std::function<void(std::shared_ptr<const ApiEnvelope>)> onBackgroundRefreshShared);
};
