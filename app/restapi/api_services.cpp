#include "app/restapi/api_services.h"

#include "app/app/app_engine.h"
#include "app/restapi/api_replies.h"
#include "app/restapi/api_services_transport.h"
#include "app/restapi/multipart_form.h"
#include "app/restapi/own_request.h"
#include "platform/json/json_values.h"

#include <QDateTime>
#include <QDebug>
#include <QHttpMultiPart>
#include <QUrl>

#include <chrono>

using ApiTransport::Headers;

namespace {

// Uploads and other own requests end when nothing moves for this long; a cap on the whole exchange
// would cut large uploads on slow links.
constexpr std::chrono::milliseconds kUploadInactivityLimit {120000};
// Each address of the public PIN-code service gets this long for the whole exchange.
constexpr std::chrono::milliseconds kPincodeLimit {8000};

// Used when the running program's version cannot be read.
const QString kFallbackAppVersion = QStringLiteral("1.5.10");
const QString kFallbackBuildNumber = QStringLiteral("47");

// The public postal PIN-code service: the host is a setting; tests point each address elsewhere.
const char *const kDefaultPincodeHost = "api.postalpincode.in";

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

QString bearer(const std::optional<QString> &token)
{
    return QStringLiteral("Bearer ") + token.value_or(QStringLiteral("null"));
}

Headers tokenHeaders(const std::optional<QString> &token)
{
    return {{QStringLiteral("Authorization"), bearer(token)},
            {QStringLiteral("Content-Type"), QStringLiteral("application/json")}};
}

Headers publicHeaders()
{
    return {{QStringLiteral("Content-Type"), QStringLiteral("application/json")}};
}

QString text(const Json &body)
{
    return toQString(dumpJson(body));
}

std::string utf8(const QString &value)
{
    return value.toStdString();
}

Json idOrNull(const std::optional<qint64> &id)
{
    return id ? Json(*id) : Json(nullptr);
}

HttpReply envelopeReply(const Json &envelope)
{
    return HttpReply::jsonReply(200, envelope);
}

// The envelope of a request the client refuses to build (an empty identifier in a path).
Json refusedEnvelope()
{
    Json envelope = Json::object();
    envelope["status"] = false;
    envelope["status_code"] = 400;
    envelope["data"] = Json::object();
    envelope["message"] = "Something went wrong. Please try again.";
    return envelope;
}

// One path segment built from outside text, percent-encoded so it cannot change the path.
QString segment(const QString &value)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(value));
}

QString page(const QString &path, int pageNumber)
{
    return path + QStringLiteral("?page=") + QString::number(pageNumber);
}

// Token headers, JSON body, envelope reply.
QCoro::Task<HttpReply> postWithToken(QString path, std::optional<Json> body)
{
    const auto token = co_await ApiTransport::storedToken();
    std::optional<QString> bodyText;
    if (body)
        bodyText = text(*body);
    co_return envelopeReply(co_await ApiTransport::post(ApiTransport::address(path), tokenHeaders(token), bodyText));
}

QCoro::Task<HttpReply> postPublic(QString path, Json body)
{
    co_return envelopeReply(co_await ApiTransport::post(ApiTransport::address(path), publicHeaders(), text(body)));
}

QCoro::Task<HttpReply> getWithToken(QString path)
{
    const auto token = co_await ApiTransport::storedToken();
    co_return envelopeReply(co_await ApiTransport::get(ApiTransport::address(path), tokenHeaders(token)));
}

ApiTransport::Cache cacheFor(int ttlSeconds, const ApiServices::CacheOptions &options)
{
    ApiTransport::Cache cache;
    cache.ttlSeconds = ttlSeconds;
    cache.forceRefresh = options.forceRefresh;
    cache.allowExpiredCache = options.refreshInBackground;
    cache.refreshInBackground = options.refreshInBackground;
    cache.onBackgroundRefresh = options.onBackgroundRefresh;
    return cache;
}

ApiTransport::Cache forcedCache(int ttlSeconds, bool forceRefresh = true)
{
    ApiTransport::Cache cache;
    cache.ttlSeconds = ttlSeconds;
    cache.forceRefresh = forceRefresh;
    return cache;
}

QCoro::Task<HttpReply> postCachedWithToken(QString path, Json body, ApiTransport::Cache cache)
{
    const auto token = co_await ApiTransport::storedToken();
    co_return envelopeReply(co_await ApiTransport::postCached(ApiTransport::address(path), text(body),
                                                              tokenHeaders(token), std::move(cache)));
}

QCoro::Task<HttpReply> getCachedWithToken(QString path, ApiTransport::Cache cache)
{
    const auto token = co_await ApiTransport::storedToken();
    co_return envelopeReply(
        co_await ApiTransport::getCached(ApiTransport::address(path), tokenHeaders(token), std::move(cache)));
}

