/*
 * Holds the helpers that the ApiServices methods share: headers, small JSON bodies, cache plans,
 * and coroutines that send a request and wrap its reply. A typical call reads the token, builds
 * the headers, awaits ApiClient and converts the envelope with envelopeReply; uploads go through
 * postMultipart and OwnRequest instead. The coroutines take their arguments by value, because a
 * coroutine may outlive the call expression and references to temporaries would then dangle.
 * Helpers with a general name pass exceptions on, whereas postMultipartJson and dataMapRequest
 * catch them and return an empty optional.
 */
#include "app/restapi/api_services_requests.h"
#include "platform/launcher/loopback_host.h"

#include "platform/json/json.h"

#include <QDebug>
#include <QHttpMultiPart>
#include <QNetworkRequest>
#include <QUrl>

namespace ApiServicesRequests {

const QString kFallbackAppVersion = QStringLiteral("1.5.10");
const QString kFallbackBuildNumber = QStringLiteral("47");

// The public postal PIN-code service: the host is a setting; tests point each address elsewhere.
const char *const kDefaultPincodeHost = "api.postalpincode.in";

// Picks the base address in three steps: the full override, then the host override, then the
// default host. The result should not end in a slash, because the caller appends a path that
// begins with one.
QString pincodeBase(const char *overrideVariable, const QString &scheme)
{
    // Development overrides point at a loopback host only, as every outside-host override does.
    const QString full = qEnvironmentVariable(overrideVariable).trimmed();
    // A full override is returned unchanged, so its own scheme replaces the one passed in. It must
    // include a scheme, since QUrl finds no host in bare text such as "localhost".
    if (!full.isEmpty() && isLoopbackHost(QUrl(full).host()))
        return full;
    const QString host = qEnvironmentVariable("KESTOVAR_PINCODE_HOST").trimmed();
    if (!host.isEmpty() && isLoopbackHost(QUrl(scheme + QStringLiteral("://") + host).host()))
        return scheme + QStringLiteral("://") + host;
    // Reached when neither override was accepted. A refused full override followed by a valid host
    // override returns earlier and prints nothing.
    if (!full.isEmpty() || !host.isEmpty())
        qDebug().noquote() << "[Pincode] host override ignored: a loopback host only";
    return scheme + QStringLiteral("://") + QString::fromLatin1(kDefaultPincodeHost);
}

QString bearer(const std::optional<QString> &token)
{
    // Without a token the header reads "Bearer null", so a request can still be sent and the
    // server decides. Methods that must not send without a token have to test for it themselves.
    return QStringLiteral("Bearer ") + token.value_or(QStringLiteral("null"));
}

Headers tokenHeaders(const std::optional<QString> &token)
{
    return { { QStringLiteral("Authorization"), bearer(token) },
        { QStringLiteral("Content-Type"), QStringLiteral("application/json") } };
}

Headers publicHeaders()
{
    return { { QStringLiteral("Content-Type"), QStringLiteral("application/json") } };
}

QString text(const Json &body)
{
    // Every JSON body built by these helpers becomes text here, so a change in how it is written
    // affects them all.
    return toQString(dumpJson(body));
}

std::string utf8(const QString &value)
{
    return value.toStdString();
}

Json idOrNull(const std::optional<qint64> &id)
{
    // Both branches are spelled as Json so that the conditional has one type. An id of 0 stays 0;
    // only a missing one becomes null.
    return id ? Json(*id) : Json(nullptr);
}

EnvelopeReply envelopeReply(ApiEnvelope envelope)
{
    return EnvelopeReply::fromEnvelope(std::move(envelope));
}

QCoro::Task<EnvelopeReply> readyReply(ApiEnvelope envelope)
{
    // A coroutine that awaits nothing. It lets a plain function return a reply it already has
    // where a task is expected.
    co_return EnvelopeReply::fromEnvelope(std::move(envelope));
}

// An envelope reply in the shape of a raw reply, for operations that answer either.
HttpReply asHttpReply(const EnvelopeReply &reply)
{
    HttpReply result;
    result.statusCode = reply.statusCode;
    // Names and values are converted from text to UTF-8 bytes, the form in which the raw reply
    // stores its headers.
    for (const auto &[name, value] : reply.headers)
        result.headers.append({ name.toUtf8(), value.toUtf8() });
    result.body = reply.body();
    return result;
}

// One path segment built from outside text, percent-encoded so it cannot change the path.
QString segment(const QString &value)
{
    // Percent-encoding leaves ASCII characters alone, which is why reading the result as Latin-1
    // loses nothing. "a/b" becomes "a%2Fb" and so remains a single segment.
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

QString page(const QString &path, int pageNumber)
{
    // The path must not have a query yet, since a question mark is always added: "/list" and 2
    // give "/list?page=2".
    return path + QStringLiteral("?page=") + QString::number(pageNumber);
}

// Token headers, JSON body, envelope reply.
QCoro::Task<EnvelopeReply> postWithToken(QString url, std::optional<Json> body)
{
    auto tokenRead = TokenSource::readOrNone();
    const auto token = co_await std::move(tokenRead);
    std::optional<QString> bodyText;
    // A missing body stays missing and is not turned into "{}" or "null", so callers can send a
    // POST with no content.
    if (body)
        bodyText = text(*body);
    auto sending = ApiClient::postData(url, tokenHeaders(token), bodyText);
    auto result = co_await std::move(sending);
    co_return envelopeReply(std::move(result));
}

QCoro::Task<EnvelopeReply> postSendWithToken(QString url, Json body)
{
    auto tokenRead = TokenSource::readOrNone();
    const auto token = co_await std::move(tokenRead);
    // The same steps as postWithToken, but through ApiClient::postSend; the body is required here.
    auto sending = ApiClient::postSend(url, tokenHeaders(token), text(body));
    auto result = co_await std::move(sending);
    co_return envelopeReply(std::move(result));
}

QCoro::Task<EnvelopeReply> postPublic(QString url, Json body)
{
    auto sending = ApiClient::postData(url, publicHeaders(), text(body));
    auto result = co_await std::move(sending);
    co_return envelopeReply(std::move(result));
}

QCoro::Task<EnvelopeReply> postSendPublic(QString url, Json body)
{
    auto sending = ApiClient::postSend(url, publicHeaders(), text(body));
    auto result = co_await std::move(sending);
    co_return envelopeReply(std::move(result));
}

QCoro::Task<EnvelopeReply> getWithToken(QString url)
{
    auto tokenRead = TokenSource::readOrNone();
    const auto token = co_await std::move(tokenRead);
    auto sending = ApiClient::getData(url, tokenHeaders(token));
    auto result = co_await std::move(sending);
    co_return envelopeReply(std::move(result));
}

// A caller's options; a background refresh also lets a stored copy of any age answer at once.
CachePlan cacheFor(int ttlSeconds, const ApiServices::CacheOptions &options)
{
    // The headers are not set in the plan. getCached stores them in the options later, while
    // postCached passes them on separately.
    CachePlan plan;
    plan.ttl = std::chrono::seconds(ttlSeconds);
    plan.options.forceRefresh = options.forceRefresh;
    // One caller flag sets two options: an expired copy may answer, and a refresh is started
    // behind it. With the flag off both stay off.
    plan.options.allowExpiredCache = options.refreshInBackground;
    plan.options.refreshInBackground = options.refreshInBackground;
    plan.options.onBackgroundRefresh = options.onBackgroundRefresh;
    plan.options.onBackgroundRefreshShared = options.onBackgroundRefreshShared;
    return plan;
}

// forceRefresh on: network first, the stored copy only when the network gives no cacheable success.
CachePlan forcedCache(int ttlSeconds, bool forceRefresh)
{
    CachePlan plan;
    plan.ttl = std::chrono::seconds(ttlSeconds);
    plan.options.forceRefresh = forceRefresh;
    return plan;
}

QCoro::Task<Json> getCached(QString url, Headers headers, CachePlan plan)
{
    // Any headers already in the plan are replaced. This function is not a coroutine: it hands its
    // arguments straight to the client and returns the client's task.
    plan.options.headers = std::move(headers);
    return ApiClient::getDataCached(std::move(url), plan.ttl, std::move(plan.options));
}

QCoro::Task<Json> postCached(QString url, QString body, Headers headers, CachePlan plan)
{
    return ApiClient::postDataCached(
        std::move(url), std::move(body), std::move(headers), plan.ttl, std::move(plan.options));
}

QCoro::Task<EnvelopeReply> postCachedWithToken(QString url, Json body, CachePlan plan)
{
    auto tokenRead = TokenSource::readOrNone();
    const auto token = co_await std::move(tokenRead);
    // The token has to be read first, because the cached request takes its headers as an argument.
    auto sending = postCached(url, text(body), tokenHeaders(token), std::move(plan));
    auto result = co_await std::move(sending);
    co_return envelopeReply(std::move(result));
}

QCoro::Task<EnvelopeReply> getCachedWithToken(QString url, CachePlan plan)
{
    auto tokenRead = TokenSource::readOrNone();
    const auto token = co_await std::move(tokenRead);
    auto sending = getCached(url, tokenHeaders(token), std::move(plan));
    auto result = co_await std::move(sending);
    co_return envelopeReply(std::move(result));
}

// A multipart POST with the bearer token (and Accept when asked); the content type with its boundary
// comes from the body.
QCoro::Task<HttpReply> postMultipart(QString url, MultipartForm form, bool withAccept)
{
    auto tokenRead = TokenSource::readOrNone();
    const auto token = co_await std::move(tokenRead);
    // The token is awaited before the form is built, so no raw body pointer is held across that
    // wait and a failing token read leaves nothing built.
    QHttpMultiPart *multiPart = form.build(); // throws before anything is sent
    QNetworkRequest request { QUrl(url) };
    request.setRawHeader("Authorization", bearer(token).toUtf8());
    if (withAccept)
        request.setRawHeader("Accept", "application/json");
    OwnRequest::Limits limits;
    // An upload is limited by inactivity and not by total time, so a large file on a slow line can
    // continue as long as data moves. The PIN-code lookup sets the exchange limit instead.
    limits.inactivity = kUploadInactivityLimit;
    auto sending = OwnRequest::post(request, multiPart, limits);
    auto result = co_await std::move(sending);
    co_return std::move(result);
}

// Builds a local failure with the same "status_code" key that the status checks read in server
// replies, so callers can handle both alike.
Json failureMap(int statusCode, const char *message)
{
    Json map = Json::object();
    map["status_code"] = statusCode;
    map["message"] = message;
    return map;
}

// Network error texts can carry the address; the log shows it redacted.
QCoro::Task<std::optional<Json>> postMultipartJson(QString url, MultipartForm form, const char *what)
{
    // Stays empty when the request throws and also when the body is not JSON; only the first case
    // is logged. The HTTP status is dropped, so a caller that needs it should use postMultipart.
    // The label is kept as a pointer while waiting, so it must outlive the call, as a string
    // literal does.
    std::optional<Json> decoded;
    try {
        auto sending = postMultipart(std::move(url), std::move(form), false);
        const HttpReply reply = co_await std::move(sending);
        decoded = reply.json();
    } catch (const std::exception &e) {
        logFailure(what, e);
    }
    co_return decoded;
}

void logFailure(const char *what, const std::exception &error)
{
    // Both texts are filled in by a single arg call, so a "%1" inside the error text is printed as
    // it stands and not replaced.
    qDebug().noquote() << QStringLiteral("[ApiServices] %1 %2")
                              .arg(QLatin1String(what), ApiClient::_sanitizeForLog(QString::fromUtf8(error.what())));
}

// The trimmed context title, when there is one to send.
std::optional<QString> contextTitle(const std::optional<QString> &title)
{
    if (!title)
        return std::nullopt;
    const QString trimmed = title->trimmed();
    // " Algebra " gives "Algebra", and a title of spaces gives std::nullopt, which makes the
    // callers leave the field out.
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

bool hasAttachment(const std::optional<QString> &path)
{
    // Decides between the upload and the JSON branch. A path of spaces counts as none; the path
    // itself is not altered, and whether the file exists is not tested here.
    return path && !path->trimmed().isEmpty();
}

QCoro::Task<std::optional<Json>> dataMapRequest(QString url, Json body)
{
    // The token read is inside the handler too, so its failure also ends as std::nullopt. Nothing
    // is logged, and the caller cannot tell the causes apart.
    try {
        auto tokenRead = TokenSource::readOrNone();
        const auto token = co_await std::move(tokenRead);
        if (!token)
            co_return std::nullopt;
        auto sending = ApiClient::postData(url, tokenHeaders(token), text(body));
        auto result = co_await std::move(sending);
        co_return ApiReplies::dataMap(std::move(result));
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
}

Json packageBody(qint64 packageId)
{
    Json body = Json::object();
    body["package_id"] = packageId;
    return body;
}

Json refBody(qint64 refId, const QString &kind)
{
    Json body = Json::object();
    // The id is sent as a number. The upload branch of sendDoubt writes the same two fields
    // itself, as text, so renaming a key here means changing it there as well.
    body["ref_id"] = refId;
    body["type"] = utf8(kind);
    return body;
}

} // namespace ApiServicesRequests
