/*
 * Each call here turns a store action into one request to the API: it fills a JSON object, or a
 * form in one case, picks the endpoint and hands both to the shared request helpers, which add the
 * bearer token. Except for the failure report, the methods are plain functions that return the
 * helper's task without awaiting it. Checkout runs across several calls: an order is generated,
 * optionally with a coupon, and the payment's outcome is then either verified or reported as
 * failed. No state is kept between these calls, so the caller carries the order id and the amounts
 * from one to the next.
 */
#include "app/restapi/api_services.h"

#include "app/context/app_engine.h"
#include "app/restapi/api_services_requests.h"
#include "platform/json/json.h"

#include <QDateTime>
#include <QDebug>
#include <QHttpMultiPart>
#include <QNetworkRequest>
#include <QUrl>

using namespace ApiServicesRequests;

// ---- Purchases, e-books and favourites ----

QCoro::Task<EnvelopeReply> ApiServices::getPurchaseCourse(int pageNumber, bool forceRefresh)
{
    // The 45 is the time-to-live in seconds. With forceRefresh on, the stored copy answers only
    // when the network gives no cacheable success.
    return getCachedWithToken(
        page(ApiUrl::endpoint(ApiPath::allPurchaseHistory), pageNumber), forcedCache(45, forceRefresh));
}

QCoro::Task<EnvelopeReply> ApiServices::getPurchaseEbookList()
{
    return getWithToken(ApiUrl::endpoint(ApiPath::purchaseEbookList));
}

QCoro::Task<EnvelopeReply> ApiServices::getEbookList(int pageNumber, qint64 categoryId)
{
    Json body = Json::object();
    // A category of zero or below means no filter: page 2 with category 0 posts an empty object,
    // and only the address carries the page.
    if (categoryId > 0)
        body["category_id"] = categoryId;
    return postWithToken(page(ApiUrl::endpoint(ApiPath::ebookList), pageNumber), std::move(body));
}

QCoro::Task<EnvelopeReply> ApiServices::favouriteList(QString kind)
{
    Json body = Json::object();
    body["type"] = utf8(kind);
    return postWithToken(ApiUrl::endpoint(ApiPath::favouriteList), std::move(body));
}

// The favourite goes out as a multipart form, not JSON, and the caller gets the raw reply instead
// of an envelope.
QCoro::Task<HttpReply> ApiServices::addFav(qint64 itemId, QStringList kinds)
{
    MultipartForm form;
    form.addText(QStringLiteral("course_package_test_ebook_id"), QString::number(itemId));
    // Only the last kind is sent, so a list of "course" and "ebook" gives the single field
    // type=ebook. An empty list leaves the field out.
    if (!kinds.isEmpty())
        form.addText(QStringLiteral("type"), kinds.last());
    return postMultipart(ApiUrl::endpoint(ApiPath::favouriteAdd), form, false);
}

// ---- Checkout ----

QCoro::Task<EnvelopeReply> ApiServices::paymentGetWay(
    qint64 itemId, QString purchaseType, QString couponCode, QString totalAmount)
{
    Json body = Json::object();
    body["test_video_id"] = itemId;
    body["purchase_type"] = utf8(purchaseType);
    // An empty coupon or total is left out altogether. The total travels as text, so "499.00"
    // arrives with its digits unchanged and no rounding.
    if (!couponCode.isEmpty())
        body["coupon_code"] = utf8(couponCode);
    if (!totalAmount.isEmpty())
        body["total_amount"] = utf8(totalAmount);
    return postWithToken(ApiUrl::endpoint(ApiPath::testCourseEbookOrderGenerate), std::move(body));
}

QCoro::Task<EnvelopeReply> ApiServices::couponApply(
    QString couponCode, QString totalAmount, qint64 itemId, QString purchaseType)
{
    Json body = Json::object();
    body["coupon_code"] = utf8(couponCode);
    body["total_amount"] = utf8(totalAmount);
    // The one id goes out under both keys. Coupon and total above are sent even when empty, unlike
    // in paymentGetWay, while an id of zero or below is dropped.
    if (itemId > 0) {
        body["package_id"] = itemId;
        body["test_video_id"] = itemId;
    }
    if (!purchaseType.isEmpty())
        body["purchase_type"] = utf8(purchaseType);
    return postWithToken(ApiUrl::endpoint(ApiPath::couponApply), std::move(body));
}

// The three values are passed on as given, with no check here; the verdict is whatever the
// envelope reply says.
QCoro::Task<EnvelopeReply> ApiServices::verifyPayment(QString orderId, QString paymentId, QString signature)
{
    Json body = Json::object();
    body["razorpay_order_id"] = utf8(orderId);
    body["razorpay_payment_id"] = utf8(paymentId);
    body["razorpay_signature"] = utf8(signature);
    return postWithToken(ApiUrl::endpoint(ApiPath::paymentVerify), std::move(body));
}

QCoro::Task<EnvelopeReply> ApiServices::reportPaymentFailure(QString amount, QString couponCode, QString errorCode,
    std::optional<QString> errorMessage, QString orderId, qint64 itemId, QString packageTitle, QString purchaseType,
    std::optional<qint64> purchaseTransactionId)
{
    const AppIdentity identity = appIdentity();
    // Version and build are settled once, because the body and the headers below must both carry
    // the same values.
    const QString version = identity.version.isEmpty() ? kFallbackAppVersion : identity.version;
    const QString build = identity.buildNumber.isEmpty() ? kFallbackBuildNumber : identity.buildNumber;

    Json body = Json::object();
    body["razorpay_order_id"] = utf8(orderId);
    body["razorpay_payment_id"] = ""; // a failed payment has none
    // The key stays in the body even when there is no transaction id.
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

    // The token is read here instead of through postWithToken because two extra headers have to
    // join the token headers. Nothing stops the report when no token is found.
    auto tokenRead = TokenSource::readOrNone();
    const auto token = co_await std::move(tokenRead);
    Headers headers = tokenHeaders(token);
    headers.append({ QStringLiteral("X-App-Version"), version });
    headers.append({ QStringLiteral("X-Build-Number"), build });
    auto sending = ApiClient::postData(ApiUrl::endpoint(ApiPath::paymentFailureReport), headers, text(body));
    auto result = co_await std::move(sending);
    co_return envelopeReply(std::move(result));
}
