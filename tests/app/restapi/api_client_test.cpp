/*
 * Checks what ApiClient puts on the wire and how it turns whatever comes back, or nothing at all,
 * into an envelope with a code and a message. Ordinary replies are scripted on the fixture's
 * backend, while RawHttpResponder plays broken, oversized or stalled ones. The helpers get and
 * post wait for the result; storeResult starts a request and returns, which leaves a test free to
 * move the clock or start another. Further cases follow the side effects of a request: the
 * analytics event, the log lines and what happens to the token on a redirect.
 */
#include "app/restapi/api_client.h"
#include "app/restapi/api_url.h"
#include "app/restapi/replies/reply_rules.h"
#include "platform/json/json_values.h"
#include "restapi_support.h"
#include "test_helpers.h"
#include "test_registry.h"

#include <QTcpServer>
#include <QTest>

namespace {

// A Qt message handler is a plain function and cannot carry state of its own, so the captured
// lines go into a global that outlives each test.
QStringList g_log;

void captureLog(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtDebugMsg)
        g_log << message;
}

Json fromText(const char *text)
{
    return Json::parse(text);
}

// The task is taken by value and so lives in the coroutine until the reply is in. The target is
// written only then, so it must outlive the request, and while it is empty the request is still
// running.
QCoro::Task<> storeResult(QCoro::Task<ApiEnvelope> task, std::optional<ApiEnvelope> *out)
{
    *out = co_await std::move(task);
}

ApiEnvelope get(const QString &url, std::optional<ApiHeaders> headers = std::nullopt)
{
    return runTask(ApiClient::getData(url, std::move(headers)), 10000).value_or(Json());
}

// Leaving out the body is not the same as sending an empty one: with no body the Content-Type goes
// out as the caller gave it, with no charset added.
ApiEnvelope post(const QString &url, ApiHeaders headers, std::optional<QString> body = std::nullopt)
{
    return runTask(ApiClient::postData(url, std::move(headers), std::move(body)), 10000).value_or(Json());
}

} // namespace

// The transport over real HTTP on loopback.
class ApiClientTest : public QObject
{
    Q_OBJECT
private slots:
    void getSendsDefaultAndCallerHeaders()
    {
        RestFixture f;
        f.backend.onJson("GET", "/api/home-page", fromText(R"({"status":true,"status_code":200,"data":{"a":1}})"));
        const ApiEnvelope envelope = get(
            ApiUrl::endpoint(ApiPath::homePage), ApiHeaders { { "Authorization", "Bearer t1" }, { "X-One", "1" } });
        QCOMPARE(envelope.dump(), fromText(R"({"status":true,"status_code":200,"data":{"a":1}})").dump());
        QCOMPARE(f.backend.requests().size(), 1);
        const RecordedRequest request = f.backend.requests().first();
        QCOMPARE(request.method, QByteArray("GET"));
        // Two of these come from the caller and two, accept and x-requested-with, from the client.
        // The list is compared as a whole, so one more or one fewer fails.
        const QList<QPair<QByteArray, QByteArray>> expected = { { "accept", "application/json" },
            { "authorization", "Bearer t1" }, { "x-one", "1" }, { "x-requested-with", "XMLHttpRequest" } };
        QCOMPARE(request.appHeaders(), expected);
    }

    void postSendsUtf8WithCharset()
    {
        RestFixture f;
        f.backend.onJson("POST", "/api/login", fromText(R"({"status":true,"status_code":200})"));
        // The five Tamil code units take three bytes each in UTF-8, so the 16 units of this text
        // become 26 bytes. A length counted in characters would cut the body short.
        const QString body = QStringLiteral("{\"name\":\"\u0ba4\u0bae\u0bbf\u0bb4\u0bcd\"}");
        post(ApiUrl::endpoint(ApiPath::login), { { "Content-Type", "application/json" } }, body);
        const RecordedRequest request = f.backend.requests().first();
        QCOMPARE(request.header("content-type"), QByteArray("application/json; charset=utf-8"));
        QCOMPARE(request.body, body.toUtf8());
        QCOMPARE(request.header("x-requested-with"), QByteArray("XMLHttpRequest"));

        // No body: the given type stays as it is, and none is invented.
        post(ApiUrl::endpoint(ApiPath::login), { { "Content-Type", "application/json" } });
        QCOMPARE(f.backend.requests().at(1).header("content-type"), QByteArray("application/json"));
        post(ApiUrl::endpoint(ApiPath::login), {});
        QVERIFY(!f.backend.requests().at(2).hasHeader("content-type"));
    }

