/*
 * Carries the reviews, doubt threads, support tickets, live classes, access forms and content
 * library requests. Messages with an attachment go out as a multipart form and the others as JSON,
 * and both branches end in the same return type. How a failure reaches the caller differs by
 * method: some return std::nullopt or false, loadDoubtThread throws a readable text,
 * submitAccessForm builds a 500 reply, and the rest let exceptions through. Check which of these a
 * method follows before changing its error handling, because its callers depend on it.
 */
#include "app/restapi/api_services.h"

#include "app/restapi/api_services_requests.h"
#include "app/restapi/replies/api_replies.h"
#include "app/restapi/replies/load_replies.h"
#include "app/restapi/replies/reply_rules.h"
#include "platform/json/json.h"
#include "platform/json/json_values.h"

#include <QDateTime>
#include <QDebug>
#include <QHttpMultiPart>
#include <QNetworkRequest>
#include <QUrl>


using namespace ApiServicesRequests;

// ---- Reviews and doubt threads ----

QCoro::Task<EnvelopeReply> ApiServices::getReviews(qint64 refId, QString kind)
{
    return postWithToken(ApiUrl::endpoint(ApiPath::reviewGet), refBody(refId, kind));
}

QCoro::Task<std::optional<Json>> ApiServices::getMyReviewStatus(qint64 refId, QString kind)
{
    // Goes through dataMapRequest, so a missing token or an exception gives std::nullopt, whereas
    // getReviews lets exceptions through.
    return dataMapRequest(ApiUrl::endpoint(ApiPath::myReviewStatus), refBody(refId, kind));
}

QCoro::Task<EnvelopeReply> ApiServices::submitReview(qint64 refId, QString kind, int rating, QString review)
{
    // Starts from the same ref_id and type pair as the reading calls, so a review is stored under
    // the key it is later fetched by. The rating is not range-checked here.
    Json body = refBody(refId, kind);
    body["rating"] = rating;
    body["review"] = utf8(review);
    return postSendWithToken(ApiUrl::endpoint(ApiPath::reviewAdd), std::move(body));
}

QCoro::Task<std::optional<Json>> ApiServices::getDoubtThread(qint64 refId, QString kind)
{
    // The quiet variant: errors become std::nullopt. loadDoubtThread asks the same endpoint but
    // throws, for callers that have to tell a failed load from an empty thread.
    return dataMapRequest(ApiUrl::endpoint(ApiPath::doubtsThread), refBody(refId, kind));
}

// Fetches the thread and checks it in two steps: first whether LoadReplies finds a failure in the
// envelope, then, for status 200, whether the data has a readable shape. Without a token it
// returns std::nullopt and sends nothing. Exceptions from the client pass through, since there is
// no handler here.
QCoro::Task<std::optional<Json>> ApiServices::loadDoubtThread(qint64 refId, QString kind)
{
    auto tokenRead = TokenSource::readOrNone();
    const auto token = co_await std::move(tokenRead);
    if (!token)
        co_return std::nullopt;
    auto sending = ApiClient::postData(
        ApiUrl::endpoint(ApiPath::doubtsThread), tokenHeaders(token), text(refBody(refId, kind)));
    Json envelope = co_await std::move(sending);
    if (const std::optional<QString> failure = LoadReplies::failure(envelope))
        throw ApiServicesError(failure->toStdString());
    // A thread of the wrong shape (messages that are no list, data that is neither a list nor an object)
    // is a failed load: the student's thread is not shown as one never started. Entries of a list that
    // are no messages are skipped where the thread is read.
    if (ReplyRules::statusCodeIs200(envelope)) {
        const Json &data = JsonRecord::field(envelope, "data");
        // When data is itself a list it serves as the message list. So [] and {"messages": []} are
        // readable, as are null data and null messages; {"messages": "x"} and a plain number
        // throw. The references taken here must not be used after this block, because the envelope
        // is moved from below.
        const Json &messages = data.is_object() ? JsonRecord::field(data, "messages") : data;
        bool readable = data.is_null() || data.is_object() || data.is_array();
        if (readable && !messages.is_null())
            readable = messages.is_array();
        if (!readable)
            throw ApiServicesError(LoadReplies::unreadableText().toStdString());
    }
    co_return ApiReplies::dataMap(std::move(envelope));
}

