/*
 * Runs ApiServices operations against a fake backend and checks both the result and the request
 * that was recorded. Each networked test builds its own fixture, signs in where a token is needed,
 * registers a reply for a method and path, and drives the returned task to its end with runTask.
 * Registering the same path again changes the reply for later calls, which is how the tests tell a
 * stored answer from a fresh one. Cache ages and time limits are reached by advancing the
 * fixture's clock, and environment variables point the public pincode service at local servers.
 */
#include "test_registry.h"

#include "api_services_support.h"
#include "app/restapi/api_services.h"
#include "app/restapi/multipart_form.h"
#include "test_helpers.h"

#include <QFile>
#include <QTcpServer>
#include <QTest>

namespace {

// Derives "status" from the code, so the two cannot disagree: it is true for 200 and false for
// everything else.
Json envelope(int statusCode, Json data, const char *message = "ok")
{
    Json value = Json::object();
    value["status"] = statusCode == 200;
    value["status_code"] = statusCode;
    value["data"] = std::move(data);
    value["message"] = message;
    return value;
}

// The local QFile closes and flushes when the function returns, so the bytes are on disk before
// the path is used. The directory object must outlive the path, because it deletes its files when
// destroyed.
QString fileIn(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return path;
}

// "name=value" for text parts, "name<filename>[type]=bytes" for file parts.
QStringList describe(const QList<FormPart> &parts)
{
    QStringList lines;
    for (const FormPart &part : parts) {
        // The line holds the whole disposition, for example form-data; name="mobile" = 98, so part
        // kind and file name are compared too.
        QString line = QString::fromUtf8(part.disposition);
        // The bracketed type appears only when the part has one, so comparing a text field also
        // proves that it was sent without a content type.
        if (!part.contentType.isEmpty())
            line += QLatin1String(" [") + QString::fromUtf8(part.contentType) + QLatin1Char(']');
        lines << line + QLatin1String(" = ") + QString::fromUtf8(part.body);
    }
    return lines;
}

// An address on which nothing listens.
QString closedAddress()
{
    // Port 0 lets the system pick a free port. The number must be read before close(), since a
    // closed server reports port 0.
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    const quint16 port = server.serverPort();
    server.close();
    return QStringLiteral("http://127.0.0.1:%1/api/").arg(port);
}

// Sets an environment variable for the scope.
struct ScopedEnv {
    // An own copy of the name, because the destructor needs it again.
    QByteArray name;
    ScopedEnv(const char *variable, const QString &value)
        : name(variable)
    {
        qputenv(name.constData(), value.toUtf8());
    }
    // Unsets the variable and does not bring back an earlier value, so a scope cannot be nested
    // inside another for the same name.
    ~ScopedEnv() { qunsetenv(name.constData()); }
};

// The second office is the one that delivers, so a lookup that reads this payload must name
// Chennai North and not Chennai.
const char *const kPostOfficePayload = R"([{"Status":"Success","PostOffice":[
    {"Name":"Annanagar East","District":"Chennai","State":"Tamil Nadu","DeliveryStatus":"Non-Delivery"},
    {"Name":"Anna Nagar","District":"Chennai North","State":"Tamil Nadu","DeliveryStatus":"Delivery"}]}])";

} // namespace

