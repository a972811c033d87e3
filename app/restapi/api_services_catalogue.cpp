/*
 * Fetches the catalogue (categories, packages, subjects, lessons), the home page, tickers and
 * search, and reads and stores video progress. The catalogue calls put their ids in a JSON body or
 * in the address and return the task of a helper that adds the token; lists go through a cache
 * with a lifetime in seconds, while sub-topics, lesson pages and search are requested without it.
 * The ticker and progress calls are coroutines that swallow exceptions and answer with an empty or
 * neutral value, so a failure there does not interrupt the screen or the playback that asked.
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

// ---- Categories and packages ----

QCoro::Task<EnvelopeReply> ApiServices::getCategoryList(QString kind, CacheOptions options)
{
    // The kind is passed on as given under this one key; a value the server does not know is not
    // caught here.
    Json body = Json::object();
    body["select_course_test_free_paid"] = utf8(kind);
    return postCachedWithToken(
        ApiUrl::endpoint(ApiPath::categoryGetAcPackage), std::move(body), cacheFor(120, options));
}

QCoro::Task<EnvelopeReply> ApiServices::getAllVideoPackage(qint64 categoryId, CacheOptions options)
{
    Json body = Json::object();
    body["category_id"] = categoryId;
    // Package lists live 30 seconds, against 120 for categories and subjects. cacheFor also
    // carries the caller's background-refresh callbacks into the plan.
    return postCachedWithToken(ApiUrl::endpoint(ApiPath::allVideoPackage), std::move(body), cacheFor(30, options));
}

QCoro::Task<EnvelopeReply> ApiServices::getAllFreeVideoPackage(qint64 categoryId, bool forceRefresh)
{
    Json body = Json::object();
    body["category_id"] = categoryId;
    // Takes a plain flag instead of CacheOptions, so forcedCache is used and no background refresh
    // can be requested through this method.
    return postCachedWithToken(
        ApiUrl::endpoint(ApiPath::allFreeVideoPackage), std::move(body), forcedCache(30, forceRefresh));
}

QCoro::Task<EnvelopeReply> ApiServices::getTestBatchVideoPackage(qint64 categoryId, CacheOptions options)
{
    Json body = Json::object();
    body["category_id"] = categoryId;
    return postCachedWithToken(
        ApiUrl::endpoint(ApiPath::allTestBatchVideoPackage), std::move(body), cacheFor(30, options));
}

// ---- Subjects, sub-topics and lessons ----

QCoro::Task<EnvelopeReply> ApiServices::topicSubjectList(
    std::optional<qint64> packageId, std::optional<QString> contentType)
{
    Json body = Json::object();
    // The two optional values are treated differently: a missing package id is sent as
    // "package_id": null, while a missing content type leaves its key out. With neither given the
    // body is {"package_id": null}.
    body["package_id"] = idOrNull(packageId);
    if (contentType)
        body["content_type"] = utf8(*contentType);
    return postCachedWithToken(ApiUrl::endpoint(ApiPath::topicGet), std::move(body), forcedCache(120));
}

QCoro::Task<EnvelopeReply> ApiServices::testBatchTopicSubjectList(std::optional<qint64> testBatchId)
{
    Json body = Json::object();
    // The test batch id travels under "package_id"; what tells the server that it is a batch is
    // the endpoint. The sub-topic call for batches does the same.
    body["package_id"] = idOrNull(testBatchId);
    return postCachedWithToken(ApiUrl::endpoint(ApiPath::testBatchTopicGet), std::move(body), forcedCache(120));
}

QCoro::Task<EnvelopeReply> ApiServices::testPackageTopicsList(qint64 testPackageId)
{
    // For test packages the ids are part of the address and the request is a GET, unlike the POST
    // calls for video packages and batches.
    return getCachedWithToken(ApiUrl::testPackageTopics(testPackageId), forcedCache(120));
}

QCoro::Task<EnvelopeReply> ApiServices::subTopicDataList(std::optional<qint64> topicId, std::optional<qint64> packageId)
{
    Json body = Json::object();
    body["topic_id"] = idOrNull(topicId);
    body["package_id"] = idOrNull(packageId);
    // Sent without a CachePlan, so unlike the subject list above this asks the network helper
    // directly each time.
    return postWithToken(ApiUrl::endpoint(ApiPath::subTopicGet), std::move(body));
}

QCoro::Task<EnvelopeReply> ApiServices::testBatchSubTopicDataList(
    std::optional<qint64> topicId, std::optional<qint64> testBatchId)
{
    Json body = Json::object();
    body["topic_id"] = idOrNull(topicId);
    body["package_id"] = idOrNull(testBatchId);
    return postWithToken(ApiUrl::endpoint(ApiPath::testBatchSubTopicGet), std::move(body));
}

QCoro::Task<EnvelopeReply> ApiServices::testPackageSubTopicsList(qint64 topicId, qint64 testPackageId)
{
    return getWithToken(ApiUrl::testPackageSubTopics(topicId, testPackageId));
}

QCoro::Task<EnvelopeReply> ApiServices::subjectWiseVideoPackageDetail(
    int pageNumber, std::optional<qint64> packageId, std::optional<qint64> topicId, std::optional<qint64> subTopicId)
{
    Json body = Json::object();
    // In this request the package id goes under "id", not "package_id" as in the sub-topic
    // request. Missing ids are sent as null, so the three keys are present in each request.
    body["id"] = idOrNull(packageId);
    body["topic_id"] = idOrNull(topicId);
    body["sub_topic_id"] = idOrNull(subTopicId);
    // The page number goes into the query string and not into the body. It is not range-checked,
    // so the caller decides where counting starts.
    return postWithToken(page(ApiUrl::endpoint(ApiPath::videoPackageDetailGet), pageNumber), std::move(body));
}

QCoro::Task<EnvelopeReply> ApiServices::testBatchSubjectWiseVideoPackageDetail(
    int pageNumber, std::optional<qint64> testBatchId, std::optional<qint64> topicId, std::optional<qint64> subTopicId)
{
    Json body = Json::object();
    body["id"] = idOrNull(testBatchId);
    body["topic_id"] = idOrNull(topicId);
    body["sub_topic_id"] = idOrNull(subTopicId);
    return postWithToken(page(ApiUrl::endpoint(ApiPath::testBatchVideoPackageDetailGet), pageNumber), std::move(body));
}

QCoro::Task<EnvelopeReply> ApiServices::testPackageContentsList(qint64 subTopicId, qint64 testPackageId)
{
    return getWithToken(ApiUrl::testPackageContents(subTopicId, testPackageId));
}

// ---- Home, tickers and search ----

QCoro::Task<EnvelopeReply> ApiServices::homePage(CacheOptions options)
{
    // CacheOptions lets the caller have a stored home page at once and be told through its
    // callbacks when a background refresh finishes.
    return getCachedWithToken(ApiUrl::endpoint(ApiPath::homePage), cacheFor(45, options));
}

// Failures come back as an empty list and are not logged, so a caller cannot tell "no tickers"
// from "request failed". A missing token does not stop the request; it goes out with "Bearer
// null".
QCoro::Task<QStringList> ApiServices::getAppMarquees(qint64 packageId, QString screenType)
{
    try {
        auto tokenRead = TokenSource::readOrNone();
        const auto token = co_await std::move(tokenRead);
        Json body = Json::object();
        body["screen_type"] = utf8(screenType);
        // Zero or a negative id means no particular package, and the key is then left out instead
        // of being sent as null.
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
    // Search shares the endpoint that filters the test series list. The text is not trimmed, and
    // an empty one is sent as it is.
    return postWithToken(ApiUrl::endpoint(ApiPath::testSeriesListFilter), std::move(body));
}

// ---- Video progress ----

QCoro::Task<std::optional<QMap<qint64, qint64>>> ApiServices::getPackageVideoPositions(qint64 packageId)
{
    try {
        auto tokenRead = TokenSource::readOrNone();
        const auto token = co_await std::move(tokenRead);
        // Progress belongs to a signed-in user, so the request is skipped here; the general
        // helpers would send "Bearer null" instead.
        if (!token)
            co_return std::nullopt;
        Json body = Json::object();
        body["package_id"] = packageId;
        auto sending
            = ApiClient::postData(ApiUrl::endpoint(ApiPath::videoProgressPackage), tokenHeaders(token), text(body));
        auto result = co_await std::move(sending);
        co_return ApiReplies::videoPositions(std::move(result));
    } catch (const std::exception &) {
        co_return std::nullopt;
    }
}

// Falls back to 0 without a token or after an exception, so playback can start from the beginning.
// A caller cannot tell that 0 from a real position of 0, and should not save it back as if it had
// been read.
QCoro::Task<qint64> ApiServices::getVideoResumePosition(qint64 contentId, qint64 packageId)
{
    try {
        auto tokenRead = TokenSource::readOrNone();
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

// Reports progress on a best-effort basis: the task gives no result, a missing token ends it
// silently, and exceptions are logged and dropped. A refusal by the server shows up in the debug
// log alone.
QCoro::Task<> ApiServices::saveVideoProgress(
    qint64 contentId, qint64 packageId, qint64 watchedSeconds, qint64 durationSeconds)
{
    try {
        auto tokenRead = TokenSource::readOrNone();
        const auto token = co_await std::move(tokenRead);
        if (!token)
            co_return;
        Json body = Json::object();
        body["content_id"] = contentId;
        body["package_id"] = packageId;
        body["watched_seconds"] = watchedSeconds;
        // A duration of zero or less counts as not known and is left out, so the server does not
        // receive it as a real length. The log line below still prints the raw value.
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
        // Error texts can contain the request address, so they pass through the client's log
        // filter first.
        qDebug().noquote() << "[ApiServices.saveVideoProgress] error="
                + ApiClient::_sanitizeForLog(QString::fromUtf8(e.what()));
    }
}
