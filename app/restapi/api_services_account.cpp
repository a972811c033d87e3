/*
 * Sends the sign-in, registration, password, profile and settings requests and hands back the
 * replies. Simple calls are plain functions that fill a JSON body and return a helper's task;
 * calls that need the token themselves or reshape the reply are coroutines that read the token,
 * send, then convert the result. Failures surface in two ways: the profile update, email
 * verification and PIN-code calls turn a failed request into a JSON map the caller can show, while
 * passwordSet and getProfile let exceptions reach whoever awaits them. No state is kept here
 * between calls.
 */
#include "app/restapi/api_services.h"

#include "app/restapi/api_services_requests.h"
#include "platform/json/json.h"

#include <QDateTime>
#include <QDebug>
#include <QHttpMultiPart>
#include <QNetworkRequest>
#include <QUrl>

using namespace ApiServicesRequests;

// ---- Sign-in, registration and passwords ----

QCoro::Task<EnvelopeReply> ApiServices::login(QString identifier, QString password)
{
    Json body = Json::object();
    // The presence of an @ picks the key, and just one of the two is sent: "a@b" gives {"email":
    // "a@b"}, "98765" gives {"mobile": "98765"}. The format is not checked further here, so an
    // empty identifier goes out as an empty "mobile".
    body[identifier.contains(QLatin1Char('@')) ? "email" : "mobile"] = utf8(identifier);
    body["password"] = utf8(password);
    return postSendPublic(ApiUrl::endpoint(ApiPath::login), std::move(body));
}

QCoro::Task<EnvelopeReply> ApiServices::otpVerify(QString mobile, QString otp)
{
    Json body = Json::object();
    body["mobile"] = utf8(mobile);
    body["otp"] = utf8(otp);
    return postSendPublic(ApiUrl::endpoint(ApiPath::otpVerify), std::move(body));
}

QCoro::Task<EnvelopeReply> ApiServices::mobileOtpSend(QString mobile)
{
    Json body = Json::object();
    body["mobile"] = utf8(mobile);
    return postSendPublic(ApiUrl::endpoint(ApiPath::otpResend), std::move(body));
}

QCoro::Task<EnvelopeReply> ApiServices::passwordReset(QString mobile)
{
    Json body = Json::object();
    body["mobile"] = utf8(mobile);
    // This field is what tells the request apart from mobileOtpSend, which posts to the same
    // endpoint with the mobile number alone.
    body["type"] = "forgot";
    return postSendPublic(ApiUrl::endpoint(ApiPath::otpResend), std::move(body));
}

QCoro::Task<EnvelopeReply> ApiServices::registerApi(QString name, QString email, QString mobile, QString password)
{
    Json body = Json::object();
    body["name"] = utf8(name);
    body["email"] = utf8(email);
    body["mobile"] = utf8(mobile);
    body["password"] = utf8(password);
    // Registration goes through postPublic, and so ApiClient::postData, whereas the other calls
    // without a token in this section use postSendPublic and ApiClient::postSend.
    return postPublic(ApiUrl::endpoint(ApiPath::registration), std::move(body));
}

QCoro::Task<EnvelopeReply> ApiServices::passwordSet(QString password)
{
    auto tokenRead = TokenSource::readOrNone();
    const auto token = co_await std::move(tokenRead);
    // Unlike the helpers, which send "Bearer null" when there is no token, this call stops before
    // sending. The exception travels through the task and is thrown again where the caller awaits
    // it, so callers need a handler.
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
    // A missing token does not stop the request: tokenHeaders then writes "Bearer null", and the
    // outcome depends on the server's answer. Exceptions are not caught here.
    auto tokenRead = TokenSource::readOrNone();
    const auto token = co_await std::move(tokenRead);
    Headers headers = tokenHeaders(token);
    if (forceRefresh) {
        // Bypass any cache between the client and the server.
        headers.append({ QStringLiteral("Cache-Control"), QStringLiteral("no-cache") });
        headers.append({ QStringLiteral("Pragma"), QStringLiteral("no-cache") });
        // The current time in milliseconds makes the header value differ from one refresh to the
        // next, unless two fall within the same millisecond.
        headers.append({ QStringLiteral("X-Profile-Refresh"), QString::number(QDateTime::currentMSecsSinceEpoch()) });
    }
    // The profile is read with a POST that has no body at all; std::nullopt is not the same as
    // sending "{}".
    auto sending = ApiClient::postData(ApiUrl::endpoint(ApiPath::profileGet), headers, std::nullopt);
    auto result = co_await std::move(sending);
    co_return envelopeReply(std::move(result));
}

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
    auto sending
        = postMultipartJson(ApiUrl::endpoint(ApiPath::profileUpdate), std::move(form), "updateProfile failed:");
    // postMultipartJson catches and logs its own errors, so an empty result here covers both a
    // failed request and a body that is not JSON. The HTTP status is not looked at: an error reply
    // with a JSON body is returned as it came.
    const std::optional<Json> decoded = co_await std::move(sending);
    co_return decoded ? *decoded : failureMap(500, "Something went Wrong!");
}

