/*
 * Gives the app one coroutine for each backend operation: it builds a JSON or multipart body,
 * awaits the stored token where one is used, sends the request and shapes the answer. JSON calls
 * go through ApiClient, while uploads and the public PIN-code lookup go through OwnRequest. The
 * helpers in the first unnamed namespace carry this path, and CachePlan tells the cached variants
 * how old a stored copy may be. Operations returning an envelope mostly let exceptions reach the
 * caller; those returning a bool, number, list or optional catch standard exceptions and give a
 * neutral value. No state is kept here between calls.
 */
#include "app/restapi/api_services.h"

#include "app/context/app_engine.h"
#include "app/restapi/api_client.h"
#include "app/restapi/api_replies.h"
#include "app/restapi/api_url.h"
#include "app/restapi/multipart_form.h"
#include "app/restapi/own_request.h"
#include "app/restapi/service_support.h"
#include "platform/json/json_values.h"

#include <QDateTime>
#include <QDebug>
#include <QHttpMultiPart>
#include <QUrl>

#include <chrono>

using Headers = ApiHeaders;

namespace {

// Uploads and other own requests end when nothing moves for this long; a cap on the whole exchange
// would cut large uploads on slow links.
constexpr std::chrono::milliseconds kUploadInactivityLimit { 120000 };
// Each address of the public PIN-code service gets this long for the whole exchange.
constexpr std::chrono::milliseconds kPincodeLimit { 8000 };

// Used when the running program's version cannot be read.
const QString kFallbackAppVersion = QStringLiteral("1.5.10");
const QString kFallbackBuildNumber = QStringLiteral("47");

// The public postal PIN-code service: the host is a setting; tests point each address elsewhere.
const char *const kDefaultPincodeHost = "api.postalpincode.in";

// The full override wins, then the host variable, then the default host. An override is returned
// exactly as set, so it must carry its own scheme and should not end in a slash, because the
// caller appends a path that starts with one. The host variable replaces the host part alone and
// keeps the scheme passed in. A variable set to empty text counts as unset.
QString pincodeBase(const char *overrideVariable, const QString &scheme)
{
    const QString full = qEnvironmentVariable(overrideVariable);
    if (!full.isEmpty())
        return full;
    QString host = qEnvironmentVariable("KESTOVAR_PINCODE_HOST");
    if (host.isEmpty())
        host = QString::fromLatin1(kDefaultPincodeHost);
    return scheme + QStringLiteral("://") + host;
}

// A missing token yields the literal text "Bearer null", so the request still goes out and the
// server answers it. Operations that must not be sent without a token therefore have to test for
// it themselves before they build headers.
QString bearer(const std::optional<QString> &token)
{
    return QStringLiteral("Bearer ") + token.value_or(QStringLiteral("null"));
}

// Fixes the content type to JSON, so these headers do not suit a multipart body, whose content
// type must also carry the boundary. postMultipart sets its own headers for that reason.
Headers tokenHeaders(const std::optional<QString> &token)
{
    return { { QStringLiteral("Authorization"), bearer(token) },
        { QStringLiteral("Content-Type"), QStringLiteral("application/json") } };
}

// Leaves out Authorization, for calls that can run before anyone has signed in, such as login, the
// OTP steps, registration and the splash slides.
Headers publicHeaders()
{
    return { { QStringLiteral("Content-Type"), QStringLiteral("application/json") } };
}

QString text(const Json &body)
{
    return toQString(dumpJson(body));
}

// JSON strings here hold UTF-8, and toStdString converts to UTF-8 whatever the system locale, so
// names and messages in Indian scripts survive. Text that comes from a QString should pass through
// this before it enters a body.
std::string utf8(const QString &value)
{
    return value.toStdString();
}

// Keeps the key in the body with an explicit null when there is no id, so a missing subTopicId is
// sent as "sub_topic_id": null. Fields that are optional in the other sense, such as content_type
// or coupon_code, are left out of the body instead; the two forms are not interchangeable for a
// server that tells them apart.
Json idOrNull(const std::optional<qint64> &id)
{
    return id ? Json(*id) : Json(nullptr);
}

EnvelopeReply envelopeReply(const ApiEnvelope &envelope)
{
    return EnvelopeReply::fromEnvelope(envelope);
}

// An envelope reply in the shape of a raw reply, for operations that answer either.
HttpReply asHttpReply(const EnvelopeReply &reply)
{
    HttpReply result;
    result.statusCode = reply.statusCode;
    // Header names and values are text in the envelope reply and bytes in the raw one, so each
    // pair is converted to UTF-8. Appending keeps the pairs in the order in which they are read.
    for (const auto &[name, value] : reply.headers)
        result.headers.append({ name.toUtf8(), value.toUtf8() });
    result.body = reply.body;
    return result;
}

// One path segment built from outside text, percent-encoded so it cannot change the path.
QString segment(const QString &value)
{
    // Letters, digits, "-", ".", "_" and "~" stay as they are and other bytes become percent
    // codes, so "11/01" turns into "11%2F01" and stays one segment. The encoded result is pure
    // ASCII, which is why fromLatin1 loses nothing.
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

// Starts the query with "?", so the path passed in must not have a query already. The number is
// appended as given, without a lower bound: page 2 ends the address in "?page=2".
QString page(const QString &path, int pageNumber)
{
    return path + QStringLiteral("?page=") + QString::number(pageNumber);
}

// Token headers, JSON body, envelope reply.
QCoro::Task<EnvelopeReply> postWithToken(QString url, std::optional<Json> body)
{
    auto tokenRead = ServiceSupport::storedToken();
    const auto token = co_await std::move(tokenRead);
    // No body and an empty body are different requests. getAllChatList passes nullopt, so postData
    // receives no text, while joinLiveClass passes an empty JSON object, which is serialised and
    // sent.
    std::optional<QString> bodyText;
    if (body)
        bodyText = text(*body);
    auto sending = ApiClient::postData(url, tokenHeaders(token), bodyText);
    auto result = co_await std::move(sending);
    co_return envelopeReply(std::move(result));
}

// Parameters are taken by value on purpose: callers store the task and await it in the next
// statement, when temporaries such as the built address are already gone. The coroutine frame owns
// its copies, whereas reference parameters would dangle after the first suspension. The same holds
// for the other coroutine helpers here.
QCoro::Task<EnvelopeReply> postPublic(QString url, Json body)
{
    auto sending = ApiClient::postData(url, publicHeaders(), text(body));
    auto result = co_await std::move(sending);
    co_return envelopeReply(std::move(result));
}

// Reads the token anew for each call, so a sign-in or sign-out between two calls shows in the next
// one. The answer is fetched without a CachePlan; getCachedWithToken is the counterpart that takes
// one.
QCoro::Task<EnvelopeReply> getWithToken(QString url)
{
    auto tokenRead = ServiceSupport::storedToken();
    const auto token = co_await std::move(tokenRead);
    auto sending = ApiClient::getData(url, tokenHeaders(token));
    auto result = co_await std::move(sending);
    co_return envelopeReply(std::move(result));
}

// The time-to-live and options of one cached call.
struct CachePlan {
    // Both builders below overwrite the zero with a plain count of seconds, so 120 means two
    // minutes.
    std::chrono::seconds ttl { 0 };
    ApiCacheOptions options;
};

// A caller's options; a background refresh also lets a stored copy of any age answer at once.
CachePlan cacheFor(int ttlSeconds, const ApiServices::CacheOptions &options)
{
    CachePlan plan;
    plan.ttl = std::chrono::seconds(ttlSeconds);
    plan.options.forceRefresh = options.forceRefresh;
    // Two options follow the one flag, so a plan built here cannot accept an expired copy without
    // also asking for the refresh that replaces it. The callback is passed along in either case.
    plan.options.allowExpiredCache = options.refreshInBackground;
    plan.options.refreshInBackground = options.refreshInBackground;
    plan.options.onBackgroundRefresh = options.onBackgroundRefresh;
    return plan;
}

// forceRefresh on: network first, the stored copy only when the network gives no cacheable success.
CachePlan forcedCache(int ttlSeconds, bool forceRefresh = true)
{
    // The default argument asks for the network first. Passing false gives an ordinary cached plan
    // instead, in which just the lifetime differs from the default options: no expired copy is
    // requested and no refresh callback is set.
    CachePlan plan;
    plan.ttl = std::chrono::seconds(ttlSeconds);
    plan.options.forceRefresh = forceRefresh;
    return plan;
}

QCoro::Task<Json> getCached(QString url, Headers headers, CachePlan plan)
{
    // getDataCached has no separate parameter for headers, so they travel inside the options. This
    // has to happen before the options are moved into the call, or the request would go out
    // without its Authorization header.
    plan.options.headers = std::move(headers);
    auto sending = ApiClient::getDataCached(url, plan.ttl, std::move(plan.options));
    auto result = co_await std::move(sending);
    co_return std::move(result);
}

QCoro::Task<Json> postCached(QString url, QString body, Headers headers, CachePlan plan)
{
    // The POST variant takes the headers as an argument of its own, so unlike in getCached the
    // headers field of the options stays unset.
    auto sending = ApiClient::postDataCached(url, body, std::move(headers), plan.ttl, std::move(plan.options));
    auto result = co_await std::move(sending);
    co_return std::move(result);
}

// Stored and fresh answers both pass through envelopeReply, so an operation can switch between
// this and postWithToken without changing its return type. As there, a missing token does not stop
// the call.
QCoro::Task<EnvelopeReply> postCachedWithToken(QString url, Json body, CachePlan plan)
{
    auto tokenRead = ServiceSupport::storedToken();
    const auto token = co_await std::move(tokenRead);
    auto sending = postCached(url, text(body), tokenHeaders(token), std::move(plan));
    auto result = co_await std::move(sending);
    co_return envelopeReply(std::move(result));
}

QCoro::Task<EnvelopeReply> getCachedWithToken(QString url, CachePlan plan)
{
    auto tokenRead = ServiceSupport::storedToken();
    const auto token = co_await std::move(tokenRead);
    auto sending = getCached(url, tokenHeaders(token), std::move(plan));
    auto result = co_await std::move(sending);
    co_return envelopeReply(std::move(result));
}

// A multipart POST with the bearer token (and Accept when asked); the content type with its boundary
// comes from the body.
QCoro::Task<HttpReply> postMultipart(QString url, MultipartForm form, bool withAccept)
{
    auto tokenRead = ServiceSupport::storedToken();
    const auto token = co_await std::move(tokenRead);
    QHttpMultiPart *multiPart = form.build(); // throws before anything is sent
    // No await stands between building the multipart object and handing it to post, so the
    // coroutine cannot be suspended, or dropped by its owner, while it alone holds the raw
    // pointer. Keep it that way when adding steps here.
    QNetworkRequest request { QUrl(url) };
    request.setRawHeader("Authorization", bearer(token).toUtf8());
    if (withAccept)
        request.setRawHeader("Accept", "application/json");
    OwnRequest::Limits limits;
    // Sets the inactivity limit and leaves the exchange limit alone: an upload may take longer
    // than 120 seconds in total as long as data keeps moving. lookupPincode does the reverse with
    // its short requests.
    limits.inactivity = kUploadInactivityLimit;
    auto sending = OwnRequest::post(request, multiPart, limits);
    auto result = co_await std::move(sending);
    co_return std::move(result);
}

// Builds a local failure with the same two keys that updateProfileMain uses for a server error, so
// callers read status_code and message without knowing which side failed. There is no data key, so
// callers must not count on one.
Json failureMap(int statusCode, const char *message)
{
    Json map = Json::object();
    map["status_code"] = statusCode;
    map["message"] = message;
    return map;
}

// Network error texts can carry the address; the log shows it redacted.
void logFailure(const char *what, const std::exception &error)
{
    // Both values go into a single arg call, which fills the markers in one pass. With two chained
    // calls, a "%2" inside the first inserted text would be taken for a marker and replaced.
    qDebug().noquote() << QStringLiteral("[ApiServices] %1 %2")
                              .arg(QLatin1String(what), ApiClient::_sanitizeForLog(QString::fromUtf8(error.what())));
}

// The trimmed context title, when there is one to send.
std::optional<QString> contextTitle(const std::optional<QString> &title)
{
    // Missing, empty and blank titles all end as no value, so the callers leave out context_title
    // instead of sending an empty one. "  Algebra " becomes "Algebra" and "   " becomes nothing.
    if (!title)
        return std::nullopt;
    const QString trimmed = title->trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

// Chooses the route in sendDoubt and createSupportTicket: true leads to a multipart upload, false
// to a plain JSON post. A path made up of spaces counts as no attachment.
bool hasAttachment(const std::optional<QString> &path)
{
    return path && !path->trimmed().isEmpty();
}

} // namespace

// ---- Sign-in, registration and passwords ----

QCoro::Task<EnvelopeReply> ApiServices::login(QString identifier, QString password)
{
    Json body = Json::object();
    body[identifier.contains(QLatin1Char('@')) ? "email" : "mobile"] = utf8(identifier);
    body["password"] = utf8(password);
    auto sending = postPublic(ApiUrl::endpoint(ApiPath::login), body);
    auto result = co_await std::move(sending);
    co_return std::move(result);
}

QCoro::Task<EnvelopeReply> ApiServices::otpVerify(QString mobile, QString otp)
{
    Json body = Json::object();
    body["mobile"] = utf8(mobile);
    body["otp"] = utf8(otp);
    auto sending = postPublic(ApiUrl::endpoint(ApiPath::otpVerify), body);
    auto result = co_await std::move(sending);
    co_return std::move(result);
}

QCoro::Task<EnvelopeReply> ApiServices::mobileOtpSend(QString mobile)
{
    Json body = Json::object();
    body["mobile"] = utf8(mobile);
    // Shares its endpoint with passwordReset. The absence of a type key is what sets this request
    // apart, so adding one here would change which of the two requests the server sees.
    auto sending = postPublic(ApiUrl::endpoint(ApiPath::otpResend), body);
    auto result = co_await std::move(sending);
    co_return std::move(result);
}

QCoro::Task<EnvelopeReply> ApiServices::passwordReset(QString mobile)
{
    Json body = Json::object();
    body["mobile"] = utf8(mobile);
    // Marks the request as a forgotten password; without this line the body would be the same as
    // the one from mobileOtpSend.
    body["type"] = "forgot";
    auto sending = postPublic(ApiUrl::endpoint(ApiPath::otpResend), body);
    auto result = co_await std::move(sending);
    co_return std::move(result);
}

QCoro::Task<EnvelopeReply> ApiServices::registerApi(QString name, QString email, QString mobile, QString password)
{
    Json body = Json::object();
    body["name"] = utf8(name);
    body["email"] = utf8(email);
    body["mobile"] = utf8(mobile);
    body["password"] = utf8(password);
    auto sending = postPublic(ApiUrl::endpoint(ApiPath::registration), body);
    auto result = co_await std::move(sending);
    co_return std::move(result);
}

QCoro::Task<EnvelopeReply> ApiServices::passwordSet(QString password)
{
    auto tokenRead = ServiceSupport::storedToken();
    const auto token = co_await std::move(tokenRead);
    // Most token calls go out as "Bearer null" when nothing is stored, but this one refuses, and
    // it treats an empty token like a missing one. The check comes before the body is built, so no
    // password is sent. The exception reaches the caller when the task is awaited, and the caller
    // has to handle it.
    if (!token || token->isEmpty())
        throw ApiServicesError("Authentication token not found");
    Json body = Json::object();
    body["password"] = utf8(password);
    auto sending = ApiClient::postData(ApiUrl::endpoint(ApiPath::passwordSet), tokenHeaders(token), text(body));
    auto result = co_await std::move(sending);
    co_return envelopeReply(std::move(result));
}

// ---- Profile ----

QCoro::Task<EnvelopeReply> ApiServices::getProfile(bool forceRefresh)
{
    auto tokenRead = ServiceSupport::storedToken();
    const auto token = co_await std::move(tokenRead);
    Headers headers = tokenHeaders(token);
    if (forceRefresh) {
        // Bypass any cache between the client and the server.
        headers.append({ QStringLiteral("Cache-Control"), QStringLiteral("no-cache") });
        headers.append({ QStringLiteral("Pragma"), QStringLiteral("no-cache") });
        // The current time in milliseconds since 1970 gives the header a value that changes from
        // one forced refresh to the next, so two such requests are not identical.
        headers.append({ QStringLiteral("X-Profile-Refresh"), QString::number(QDateTime::currentMSecsSinceEpoch()) });
    }
    // The profile is read with a POST that has no body; the server identifies the user by the
    // token alone. The headers are built here instead of through postWithToken because a forced
    // refresh adds to them.
    auto sending = ApiClient::postData(ApiUrl::endpoint(ApiPath::profileGet), headers, std::nullopt);
    auto result = co_await std::move(sending);
    co_return envelopeReply(std::move(result));
}

// Returns the decoded answer whatever the HTTP status was, so a caller must look inside the JSON
// to learn whether the update worked. The local 500 map appears just when a standard exception was
// caught or the body was not JSON.
QCoro::Task<Json> ApiServices::updateProfile(QString name, QString dob, QString gender, QString state, QString city,
    QString pinCode, QString address, QString fatherName)
{
    MultipartForm form;
    form.addText(QStringLiteral("name"), name);
    form.addText(QStringLiteral("dob"), dob);
    form.addText(QStringLiteral("gender"), gender);
    form.addText(QStringLiteral("state"), state);
    form.addText(QStringLiteral("city"), city);
    form.addText(QStringLiteral("pin_code"), pinCode);
    form.addText(QStringLiteral("address"), address);
    form.addText(QStringLiteral("father_name"), fatherName);
    // Declared outside the try block so that one test after it covers both ways of failing: an
    // exception leaves it empty, and so does a body that cannot be decoded.
    std::optional<Json> decoded;
    try {
        auto sending = postMultipart(ApiUrl::endpoint(ApiPath::profileUpdate), form, false);
        auto result = co_await std::move(sending);
        decoded = result.json();
    } catch (const std::exception &e) {
        logFailure("updateProfile failed:", e);
    }
    co_return decoded ? *decoded : failureMap(500, "Something went Wrong!");
}

// Posts to the same endpoint as updateProfile, with mobile, otp and email added, but does look at
// the HTTP status. A 200 returns the body unchanged. Another status with a JSON object is reduced
// to two keys: 422 with a message "Invalid OTP" and further fields comes back as status_code 422
// and that message, and the other fields are dropped. Anything else gives the generic failure.
QCoro::Task<Json> ApiServices::updateProfileMain(QString name, QString mobile, QString otp, QString dob, QString gender,
    QString email, QString state, QString city, QString pinCode, QString address, QString fatherName)
{
    MultipartForm form;
    form.addText(QStringLiteral("name"), name);
    form.addText(QStringLiteral("mobile"), mobile);
    form.addText(QStringLiteral("otp"), otp);
    form.addText(QStringLiteral("dob"), dob);
    form.addText(QStringLiteral("gender"), gender);
    form.addText(QStringLiteral("email"), email);
    form.addText(QStringLiteral("state"), state);
    form.addText(QStringLiteral("city"), city);
    form.addText(QStringLiteral("pin_code"), pinCode);
    form.addText(QStringLiteral("address"), address);
    form.addText(QStringLiteral("father_name"), fatherName);
    // Built before the try block because three exits return it: a body that is not JSON, an error
    // answer that is not an object, and a caught exception.
    const Json failed = failureMap(500, "Something went wrong");
    try {
        auto sending = postMultipart(ApiUrl::endpoint(ApiPath::profileUpdate), form, true);
        const HttpReply reply = co_await std::move(sending);
        const std::optional<Json> decoded = reply.json();
        if (!decoded)
            co_return failed;
        if (reply.statusCode == 200)
            co_return *decoded;
        if (!decoded->is_object())
            co_return failed;
        Json result = Json::object();
        result["status_code"] = reply.statusCode;
        // A missing message and a null one are treated alike and replaced by a default text, so
        // the result has a message that is not null. A message of another JSON type is passed on
        // as it came.
        const auto message = decoded->find("message");
        if (message != decoded->end() && !message->is_null())
            result["message"] = *message;
        else
            result["message"] = "Update failed";
        co_return result;
    } catch (const std::exception &e) {
        logFailure("updateProfileMain failed:", e);
    }
    co_return failed;
}

QCoro::Task<Json> ApiServices::updateProfileImg(QString imagePath)
{
    MultipartForm form;
    // An empty path adds no file part, yet the request is still sent. The file is opened for
    // sending later, so a path is taken as given here.
    if (!imagePath.isEmpty())
        form.addFile(QStringLiteral("profile"), imagePath);
    std::optional<Json> decoded;
    try {
        auto sending = postMultipart(ApiUrl::endpoint(ApiPath::profileImageUpdate), form, false);
        auto result = co_await std::move(sending);
        decoded = result.json();
    } catch (const std::exception &e) {
        logFailure("updateProfileImg failed:", e);
    }
    if (decoded)
        co_return *decoded;
    // This fallback reports failure through a boolean "status", not through the status_code that
    // the other profile updates use. Code that handles both kinds must test the right key for
    // each.
    Json failed = Json::object();
    failed["status"] = false;
    failed["message"] = "Something went Wrong!";
    co_return failed;
}

QCoro::Task<Json> ApiServices::sendEmailVerification(QString email)
{
    try {
        // Reading the token is inside the try block too, so a failure there ends in the same 500
        // map as a network error. On success the envelope is returned as plain JSON, not wrapped
        // in an EnvelopeReply.
        auto tokenRead = ServiceSupport::storedToken();
        const auto token = co_await std::move(tokenRead);
        Json body = Json::object();
        body["email"] = utf8(email);
        auto sending
            = ApiClient::postData(ApiUrl::endpoint(ApiPath::emailVerificationSend), tokenHeaders(token), text(body));
        auto result = co_await std::move(sending);
        co_return std::move(result);
    } catch (const std::exception &e) {
        logFailure("sendEmailVerification failed:", e);
    }
    co_return failureMap(500, "Unable to send verification email");
}

// Asks the backend first and turns to the public service if that gives no success. The public
// addresses are tried one after the other with 8 seconds each, so a caller may wait about 16
// seconds on top of the backend call before the failure map arrives. The first usable answer ends
// the search.
QCoro::Task<Json> ApiServices::lookupPincode(QString pinCode)
{
    try {
        auto tokenRead = ServiceSupport::storedToken();
        const auto token = co_await std::move(tokenRead);
        Json body = Json::object();
        body["pin_code"] = utf8(pinCode);
        auto sending1 = ApiClient::postData(ApiUrl::endpoint(ApiPath::pincodeLookup), tokenHeaders(token), text(body));
        Json envelope = co_await std::move(sending1);
        // An answer that arrives but reports no success is not returned to the caller. Control
        // falls out of the try block and goes on to the public addresses, just as it does after an
        // exception.
        if (ApiReplies::isSuccess(envelope))
            co_return envelope;
    } catch (const std::exception &e) {
        logFailure("pincode lookup on the backend failed:", e);
    }

    // The public service, one address after the other.
    const QString pin = segment(pinCode);
    // The two entries differ in more than the scheme: the second has an extra "/api" in its path.
    // Each has its own override variable, and the list order is the order of the attempts.
    const QStringList addresses {
        pincodeBase("KESTOVAR_PINCODE_HTTPS_BASE", QStringLiteral("https")) + QStringLiteral("/pincode/") + pin,
        pincodeBase("KESTOVAR_PINCODE_HTTP_BASE", QStringLiteral("http")) + QStringLiteral("/api/pincode/") + pin,
    };
    for (const QString &address : addresses) {
        try {
            OwnRequest::Limits limits;
            // Limits the exchange as a whole, so a server that keeps sending a little at a time
            // cannot hold up the next address for longer than kPincodeLimit.
            limits.exchange = kPincodeLimit;
            auto sending2 = OwnRequest::get(QNetworkRequest(QUrl(address)), limits);
            const HttpReply reply = co_await std::move(sending2);
            if (reply.statusCode != 200 || reply.body.trimmed().isEmpty())
                continue;
            const std::optional<Json> payload = parseJson(reply.body.trimmed());
            if (!payload)
                continue;
            // Receives the PIN code as typed, not the percent-encoded form used in the address. An
            // empty result means the payload was of no use, and the loop moves on to the next
            // address.
            if (auto normalised = _normalisePostOfficePincodePayload(*payload, pinCode))
                co_return *normalised;
        } catch (const std::exception &e) {
            // Caught inside the loop, so a failed first address is logged and the second still
            // gets its turn. A try block around the whole loop would end the search at the first
            // error.
            logFailure("public pincode lookup failed:", e);
        }
    }
    co_return failureMap(500, "City and state could not be auto-filled. Please enter manually.");
}

// Forwards to ApiReplies and keeps its contract: an empty optional stands for a payload that could
// not be turned into an answer, which lookupPincode reads as a reason to try further.
std::optional<Json> ApiServices::_normalisePostOfficePincodePayload(const Json &payload, const QString &pinCode)
{
    return ApiReplies::normalisePostOfficePincodePayload(payload, pinCode);
}

// ---- App settings, splash slides and information pages ----

QCoro::Task<EnvelopeReply> ApiServices::getAppSetting(bool forceRefresh)
{
    // Twenty seconds is the shortest lifetime used here, so changed settings show up soon even
    // without a forced refresh.
    auto sending = getCachedWithToken(ApiUrl::endpoint(ApiPath::commanSettingGet), forcedCache(20, forceRefresh));
    auto result = co_await std::move(sending);
    co_return std::move(result);
}

QCoro::Task<EnvelopeReply> ApiServices::splashScreen()
{
    // Needs no token, so the slides can load before sign-in. The false turns off the network-first
    // order and, with an hour as the lifetime, lets a stored copy serve repeated starts.
    auto sending = getCached(ApiUrl::endpoint(ApiPath::splashScreenGet), publicHeaders(), forcedCache(3600, false));
    auto result = co_await std::move(sending);
    co_return envelopeReply(std::move(result));
}

QCoro::Task<EnvelopeReply> ApiServices::getCmsPage(QString slug)
{
    // A slug for which no address can be formed is answered locally with a bad-request envelope.
    // The caller sees an ordinary envelope reply and no request is made.
    const std::optional<QString> url = ApiUrl::informationPage(slug);
    if (!url)
        co_return envelopeReply(ApiEnvelopes::badRequest());
    auto sending = getWithToken(*url);
    auto result = co_await std::move(sending);
    co_return std::move(result);
}

// ---- Notifications ----

QCoro::Task<EnvelopeReply> ApiServices::getNotification(int pageNumber)
{
    auto sending = getWithToken(page(ApiUrl::endpoint(ApiPath::notificationGet), pageNumber));
    auto result = co_await std::move(sending);
    co_return std::move(result);
}

QCoro::Task<bool> ApiServices::markNotificationOpen(qint64 notificationId)
{
    auto sending = _postNotificationState(notificationId);
    auto result = co_await std::move(sending);
    co_return std::move(result);
}

// False stands for several cases at once: an id below 1, no stored token, an answer without
// success, or a caught exception. Callers cannot tell them apart and get no log entry.
// markNotificationOpen passes the result on unchanged.
QCoro::Task<bool> ApiServices::_postNotificationState(qint64 notificationId)
{
    try {
        // Tested before the token is read, so an id of 0 ends the call without any awaiting or
        // network use.
        if (notificationId < 1)
            co_return false;
        auto tokenRead = ServiceSupport::storedToken();
        const auto token = co_await std::move(tokenRead);
        if (!token)
            co_return false;
        Json body = Json::object();
        body["notification_id"] = notificationId;
        auto sending
            = ApiClient::postData(ApiUrl::endpoint(ApiPath::notificationOpen), tokenHeaders(token), text(body));
        auto result = co_await std::move(sending);
        co_return ApiReplies::isSuccess(std::move(result));
    } catch (const std::exception &) {
        co_return false;
    }
}

QCoro::Task<bool> ApiServices::markAllNotificationsRead()
{
    try {
        auto tokenRead = ServiceSupport::storedToken();
        const auto token = co_await std::move(tokenRead);
        if (!token)
            co_return false;
        // There are no parameters to send, but the body is still a valid empty JSON object, which
        // matches the JSON content type in the headers.
        auto sending = ApiClient::postData(
            ApiUrl::endpoint(ApiPath::notificationMarkAllRead), tokenHeaders(token), QStringLiteral("{}"));
        auto result = co_await std::move(sending);
        co_return ApiReplies::isSuccess(std::move(result));
    } catch (const std::exception &) {
        co_return false;
    }
}

// An empty optional covers a missing token as well as a caught exception, so the caller should
// read it as "not known" and not as a count of zero.
QCoro::Task<std::optional<Json>> ApiServices::getNotificationUnreadSummary()
{
    try {
        auto tokenRead = ServiceSupport::storedToken();
        const auto token = co_await std::move(tokenRead);
        if (!token)
            co_return std::nullopt;
        auto sending = ApiClient::getData(ApiUrl::endpoint(ApiPath::notificationUnreadSummary), tokenHeaders(token));
        auto result = co_await std::move(sending);
        co_return ApiReplies::dataObject(std::move(result));
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
}

// ---- Categories and packages ----

QCoro::Task<EnvelopeReply> ApiServices::getCategoryList(QString kind, CacheOptions options)
{
    Json body = Json::object();
    body["select_course_test_free_paid"] = utf8(kind);
    // The caller's options decide whether an expired copy may be shown first and refreshed behind
    // it; the two minutes apply to the stored copy itself.
    auto sending = postCachedWithToken(ApiUrl::endpoint(ApiPath::categoryGetAcPackage), body, cacheFor(120, options));
    auto result = co_await std::move(sending);
    co_return std::move(result);
}

QCoro::Task<EnvelopeReply> ApiServices::getAllVideoPackage(qint64 categoryId, CacheOptions options)
{
    Json body = Json::object();
    body["category_id"] = categoryId;
    auto sending = postCachedWithToken(ApiUrl::endpoint(ApiPath::allVideoPackage), body, cacheFor(30, options));
    auto result = co_await std::move(sending);
    co_return std::move(result);
}

// Takes a plain flag where getAllVideoPackage takes CacheOptions. The plan comes from forcedCache,
// so no background refresh is requested and there is no callback to tell the caller about newer
// data.
QCoro::Task<EnvelopeReply> ApiServices::getAllFreeVideoPackage(qint64 categoryId, bool forceRefresh)
{
    Json body = Json::object();
    body["category_id"] = categoryId;
    auto sending
        = postCachedWithToken(ApiUrl::endpoint(ApiPath::allFreeVideoPackage), body, forcedCache(30, forceRefresh));
    auto result = co_await std::move(sending);
    co_return std::move(result);
}

QCoro::Task<EnvelopeReply> ApiServices::getTestBatchVideoPackage(qint64 categoryId, CacheOptions options)
{
    Json body = Json::object();
    body["category_id"] = categoryId;
    auto sending
        = postCachedWithToken(ApiUrl::endpoint(ApiPath::allTestBatchVideoPackage), body, cacheFor(30, options));
    auto result = co_await std::move(sending);
    co_return std::move(result);
}

// ---- Subjects, sub-topics and lessons ----

QCoro::Task<EnvelopeReply> ApiServices::topicSubjectList(
    std::optional<qint64> packageId, std::optional<QString> contentType)
{
    Json body = Json::object();
    body["package_id"] = idOrNull(packageId);
    // Unlike package_id, which is sent as null when absent, this key is left out altogether, so
    // the server can tell "no filter" from a given content type.
    if (contentType)
        body["content_type"] = utf8(*contentType);
    // With the default argument the network is asked each time and the stored copy is a fallback.
    // The list therefore stays current online and can still be shown when a request fails.
    auto sending = postCachedWithToken(ApiUrl::endpoint(ApiPath::topicGet), body, forcedCache(120));
    auto result = co_await std::move(sending);
    co_return std::move(result);
}

QCoro::Task<EnvelopeReply> ApiServices::testBatchTopicSubjectList(std::optional<qint64> testBatchId)
{
    Json body = Json::object();
    // The id of a test batch travels under the key package_id; the endpoint is what tells the
    // server which kind of package is meant. The other test-batch calls below reuse the package
    // field names in the same way.
    body["package_id"] = idOrNull(testBatchId);
    auto sending = postCachedWithToken(ApiUrl::endpoint(ApiPath::testBatchTopicGet), body, forcedCache(120));
    auto result = co_await std::move(sending);
    co_return std::move(result);
}

QCoro::Task<EnvelopeReply> ApiServices::testPackageTopicsList(qint64 testPackageId)
{
    auto sending = getCachedWithToken(ApiUrl::testPackageTopics(testPackageId), forcedCache(120));
    auto result = co_await std::move(sending);
    co_return std::move(result);
}

QCoro::Task<EnvelopeReply> ApiServices::subTopicDataList(std::optional<qint64> topicId, std::optional<qint64> packageId)
{
    Json body = Json::object();
    body["topic_id"] = idOrNull(topicId);
    body["package_id"] = idOrNull(packageId);
    // Subject lists above use a cache plan, but this level is fetched fresh through postWithToken,
    // so a failed request has no stored copy requested as a fallback.
    auto sending = postWithToken(ApiUrl::endpoint(ApiPath::subTopicGet), body);
    auto result = co_await std::move(sending);
    co_return std::move(result);
}

QCoro::Task<EnvelopeReply> ApiServices::testBatchSubTopicDataList(
    std::optional<qint64> topicId, std::optional<qint64> testBatchId)
{
    Json body = Json::object();
    body["topic_id"] = idOrNull(topicId);
    body["package_id"] = idOrNull(testBatchId);
    auto sending = postWithToken(ApiUrl::endpoint(ApiPath::testBatchSubTopicGet), body);
    auto result = co_await std::move(sending);
    co_return std::move(result);
}

QCoro::Task<EnvelopeReply> ApiServices::testPackageSubTopicsList(qint64 topicId, qint64 testPackageId)
{
    // Both arguments are plain 64-bit ids, so swapping them would compile without a warning and
    // ask for the wrong content. The topic comes first and the package second, as in this method's
    // own parameter list.
    auto sending = getWithToken(ApiUrl::testPackageSubTopics(topicId, testPackageId));
    auto result = co_await std::move(sending);
    co_return std::move(result);
}

QCoro::Task<EnvelopeReply> ApiServices::subjectWiseVideoPackageDetail(
    int pageNumber, std::optional<qint64> packageId, std::optional<qint64> topicId, std::optional<qint64> subTopicId)
{
    Json body = Json::object();
    body["id"] = idOrNull(packageId);
    body["topic_id"] = idOrNull(topicId);
    body["sub_topic_id"] = idOrNull(subTopicId);
    // The page number goes into the address while the three ids go into the body. Ids without a
    // value are sent as null, so the body has the same keys on each page.
    auto sending = postWithToken(page(ApiUrl::endpoint(ApiPath::videoPackageDetailGet), pageNumber), body);
    auto result = co_await std::move(sending);
    co_return std::move(result);
}

QCoro::Task<EnvelopeReply> ApiServices::testBatchSubjectWiseVideoPackageDetail(
    int pageNumber, std::optional<qint64> testBatchId, std::optional<qint64> topicId, std::optional<qint64> subTopicId)
{
    Json body = Json::object();
    body["id"] = idOrNull(testBatchId);
    body["topic_id"] = idOrNull(topicId);
    body["sub_topic_id"] = idOrNull(subTopicId);
    auto sending = postWithToken(page(ApiUrl::endpoint(ApiPath::testBatchVideoPackageDetailGet), pageNumber), body);
    auto result = co_await std::move(sending);
    co_return std::move(result);
}

QCoro::Task<EnvelopeReply> ApiServices::testPackageContentsList(qint64 subTopicId, qint64 testPackageId)
{
    // Same order rule as for the sub-topics: the narrower id first, then the package.
    auto sending = getWithToken(ApiUrl::testPackageContents(subTopicId, testPackageId));
    auto result = co_await std::move(sending);
    co_return std::move(result);
}

// ---- Home, tickers and search ----

QCoro::Task<EnvelopeReply> ApiServices::homePage(CacheOptions options)
{
    auto sending = getCachedWithToken(ApiUrl::endpoint(ApiPath::homePage), cacheFor(45, options));
    auto result = co_await std::move(sending);
    co_return std::move(result);
}

// Texts for a screen are an extra, so a failure must not disturb it: a standard exception becomes
// an empty list, which looks the same as having nothing to show. A missing token does not stop
// this request.
QCoro::Task<QStringList> ApiServices::getAppMarquees(qint64 packageId, QString screenType)
{
    try {
        auto tokenRead = ServiceSupport::storedToken();
        const auto token = co_await std::move(tokenRead);
        Json body = Json::object();
        body["screen_type"] = utf8(screenType);
        // Zero or a negative number means that no package is involved, and the key is then left
        // out, so the server gets the screen type alone.
        if (packageId > 0)
            body["package_id"] = packageId;
        auto sending = postCached(
            ApiUrl::endpoint(ApiPath::appMarquees), text(body), tokenHeaders(token), forcedCache(120, false));
        auto result = co_await std::move(sending);
        co_return ApiReplies::marqueeTexts(std::move(result));
    } catch (const std::exception &) {
        co_return QStringList {};
    }
}

QCoro::Task<EnvelopeReply> ApiServices::getSearch(QString search)
{
    Json body = Json::object();
    body["search"] = utf8(search);
    auto sending = postWithToken(ApiUrl::endpoint(ApiPath::testSeriesListFilter), body);
    auto result = co_await std::move(sending);
    co_return std::move(result);
}

// ---- Video progress ----

QCoro::Task<QMap<qint64, qint64>> ApiServices::getPackageVideoPositions(qint64 packageId)
{
    try {
        auto tokenRead = ServiceSupport::storedToken();
        const auto token = co_await std::move(tokenRead);
        // Without a token there is no user whose positions could be fetched, so no request is
        // made. The empty map is also the result of a caught exception, and callers cannot tell
        // that from a package nobody has started.
        if (!token)
            co_return QMap<qint64, qint64> {};
        Json body = Json::object();
        body["package_id"] = packageId;
        auto sending
            = ApiClient::postData(ApiUrl::endpoint(ApiPath::videoProgressPackage), tokenHeaders(token), text(body));
        auto result = co_await std::move(sending);
        co_return ApiReplies::videoPositions(std::move(result));
    } catch (const std::exception &) {
        co_return QMap<qint64, qint64> {};
    }
}

// Zero is returned for a missing token and for a caught exception, so a player can use the result
// directly and start from the beginning if the position cannot be fetched.
QCoro::Task<qint64> ApiServices::getVideoResumePosition(qint64 contentId, qint64 packageId)
{
    try {
        auto tokenRead = ServiceSupport::storedToken();
        const auto token = co_await std::move(tokenRead);
        if (!token)
            co_return 0;
        Json body = Json::object();
        body["content_id"] = contentId;
        body["package_id"] = packageId;
        auto sending
            = ApiClient::postData(ApiUrl::endpoint(ApiPath::videoProgressResume), tokenHeaders(token), text(body));
        auto result = co_await std::move(sending);
        co_return ApiReplies::resumePosition(std::move(result));
    } catch (const std::exception &) {
        co_return 0;
    }
}

// Saving progress is done on a best-effort basis: nothing is returned and standard exceptions end
// in the debug log, so playback is not interrupted. A caller that needs to know whether the
// position was stored cannot learn it from this method.
QCoro::Task<> ApiServices::saveVideoProgress(
    qint64 contentId, qint64 packageId, qint64 watchedSeconds, qint64 durationSeconds)
{
    try {
        auto tokenRead = ServiceSupport::storedToken();
        const auto token = co_await std::move(tokenRead);
        if (!token)
            co_return;
        Json body = Json::object();
        body["content_id"] = contentId;
        body["package_id"] = packageId;
        body["watched_seconds"] = watchedSeconds;
        // A length of zero or less is left out, so a video whose duration is not known yet is not
        // reported as having a length of 0. The log line below still shows the number as passed
        // in.
        if (durationSeconds > 0)
            body["duration_seconds"] = durationSeconds;
        qDebug().noquote() << "[ApiServices.saveVideoProgress] content=" + QString::number(contentId)
                + " package=" + QString::number(packageId) + " watched=" + QString::number(watchedSeconds)
                + " duration=" + QString::number(durationSeconds);
        auto sending
            = ApiClient::postData(ApiUrl::endpoint(ApiPath::videoProgressUpdate), tokenHeaders(token), text(body));
        const Json envelope = co_await std::move(sending);
        qDebug().noquote() << "[ApiServices.saveVideoProgress] result=" + text(envelope);
    } catch (const std::exception &e) {
        qDebug().noquote() << "[ApiServices.saveVideoProgress] error="
                + ApiClient::_sanitizeForLog(QString::fromUtf8(e.what()));
    }
}

// ---- Tests ----

QCoro::Task<EnvelopeReply> ApiServices::getAllPaidTestSeries(qint64 categoryId, CacheOptions options)
{
    Json body = Json::object();
    body["category_id"] = categoryId;
    auto sending
        = postCachedWithToken(ApiUrl::endpoint(ApiPath::allPaidTestSeriesPackage), body, cacheFor(30, options));
    auto result = co_await std::move(sending);
    co_return std::move(result);
}

QCoro::Task<EnvelopeReply> ApiServices::getAllFreeTestSeries(qint64 categoryId, bool forceRefresh)
{
    Json body = Json::object();
    body["category_id"] = categoryId;
    auto sending
        = postCachedWithToken(ApiUrl::endpoint(ApiPath::allFreeTestSeriesPackage), body, forcedCache(30, forceRefresh));
    auto result = co_await std::move(sending);
    co_return std::move(result);
}

QCoro::Task<EnvelopeReply> ApiServices::getFreeTestDetailPackage(qint64 testPackageId)
{
    Json body = Json::object();
    body["id"] = testPackageId;
    auto sending = postWithToken(ApiUrl::endpoint(ApiPath::testPackageDetailGet), body);
    auto result = co_await std::move(sending);
    co_return std::move(result);
}

QCoro::Task<EnvelopeReply> ApiServices::getTestBatchDetailPackage(qint64 testBatchId)
{
    Json body = Json::object();
    body["id"] = testBatchId;
    // Uses the same endpoint as testBatchSubjectWiseVideoPackageDetail, but sends just the id,
    // without topic filters or a page number, and through the cache. A change to that endpoint
    // affects both methods.
    auto sending
        = postCachedWithToken(ApiUrl::endpoint(ApiPath::testBatchVideoPackageDetailGet), body, forcedCache(30));
    auto result = co_await std::move(sending);
    co_return std::move(result);
}

QCoro::Task<EnvelopeReply> ApiServices::getQuestionListData(qint64 testId, QString name, QString email, QString mobile)
{
    Json body = Json::object();
    body["test_series_id"] = testId;
    body["name"] = utf8(name);
    body["email"] = utf8(email);
    body["mobile"] = utf8(mobile);
    auto sending = postWithToken(ApiUrl::endpoint(ApiPath::questionListGet), body);
    auto result = co_await std::move(sending);
    co_return std::move(result);
}

QCoro::Task<EnvelopeReply> ApiServices::verifyTestSeriesPassword(qint64 testId, QString password)
{
    Json body = Json::object();
    body["test_series_id"] = testId;
    body["password"] = utf8(password);
    auto sending = postWithToken(ApiUrl::endpoint(ApiPath::testSeriesPasswordVerify), body);
    auto result = co_await std::move(sending);
    co_return std::move(result);
}

QCoro::Task<EnvelopeReply> ApiServices::getTestSeriesQuestionSolution(qint64 testId)
{
    Json body = Json::object();
    // The key is test_id here and in the rank request, while getQuestionListData and the password
    // check send test_series_id. Copying a body from one group to the other would send the wrong
    // key.
    body["test_id"] = testId;
    auto sending = postWithToken(ApiUrl::endpoint(ApiPath::studentAttendTestSeriesQuestionSolution), body);
    auto result = co_await std::move(sending);
    co_return std::move(result);
}

QCoro::Task<EnvelopeReply> ApiServices::getTestSeriesRank(qint64 testId)
{
    Json body = Json::object();
    body["test_id"] = testId;
    // Asks for a leaderboard limited to 50 entries; the number is fixed here and callers cannot
    // change it.
    body["leaderboard_limit"] = 50;
    auto sending = postWithToken(ApiUrl::endpoint(ApiPath::studentAttendTestSeriesRankGet), body);
    auto result = co_await std::move(sending);
    co_return std::move(result);
}

namespace {

// Data-map operations: nothing without a token (no request), nothing on any failure.
QCoro::Task<std::optional<Json>> dataMapRequest(QString url, Json body)
{
    // The try block covers the token read, the request and the reading of the answer, so callers
    // need no handler for standard exceptions. In contrast to postWithToken, a missing token ends
    // the call before anything is sent.
    try {
        auto tokenRead = ServiceSupport::storedToken();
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

// Reviews and doubts point at their subject with the same pair, a numeric id and a kind, because
// ids alone may repeat between kinds. Callers such as submitReview add their own keys to the
// returned object. Support tickets build theirs separately because their reference id is text.
Json refBody(qint64 refId, const QString &kind)
{
    Json body = Json::object();
    body["ref_id"] = refId;
    body["type"] = utf8(kind);
    return body;
}

} // namespace

// The test package id is sent as package_id, just like the course id below; the endpoint alone
// separates the two leaderboards.
QCoro::Task<std::optional<Json>> ApiServices::getTestSeriesLeaderboard(qint64 testPackageId)
{
    auto sending = dataMapRequest(ApiUrl::endpoint(ApiPath::leaderboardTestSeries), packageBody(testPackageId));
    auto result = co_await std::move(sending);
    co_return std::move(result);
}

QCoro::Task<std::optional<Json>> ApiServices::getCourseLeaderboard(qint64 packageId)
{
    auto sending = dataMapRequest(ApiUrl::endpoint(ApiPath::leaderboardCourse), packageBody(packageId));
    auto result = co_await std::move(sending);
    co_return std::move(result);
}

// ---- Purchases, e-books and favourites ----

QCoro::Task<EnvelopeReply> ApiServices::getPurchaseCourse(int pageNumber, bool forceRefresh)
{
    // The page number is part of the address, so each page of the history is a request of its own
    // with its own 45-second lifetime.
    auto sending = getCachedWithToken(
        page(ApiUrl::endpoint(ApiPath::allPurchaseHistory), pageNumber), forcedCache(45, forceRefresh));
    auto result = co_await std::move(sending);
    co_return std::move(result);
}

QCoro::Task<EnvelopeReply> ApiServices::getPurchaseEbookList()
{
    auto sending = getWithToken(ApiUrl::endpoint(ApiPath::purchaseEbookList));
    auto result = co_await std::move(sending);
    co_return std::move(result);
}

QCoro::Task<EnvelopeReply> ApiServices::getEbookList(int pageNumber, qint64 categoryId)
{
    Json body = Json::object();
    // Zero or less stands for no chosen category. The key is then left out, so the request carries
    // no category filter.
    if (categoryId > 0)
        body["category_id"] = categoryId;
    auto sending = postWithToken(page(ApiUrl::endpoint(ApiPath::ebookList), pageNumber), body);
    auto result = co_await std::move(sending);
    co_return std::move(result);
}

QCoro::Task<EnvelopeReply> ApiServices::favouriteList(QString kind)
{
    Json body = Json::object();
    body["type"] = utf8(kind);
    auto sending = postWithToken(ApiUrl::endpoint(ApiPath::favouriteList), body);
    auto result = co_await std::move(sending);
    co_return std::move(result);
}

QCoro::Task<HttpReply> ApiServices::addFav(qint64 itemId, QStringList kinds)
{
    MultipartForm form;
    form.addText(QStringLiteral("course_package_test_ebook_id"), QString::number(itemId));
    // One kind is sent, the last in the list: "course" followed by "ebook" sends "ebook". The
    // check for an empty list is needed because last() must not be called on one; in that case the
    // form has no type field.
    if (!kinds.isEmpty())
        form.addText(QStringLiteral("type"), kinds.last());
    auto sending = postMultipart(ApiUrl::endpoint(ApiPath::favouriteAdd), form, false);
    auto result = co_await std::move(sending);
    co_return std::move(result);
}

// ---- Checkout ----

QCoro::Task<EnvelopeReply> ApiServices::paymentGetWay(
    qint64 itemId, QString purchaseType, QString couponCode, QString totalAmount)
{
    Json body = Json::object();
    body["test_video_id"] = itemId;
    body["purchase_type"] = utf8(purchaseType);
    // An empty coupon or amount means that none was given, and the key is left out instead of
    // being sent as an empty string. The amount stays text all the way, so no rounding happens on
    // this side.
    if (!couponCode.isEmpty())
        body["coupon_code"] = utf8(couponCode);
    if (!totalAmount.isEmpty())
        body["total_amount"] = utf8(totalAmount);
    auto sending = postWithToken(ApiUrl::endpoint(ApiPath::testCourseEbookOrderGenerate), body);
    auto result = co_await std::move(sending);
    co_return std::move(result);
}

QCoro::Task<EnvelopeReply> ApiServices::couponApply(
    QString couponCode, QString totalAmount, qint64 itemId, QString purchaseType)
{
    Json body = Json::object();
    body["coupon_code"] = utf8(couponCode);
    body["total_amount"] = utf8(totalAmount);
    // The item id is sent under two keys, so an item id of 42 appears as package_id 42 and as
    // test_video_id 42. An id of zero or less leaves out both. Unlike in paymentGetWay, the coupon
    // and the amount are in the body even when they are empty.
    if (itemId > 0) {
        body["package_id"] = itemId;
        body["test_video_id"] = itemId;
    }
    if (!purchaseType.isEmpty())
        body["purchase_type"] = utf8(purchaseType);
    auto sending = postWithToken(ApiUrl::endpoint(ApiPath::couponApply), body);
    auto result = co_await std::move(sending);
    co_return std::move(result);
}

QCoro::Task<EnvelopeReply> ApiServices::verifyPayment(QString orderId, QString paymentId, QString signature)
{
    Json body = Json::object();
    // The three values come from one Razorpay checkout and belong together: the signature is
    // computed over the order id and the payment id. They are passed on unchanged, since altering
    // any of them would make the server's signature check fail.
    body["razorpay_order_id"] = utf8(orderId);
    body["razorpay_payment_id"] = utf8(paymentId);
    body["razorpay_signature"] = utf8(signature);
    auto sending = postWithToken(ApiUrl::endpoint(ApiPath::paymentVerify), body);
    auto result = co_await std::move(sending);
    co_return std::move(result);
}

QCoro::Task<EnvelopeReply> ApiServices::reportPaymentFailure(QString amount, QString couponCode, QString errorCode,
    std::optional<QString> errorMessage, QString orderId, qint64 itemId, QString packageTitle, QString purchaseType,
    std::optional<qint64> purchaseTransactionId)
{
    const AppIdentity identity = appIdentity();
    // Version and build fall back separately. With an empty version and build "52", the report
    // says "1.5.10" and "52".
    const QString version = identity.version.isEmpty() ? kFallbackAppVersion : identity.version;
    const QString build = identity.buildNumber.isEmpty() ? kFallbackBuildNumber : identity.buildNumber;

    Json body = Json::object();
    body["razorpay_order_id"] = utf8(orderId);
    body["razorpay_payment_id"] = ""; // a failed payment has none
    // A missing transaction id is sent as null, while a missing error message two lines further
    // down becomes an empty string, so both keys are present in each report.
    body["purchase_transaction_detail_id"] = idOrNull(purchaseTransactionId);
    body["payment_error_code"] = utf8(errorCode);
    body["payment_error_message"] = utf8(errorMessage.value_or(QString()));
    body["package_id"] = itemId;
    body["package_type"] = utf8(purchaseType);
    body["package_title"] = utf8(packageTitle);
    body["amount"] = utf8(amount);
    body["coupon_code"] = utf8(couponCode);
    body["app_version"] = utf8(version);
    body["build_number"] = utf8(build);
    body["platform"] = "windows";
    body["device_type"] = "windows";

    auto tokenRead = ServiceSupport::storedToken();
    const auto token = co_await std::move(tokenRead);
    Headers headers = tokenHeaders(token);
    // The headers repeat the version and build from the same two variables as the body, so the two
    // places agree. These additions are the reason for building the request here instead of
    // calling postWithToken.
    headers.append({ QStringLiteral("X-App-Version"), version });
    headers.append({ QStringLiteral("X-Build-Number"), build });
    auto sending = ApiClient::postData(ApiUrl::endpoint(ApiPath::paymentFailureReport), headers, text(body));
    auto result = co_await std::move(sending);
    co_return envelopeReply(std::move(result));
}

// ---- Reviews and doubt threads ----

QCoro::Task<EnvelopeReply> ApiServices::getReviews(qint64 refId, QString kind)
{
    auto sending = postWithToken(ApiUrl::endpoint(ApiPath::reviewGet), refBody(refId, kind));
    auto result = co_await std::move(sending);
    co_return std::move(result);
}

QCoro::Task<std::optional<Json>> ApiServices::getMyReviewStatus(qint64 refId, QString kind)
{
    // Goes through dataMapRequest, so a user without a token gets no value and no request is made,
    // whereas getReviews sends its request either way.
    auto sending = dataMapRequest(ApiUrl::endpoint(ApiPath::myReviewStatus), refBody(refId, kind));
    auto result = co_await std::move(sending);
    co_return std::move(result);
}

QCoro::Task<EnvelopeReply> ApiServices::submitReview(qint64 refId, QString kind, int rating, QString review)
{
    // Starts from the same reference pair that getReviews sends, so a review is filed under the id
    // and kind by which it is later looked up.
    Json body = refBody(refId, kind);
    body["rating"] = rating;
    body["review"] = utf8(review);
    auto sending = postWithToken(ApiUrl::endpoint(ApiPath::reviewAdd), body);
    auto result = co_await std::move(sending);
    co_return std::move(result);
}

QCoro::Task<std::optional<Json>> ApiServices::getDoubtThread(qint64 refId, QString kind)
{
    auto sending = dataMapRequest(ApiUrl::endpoint(ApiPath::doubtsThread), refBody(refId, kind));
    auto result = co_await std::move(sending);
    co_return std::move(result);
}

QCoro::Task<bool> ApiServices::sendDoubt(qint64 refId, QString kind, QString message, DoubtOptions options)
{
    try {
        auto tokenRead = ServiceSupport::storedToken();
        const auto token = co_await std::move(tokenRead);
        if (!token)
            co_return false;
        const std::optional<QString> title = contextTitle(options.contextTitle);
        // Both routes lead to the same endpoint with the same field names. A file needs a
        // multipart form, in which the numeric id has to be sent as text; without a file, JSON
        // keeps it a number. A new field must be added to both branches.
        if (hasAttachment(options.attachmentPath)) {
            MultipartForm form;
            form.addText(QStringLiteral("ref_id"), QString::number(refId));
            form.addText(QStringLiteral("type"), kind);
            form.addText(QStringLiteral("message"), message);
            if (title)
                form.addText(QStringLiteral("context_title"), *title);
            form.addFile(QStringLiteral("attachment"), *options.attachmentPath);
            auto sending1 = postMultipart(ApiUrl::endpoint(ApiPath::doubtsSend), form, true);
            auto result1 = co_await std::move(sending1);
            const std::optional<Json> decoded = result1.json();
            // The multipart route yields a raw reply, so it must first be decoded and shown to be
            // an object before isSuccess can judge it; the order of the && operands ensures that.
            // The verdict comes from the body and not from the HTTP status.
            co_return decoded && decoded->is_object() && ApiReplies::isSuccess(*decoded);
        }
        Json body = refBody(refId, kind);
        body["message"] = utf8(message);
        if (title)
            body["context_title"] = utf8(*title);
        auto sending2 = ApiClient::postData(ApiUrl::endpoint(ApiPath::doubtsSend), tokenHeaders(token), text(body));
        auto result2 = co_await std::move(sending2);
        co_return ApiReplies::isSuccess(std::move(result2));
    } catch (const std::exception &e) {
        // An error on either route, including one raised while the form is built, is logged and
        // becomes false, so the caller cannot tell a file problem from a network problem.
        logFailure("sendDoubt failed:", e);
        co_return false;
    }
}

// ---- Support tickets ----

QCoro::Task<EnvelopeReply> ApiServices::getAllChatList()
{
    auto sending = postWithToken(ApiUrl::endpoint(ApiPath::allChatList), std::nullopt);
    auto result = co_await std::move(sending);
    co_return std::move(result);
}

QCoro::Task<EnvelopeReply> ApiServices::getSupportTicket(QString refId, QString kind)
{
    Json body = Json::object();
    body["ref_id"] = utf8(refId);
    body["type"] = utf8(kind);
    auto sending = postWithToken(ApiUrl::endpoint(ApiPath::getSupportTicket), body);
    auto result = co_await std::move(sending);
    co_return std::move(result);
}

// Takes the same two routes as sendDoubt but has no try block, so errors from building the form or
// from the network reach the caller. It also goes ahead without a stored token.
QCoro::Task<HttpReply> ApiServices::createSupportTicket(
    QString refId, QString kind, QString message, std::optional<QString> attachmentPath, QString contextTitleText)
{
    // The plain string is wrapped into an optional for the call, and an empty or blank one comes
    // back as no title.
    const std::optional<QString> title = contextTitle(contextTitleText);
    if (hasAttachment(attachmentPath)) {
        MultipartForm form;
        form.addText(QStringLiteral("ref_id"), refId);
        form.addText(QStringLiteral("type"), kind);
        form.addText(QStringLiteral("message"), message);
        if (title)
            form.addText(QStringLiteral("context_title"), *title);
        form.addFile(QStringLiteral("attachment"), *attachmentPath);
        auto sending1 = postMultipart(ApiUrl::endpoint(ApiPath::createSupportTicket), form, true);
        auto result1 = co_await std::move(sending1);
        co_return std::move(result1);
    }
    Json body = Json::object();
    body["ref_id"] = utf8(refId);
    body["type"] = utf8(kind);
    body["message"] = utf8(message);
    if (title)
        body["context_title"] = utf8(*title);
    auto sending2 = postWithToken(ApiUrl::endpoint(ApiPath::createSupportTicket), body);
    auto result2 = co_await std::move(sending2);
    // postWithToken answers with an envelope reply, so it is converted to match the raw reply of
    // the upload route. Callers can then read status, headers and body in the same way for both.
    co_return asHttpReply(std::move(result2));
}

// ---- Live classes ----

QCoro::Task<EnvelopeReply> ApiServices::getLiveClasses(qint64 packageId, QString packageKind)
{
    Json body = Json::object();
    body["package_type"] = utf8(packageKind);
    body["package_id"] = packageId;
    auto sending = postWithToken(ApiUrl::endpoint(ApiPath::liveClasses), body);
    auto result = co_await std::move(sending);
    co_return std::move(result);
}

QCoro::Task<EnvelopeReply> ApiServices::joinLiveClass(qint64 liveClassId)
{
    // The class is named in the address and there is nothing more to send, so the body is an empty
    // object and not a missing one.
    auto sending = postWithToken(ApiUrl::liveClassJoin(liveClassId), Json::object());
    auto result = co_await std::move(sending);
    co_return std::move(result);
}

// ---- Access forms and the content library ----

QCoro::Task<EnvelopeReply> ApiServices::checkAccessForm(qint64 packageId, QString packageKind, QString triggerScope)
{
    Json body = Json::object();
    body["package_type"] = utf8(packageKind);
    body["package_id"] = packageId;
    body["trigger_scope"] = utf8(triggerScope);
    auto sending = postWithToken(ApiUrl::endpoint(ApiPath::accessFormCheck), body);
    auto result = co_await std::move(sending);
    co_return std::move(result);
}

QCoro::Task<HttpReply> ApiServices::submitAccessForm(
    qint64 formId, Json answers, QList<QPair<QString, QString>> files, qint64 packageId, QString packageKind)
{
    MultipartForm form;
    form.addText(QStringLiteral("access_form_id"), QString::number(formId));
    form.addText(QStringLiteral("package_type"), packageKind);
    form.addText(QStringLiteral("package_id"), QString::number(packageId));
    // All answers travel as JSON text inside one form field, because multipart fields have no
    // nesting. A null value is replaced by an empty object, so the server receives an object to
    // parse and not the word null.
    form.addText(QStringLiteral("answers"), text(answers.is_null() ? Json::object() : answers));
    // Each pair holds a field key and a file path. Key "12" becomes the part name "files[12]",
    // which ties the upload to its question. Entries with an empty path are skipped, so unanswered
    // file questions add no part.
    for (const auto &[key, path] : files) {
        if (!path.isEmpty())
            form.addFile(QStringLiteral("files[") + key + QLatin1Char(']'), path);
    }
    try {
        // The form is built inside postMultipart, so a file error raised there surfaces at the
        // await below and can be caught here. Handlers are tried in order, which is why the one
        // for files has to stand before the general one.
        auto sending = postMultipart(ApiUrl::endpoint(ApiPath::accessFormSubmit), form, true);
        auto result = co_await std::move(sending);
        co_return std::move(result);
    } catch (const UploadFileError &) {
        throw; // an unreadable file is the caller's error; nothing was sent
    } catch (const std::exception &e) {
        logFailure("submitAccessForm failed:", e);
    }
    // The failure is given as a complete reply with 500 both as the HTTP status and inside the
    // JSON, and with an empty data object, so callers can read it like an answer from the server.
    Json failed = Json::object();
    failed["status_code"] = 500;
    failed["data"] = Json::object();
    failed["message"] = "Unable to submit details. Please try again.";
    co_return HttpReply::jsonReply(500, failed);
}

QCoro::Task<EnvelopeReply> ApiServices::getContentLibrary(QString slug, std::optional<qint64> folderId)
{
    std::optional<QString> url;
    // A folder id of 1 or more wins over the slug. A missing id, zero or a negative number falls
    // back to the slug, so folderId 0 with a slug opens the library for that slug.
    if (folderId && *folderId >= 1)
        url = ApiUrl::contentLibraryFolder(*folderId);
    else
        url = ApiUrl::contentLibrary(slug);
    // Checked before the token is read: when no address can be formed, the caller gets a local
    // bad-request envelope and nothing is sent.
    if (!url)
        co_return envelopeReply(ApiEnvelopes::badRequest());
    auto tokenRead = ServiceSupport::storedToken();
    const auto token = co_await std::move(tokenRead);
    // Asks for JSON through Accept and sets no content type, as a GET has no body to describe.
    // getCachedWithToken has fixed headers, so the token is read and the headers are built here.
    const Headers headers { { QStringLiteral("Authorization"), bearer(token) },
        { QStringLiteral("Accept"), QStringLiteral("application/json") } };
    auto sending = getCached(*url, headers, forcedCache(120));
    auto result = co_await std::move(sending);
    co_return envelopeReply(std::move(result));
}