class ApiServicesBehaviourTest : public QObject
{
    Q_OBJECT
private slots:
    // Covers how each reply is reduced. A readable body keeps status_code and message and loses
    // "errors"; a body without a message gets "Update failed"; a body that is not JSON gets
    // "Something went wrong" with the HTTP status as its code.
    void profileUploadsSendUtf8FieldsAndReadTheReply()
    {
        ServicesFixture fixture;
        fixture.signIn();
        fixture.backend.onJson(
            "POST", "/api/profile-update", Json { { "message", "Invalid OTP" }, { "errors", {} } }, 422);
        const auto result = runTask(ApiServices::updateProfileMain(QStringLiteral("அருண்"), "98", "1234", "2001-02-03",
            "male", "a@b.in", "TN", "Chennai", "600040", "", "Kumar"));
        QVERIFY(result);
        QVERIFY(*result == Json::parse(R"({"status_code":422,"message":"Invalid OTP"})"));
        const RecordedRequest request = fixture.apiRequests().last();
        QCOMPARE(request.header("authorization"), QByteArray("Bearer tok-1"));
        QCOMPARE(request.header("accept"), QByteArray("application/json"));
        QVERIFY(!request.hasHeader("x-requested-with"));
        // Pins the order of the eleven fields. The address argument is empty and still goes out as
        // a part with an empty body, and the Tamil name must arrive as UTF-8.
        QCOMPARE(describe(formParts(request)),
            (QStringList { QStringLiteral("form-data; name=\"name\" = அருண்"), "form-data; name=\"mobile\" = 98",
                "form-data; name=\"otp\" = 1234", "form-data; name=\"dob\" = 2001-02-03",
                "form-data; name=\"gender\" = male", "form-data; name=\"email\" = a@b.in",
                "form-data; name=\"state\" = TN", "form-data; name=\"city\" = Chennai",
                "form-data; name=\"pin_code\" = 600040",
                "form-data; name=\"address\" = ", "form-data; name=\"father_name\" = Kumar" }));

        fixture.backend.onJson("POST", "/api/profile-update", Json { { "status_code", 422 } }, 422);
        QVERIFY(*runTask(ApiServices::updateProfileMain("", "", "", "", "", "", "", "", "", "", ""))
            == Json::parse(R"({"status_code":422,"message":"Update failed"})"));
        fixture.backend.on("POST", "/api/profile-update", FakeResponse::text("<html>oops</html>", 500, "text/html"));
        QVERIFY(*runTask(ApiServices::updateProfileMain("", "", "", "", "", "", "", "", "", "", ""))
            == Json::parse(R"({"status_code":500,"message":"Something went wrong"})"));

        // The desktop form: Authorization only, the body passed on whatever the status.
        fixture.backend.onJson(
            "POST", "/api/profile-update", Json { { "status_code", 409 }, { "message", "Taken" } }, 409);
        QVERIFY(*runTask(ApiServices::updateProfile("A", "", "", "", "", "", "", "K"))
            == Json::parse(R"({"status_code":409,"message":"Taken"})"));
        // Passes when the header is absent or holds another value; only the exact application/json
        // is ruled out.
        QVERIFY(!fixture.apiRequests().last().hasHeader("accept")
            || fixture.apiRequests().last().header("accept") != "application/json");
        QCOMPARE(formParts(fixture.apiRequests().last()).size(), 8);
    }

    void filePartsCarryTheBaseNameEscaped()
    {
        ServicesFixture fixture;
        fixture.signIn();
        QTemporaryDir files;
        // The length is given explicitly: 0x89, P, N, G, CR and LF make six bytes.
        const QString image = fileIn(files, QStringLiteral("me \"best\".png"), QByteArray("\x89PNG\r\n", 6));
        fixture.backend.onJson("POST", "/api/profile-image-update", envelope(200, Json::object()));
        QVERIFY(runTask(ApiServices::updateProfileImg(image)));
        // Only the base name is sent, without its directory, and each quote in it becomes %22. The
        // byte 0x89 is not valid UTF-8, so the expected text passes through fromUtf8 as well and
        // gets the same replacement character.
        QCOMPARE(describe(formParts(fixture.apiRequests().last())),
            QStringList { QString::fromUtf8("form-data; name=\"profile\"; filename=\"me %22best%22.png\" "
                                            "[application/octet-stream] = \x89PNG\r\n") });

        // An empty path still sends the request, only without parts. The previous request had one
        // part, so an empty list here must come from a new request.
        runTask(ApiServices::updateProfileImg(QString()));
        QVERIFY(formParts(fixture.apiRequests().last()).isEmpty());
    }

    void escapesNamesThatWouldBreakThePartHeader()
    {
        // A raw quote would end the quoted name, and a raw CR LF would start a new header line.
        // Those three characters are percent-encoded, while the colon, spaces and brackets stay as
        // they are.
        QCOMPARE(MultipartForm::escapeName(QStringLiteral("files[a\"b\r\nX-Evil: 1]")),
            QByteArray("files[a%22b%0D%0AX-Evil: 1]"));
        // Characters outside ASCII are not percent-encoded but sent as UTF-8 bytes.
        QCOMPARE(MultipartForm::escapeName(QStringLiteral("நகல்.pdf")), QStringLiteral("நகல்.pdf").toUtf8());
    }