// A multipart POST with the bearer token (and Accept when asked); the content type with its boundary
// comes from the body.
QCoro::Task<HttpReply> postMultipart(QString path, MultipartForm form, bool withAccept)
{
    const auto token = co_await ApiTransport::storedToken();
    QHttpMultiPart *multiPart = form.build(); // throws before anything is sent
    QNetworkRequest request(QUrl(ApiTransport::address(path)));
    request.setRawHeader("Authorization", bearer(token).toUtf8());
    if (withAccept)
        request.setRawHeader("Accept", "application/json");
    OwnRequest::Limits limits;
    limits.inactivity = kUploadInactivityLimit;
    co_return co_await OwnRequest::post(request, multiPart, limits);
}

Json failureMap(int statusCode, const char *message)
{
    Json map = Json::object();
    map["status_code"] = statusCode;
    map["message"] = message;
    return map;
}

// The trimmed context title, when there is one to send.
std::optional<QString> contextTitle(const std::optional<QString> &title)
{
    if (!title)
        return std::nullopt;
    const QString trimmed = title->trimmed();
    return trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
}

bool hasAttachment(const std::optional<QString> &path)
{
    return path && !path->trimmed().isEmpty();
}

} // namespace

// ---- Sign-in, registration and passwords ----

QCoro::Task<HttpReply> ApiServices::login(QString identifier, QString password)
{
    Json body = Json::object();
    body[identifier.contains(QLatin1Char('@')) ? "email" : "mobile"] = utf8(identifier);
    body["password"] = utf8(password);
    co_return co_await postPublic(QStringLiteral("login"), body);
}

QCoro::Task<HttpReply> ApiServices::otpVerify(QString mobile, QString otp)
{
    Json body = Json::object();
    body["mobile"] = utf8(mobile);
    body["otp"] = utf8(otp);
    co_return co_await postPublic(QStringLiteral("otp-verify"), body);
}

QCoro::Task<HttpReply> ApiServices::mobileOtpSend(QString mobile)
{
    Json body = Json::object();
    body["mobile"] = utf8(mobile);
    co_return co_await postPublic(QStringLiteral("otp-resend"), body);
}

QCoro::Task<HttpReply> ApiServices::passwordReset(QString mobile)
{
    Json body = Json::object();
    body["mobile"] = utf8(mobile);
    body["type"] = "forgot";
    co_return co_await postPublic(QStringLiteral("otp-resend"), body);
}

QCoro::Task<HttpReply> ApiServices::registerApi(QString name, QString email, QString mobile, QString password)
{
    Json body = Json::object();
    body["name"] = utf8(name);
    body["email"] = utf8(email);
    body["mobile"] = utf8(mobile);
    body["password"] = utf8(password);
    co_return co_await postPublic(QStringLiteral("register"), body);
}

QCoro::Task<HttpReply> ApiServices::passwordSet(QString password)
{
    const auto token = co_await ApiTransport::storedToken();
    if (!token || token->isEmpty())
        throw ApiServicesError("Authentication token not found");
    Json body = Json::object();
    body["password"] = utf8(password);
    co_return envelopeReply(co_await ApiTransport::post(ApiTransport::address(QStringLiteral("password-set")),
                                                        tokenHeaders(token), text(body)));
}

// ---- Profile ----

QCoro::Task<HttpReply> ApiServices::getProfile(bool forceRefresh)
{
    const auto token = co_await ApiTransport::storedToken();
    Headers headers = tokenHeaders(token);
    if (forceRefresh) {
        // Bypass any cache between the client and the server.
        headers.append({QStringLiteral("Cache-Control"), QStringLiteral("no-cache")});
        headers.append({QStringLiteral("Pragma"), QStringLiteral("no-cache")});
        headers.append({QStringLiteral("X-Profile-Refresh"), QString::number(QDateTime::currentMSecsSinceEpoch())});
    }
    co_return envelopeReply(
        co_await ApiTransport::post(ApiTransport::address(QStringLiteral("profile-get")), headers, std::nullopt));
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
    std::optional<Json> decoded;
    try {
        decoded = (co_await postMultipart(QStringLiteral("profile-update"), form, false)).json();
    } catch (const std::exception &e) {
        qDebug() << "[ApiServices] updateProfile failed:" << e.what();
    }
    co_return decoded ? *decoded : failureMap(500, "Something went Wrong!");
}

QCoro::Task<Json> ApiServices::updateProfileMain(QString name, QString mobile, QString otp, QString dob, QString gender,
                                                 QString email, QString state, QString city, QString pinCode,
                                                 QString address, QString fatherName)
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
        const HttpReply reply = co_await postMultipart(QStringLiteral("profile-update"), form, true);
        const std::optional<Json> decoded = reply.json();
        if (!decoded)
            co_return failed;
        if (reply.statusCode == 200)
            co_return *decoded;
        if (!decoded->is_object())
            co_return failed;
        Json result = Json::object();
        result["status_code"] = reply.statusCode;
        const auto message = decoded->find("message");
        if (message != decoded->end() && !message->is_null())
            result["message"] = *message;
        else
            result["message"] = "Update failed";
        co_return result;
    } catch (const std::exception &e) {
        qDebug() << "[ApiServices] updateProfileMain failed:" << e.what();
    }
    co_return failed;
}