    // What a JSON object brings is kept and what is missing is added: the "Oops" reply keeps its
    // message and gains a status of false and code 500, while the 401 without a message gets a
    // fixed one. An HTML error page becomes an envelope with empty data, and a bare list becomes
    // the data of a success.
    void repliesOfEveryStatusBecomeEnvelopes_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("404 html")
            << 404 << QByteArray("text/html") << QByteArray("<h1>Not here</h1>")
            << QByteArray(R"({"status":false,"status_code":404,"data":{},"message":"Requested data was not found."})");
        QTest::newRow("500 json") << 500 << QByteArray("application/json") << QByteArray(R"({"message":"Oops"})")
                                  << QByteArray(R"({"message":"Oops","status":false,"status_code":500})");
        QTest::newRow("401 json no message")
            << 401 << QByteArray("application/json") << QByteArray(R"({"status":false})")
            << QByteArray(
                   R"({"status":false,"status_code":401,"message":"Your session has expired. Please login again."})");
        QTest::newRow("200 list") << 200 << QByteArray("application/json") << QByteArray("[1,2]")
                                  << QByteArray(
                                         R"({"status":true,"status_code":200,"data":[1,2],"message":"Success"})");
    }
    void repliesOfEveryStatusBecomeEnvelopes()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, expected);
        RestFixture f;
        f.backend.on("GET", "/api/x", FakeResponse::text(body, status, contentType));
        QCOMPARE(get(f.backend.url("/api/x")).dump(), Json::parse(expected).dump());
    }

    // A read keeps a 2xx body that is not an object as "Success" with that value as data; a send the
    // student wrote takes only the academy's object as its answer, anything else is the unreadable reply.
    // An empty body reads the same for both.
    void sendsTakeOnlyAnObjectAsTheAnswer_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("read");
        QTest::addColumn<bool>("sendUnreadable");
        QTest::newRow("list") << QByteArray("[]")
                              << QByteArray(R"({"status":true,"status_code":200,"data":[],"message":"Success"})") << true;
        QTest::newRow("text") << QByteArray(R"("ok")")
                              << QByteArray(R"({"status":true,"status_code":200,"data":"ok","message":"Success"})") << true;
        QTest::newRow("null") << QByteArray("null")
                              << QByteArray(R"({"status":true,"status_code":200,"data":null,"message":"Success"})") << true;
        QTest::newRow("empty") << QByteArray()
                               << QByteArray(R"({"status":true,"status_code":200,"data":null,"message":"Success"})") << false;
        // A good object passes through as it came: no status is added, although an error reply
        // without one does get it.
        QTest::newRow("object") << QByteArray(R"({"status_code":200,"message":"Saved"})")
                                << QByteArray(R"({"status_code":200,"message":"Saved"})") << false;
    }
    void sendsTakeOnlyAnObjectAsTheAnswer()
    {
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, read);
        QFETCH(bool, sendUnreadable);
        RestFixture f;
        f.backend.on("POST", "/api/x", FakeResponse::text(body, 200, "application/json"));
        const QString url = f.backend.url("/api/x");
        // The same address and body go through postData and then postSend, so a difference between
        // the two envelopes can come only from the kind of call.
        QCOMPARE(post(url, {}, QStringLiteral("{}")).dump(), Json::parse(read).dump());
        const ApiEnvelope sent
            = runTask(ApiClient::postSend(url, {}, QStringLiteral("{}")), 10000).value_or(Json());
        QCOMPARE(sent.dump(), (sendUnreadable ? ApiClient::_unreadableReplyPayload() : Json::parse(read)).dump());
    }

    void emptyReasonPhraseFallsToBodyText()
    {
        RestFixture f;
        RawHttpResponder raw;
        // The status line ends after the code, so there is no reason phrase to use as the message.
        // The body text takes its place, with tags removed and spaces trimmed.
        raw.setReply(RawHttpResponder::httpReply("HTTP/1.1 418 ", "  <h1> I am a teapot </h1> "));
        const ApiEnvelope envelope = get(raw.url("/brew"));
        QCOMPARE(ApiEnvelopes::statusCode(envelope), 418);
        QCOMPARE(ReplyRules::messageText(envelope), QStringLiteral("I am a teapot"));
    }

    void noReplyGives503ByKind()
    {
        RestFixture f;
        QTcpServer closed;
        // Port 0 lets the system pick a free port. Closing the server then leaves a number where
        // nothing listens, so the connection is refused at once.
        QVERIFY(closed.listen(QHostAddress::LocalHost, 0));
        const quint16 port = closed.serverPort();
        closed.close();
        ApiEnvelope envelope = get(QStringLiteral("http://127.0.0.1:%1/api/x").arg(port));
        QCOMPARE(ReplyRules::messageText(envelope),
            QStringLiteral("Internet connection is not available. Please check your network."));
        QCOMPARE(ApiEnvelopes::statusCode(envelope), 503);

        RawHttpResponder midBody;
        // The header promises 100 bytes and the body brings 10. The 200 has already arrived by
        // then, yet a reply that breaks off must count as none, hence the 503 below.
        midBody.setReply(
            "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 100\r\n\r\n{\"status\":");
        envelope = get(midBody.url("/api/x"));
        QCOMPARE(ApiEnvelopes::statusCode(envelope), 503);
        QCOMPARE(ReplyRules::messageText(envelope),
            QStringLiteral("Unable to connect to server. Please check your internet and try again."));

        // A scheme the network layer does not know must end as an envelope too, not as an
        // exception or a call that never returns.
        envelope = get(QStringLiteral("nonsense://x"));
        QCOMPARE(ApiEnvelopes::statusCode(envelope), 503);
    }

    void hugeBodyIsNotRead()
    {
        RestFixture f;
        RawHttpResponder huge;
        // Forty million bytes are announced and five are sent, so the client has to give up on the
        // announced length; waiting for the rest would not end in the unreadable reply.
        huge.setReply(
            "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 40000000\r\n\r\n{\"a\":", false);
        const ApiEnvelope envelope = get(huge.url("/api/x"));
        QCOMPARE(envelope.dump(), ApiClient::_unreadableReplyPayload().dump());
    }

    void tlsFailure()
    {
        RestFixture f;
        TlsTestServer tls;
        QString why;
        // Where the TLS server cannot run, the case is reported as skipped with the reason, not as
        // failed.
        if (!tls.available(&why))
            QSKIP(qPrintable(QStringLiteral("No TLS test server: ") + why));
        const ApiEnvelope envelope = get(tls.url("/api/x"));
        // Other connection failures give 503 as well, so the message is what sets this one apart.
        QCOMPARE(ReplyRules::messageText(envelope), QStringLiteral("Secure connection failed. Please try again."));
        QCOMPARE(ApiEnvelopes::statusCode(envelope), 503);
    }

    void stallTimesOutOnTheClockAndIsReported()
    {
        RestFixture f;
        f.signIn();
        RawHttpResponder stall;
        stall.setMode(RawHttpResponder::Mode::Stall);
        std::optional<ApiEnvelope> result;
        // Started without waiting: the reply never comes, and the test itself has to move the
        // clock while the request is pending.
        auto task = storeResult(ApiClient::getData(stall.url("/api/sub-topic/15/contents?x=1")), &result);
        // The clock may move only once the request has reached the server; moved earlier, the time
        // could pass before the request is under way.
        QTRY_COMPARE(stall.requests().size(), 1);
        f.clock.advance(ApiClient::kRequestTimeout - std::chrono::milliseconds(1));
        // A short real wait lets the event loop deliver a timeout that fires too early, which the
        // next check would catch.
        QTest::qWait(20);
        QVERIFY(!result);
        f.clock.advance(1);
        QTRY_VERIFY(result.has_value());
        QCOMPARE(ReplyRules::messageText(*result),
            QStringLiteral("Server is taking too long to respond. Please try again."));
        QCOMPARE(ApiEnvelopes::statusCode(*result), 503);

        QVERIFY(f.backend.waitForRequests(1));
        // The stalled request went to the other server, so the first thing the fixture's backend
        // receives is the report about it.
        const Json event = f.analyticsEvents().first().json();
        QCOMPARE(event["event"].dump(), Json("api_request").dump());
        // The number in the path becomes :id and the query is dropped, so requests for different
        // items count as one endpoint and no argument is passed on.
        QCOMPARE(event["api_endpoint"].dump(), Json("/api/sub-topic/:id/contents").dump());
        QCOMPARE(event["api_method"].dump(), Json("GET").dump());
        // The clock moved by the limit less 1 ms and then by 1 ms, so the reported duration is the
        // limit itself, 35 s.
        QCOMPARE(event["duration_ms"].dump(), Json(35000).dump());
        QCOMPARE(event["status_code"].dump(), "503"); // no reply: the envelope's code
        QVERIFY(QString::fromStdString(event["error_message"].get<std::string>()).contains(QLatin1String("timed out")));
    }

    void failuresAreReportedCleanedAndAnalyticsCallsAreNot()
    {
        RestFixture f;
        f.signIn(QStringLiteral("secret-token"));
        f.backend.onJson("POST", "/api/coupon-apply",
            Json { { "message",
                "Bad coupon for https:"
                "//x.example/?t=1 Bearer abc.def" } },
            422);
        post(ApiUrl::endpoint(ApiPath::couponApply), { { "Authorization", "Bearer secret-token" } });
        // The coupon call and the event about it; without the wait the event might not have
        // arrived yet.
        QVERIFY(f.backend.waitForRequests(2));
        const Json event = f.analyticsEvents().first().json();
        QCOMPARE(event["status_code"].dump(), Json(422).dump());
        QCOMPARE(event["success"].dump(), Json(false).dump());
        // Only the address and the token are replaced; the words around them stay, so the report
        // still says what went wrong.
        QCOMPARE(event["error_message"].dump(), Json("Bad coupon for [redacted-url] Bearer [redacted]").dump());
        QCOMPARE(event["api_endpoint"].dump(), Json("/api/coupon-apply").dump());

        // A request to the analytics endpoint itself is never reported.
        f.backend.clearRequests();
        f.backend.onJson("POST", "/api/app-analytics/heartbeat", fromText(R"({"message":"no"})"), 500);
        post(ApiUrl::endpoint(ApiPath::appAnalyticsHeartbeat), {});
        // A wrong report would come after the reply, so time is left for it before counting.
        QTest::qWait(100);
        QCOMPARE(f.backend.requests().size(), 1);
    }

    void logLinesHideAddressesAndTokens()
    {
        RestFixture f;
        f.backend.onJson("POST", "/api/profile-get", fromText(R"({"status":true,"status_code":200})"));
        // Lines left from earlier captures would otherwise mix with these.
        g_log.clear();
        const QtMessageHandler previous = qInstallMessageHandler(captureLog);
        // The second header carries an address in a value, to show that header values are cleaned
        // as well as the request's own address.
        post(ApiUrl::endpoint(ApiPath::profileGet),
            { { "Authorization", "Bearer sekrit.token" }, { "X-Url", f.backend.url("/p") } });
        get(f.backend.url("/api/none"));
        // The handler goes back before the first check, because a failing check returns at once
        // and would leave the capture in place for the tests that follow.
        qInstallMessageHandler(previous);
        const QString log = g_log.join(QLatin1Char('\n'));
        QVERIFY2(!log.contains(QLatin1String("sekrit")), qPrintable(log));
        QVERIFY2(!log.contains(QLatin1String("127.0.0.1")), qPrintable(log));
        QVERIFY(g_log.contains(QStringLiteral("[ApiClient] Http.Post Url: [redacted-url]")));
        QVERIFY(g_log.contains(QStringLiteral(
            "[ApiClient] Http.Post Headers: {Authorization: Bearer [redacted], X-Url: [redacted-url]}")));
        QVERIFY(g_log.contains(QStringLiteral("[ApiClient] Http.Post Response Code: 200")));
        QVERIFY(g_log.contains(QStringLiteral("[ApiClient] Http.Get Url: [redacted-url]")));
        QVERIFY(g_log.contains(QStringLiteral("[ApiClient] Http.Get Response Code: 404")));
        // The GET was made without headers, so no header line is expected for it.
        QVERIFY(!log.contains(QLatin1String("Http.Get Headers")));
    }

    // Replies past the size decoded on a pool thread (256 KB) come out as the same envelopes as the
    // pure step makes of them: order kept, secrets gone, errors shaped alike.
    void largeRepliesDecodeLikeSmallOnes_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        std::string lessons;
        // Adds lessons until the text passes 300000 bytes, which is above the 262144 where
        // decoding moves to the pool. The comma goes before every lesson but the first.
        for (int i = 0; lessons.size() <= 300000; ++i)
            lessons += (i ? "," : "") + std::string("{\"z\":1,\"title\":\"Lesson ") + std::to_string(i)
                + "\",\"a\":[1,2.0]}";
        const QByteArray list = QByteArray::fromStdString("[" + lessons + "]");
        QTest::newRow("object") << 200
                                << R"({"status":true,"rozarpay_secret":"s","data":{"firebase_server_key":"k","list":)"
                + list + "}}";
        QTest::newRow("list") << 200 << list;
        QTest::newRow("error object") << 422 << R"({"message":{"email":["taken"]},"data":)" + list + "}";
        QTest::newRow("not JSON") << 500 << "<html>" + list + "</html>";
    }
    void largeRepliesDecodeLikeSmallOnes()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        // A body below the limit would be decoded by the other route, and the row would pass
        // without testing anything new.
        QVERIFY(body.size() > 256 * 1024);
        RestFixture f;
        f.backend.on("GET", "/api/large", FakeResponse::text(body, status, "application/json"));
        f.backend.onJson("GET", "/api/small", fromText(R"({"status":true,"status_code":200,"data":"small"})"));
        // Both at once: each caller gets its own reply, whichever is decoded first.
        std::optional<ApiEnvelope> large;
        std::optional<ApiEnvelope> small;
        // Both requests are started before either is awaited, so a mix-up between the two replies
        // would show.
        auto largeTask = storeResult(ApiClient::getData(f.backend.url("/api/large")), &large);
        auto smallTask = storeResult(ApiClient::getData(f.backend.url("/api/small")), &small);
        QTRY_VERIFY_WITH_TIMEOUT(large && small, 20000);
        QCOMPARE((*small)["data"].dump(), std::string(R"("small")"));
        // The expected envelope comes from the decoding step called directly on the same bytes, so
        // the way through the pool thread is measured against the plain one.
        const ApiEnvelope expected = ApiClient::envelopeFromReply(status, "", "application/json", body).envelope;
        QCOMPARE(large->dump(), expected.dump());
        // The expected value comes from ApiClient too, so a secret left in by both routes would
        // still compare equal; these searches catch that.
        QVERIFY(large->dump().find("secret") == std::string::npos);
        QVERIFY(large->dump().find("server_key") == std::string::npos);
    }

    void bearerNeverFollowsARedirectToAnotherHost()
    {
        RestFixture f;
        // A second server with its own port stands for the foreign host and records whatever
        // reaches it.
        FakeBackend other;
        other.onJson("GET", "/steal", fromText(R"({"status":true})"));
        FakeResponse redirect = FakeResponse::text("", 302);
        redirect.headers = { { "Location", other.url("/steal").toUtf8() } };
        f.backend.on("GET", "/api/r", redirect);
        const ApiEnvelope envelope = get(f.backend.url("/api/r"), ApiHeaders { { "Authorization", "Bearer t" } });
        QCOMPARE(ApiEnvelopes::statusCode(envelope), 503);
        // Not even a request without the token arrives: the redirect is not followed at all, and
        // the caller gets a 503 in place of the 302.
        QCOMPARE(other.requests().size(), 0);
    }
};

// The class is declared in a .cpp file with Q_OBJECT, so its generated moc code has to be included
// after the class, as the next line does.
KESTOVAR_TEST(ApiClientTest)
#include "api_client_test.moc"