    void submitsAccessFormFieldsThenFiles()
    {
        ServicesFixture fixture;
        fixture.signIn();
        QTemporaryDir files;
        const QString marks = fileIn(files, QStringLiteral("marks.pdf"), "%PDF-1.4");
        fixture.backend.on("POST", "/api/access-form/submit", FakeResponse::json(Json { { "status_code", 422 } }, 422));
        // The expected text has "school" before "grade", so the answers must keep the order in
        // which they were added and not be sorted.
        Json answers = Json::object();
        answers["school"] = "KV";
        answers["grade"] = "12";
        // The photo has an empty path and therefore produces no part. The other file goes under
        // files[...] with the quote in its key escaped, after all the text fields.
        const auto reply = runTask(ApiServices::submitAccessForm(3, answers,
            { { QStringLiteral("photo"), QString() }, { QStringLiteral("mark\"sheet"), marks } }, 9, "test_series"));
        QVERIFY(reply);
        QCOMPARE(reply->statusCode, 422); // the raw reply, whatever its status
        const RecordedRequest request = fixture.apiRequests().last();
        QCOMPARE(request.header("accept"), QByteArray("application/json"));
        QCOMPARE(describe(formParts(request)),
            (QStringList { "form-data; name=\"access_form_id\" = 3", "form-data; name=\"package_type\" = test_series",
                "form-data; name=\"package_id\" = 9", R"(form-data; name="answers" = {"school":"KV","grade":"12"})",
                "form-data; name=\"files[mark%22sheet]\"; filename=\"marks.pdf\" "
                "[application/octet-stream] = %PDF-1.4" }));
    }

    void accessFormFailures()
    {
        ServicesFixture fixture;
        fixture.signIn();
        // An unreadable file is the caller's error, and nothing is sent.
        QVERIFY_THROWS_EXCEPTION(UploadFileError,
            runTask(ApiServices::submitAccessForm(3, Json::object(),
                { { QStringLiteral("f"), QStringLiteral("/nonexistent/x.pdf") } }, 9, "test_series")));
        // The file has to be read before the request starts; otherwise a form without its
        // attachment could already be on its way when the error is raised.
        QVERIFY(fixture.apiRequests().isEmpty());

        // No connection: the fixed 500 reply.
        qputenv("KESTOVAR_API_BASE", closedAddress().toUtf8());
        // A refused connection does not throw. The client builds a complete reply with status,
        // header and body, so the caller handles it like one from the server.
        const auto reply = runTask(ApiServices::submitAccessForm(3, Json::object(), {}, 9, "test_series"));
        QVERIFY(reply);
        QCOMPARE(reply->statusCode, 500);
        QCOMPARE(reply->header("content-type"), QByteArray("application/json; charset=utf-8"));
        QCOMPARE(reply->body,
            QByteArray(R"({"status_code":500,"data":{},"message":"Unable to submit details. Please try again."})"));
    }