// Posts to the same endpoint as updateProfile with the mobile number, OTP and email added, but
// calls postMultipart directly because it needs the HTTP status to shape the error map.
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
    const Json failed = failureMap(500, "Something went wrong");
    try {
        auto sending = postMultipart(ApiUrl::endpoint(ApiPath::profileUpdate), form, true);
        const HttpReply reply = co_await std::move(sending);
        const std::optional<Json> decoded = reply.json();
        if (!decoded)
            co_return failed;
        // A 200 returns the decoded body untouched, whatever its JSON type; the object check below
        // applies to the other statuses, where a field has to be looked up.
        if (reply.statusCode == 200)
            co_return *decoded;
        if (!decoded->is_object())
            co_return failed;
        // The error map is built afresh, so fields of the server's reply other than the message
        // are dropped. HTTP 422 with {"message": "Bad OTP", "errors": {}} becomes {"status_code":
        // 422, "message": "Bad OTP"}; without a message, or with a null one, the text is "Update
        // failed".
        Json result = Json::object();
        result["status_code"] = reply.statusCode;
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
    // With an empty path the request is still sent, just without the "profile" part.
    if (!imagePath.isEmpty())
        form.addFile(QStringLiteral("profile"), imagePath);
    auto sending
        = postMultipartJson(ApiUrl::endpoint(ApiPath::profileImageUpdate), std::move(form), "updateProfileImg failed:");
    const std::optional<Json> decoded = co_await std::move(sending);
    if (decoded)
        co_return *decoded;
    // This failure map carries "status": false and no "status_code", unlike the ones failureMap
    // builds, so a caller of this method cannot test both kinds the same way.
    Json failed = Json::object();
    failed["status"] = false;
    failed["message"] = "Something went Wrong!";
    co_return failed;
}

QCoro::Task<Json> ApiServices::sendEmailVerification(QString email)
{
    try {
        auto tokenRead = TokenSource::readOrNone();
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
    // Reached only through the handler above. A reply the server did give, success or not, has
    // already been returned unchanged.
    co_return failureMap(500, "Unable to send verification email");
}

// Asks the backend first, then the public service, and returns the first usable answer. A failure
// at one stage leads on to the next instead of reaching the caller, and the last resort is a map
// asking for manual entry.
QCoro::Task<Json> ApiServices::lookupPincode(QString pinCode)
{
    try {
        auto tokenRead = TokenSource::readOrNone();
        const auto token = co_await std::move(tokenRead);
        Json body = Json::object();
        body["pin_code"] = utf8(pinCode);
        auto sending1 = ApiClient::postData(ApiUrl::endpoint(ApiPath::pincodeLookup), tokenHeaders(token), text(body));
        Json envelope = co_await std::move(sending1);
        // Any other status code falls through to the public service, just as an exception does.
        if (ReplyRules::statusCodeIs200(envelope))
            co_return envelope;
    } catch (const std::exception &e) {
        logFailure("pincode lookup on the backend failed:", e);
    }

    // The public service, one address after the other.
    const QString pin = segment(pinCode);
    // The two addresses differ in path as well as scheme: for 110001 they end in "/pincode/110001"
    // over https and "/api/pincode/110001" over http. The order matters, since the first usable
    // reply wins and http is tried second.
    const QStringList addresses {
        pincodeBase("KESTOVAR_PINCODE_HTTPS_BASE", QStringLiteral("https")) + QStringLiteral("/pincode/") + pin,
        pincodeBase("KESTOVAR_PINCODE_HTTP_BASE", QStringLiteral("http")) + QStringLiteral("/api/pincode/") + pin,
    };
    for (const QString &address : addresses) {
        // The handler sits inside the loop so that an error on the first address still leaves the
        // second to be tried.
        try {
            OwnRequest::Limits limits;
            limits.exchange = kPincodeLimit;
            // The request is built from the address alone; the bearer token read for the backend
            // is not put on it.
            auto sending2 = OwnRequest::get(QNetworkRequest(QUrl(address)), limits);
            const HttpReply reply = co_await std::move(sending2);
            if (reply.statusCode != 200 || reply.body.trimmed().isEmpty())
                continue;
            const std::optional<Json> payload = parseJson(reply.body.trimmed());
            if (!payload)
                continue;
            // A payload that cannot be normalised counts as no answer, and the loop moves on to
            // the next address.
            if (auto normalised = _normalisePostOfficePincodePayload(*payload, pinCode))
                co_return *normalised;
        } catch (const std::exception &e) {
            logFailure("public pincode lookup failed:", e);
        }
    }
    co_return failureMap(500, "City and state could not be auto-filled. Please enter manually.");
}

std::optional<Json> ApiServices::_normalisePostOfficePincodePayload(const Json &payload, const QString &pinCode)
{
    return ApiReplies::normalisePostOfficePincodePayload(payload, pinCode);
}

// ---- App settings, splash slides and information pages ----

QCoro::Task<EnvelopeReply> ApiServices::getAppSetting(bool forceRefresh)
{
    // The lifetime is 20 seconds, against 3600 for the splash slides below, so a changed setting
    // is picked up far sooner.
    return getCachedWithToken(ApiUrl::endpoint(ApiPath::commanSettingGet), forcedCache(20, forceRefresh));
}

QCoro::Task<EnvelopeReply> ApiServices::splashScreen()
{
    // Uses publicHeaders and reads no token, so the slides can be fetched before anyone has signed
    // in.
    auto sending = getCached(ApiUrl::endpoint(ApiPath::splashScreenGet), publicHeaders(), forcedCache(3600, false));
    auto result = co_await std::move(sending);
    co_return envelopeReply(std::move(result));
}

QCoro::Task<EnvelopeReply> ApiServices::getCmsPage(QString slug)
{
    const std::optional<QString> url = ApiUrl::informationPage(slug);
    // A slug without an information page is answered locally with a bad-request envelope.
    // readyReply wraps it in a task, because this function is not a coroutine and must return one.
    if (!url)
        return readyReply(ApiEnvelopes::badRequest());
    return getWithToken(*url);
}