QCoro::Task<Json> ApiServices::updateProfileImg(QString imagePath)
{
    MultipartForm form;
    if (!imagePath.isEmpty())
        form.addFile(QStringLiteral("profile"), imagePath);
    std::optional<Json> decoded;
    try {
        decoded = (co_await postMultipart(QStringLiteral("profile-image-update"), form, false)).json();
    } catch (const std::exception &e) {
        qDebug() << "[ApiServices] updateProfileImg failed:" << e.what();
    }
    if (decoded)
        co_return *decoded;
    Json failed = Json::object();
    failed["status"] = false;
    failed["message"] = "Something went Wrong!";
    co_return failed;
}

QCoro::Task<Json> ApiServices::sendEmailVerification(QString email)
{
    try {
        const auto token = co_await ApiTransport::storedToken();
        Json body = Json::object();
        body["email"] = utf8(email);
        co_return co_await ApiTransport::post(ApiTransport::address(QStringLiteral("email-verification-send")),
                                              tokenHeaders(token), text(body));
    } catch (const std::exception &e) {
        qDebug() << "[ApiServices] sendEmailVerification failed:" << e.what();
    }
    co_return failureMap(500, "Unable to send verification email");
}

QCoro::Task<Json> ApiServices::lookupPincode(QString pinCode)
{
    try {
        const auto token = co_await ApiTransport::storedToken();
        Json body = Json::object();
        body["pin_code"] = utf8(pinCode);
        Json envelope = co_await ApiTransport::post(ApiTransport::address(QStringLiteral("pincode-lookup")),
                                                    tokenHeaders(token), text(body));
        if (ApiReplies::isSuccess(envelope))
            co_return envelope;
    } catch (const std::exception &e) {
        qDebug() << "[ApiServices] pincode lookup on the backend failed:" << e.what();
    }

    // The public service, one address after the other.
    const QString pin = segment(pinCode);
    const QStringList addresses {
        pincodeBase("KESTOVAR_PINCODE_HTTPS_BASE", QStringLiteral("https")) + QStringLiteral("/pincode/") + pin,
        pincodeBase("KESTOVAR_PINCODE_HTTP_BASE", QStringLiteral("http")) + QStringLiteral("/api/pincode/") + pin,
    };
    for (const QString &address : addresses) {
        try {
            OwnRequest::Limits limits;
            limits.exchange = kPincodeLimit;
            const HttpReply reply = co_await OwnRequest::get(QNetworkRequest(QUrl(address)), limits);
            if (reply.statusCode != 200 || reply.body.trimmed().isEmpty())
                continue;
            const std::optional<Json> payload = parseJson(reply.body.trimmed());
            if (!payload)
                continue;
            if (auto normalised = _normalisePostOfficePincodePayload(*payload, pinCode))
                co_return *normalised;
        } catch (const std::exception &e) {
            qDebug() << "[ApiServices] public pincode lookup failed:" << e.what();
        }
    }
    co_return failureMap(500, "City and state could not be auto-filled. Please enter manually.");
}

std::optional<Json> ApiServices::_normalisePostOfficePincodePayload(const Json &payload, const QString &pinCode)
{
    return ApiReplies::normalisePostOfficePincodePayload(payload, pinCode);
}

// ---- App settings, splash slides and information pages ----

QCoro::Task<HttpReply> ApiServices::getAppSetting(bool forceRefresh)
{
    co_return co_await getCachedWithToken(QStringLiteral("comman-setting-get"), forcedCache(20, forceRefresh));
}

QCoro::Task<HttpReply> ApiServices::splashScreen()
{
    co_return envelopeReply(co_await ApiTransport::getCached(ApiTransport::address(QStringLiteral("splash-screen-get")),
                                                             publicHeaders(), forcedCache(3600, false)));
}

QCoro::Task<HttpReply> ApiServices::getCmsPage(QString slug)
{
    if (slug.isEmpty())
        co_return envelopeReply(refusedEnvelope());
    co_return co_await getWithToken(segment(slug));
}

// ---- Notifications ----

QCoro::Task<HttpReply> ApiServices::getNotification(int pageNumber)
{
    co_return co_await getWithToken(page(QStringLiteral("notification-get"), pageNumber));
}

QCoro::Task<bool> ApiServices::markNotificationOpen(qint64 notificationId)
{
    co_return co_await _postNotificationState(notificationId);
}