    void attachmentsGoAsMultipart()
    {
        ServicesFixture fixture;
        fixture.signIn();
        QTemporaryDir files;
        const QString photo = fileIn(files, QStringLiteral("doubt.jpg"), "JPEG");

        fixture.backend.onJson("POST", "/api/doubts/send", envelope(200, Json::object()));
        // The context title is trimmed from " Algebra " to "Algebra" before it is sent, and the
        // attachment follows the text fields.
        QCOMPARE(*runTask(ApiServices::sendDoubt(4, "Course Doubt", "Image",
                     { .attachmentPath = photo, .contextTitle = QStringLiteral(" Algebra ") })),
            true);
        QCOMPARE(describe(formParts(fixture.apiRequests().last())),
            (QStringList { "form-data; name=\"ref_id\" = 4", "form-data; name=\"type\" = Course Doubt",
                "form-data; name=\"message\" = Image", "form-data; name=\"context_title\" = Algebra",
                "form-data; name=\"attachment\"; filename=\"doubt.jpg\" [application/octet-stream] = JPEG" }));
        // sendDoubt reports only success or failure, so a 422 becomes false and its message is not
        // passed on.
        fixture.backend.onJson("POST", "/api/doubts/send", envelope(422, Json::object()));
        QCOMPARE(*runTask(ApiServices::sendDoubt(
                     4, "Course Doubt", "Image", { .attachmentPath = photo, .contextTitle = {} })),
            false);
        // The count taken beforehand shows that an unreadable attachment stops the send. sendDoubt
        // answers false here, whereas createSupportTicket below throws UploadFileError for the
        // same cause.
        const qsizetype sent = fixture.apiRequests().size();
        QCOMPARE(*runTask(ApiServices::sendDoubt(4, "Course Doubt", "Image",
                     { .attachmentPath = QStringLiteral("/nonexistent.jpg"), .contextTitle = {} })),
            false);
        QCOMPARE(fixture.apiRequests().size(), sent);

        fixture.backend.onJson("POST", "/api/create-support-ticket", Json { { "status_code", 201 } }, 201);
        const auto ticket = runTask(ApiServices::createSupportTicket("7", "Admin", "See this", photo, ""));
        QVERIFY(ticket);
        QCOMPARE(ticket->statusCode, 201);
        // Five arguments give four parts, because the empty last one is not sent. The profile form
        // differs: it sends empty fields.
        QCOMPARE(formParts(fixture.apiRequests().last()).size(), 4);
        QVERIFY_THROWS_EXCEPTION(UploadFileError,
            runTask(ApiServices::createSupportTicket("7", "Admin", "x", QStringLiteral("/no/file"), "")));

        fixture.backend.onJson("POST", "/api/favourite-add", Json { { "status_code", 200 }, { "message", "Added" } });
        // Two types go in but a single "type" part comes out, and it holds the last one, "test".
        const auto favourite = runTask(ApiServices::addFav(12, { QStringLiteral("ebook"), QStringLiteral("test") }));
        QVERIFY(favourite);
        QCOMPARE(favourite->statusCode, 200);
        QCOMPARE(fixture.apiRequests().last().header("authorization"), QByteArray("Bearer tok-1"));
        QCOMPARE(describe(formParts(fixture.apiRequests().last())),
            (QStringList {
                "form-data; name=\"course_package_test_ebook_id\" = 12", "form-data; name=\"type\" = test" }));
    }

    // Nobody is signed in at first. Each operation must then give its neutral answer (false, no
    // value or 0) or throw, and the empty request list further down covers all of these calls
    // together.
    void tokenRequiredOperationsSendNothingWithoutAToken()
    {
        ServicesFixture fixture;
        QCOMPARE(*runTask(ApiServices::markAllNotificationsRead()), false);
        QCOMPARE(*runTask(ApiServices::markNotificationOpen(5)), false);
        // The star opens the layer added by runTask, and the exclamation mark then tests the
        // operation's own answer, which must be empty.
        QVERIFY(!*runTask(ApiServices::getNotificationUnreadSummary()));
        QVERIFY(!*runTask(ApiServices::getPackageVideoPositions(9)));
        QCOMPARE(*runTask(ApiServices::getVideoResumePosition(5, 9)), qint64(0));
        QVERIFY(!*runTask(ApiServices::getTestSeriesLeaderboard(8)));
        QVERIFY(!*runTask(ApiServices::getCourseLeaderboard(8)));
        QVERIFY(!*runTask(ApiServices::getMyReviewStatus(4, "Test Series")));
        QVERIFY(!*runTask(ApiServices::getDoubtThread(4, "Course Doubt")));
        QCOMPARE(*runTask(ApiServices::sendDoubt(4, "Course Doubt", "Hi")), false);
        auto saving = ApiServices::saveVideoProgress(5, 9, 30, 60);
        // saveVideoProgress yields no value, so a small coroutine awaits it and returns an int
        // that Running can hold. The task comes in as a parameter and not as a capture: parameters
        // live in the coroutine's frame, while captures would die with the temporary lambda.
        Running<int> saved([](QCoro::Task<> task) -> QCoro::Task<int> {
            co_await std::move(task);
            co_return 0;
        }(std::move(saving)));
        QVERIFY(saved.waitDone());
        // Setting a password has no neutral answer to give, so a missing token is reported by an
        // exception.
        QVERIFY_THROWS_EXCEPTION(ApiServicesError, runTask(ApiServices::passwordSet("x")));
        // An empty token counts as no token, although an entry was stored by signing in.
        fixture.signIn(QString());
        QVERIFY_THROWS_EXCEPTION(ApiServicesError, runTask(ApiServices::passwordSet("x")));
        QVERIFY(fixture.apiRequests().isEmpty());

        // An id below 1 sends nothing even when signed in.
        fixture.signIn();
        QCOMPARE(*runTask(ApiServices::markNotificationOpen(0)), false);
        QVERIFY(fixture.apiRequests().isEmpty());

        // Other operations still send, with the word null in place of the token.
        fixture.secureStore.entries.clear();
        // With the store cleared, getProfile sends its request all the same, so the backend is the
        // one to refuse it.
        runTask(ApiServices::getProfile());
        QCOMPARE(fixture.apiRequests().last().header("authorization"), QByteArray("Bearer null"));
    }

