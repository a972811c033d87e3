/*
 * These calls fetch test series, their questions, solutions and rankings, each as one POST with a
 * small JSON body. Package lists and the batch detail go through the response cache with a 30
 * second time-to-live, while the other envelope calls have no cache plan. The two leaderboards
 * differ in shape: they return a bare data map or nothing, not an envelope. The key that holds the
 * id changes from endpoint to endpoint, so a body cannot be copied from one call to another.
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

// ---- Tests ----

QCoro::Task<EnvelopeReply> ApiServices::getAllPaidTestSeries(qint64 categoryId, CacheOptions options)
{
    Json body = Json::object();
    body["category_id"] = categoryId;
    // The caller's full cache options apply here, so a background refresh may let a stored copy of
    // any age answer first. The free list below takes only a force flag.
    return postCachedWithToken(
        ApiUrl::endpoint(ApiPath::allPaidTestSeriesPackage), std::move(body), cacheFor(30, options));
}

QCoro::Task<EnvelopeReply> ApiServices::getAllFreeTestSeries(qint64 categoryId, bool forceRefresh)
{
    Json body = Json::object();
    body["category_id"] = categoryId;
    return postCachedWithToken(
        ApiUrl::endpoint(ApiPath::allFreeTestSeriesPackage), std::move(body), forcedCache(30, forceRefresh));
}

QCoro::Task<EnvelopeReply> ApiServices::getFreeTestDetailPackage(qint64 testPackageId)
{
    Json body = Json::object();
    body["id"] = testPackageId;
    return postWithToken(ApiUrl::endpoint(ApiPath::testPackageDetailGet), std::move(body));
}

QCoro::Task<EnvelopeReply> ApiServices::getTestBatchDetailPackage(qint64 testBatchId)
{
    Json body = Json::object();
    body["id"] = testBatchId;
    // The force flag is left at its default of true, so the network is tried first and the stored
    // copy is only a fallback.
    return postCachedWithToken(
        ApiUrl::endpoint(ApiPath::testBatchVideoPackageDetailGet), std::move(body), forcedCache(30));
}

// The student's details are sent as given, and empty ones still appear in the body as empty
// strings.
QCoro::Task<EnvelopeReply> ApiServices::getQuestionListData(qint64 testId, QString name, QString email, QString mobile)
{
    Json body = Json::object();
    body["test_series_id"] = testId;
    body["name"] = utf8(name);
    body["email"] = utf8(email);
    body["mobile"] = utf8(mobile);
    return postWithToken(ApiUrl::endpoint(ApiPath::questionListGet), std::move(body));
}

// The password travels in the body, never in the address, and the call has no cache plan, so an
// earlier verdict is not reused.
QCoro::Task<EnvelopeReply> ApiServices::verifyTestSeriesPassword(qint64 testId, QString password)
{
    Json body = Json::object();
    body["test_series_id"] = testId;
    body["password"] = utf8(password);
    return postWithToken(ApiUrl::endpoint(ApiPath::testSeriesPasswordVerify), std::move(body));
}

QCoro::Task<EnvelopeReply> ApiServices::getTestSeriesQuestionSolution(qint64 testId)
{
    Json body = Json::object();
    body["test_id"] = testId;
    return postWithToken(ApiUrl::endpoint(ApiPath::studentAttendTestSeriesQuestionSolution), std::move(body));
}

QCoro::Task<EnvelopeReply> ApiServices::getTestSeriesRank(qint64 testId)
{
    Json body = Json::object();
    body["test_id"] = testId;
    // The limit is fixed, so callers cannot ask for a longer leaderboard through this method.
    body["leaderboard_limit"] = 50;
    return postWithToken(ApiUrl::endpoint(ApiPath::studentAttendTestSeriesRankGet), std::move(body));
}

// An empty result covers both a missing token, where no request is sent, and any failure; the
// caller cannot tell them apart.
QCoro::Task<std::optional<Json>> ApiServices::getTestSeriesLeaderboard(qint64 testPackageId)
{
    return dataMapRequest(ApiUrl::endpoint(ApiPath::leaderboardTestSeries), packageBody(testPackageId));
}

QCoro::Task<std::optional<Json>> ApiServices::getCourseLeaderboard(qint64 packageId)
{
    return dataMapRequest(ApiUrl::endpoint(ApiPath::leaderboardCourse), packageBody(packageId));
}