QCoro::Task<bool> ApiServices::_postNotificationState(qint64 notificationId)
{
    try {
        if (notificationId < 1)
            co_return false;
        const auto token = co_await ApiTransport::storedToken();
        if (!token)
            co_return false;
        Json body = Json::object();
        body["notification_id"] = notificationId;
        co_return ApiReplies::isSuccess(co_await ApiTransport::post(
            ApiTransport::address(QStringLiteral("notification-open")), tokenHeaders(token), text(body)));
    } catch (const std::exception &) {
        co_return false;
    }
}

QCoro::Task<bool> ApiServices::markAllNotificationsRead()
{
    try {
        const auto token = co_await ApiTransport::storedToken();
        if (!token)
            co_return false;
        co_return ApiReplies::isSuccess(co_await ApiTransport::post(
            ApiTransport::address(QStringLiteral("notification-mark-all-read")), tokenHeaders(token),
            QStringLiteral("{}")));
    } catch (const std::exception &) {
        co_return false;
    }
}

QCoro::Task<std::optional<Json>> ApiServices::getNotificationUnreadSummary()
{
    try {
        const auto token = co_await ApiTransport::storedToken();
        if (!token)
            co_return std::nullopt;
        co_return ApiReplies::dataObject(co_await ApiTransport::get(
            ApiTransport::address(QStringLiteral("notification-unread-summary")), tokenHeaders(token)));
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
}

// ---- Categories and packages ----

QCoro::Task<HttpReply> ApiServices::getCategoryList(QString kind, CacheOptions options)
{
    Json body = Json::object();
    body["select_course_test_free_paid"] = utf8(kind);
    co_return co_await postCachedWithToken(QStringLiteral("category-get-ac-package"), body, cacheFor(120, options));
}

QCoro::Task<HttpReply> ApiServices::getAllVideoPackage(qint64 categoryId, CacheOptions options)
{
    Json body = Json::object();
    body["category_id"] = categoryId;
    co_return co_await postCachedWithToken(QStringLiteral("all-video-package"), body, cacheFor(30, options));
}

QCoro::Task<HttpReply> ApiServices::getAllFreeVideoPackage(qint64 categoryId, bool forceRefresh)
{
    Json body = Json::object();
    body["category_id"] = categoryId;
    co_return co_await postCachedWithToken(QStringLiteral("all-free-video-package"), body,
                                           forcedCache(30, forceRefresh));
}

QCoro::Task<HttpReply> ApiServices::getTestBatchVideoPackage(qint64 categoryId, CacheOptions options)
{
    Json body = Json::object();
    body["category_id"] = categoryId;
    co_return co_await postCachedWithToken(QStringLiteral("all-test-batch-video-package"), body,
                                           cacheFor(30, options));
}

// ---- Subjects, sub-topics and lessons ----

QCoro::Task<HttpReply> ApiServices::topicSubjectList(std::optional<qint64> packageId, std::optional<QString> contentType)
{
    Json body = Json::object();
    body["package_id"] = idOrNull(packageId);
    if (contentType)
        body["content_type"] = utf8(*contentType);
    co_return co_await postCachedWithToken(QStringLiteral("topic-get"), body, forcedCache(120));
}

QCoro::Task<HttpReply> ApiServices::testBatchTopicSubjectList(std::optional<qint64> testBatchId)
{
    Json body = Json::object();
    body["package_id"] = idOrNull(testBatchId);
    co_return co_await postCachedWithToken(QStringLiteral("test-batch-topic-get"), body, forcedCache(120));
}

QCoro::Task<HttpReply> ApiServices::testPackageTopicsList(qint64 testPackageId)
{
    co_return co_await getCachedWithToken(QStringLiteral("package/%1/topics").arg(testPackageId), forcedCache(120));
}

QCoro::Task<HttpReply> ApiServices::subTopicDataList(std::optional<qint64> topicId, std::optional<qint64> packageId)
{
    Json body = Json::object();
    body["topic_id"] = idOrNull(topicId);
    body["package_id"] = idOrNull(packageId);
    co_return co_await postWithToken(QStringLiteral("sub-topic-get"), body);
}

QCoro::Task<HttpReply> ApiServices::testBatchSubTopicDataList(std::optional<qint64> topicId,
                                                              std::optional<qint64> testBatchId)
{
    Json body = Json::object();
    body["topic_id"] = idOrNull(topicId);
    body["package_id"] = idOrNull(testBatchId);
    co_return co_await postWithToken(QStringLiteral("test-batch-sub-topic-get"), body);
}

QCoro::Task<HttpReply> ApiServices::testPackageSubTopicsList(qint64 topicId, qint64 testPackageId)
{
    QString path = QStringLiteral("topic/%1/sub-topics").arg(topicId);
    if (testPackageId >= 1)
        path += QStringLiteral("?package_id=") + QString::number(testPackageId);
    co_return co_await getWithToken(path);
}

QCoro::Task<HttpReply> ApiServices::subjectWiseVideoPackageDetail(int pageNumber, std::optional<qint64> packageId,
                                                                  std::optional<qint64> topicId,
                                                                  std::optional<qint64> subTopicId)
{
    Json body = Json::object();
    body["id"] = idOrNull(packageId);
    body["topic_id"] = idOrNull(topicId);
    body["sub_topic_id"] = idOrNull(subTopicId);
    co_return co_await postWithToken(page(QStringLiteral("video-package-detail-get"), pageNumber), body);
}

QCoro::Task<HttpReply> ApiServices::testBatchSubjectWiseVideoPackageDetail(int pageNumber,
                                                                           std::optional<qint64> testBatchId,
                                                                           std::optional<qint64> topicId,
                                                                           std::optional<qint64> subTopicId)
{
    Json body = Json::object();
    body["id"] = idOrNull(testBatchId);
    body["topic_id"] = idOrNull(topicId);
    body["sub_topic_id"] = idOrNull(subTopicId);
    co_return co_await postWithToken(page(QStringLiteral("test-batch-video-package-detail-get"), pageNumber), body);
}

QCoro::Task<HttpReply> ApiServices::testPackageContentsList(qint64 subTopicId, qint64 testPackageId)
{
    QString path = QStringLiteral("sub-topic/%1/contents").arg(subTopicId);
    if (testPackageId >= 1)
        path += QStringLiteral("?package_id=") + QString::number(testPackageId);
    co_return co_await getWithToken(path);
}

// ---- Home, tickers and search ----

QCoro::Task<HttpReply> ApiServices::homePage(CacheOptions options)
{
    co_return co_await getCachedWithToken(QStringLiteral("home-page"), cacheFor(45, options));
}

QCoro::Task<QStringList> ApiServices::getAppMarquees(qint64 packageId, QString screenType)
{
    try {
        const auto token = co_await ApiTransport::storedToken();
        Json body = Json::object();
        body["screen_type"] = utf8(screenType);
        if (packageId > 0)
            body["package_id"] = packageId;
        co_return ApiReplies::marqueeTexts(co_await ApiTransport::postCached(
            ApiTransport::address(QStringLiteral("app-marquees")), text(body), tokenHeaders(token),
            forcedCache(120, false)));
    } catch (const std::exception &) {
        co_return QStringList {};
    }
}

QCoro::Task<HttpReply> ApiServices::getSearch(QString search)
{
    Json body = Json::object();
    body["search"] = utf8(search);
    co_return co_await postWithToken(QStringLiteral("test-series-list-filter"), body);
}

// ---- Video progress ----

QCoro::Task<QMap<qint64, qint64>> ApiServices::getPackageVideoPositions(qint64 packageId)
{
    try {
        const auto token = co_await ApiTransport::storedToken();
        if (!token)
            co_return QMap<qint64, qint64> {};
        Json body = Json::object();
        body["package_id"] = packageId;
        co_return ApiReplies::videoPositions(co_await ApiTransport::post(
            ApiTransport::address(QStringLiteral("video-progress/package")), tokenHeaders(token), text(body)));
    } catch (const std::exception &) {
        co_return QMap<qint64, qint64> {};
    }
}

QCoro::Task<qint64> ApiServices::getVideoResumePosition(qint64 contentId, qint64 packageId)
{
    try {
        const auto token = co_await ApiTransport::storedToken();
        if (!token)
            co_return 0;
        Json body = Json::object();
        body["content_id"] = contentId;
        body["package_id"] = packageId;
        co_return ApiReplies::resumePosition(co_await ApiTransport::post(
            ApiTransport::address(QStringLiteral("video-progress/resume")), tokenHeaders(token), text(body)));
    } catch (const std::exception &) {
        co_return 0;
    }
}

QCoro::Task<> ApiServices::saveVideoProgress(qint64 contentId, qint64 packageId, qint64 watchedSeconds,
                                             qint64 durationSeconds)
{
    try {
        const auto token = co_await ApiTransport::storedToken();
        if (!token)
            co_return;
        Json body = Json::object();
        body["content_id"] = contentId;
        body["package_id"] = packageId;
        body["watched_seconds"] = watchedSeconds;
        if (durationSeconds > 0)
            body["duration_seconds"] = durationSeconds;
        qDebug().noquote() << "[ApiServices.saveVideoProgress] content=" + QString::number(contentId)
                                  + " package=" + QString::number(packageId) + " watched="
                                  + QString::number(watchedSeconds) + " duration=" + QString::number(durationSeconds);
        const Json envelope = co_await ApiTransport::post(ApiTransport::address(QStringLiteral("video-progress/update")),
                                                          tokenHeaders(token), text(body));
        qDebug().noquote() << "[ApiServices.saveVideoProgress] result=" + text(envelope);
    } catch (const std::exception &e) {
        qDebug().noquote() << "[ApiServices.saveVideoProgress] error=" + QString::fromUtf8(e.what());
    }
}

// ---- Tests ----

QCoro::Task<HttpReply> ApiServices::getAllPaidTestSeries(qint64 categoryId, CacheOptions options)
{
    Json body = Json::object();
    body["category_id"] = categoryId;
    co_return co_await postCachedWithToken(QStringLiteral("all-paid-test-series-package"), body,
                                           cacheFor(30, options));
}

QCoro::Task<HttpReply> ApiServices::getAllFreeTestSeries(qint64 categoryId, bool forceRefresh)
{
    Json body = Json::object();
    body["category_id"] = categoryId;
    co_return co_await postCachedWithToken(QStringLiteral("all-free-test-series-package"), body,
                                           forcedCache(30, forceRefresh));
}

QCoro::Task<HttpReply> ApiServices::getFreeTestDetailPackage(qint64 testPackageId)
{
    Json body = Json::object();
    body["id"] = testPackageId;
    co_return co_await postWithToken(QStringLiteral("test-package-detail-get"), body);
}

QCoro::Task<HttpReply> ApiServices::getTestBatchDetailPackage(qint64 testBatchId)
{
    Json body = Json::object();
    body["id"] = testBatchId;
    co_return co_await postCachedWithToken(QStringLiteral("test-batch-video-package-detail-get"), body,
                                           forcedCache(30));
}

QCoro::Task<HttpReply> ApiServices::getQuestionListData(qint64 testId, QString name, QString email, QString mobile)
{
    Json body = Json::object();
    body["test_series_id"] = testId;
    body["name"] = utf8(name);
    body["email"] = utf8(email);
    body["mobile"] = utf8(mobile);
    co_return co_await postWithToken(QStringLiteral("question-list-get"), body);
}

QCoro::Task<HttpReply> ApiServices::verifyTestSeriesPassword(qint64 testId, QString password)
{
    Json body = Json::object();
    body["test_series_id"] = testId;
    body["password"] = utf8(password);
    co_return co_await postWithToken(QStringLiteral("test-series-password-verify"), body);
}

QCoro::Task<HttpReply> ApiServices::getTestSeriesQuestionSolution(qint64 testId)
{
    Json body = Json::object();
    body["test_id"] = testId;
    co_return co_await postWithToken(QStringLiteral("student-attend-test-series-question-solution"), body);
}

QCoro::Task<HttpReply> ApiServices::getTestSeriesRank(qint64 testId)
{
    Json body = Json::object();
    body["test_id"] = testId;
    body["leaderboard_limit"] = 50;
    co_return co_await postWithToken(QStringLiteral("student-attend-test-series-rank-get"), body);
}

namespace {

// Data-map operations: nothing without a token (no request), nothing on any failure.
QCoro::Task<std::optional<Json>> dataMapRequest(QString path, Json body)
{
    try {
        const auto token = co_await ApiTransport::storedToken();
        if (!token)
            co_return std::nullopt;
        co_return ApiReplies::dataMap(
            co_await ApiTransport::post(ApiTransport::address(path), tokenHeaders(token), text(body)));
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
    body["ref_id"] = refId;
    body["type"] = utf8(kind);
    return body;
}

} // namespace

QCoro::Task<std::optional<Json>> ApiServices::getTestSeriesLeaderboard(qint64 testPackageId)
{
    co_return co_await dataMapRequest(QStringLiteral("leaderboard/test-series"), packageBody(testPackageId));
}

QCoro::Task<std::optional<Json>> ApiServices::getCourseLeaderboard(qint64 packageId)
{
    co_return co_await dataMapRequest(QStringLiteral("leaderboard/course"), packageBody(packageId));
}

// ---- Purchases, e-books and favourites ----

QCoro::Task<HttpReply> ApiServices::getPurchaseCourse(int pageNumber, bool forceRefresh)
{
    co_return co_await getCachedWithToken(page(QStringLiteral("all-purchase-history"), pageNumber),
                                          forcedCache(45, forceRefresh));
}

QCoro::Task<HttpReply> ApiServices::getPurchaseEbookList()
{
    co_return co_await getWithToken(QStringLiteral("purchase-ebook-list?page=1"));
}

QCoro::Task<HttpReply> ApiServices::getEbookList(int pageNumber, qint64 categoryId)
{
    Json body = Json::object();
    if (categoryId > 0)
        body["category_id"] = categoryId;
    co_return co_await postWithToken(page(QStringLiteral("ebook-list"), pageNumber), body);
}

QCoro::Task<HttpReply> ApiServices::favouriteList(QString kind)
{
    Json body = Json::object();
    body["type"] = utf8(kind);
    co_return co_await postWithToken(QStringLiteral("favourite-list"), body);
}

QCoro::Task<HttpReply> ApiServices::addFav(qint64 itemId, QStringList kinds)
{
    MultipartForm form;
    form.addText(QStringLiteral("course_package_test_ebook_id"), QString::number(itemId));
    if (!kinds.isEmpty())
        form.addText(QStringLiteral("type"), kinds.last());
    co_return co_await postMultipart(QStringLiteral("favourite-add"), form, false);
}

// ---- Checkout ----

QCoro::Task<HttpReply> ApiServices::paymentGetWay(qint64 itemId, QString purchaseType, QString couponCode,
                                                  QString totalAmount)
{
    Json body = Json::object();
    body["test_video_id"] = itemId;
    body["purchase_type"] = utf8(purchaseType);
    if (!couponCode.isEmpty())
        body["coupon_code"] = utf8(couponCode);
    if (!totalAmount.isEmpty())
        body["total_amount"] = utf8(totalAmount);
    co_return co_await postWithToken(QStringLiteral("test-course-ebook-order-generate"), body);
}

QCoro::Task<HttpReply> ApiServices::couponApply(QString couponCode, QString totalAmount, qint64 itemId,
                                                QString purchaseType)
{
    Json body = Json::object();
    body["coupon_code"] = utf8(couponCode);
    body["total_amount"] = utf8(totalAmount);
    if (itemId > 0) {
        body["package_id"] = itemId;
        body["test_video_id"] = itemId;
    }
    if (!purchaseType.isEmpty())
        body["purchase_type"] = utf8(purchaseType);
    co_return co_await postWithToken(QStringLiteral("coupon-apply"), body);
}

QCoro::Task<HttpReply> ApiServices::verifyPayment(QString orderId, QString paymentId, QString signature)
{
    Json body = Json::object();
    body["razorpay_order_id"] = utf8(orderId);
    body["razorpay_payment_id"] = utf8(paymentId);
    body["razorpay_signature"] = utf8(signature);
    co_return co_await postWithToken(QStringLiteral("payment-verify"), body);
}

QCoro::Task<HttpReply> ApiServices::reportPaymentFailure(QString amount, QString couponCode, QString errorCode,
                                                         std::optional<QString> errorMessage, QString orderId,
                                                         qint64 itemId, QString packageTitle, QString purchaseType,
                                                         std::optional<qint64> purchaseTransactionId)
{
    const AppIdentity identity = appIdentity();
    const QString version = identity.version.isEmpty() ? kFallbackAppVersion : identity.version;
    const QString build = identity.buildNumber.isEmpty() ? kFallbackBuildNumber : identity.buildNumber;

    Json body = Json::object();
    body["razorpay_order_id"] = utf8(orderId);
    body["razorpay_payment_id"] = ""; // a failed payment has none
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

    const auto token = co_await ApiTransport::storedToken();
    Headers headers = tokenHeaders(token);
    headers.append({QStringLiteral("X-App-Version"), version});
    headers.append({QStringLiteral("X-Build-Number"), build});
    co_return envelopeReply(co_await ApiTransport::post(ApiTransport::address(QStringLiteral("payment-failure-report")),
                                                        headers, text(body)));
}

// ---- Reviews and doubt threads ----

QCoro::Task<HttpReply> ApiServices::getReviews(qint64 refId, QString kind)
{
    co_return co_await postWithToken(QStringLiteral("review-get"), refBody(refId, kind));
}

QCoro::Task<std::optional<Json>> ApiServices::getMyReviewStatus(qint64 refId, QString kind)
{
    co_return co_await dataMapRequest(QStringLiteral("my-review-status"), refBody(refId, kind));
}

QCoro::Task<HttpReply> ApiServices::submitReview(qint64 refId, QString kind, int rating, QString review)
{
    Json body = refBody(refId, kind);
    body["rating"] = rating;
    body["review"] = utf8(review);
    co_return co_await postWithToken(QStringLiteral("review-add"), body);
}

QCoro::Task<std::optional<Json>> ApiServices::getDoubtThread(qint64 refId, QString kind)
{
    co_return co_await dataMapRequest(QStringLiteral("doubts/thread"), refBody(refId, kind));
}

QCoro::Task<bool> ApiServices::sendDoubt(qint64 refId, QString kind, QString message, DoubtOptions options)
{
    try {
        const auto token = co_await ApiTransport::storedToken();
        if (!token)
            co_return false;
        const std::optional<QString> title = contextTitle(options.contextTitle);
        if (hasAttachment(options.attachmentPath)) {
            MultipartForm form;
            form.addText(QStringLiteral("ref_id"), QString::number(refId));
            form.addText(QStringLiteral("type"), kind);
            form.addText(QStringLiteral("message"), message);
            if (title)
                form.addText(QStringLiteral("context_title"), *title);
            form.addFile(QStringLiteral("attachment"), *options.attachmentPath);
            const std::optional<Json> decoded =
                (co_await postMultipart(QStringLiteral("doubts/send"), form, true)).json();
            co_return decoded && decoded->is_object() && ApiReplies::isSuccess(*decoded);
        }
        Json body = refBody(refId, kind);
        body["message"] = utf8(message);
        if (title)
            body["context_title"] = utf8(*title);
        co_return ApiReplies::isSuccess(co_await ApiTransport::post(ApiTransport::address(QStringLiteral("doubts/send")),
                                                                    tokenHeaders(token), text(body)));
    } catch (const std::exception &e) {
        qDebug() << "[ApiServices] sendDoubt failed:" << e.what();
        co_return false;
    }
}

// ---- Support tickets ----

QCoro::Task<HttpReply> ApiServices::getAllChatList()
{
    co_return co_await postWithToken(QStringLiteral("all-chat-list"), std::nullopt);
}

QCoro::Task<HttpReply> ApiServices::getSupportTicket(QString refId, QString kind)
{
    Json body = Json::object();
    body["ref_id"] = utf8(refId);
    body["type"] = utf8(kind);
    co_return co_await postWithToken(QStringLiteral("get-support-ticket"), body);
}

QCoro::Task<HttpReply> ApiServices::createSupportTicket(QString refId, QString kind, QString message,
                                                        std::optional<QString> attachmentPath, QString contextTitleText)
{
    const std::optional<QString> title = contextTitle(contextTitleText);
    if (hasAttachment(attachmentPath)) {
        MultipartForm form;
        form.addText(QStringLiteral("ref_id"), refId);
        form.addText(QStringLiteral("type"), kind);
        form.addText(QStringLiteral("message"), message);
        if (title)
            form.addText(QStringLiteral("context_title"), *title);
        form.addFile(QStringLiteral("attachment"), *attachmentPath);
        co_return co_await postMultipart(QStringLiteral("create-support-ticket"), form, true);
    }
    Json body = Json::object();
    body["ref_id"] = utf8(refId);
    body["type"] = utf8(kind);
    body["message"] = utf8(message);
    if (title)
        body["context_title"] = utf8(*title);
    co_return co_await postWithToken(QStringLiteral("create-support-ticket"), body);
}

// ---- Live classes ----

QCoro::Task<HttpReply> ApiServices::getLiveClasses(qint64 packageId, QString packageKind)
{
    Json body = Json::object();
    body["package_type"] = utf8(packageKind);
    body["package_id"] = packageId;
    co_return co_await postWithToken(QStringLiteral("live-classes"), body);
}

QCoro::Task<HttpReply> ApiServices::joinLiveClass(qint64 liveClassId)
{
    co_return co_await postWithToken(QStringLiteral("live-classes/%1/join").arg(liveClassId), Json::object());
}

// ---- Access forms and the content library ----

QCoro::Task<HttpReply> ApiServices::checkAccessForm(qint64 packageId, QString packageKind, QString triggerScope)
{
    Json body = Json::object();
    body["package_type"] = utf8(packageKind);
    body["package_id"] = packageId;
    body["trigger_scope"] = utf8(triggerScope);
    co_return co_await postWithToken(QStringLiteral("access-form/check"), body);
}

QCoro::Task<HttpReply> ApiServices::submitAccessForm(qint64 formId, Json answers, QList<QPair<QString, QString>> files,
                                                     qint64 packageId, QString packageKind)
{
    MultipartForm form;
    form.addText(QStringLiteral("access_form_id"), QString::number(formId));
    form.addText(QStringLiteral("package_type"), packageKind);
    form.addText(QStringLiteral("package_id"), QString::number(packageId));
    form.addText(QStringLiteral("answers"), text(answers.is_null() ? Json::object() : answers));
    for (const auto &[key, path] : files) {
        if (!path.isEmpty())
            form.addFile(QStringLiteral("files[") + key + QLatin1Char(']'), path);
    }
    try {
        co_return co_await postMultipart(QStringLiteral("access-form/submit"), form, true);
    } catch (const UploadFileError &) {
        throw; // an unreadable file is the caller's error; nothing was sent
    } catch (const std::exception &e) {
        qDebug() << "[ApiServices] submitAccessForm failed:" << e.what();
    }
    Json failed = Json::object();
    failed["status_code"] = 500;
    failed["data"] = Json::object();
    failed["message"] = "Unable to submit details. Please try again.";
    co_return HttpReply::jsonReply(500, failed);
}

QCoro::Task<HttpReply> ApiServices::getContentLibrary(QString slug, std::optional<qint64> folderId)
{
    QString path;
    if (folderId && *folderId >= 1) {
        path = QStringLiteral("content-library-folders/") + QString::number(*folderId);
    } else {
        if (slug.isEmpty())
            co_return envelopeReply(refusedEnvelope());
        path = QStringLiteral("content-libraries/") + segment(slug);
    }
    const auto token = co_await ApiTransport::storedToken();
    const Headers headers {{QStringLiteral("Authorization"), bearer(token)},
                           {QStringLiteral("Accept"), QStringLiteral("application/json")}};
    co_return envelopeReply(
        co_await ApiTransport::getCached(ApiTransport::address(path), headers, forcedCache(120)));
}