    void profileRefreshBypassesCaches()
    {
        ServicesFixture fixture;
        fixture.signIn();
        runTask(ApiServices::getProfile(true));
        const RecordedRequest request = fixture.apiRequests().last();
        QCOMPARE(request.header("cache-control"), QByteArray("no-cache"));
        QCOMPARE(request.header("pragma"), QByteArray("no-cache"));
        bool isNumber = false;
        // The order of the operands matters: toLongLong sets isNumber, so the flag may only be
        // read after the call.
        QVERIFY(request.header("x-profile-refresh").toLongLong(&isNumber) > 0 && isNumber);
        QVERIFY(request.body.isEmpty());
    }

    void readsTheSingleResults()
    {
        ServicesFixture fixture;
        fixture.signIn();
        fixture.backend.onJson(
            "POST", "/api/app-marquees", envelope(200, Json::parse(R"(["  Exam on Monday ",{"title":"x"},5])")));
        // Of the three elements only the first yields a text: the object has no "message", and 5
        // is a bare number.
        QCOMPARE(*runTask(ApiServices::getAppMarquees(0, "home")), QStringList { "Exam on Monday" });
        fixture.backend.onJson("POST", "/api/video-progress/package",
            envelope(200, Json::parse(R"({"contents":[{"content_id":7,"watched_seconds":0},
                                   {"content_id":8,"watched_seconds":12.9},{"content_id":8,"watched_seconds":30}]})")));
        // The first star opens runTask's layer and the second the operation's optional map. Id 7
        // with zero seconds is absent, and for id 8 the later 30 replaces 12.9.
        QCOMPARE(**runTask(ApiServices::getPackageVideoPositions(9)), (QMap<qint64, qint64> { { 8, 30 } }));
        fixture.backend.onJson(
            "POST", "/api/video-progress/resume", Json::parse(R"({"data":null,"watched_seconds":42})"));
        // With "data" null, the position comes from the envelope's own watched_seconds.
        QCOMPARE(*runTask(ApiServices::getVideoResumePosition(5, 9)), qint64(42));
        fixture.backend.onJson("POST", "/api/leaderboard/course", envelope(200, Json::parse(R"([{"rank":1}])")));
        // The leaderboard arrives as a list and is handed on wrapped under "messages".
        QVERIFY(*runTask(ApiServices::getCourseLeaderboard(8)) == Json::parse(R"({"messages":[{"rank":1}]})"));
        fixture.backend.onJson("GET", "/api/notification-unread-summary", envelope(200, Json::array()));
        // The summary has to be an object, so even a successful reply gives no value when its data
        // is a list.
        QVERIFY(!*runTask(ApiServices::getNotificationUnreadSummary()));
        fixture.backend.onJson("POST", "/api/notification-mark-all-read", envelope(200, Json::object()));
        QCOMPARE(*runTask(ApiServices::markAllNotificationsRead()), true);
        // A failure envelope stays an envelope reply with status 200.
        const auto reply = runTask(ApiServices::getSearch("x"));
        // The HTTP status and the envelope's code are separate: this reply is 200 on the outside
        // and 404 inside, so a caller that looks only at statusCode would miss the failure.
        QCOMPARE(reply->statusCode, 200);
        QCOMPARE(reply->envelope()["status_code"].get<int>(), 404);
        // An empty slug has no address: a client-built envelope, no request.
        const qsizetype sent = fixture.apiRequests().size();
        QCOMPARE(runTask(ApiServices::getContentLibrary(QString(), std::nullopt))->envelope()["status_code"].get<int>(),
            400);
        QCOMPARE(fixture.apiRequests().size(), sent);
    }

