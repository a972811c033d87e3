#pragma once

// The request helpers shared by the ApiServices files; not for use outside them.

#include "app/restapi/api_client.h"
#include "app/restapi/api_envelope.h"
#include "app/restapi/api_services.h"
#include "app/restapi/api_url.h"
#include "app/restapi/http_reply.h"
#include "app/restapi/multipart_form.h"
#include "app/restapi/own_request.h"
#include "app/restapi/replies/api_replies.h"
#include "app/restapi/replies/reply_rules.h"
#include "app/restapi/token_source.h"
#include "platform/json/json_values.h"

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <exception>
#include <optional>
#include <string>

namespace ApiServicesRequests {

using Headers = ApiHeaders;

// Uploads and other own requests end when nothing moves for this long; a cap on the whole exchange
// would cut large uploads on slow links.
inline constexpr std::chrono::milliseconds kUploadInactivityLimit { 120000 };
// Each address of the public PIN-code service gets this long for the whole exchange.
inline constexpr std::chrono::milliseconds kPincodeLimit { 8000 };

// Used when the running program's version cannot be read.
extern const QString kFallbackAppVersion;
extern const QString kFallbackBuildNumber;

// The public PIN-code service's base for one scheme; the host is a setting, tests replace the address.
QString pincodeBase(const char *overrideVariable, const QString &scheme);

QString bearer(const std::optional<QString> &token);
Headers tokenHeaders(const std::optional<QString> &token);
Headers publicHeaders();
QString text(const Json &body);
std::string utf8(const QString &value);
Json idOrNull(const std::optional<qint64> &id);
EnvelopeReply envelopeReply(ApiEnvelope envelope);
// An envelope reply that is ready at once (an operation that sends nothing).
QCoro::Task<EnvelopeReply> readyReply(ApiEnvelope envelope);
// An envelope reply in the shape of a raw reply, for operations that answer either.
HttpReply asHttpReply(const EnvelopeReply &reply);
// One path segment built from outside text, percent-encoded so it cannot change the path.
QString segment(const QString &value);
QString page(const QString &path, int pageNumber);

// Token headers, JSON body, envelope reply.
QCoro::Task<EnvelopeReply> postWithToken(QString url, std::optional<Json> body);
// The same for a send the student wrote: a 2xx answer that is not a JSON object is the unreadable
// reply (ApiClient::postSend).
QCoro::Task<EnvelopeReply> postSendWithToken(QString url, Json body);
QCoro::Task<EnvelopeReply> postPublic(QString url, Json body);
// The same for a sign-in step the student sent: a 2xx answer that is not a JSON object is the unreadable
// reply (ApiClient::postSend).
QCoro::Task<EnvelopeReply> postSendPublic(QString url, Json body);
QCoro::Task<EnvelopeReply> getWithToken(QString url);

// The time-to-live and options of one cached call.
struct CachePlan {
    std::chrono::seconds ttl { 0 };
    ApiCacheOptions options;
};
// A caller's options; a background refresh also lets a stored copy of any age answer at once.
CachePlan cacheFor(int ttlSeconds, const ApiServices::CacheOptions &options);
// forceRefresh on: network first, the stored copy only when the network gives no cacheable success.
CachePlan forcedCache(int ttlSeconds, bool forceRefresh = true);

QCoro::Task<Json> getCached(QString url, Headers headers, CachePlan plan);
QCoro::Task<Json> postCached(QString url, QString body, Headers headers, CachePlan plan);
QCoro::Task<EnvelopeReply> postCachedWithToken(QString url, Json body, CachePlan plan);
QCoro::Task<EnvelopeReply> getCachedWithToken(QString url, CachePlan plan);
// A multipart POST with the bearer token (and Accept when asked); the content type with its boundary
// comes from the body.
QCoro::Task<HttpReply> postMultipart(QString url, MultipartForm form, bool withAccept);
// The same without Accept, read as JSON: nothing when the upload fails or the reply is not JSON (logged).
QCoro::Task<std::optional<Json>> postMultipartJson(QString url, MultipartForm form, const char *what);
// Data-map operations: nothing without a token (no request), nothing on any failure.
QCoro::Task<std::optional<Json>> dataMapRequest(QString url, Json body);

Json failureMap(int statusCode, const char *message);
// Network error texts can carry the address; the log shows it redacted.
void logFailure(const char *what, const std::exception &error);
// The trimmed context title, when there is one to send.
std::optional<QString> contextTitle(const std::optional<QString> &title);
bool hasAttachment(const std::optional<QString> &path);
Json packageBody(qint64 packageId);
Json refBody(qint64 refId, const QString &kind);

} // namespace ApiServicesRequests