// Returns true only when the reply's own status code is 200. A missing token, an undecodable reply
// or an exception gives false, and of these only the exception is logged.
QCoro::Task<bool> ApiServices::sendDoubt(qint64 refId, QString kind, QString message, DoubtOptions options)
{
    try {
        auto tokenRead = TokenSource::readOrNone();
        const auto token = co_await std::move(tokenRead);
        if (!token)
            co_return false;
        const std::optional<QString> title = contextTitle(options.contextTitle);
        if (hasAttachment(options.attachmentPath)) {
            MultipartForm form;
            // Form parts are text, so the id goes out as "42" here, while the JSON branch below
            // sends the number 42. A field added to one branch has to be added to the other as
            // well.
            form.addText(QStringLiteral("ref_id"), QString::number(refId));
            form.addText(QStringLiteral("type"), kind);
            form.addText(QStringLiteral("message"), message);
            if (title)
                form.addText(QStringLiteral("context_title"), *title);
            form.addFile(QStringLiteral("attachment"), *options.attachmentPath);
            auto sending1 = postMultipart(ApiUrl::endpoint(ApiPath::doubtsSend), form, true);
            auto result1 = co_await std::move(sending1);
            const std::optional<Json> decoded = result1.json();
            // The decoded body decides, not the HTTP status. The object check comes first, so that
            // a JSON list or string counts as a failure before its status code is looked up.
            co_return decoded && decoded->is_object() && ReplyRules::statusCodeIs200(*decoded);
        }
        Json body = refBody(refId, kind);
        body["message"] = utf8(message);
        if (title)
            body["context_title"] = utf8(*title);
        auto sending2 = ApiClient::postSend(ApiUrl::endpoint(ApiPath::doubtsSend), tokenHeaders(token), text(body));
        auto result2 = co_await std::move(sending2);
        co_return ReplyRules::statusCodeIs200(std::move(result2));
    } catch (const std::exception &e) {
        logFailure("sendDoubt failed:", e);
        co_return false;
    }
}

// ---- Support tickets ----

QCoro::Task<EnvelopeReply> ApiServices::getAllChatList()
{
    // No body is sent at all here, in contrast to joinLiveClass, which sends an empty JSON object.
    return postWithToken(ApiUrl::endpoint(ApiPath::allChatList), std::nullopt);
}

QCoro::Task<EnvelopeReply> ApiServices::getSupportTicket(QString refId, QString kind)
{
    Json body = Json::object();
    // The reference is text in the ticket calls, so refBody, which takes a number, does not fit
    // and the body is built by hand.
    body["ref_id"] = utf8(refId);
    body["type"] = utf8(kind);
    return postWithToken(ApiUrl::endpoint(ApiPath::getSupportTicket), std::move(body));
}

// Answers with a raw reply in both branches: the upload produces one directly, and the JSON branch
// converts its envelope with asHttpReply. Unlike sendDoubt there is no handler, so a failed
// request or an unreadable attachment throws to the caller.
QCoro::Task<HttpReply> ApiServices::createSupportTicket(
    QString refId, QString kind, QString message, std::optional<QString> attachmentPath, QString contextTitleText)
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
    auto sending2 = postSendWithToken(ApiUrl::endpoint(ApiPath::createSupportTicket), body);
    auto result2 = co_await std::move(sending2);
    co_return asHttpReply(std::move(result2));
}

// ---- Live classes ----