    void cachedListsAnswerFromTheStore()
    {
        ServicesFixture fixture;
        fixture.signIn();
        const QString path = QStringLiteral("/api/category-get-ac-package");
        fixture.backend.onJson("POST", path, envelope(200, Json::parse(R"([{"id":1}])")));
        // Fills the store with id 1. The backend is then switched to id 2, so the id in each later
        // answer tells where it came from.
        runTask(ApiServices::getCategoryList("paid_video_course"));
        fixture.backend.onJson("POST", path, envelope(200, Json::parse(R"([{"id":2}])")));
        // Within 120 s: the stored reply, no request.
        QVERIFY(runTask(ApiServices::getCategoryList("paid_video_course"))->envelope()["data"][0]["id"] == 1);
        QCOMPARE(fixture.backend.requestsTo(path).size(), 1);
        // forceRefresh asks the network.
        ApiServices::CacheOptions forced;
        // A forced call skips the stored copy but replaces it with the fresh reply; the background
        // refresh below therefore starts from id 2 and not id 1.
        forced.forceRefresh = true;
        QVERIFY(runTask(ApiServices::getCategoryList("paid_video_course", forced))->envelope()["data"][0]["id"] == 2);
        QCOMPARE(fixture.backend.requestsTo(path).size(), 2);

        // A day later, a background refresh answers the old copy at once and reports the new one.
        fixture.clock.advance(24 * 3600 * 1000);
        fixture.backend.onJson("POST", path, envelope(200, Json::parse(R"([{"id":3}])")));
        // Shared with the callback, which may run after the call has returned; the closure keeps
        // the value alive until then.
        auto refreshed = std::make_shared<std::optional<Json>>();
        const auto reply = runTask(ApiServices::getCategoryList("paid_video_course",
            { .forceRefresh = false,
                .refreshInBackground = true,
                .onBackgroundRefresh = [refreshed](const Json &fresh) { *refreshed = fresh; } }));
        QVERIFY(reply->envelope()["data"][0]["id"] == 2);
        // The refresh is still under way when the old copy is returned, so the event loop has to
        // run until the callback has stored the new reply.
        QTRY_VERIFY(refreshed->has_value());
        QVERIFY((**refreshed)["data"][0]["id"] == 3);
    }

    void alwaysForcedListsFallBackToTheirOwnCopy()
    {
        ServicesFixture fixture;
        fixture.signIn();
        const QString path = QStringLiteral("/api/topic-get");
        // The handler echoes the request body as data, so each stored reply shows which arguments
        // it belongs to.
        fixture.backend.onHandler("POST", path,
            [](const RecordedRequest &request) { return FakeResponse::json(envelope(200, request.json())); });
        runTask(ApiServices::topicSubjectList(9));
        runTask(ApiServices::topicSubjectList(9, QStringLiteral("free")));
        runTask(ApiServices::topicSubjectList(9));
        QCOMPARE(fixture.backend.requestsTo(path).size(), 3); // network first on every call

        fixture.backend.onJson("POST", path, envelope(500, Json::object()), 500);
        // With the backend failing, each call gets the copy stored for its own arguments: the
        // plain call must not receive the "free" list, nor the other way round.
        QVERIFY(runTask(ApiServices::topicSubjectList(9))->envelope()["data"] == Json::parse(R"({"package_id":9})"));
        QVERIFY(runTask(ApiServices::topicSubjectList(9, QStringLiteral("free")))->envelope()["data"]
            == Json::parse(R"({"package_id":9,"content_type":"free"})"));

        // The test-batch detail opens offline once seen.
        fixture.backend.onJson("POST", "/api/test-batch-video-package-detail-get", envelope(200, Json { { "id", 8 } }));
        runTask(ApiServices::getTestBatchDetailPackage(8));
        fixture.backend.onJson("POST", "/api/test-batch-video-package-detail-get", envelope(503, Json::object()), 503);
        QVERIFY(runTask(ApiServices::getTestBatchDetailPackage(8))->envelope()["data"]["id"] == 8);
        // Asked twice on purpose: the first failed refresh must not have overwritten the stored
        // copy with the 503 reply.
        QVERIFY(runTask(ApiServices::getTestBatchDetailPackage(8))->envelope()["data"]["id"] == 8);
    }

    // When the backend knows the pincode, its envelope is returned unchanged and the public
    // service is never contacted. The connection count proves this, as the result alone would not.
    void pincodeFromTheBackendFirst()
    {
        ServicesFixture fixture;
        fixture.signIn();
        RawHttpResponder publicService;
        publicService.setMode(RawHttpResponder::Mode::Stall);
        ScopedEnv https("KESTOVAR_PINCODE_HTTPS_BASE", publicService.url(QString()));
        const Json reply = envelope(200, Json { { "city", "Chennai" }, { "state", "Tamil Nadu" } });
        fixture.backend.onJson("POST", "/api/pincode-lookup", reply);
        QVERIFY(*runTask(ApiServices::lookupPincode("600040")) == reply);
        QCOMPARE(publicService.connectionCount(), 0);
    }

    // Walks the whole chain: the backend answers 404, the HTTPS address accepts the connection and
    // stalls, and the HTTP address finally delivers the payload.
    void pincodeFallsBackInOrder()
    {
        ServicesFixture fixture;
        fixture.signIn();
        fixture.backend.onJson("POST", "/api/pincode-lookup", envelope(404, Json::object(), "Not found"), 404);
        RawHttpResponder stalledHttps;
        stalledHttps.setMode(RawHttpResponder::Mode::Stall);
        ScopedEnv https("KESTOVAR_PINCODE_HTTPS_BASE", QStringLiteral("https://127.0.0.1:%1").arg(stalledHttps.port()));
        // The fake backend doubles as the public HTTP service. The last character of its base
        // address is cut off before the lookup adds its own path.
        ScopedEnv http("KESTOVAR_PINCODE_HTTP_BASE", fixture.backend.baseUrl().chopped(1));
        fixture.backend.on("GET", "/api/pincode/600040", FakeResponse::json(Json::parse(kPostOfficePayload)));

        Running<Json> lookup(ApiServices::lookupPincode("600040"));
        // The clock may only move once the HTTPS attempt has connected; moving it earlier would
        // not count towards that attempt's time limit.
        QTRY_COMPARE(stalledHttps.connectionCount(), 1);
        QVERIFY(fixture.backend.requestsTo("/api/pincode/600040").isEmpty()); // one after the other
        // The limit is 8000 ms: at 7999 the lookup must still be waiting, and one more millisecond
        // makes it go on to the HTTP address.
        fixture.clock.advance(7999);
        // A short real wait lets the event loop handle whatever the clock change set off, so the
        // check that follows would notice a lookup that gave up too early.
        QTest::qWait(50);
        QVERIFY(!lookup.done());
        fixture.clock.advance(1);
        QVERIFY(lookup.waitDone());
        QVERIFY(lookup.value());
        const Json &result = *lookup.value();
        // Taken from the office that delivers, although the first office in the payload names
        // Chennai.
        QVERIFY(result["data"]["city"] == "Chennai North");
        QVERIFY(result["data"]["state"] == "Tamil Nadu");
        QCOMPARE(result["data"]["post_offices"].size(), size_t(2));
        const RecordedRequest publicRequest = fixture.backend.requestsTo("/api/pincode/600040").first();
        QVERIFY(!publicRequest.hasHeader("authorization")); // the token never leaves for the public service
    }

    void pincodeGivesUpWithAMessage()
    {
        ServicesFixture fixture;
        fixture.signIn();
        // Cutting five characters removes "/api/" and leaves scheme, host and port, where the
        // connection is refused at once, so no clock change is needed here.
        ScopedEnv https("KESTOVAR_PINCODE_HTTPS_BASE", closedAddress().chopped(5));
        ScopedEnv http("KESTOVAR_PINCODE_HTTP_BASE", fixture.backend.baseUrl().chopped(1));
        // The public payload names no state: a failure of that address too.
        fixture.backend.on("GET", "/api/pincode/600040",
            FakeResponse::json(Json::parse(R"([{"Status":"Success","PostOffice":[{"District":"A"}]}])")));
        // When every source has failed, the lookup still returns a value and does not throw: an
        // envelope with code 500 and a message asking for manual entry.
        QVERIFY(*runTask(ApiServices::lookupPincode("600040"))
            == Json::parse(
                R"({"status_code":500,"message":"City and state could not be auto-filled. Please enter manually."})"));
    }
};

KESTOVAR_TEST(ApiServicesBehaviourTest)
#include "api_services_behaviour_test.moc"