QCoro::Task<EnvelopeReply> ApiServices::getLiveClasses(qint64 packageId, QString packageKind)
{
    Json body = Json::object();
    body["package_type"] = utf8(packageKind);
    body["package_id"] = packageId;
    return postWithToken(ApiUrl::endpoint(ApiPath::liveClasses), std::move(body));
}

QCoro::Task<EnvelopeReply> ApiServices::joinLiveClass(qint64 liveClassId)
{
    return postWithToken(ApiUrl::liveClassJoin(liveClassId), Json::object());
}

// ---- Access forms and the content library ----

QCoro::Task<EnvelopeReply> ApiServices::checkAccessForm(qint64 packageId, QString packageKind, QString triggerScope)
{
    Json body = Json::object();
    body["package_type"] = utf8(packageKind);
    body["package_id"] = packageId;
    body["trigger_scope"] = utf8(triggerScope);
    return postWithToken(ApiUrl::endpoint(ApiPath::accessFormCheck), std::move(body));
}

QCoro::Task<HttpReply> ApiServices::submitAccessForm(
    qint64 formId, Json answers, QList<QPair<QString, QString>> files, qint64 packageId, QString packageKind)
{
    MultipartForm form;
    form.addText(QStringLiteral("access_form_id"), QString::number(formId));
    form.addText(QStringLiteral("package_type"), packageKind);
    form.addText(QStringLiteral("package_id"), QString::number(packageId));
    // The answers travel as one form field holding JSON text. A null value is replaced by an empty
    // object, so the field reads "{}" and not "null".
    form.addText(QStringLiteral("answers"), text(answers.is_null() ? Json::object() : answers));
    for (const auto &[key, path] : files) {
        // A file answer left empty is skipped; others are named by their key, so "photo" gives the
        // part "files[photo]".
        if (!path.isEmpty())
            form.addFile(QStringLiteral("files[") + key + QLatin1Char(']'), path);
    }
    // Two outcomes are kept apart: a file that cannot be read is thrown on to the caller, and
    // other failures become the 500 reply below. The specific handler has to stay ahead of the
    // general one for that.
    try {
        auto sending = postMultipart(ApiUrl::endpoint(ApiPath::accessFormSubmit), form, true);
        auto result = co_await std::move(sending);
        co_return std::move(result);
    } catch (const UploadFileError &) {
        throw; // an unreadable file is the caller's error; nothing was sent
    } catch (const std::exception &e) {
        logFailure("submitAccessForm failed:", e);
    }
    // The status is written into both the body and the HTTP reply, so a caller can check either.
    // The empty data object gives it the shape of an envelope.
    Json failed = Json::object();
    failed["status_code"] = 500;
    failed["data"] = Json::object();
    failed["message"] = "Unable to submit details. Please try again.";
    co_return HttpReply::jsonReply(500, failed);
}

QCoro::Task<EnvelopeReply> ApiServices::getContentLibrary(QString slug, std::optional<qint64> folderId)
{
    std::optional<QString> url;
    // A folder id of 1 or more wins and the slug is then ignored; 0, a negative id or no id falls
    // back to the slug. Only the slug can yield no address, and the check below answers that
    // before the token is read.
    if (folderId && *folderId >= 1)
        url = ApiUrl::contentLibraryFolder(*folderId);
    else
        url = ApiUrl::contentLibrary(slug);
    if (!url)
        co_return envelopeReply(ApiEnvelopes::badRequest());
    auto tokenRead = TokenSource::readOrNone();
    const auto token = co_await std::move(tokenRead);
    // These headers are built by hand because the request asks for JSON with Accept, where
    // tokenHeaders would set Content-Type. A missing token still goes out as "Bearer null".
    const Headers headers { { QStringLiteral("Authorization"), bearer(token) },
        { QStringLiteral("Accept"), QStringLiteral("application/json") } };
    auto sending = getCached(*url, headers, forcedCache(120));
    auto result = co_await std::move(sending);
    co_return envelopeReply(std::move(result));
}
