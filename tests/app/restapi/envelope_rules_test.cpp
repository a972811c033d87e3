/*
 * Hands status, reason, content type and body directly to ApiClient's static functions and
 * compares what comes out. A readable JSON object is kept and, for error statuses, completed;
 * other replies are wrapped in a new envelope with status, status_code, data and message. The
 * message tests show an order of sources: the server's own message, a fixed text for certain
 * statuses, the HTTP reason, the body's plain text, and last a general sentence. The remaining
 * tests cover network failures, log redaction, request headers and token reading.
 */
#include "app/restapi/api_client.h"
#include "app/restapi/replies/reply_rules.h"
#include "platform/json/json.h"
#include "platform/json/json_values.h"
#include "test_registry.h"

#include <QTest>

// The reply → envelope rules and the small inner steps, without a network.
class EnvelopeRulesTest : public QObject
{
    Q_OBJECT
private slots:
    // In these rows sessionCheck is true exactly when the body could be read as a JSON object.
    // Wrapped and unreadable replies give false, whatever their status.
    void replyToEnvelope_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("reason");
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("expected");
        QTest::addColumn<bool>("sessionCheck");
        const QByteArray json = "application/json";
        const QByteArray html = "text/html";
        // For a 2xx reply the object is passed on without adding or correcting anything, even if
        // its own status_code says 422.
        QTest::newRow("2xx object kept as is")
            << 200 << QByteArray("OK") << json << QByteArray(R"({"status_code":422,"message":"Bad","x":[1]})")
            << QByteArray(R"({"status_code":422,"message":"Bad","x":[1]})") << true;
        // An array has no place for status or message, so it becomes the data of a new success
        // envelope.
        QTest::newRow("2xx empty array") << 200 << QByteArray("OK") << json << QByteArray("[]")
                                         << QByteArray(
                                                R"({"status":true,"status_code":200,"data":[],"message":"Success"})")
                                         << false;
        // An empty body is fine for a success status: data is null and the real status, 204, is
        // kept.
        QTest::newRow("204 no body") << 204 << QByteArray("No Content") << QByteArray() << QByteArray()
                                     << QByteArray(
                                            R"({"status":true,"status_code":204,"data":null,"message":"Success"})")
                                     << false;
        // A web page or cut JSON is not the backend's answer: the unreadable reply, never "Success".
        QTest::newRow("2xx not json") << 201 << QByteArray() << html << QByteArray("<p>hi</p>")
                                      << QByteArray(
                                             R"({"status":false,"status_code":500,"data":{},"message":"Something went wrong while reading the server response."})")
                                      << false;
        // The HTTP status was 200, but the envelope says 500, so callers that look at status_code
        // see a failure.
        QTest::newRow("2xx truncated json")
            << 200 << QByteArray() << json << QByteArray(R"({"status":tr)")
            << QByteArray(R"({"status":false,"status_code":500,"data":{},"message":"Something went wrong while reading the server response."})") << false;
        // 404 has a fixed text, which goes before both the HTTP reason and the heading in the
        // page.
        QTest::newRow("404 html")
            << 404 << QByteArray("Not Found") << html << QByteArray("<html><h1>404</h1></html>")
            << QByteArray(R"({"status":false,"status_code":404,"data":{},"message":"Requested data was not found."})")
            << false;
        // No fixed text applies here, so the reason is used, and it goes before the text "x" found
        // in the page.
        QTest::newRow("400 html gives reason")
            << 400 << QByteArray("Bad Request") << html << QByteArray("<html><h1>x</h1></html>")
            << QByteArray(R"({"status":false,"status_code":400,"data":{},"message":"Bad Request"})") << false;
        // The object is kept and the missing members are added at its end. Only the outer spaces
        // of the server's message are removed.
        QTest::newRow("500 server message wins, trimmed")
            << 500 << QByteArray("Internal Server Error") << json << QByteArray(R"({"message":"  Disk full  "})")
            << QByteArray(R"({"message":"Disk full","status":false,"status_code":500})") << true;
        // Two codes are in play: the body's 409 stays in the envelope, while the message is chosen
        // by the HTTP status 422.
        QTest::newRow("422 own code stands, fixed text by 422")
            << 422 << QByteArray("Unprocessable") << json << QByteArray(R"({"status_code":409,"data":{"a":1}})")
            << QByteArray(
                   R"({"status_code":409,"data":{"a":1},"status":false,"message":"Please check the entered details and try again."})")
            << true;
        // Field errors arrive as lists under their field names. The texts are joined with a space
        // in the order received, and the names are dropped.
        QTest::newRow("error list message joined")
            << 422 << QByteArray() << json
            << QByteArray(R"({"message":{"email":["Email taken."],"phone":["Bad phone."]}})")
            << QByteArray(R"({"message":"Email taken. Bad phone.","status":false,"status_code":422})") << true;
        // With neither a fixed text nor a reason, the body itself supplies the message, with tags
        // and outer white space removed.
        QTest::newRow("418 heading text")
            << 418 << QByteArray() << html << QByteArray("  <h1> I am a teapot </h1>\n")
            << QByteArray(R"({"status":false,"status_code":418,"data":{},"message":"I am a teapot"})") << false;
        const QByteArray long300 = QByteArray(300, 'a');
        // Text taken from the body is limited to 120 characters, so a long page cannot fill the
        // message.
        QTest::newRow("300 chars cut to 120")
            << 499 << QByteArray() << QByteArray("text/plain") << long300
            << QByteArray::fromStdString(ApiEnvelopes::make(false, 499, Json::object(), QString(120, 'a')).dump())
            << false;
        // The content type promises JSON, but an empty body on an error status is not treated as
        // unreadable; the fixed text for 503 is used.
        QTest::newRow("503 empty body")
            << 503 << QByteArray("Service Unavailable") << json << QByteArray()
            << QByteArray(
                   R"({"status":false,"status_code":503,"data":{},"message":"Server is busy right now. Please try again shortly."})")
            << false;
        // Removing the tag leaves nothing, and there is no reason either, so the general sentence
        // is the last resort.
        QTest::newRow("no text at all")
            << 499 << QByteArray() << QByteArray() << QByteArray("<br>")
            << QByteArray(
                   R"({"status":false,"status_code":499,"data":{},"message":"Something went wrong. Please try again."})")
            << false;
        // The byte FF cannot occur in UTF-8. Since the header names that charset, the body is
        // rejected and not decoded in some other way.
        QTest::newRow("invalid utf-8 under utf-8 charset")
            << 200 << QByteArray() << QByteArray("application/json; charset=UTF-8") << QByteArray("{\"a\":\"\xff\"}")
            << QByteArray(
                   R"({"status":false,"status_code":500,"data":{},"message":"Something went wrong while reading the server response."})")
            << false;
        // Without a charset UTF-8 is tried first, so valid multi-byte text survives unchanged.
        QTest::newRow("no charset, tamil utf-8 kept")
            << 200 << QByteArray() << QByteArray("application/json") << QByteArray("{\"t\":\"\xe0\xae\xa4\"}")
            << QByteArray("{\"t\":\"\xe0\xae\xa4\"}") << true;
        // E9 followed by a quote is not valid UTF-8, so the body is read as Latin-1 and the letter
        // comes out as C3 A9. The body is also parsed as JSON although its type is text/plain.
        QTest::newRow("no charset, latin-1 fallback")
            << 200 << QByteArray() << QByteArray("text/plain") << QByteArray("{\"t\":\"caf\xe9\"}")
            << QByteArray("{\"t\":\"caf\xc3\xa9\"}") << true;
        // This is the exception to passing a success object on unchanged. The members are taken
        // out entirely, not blanked, and their neighbours stay: the list entry keeps x.
        QTest::newRow("secrets removed at any depth")
            << 200 << QByteArray() << json
            << QByteArray(
                   R"({"data":{"rozarpay_secret":"s","list":[{"firebase_server_key":"k","x":1}]},"status":true})")
            << QByteArray(R"({"data":{"list":[{"x":1}]},"status":true})") << true;
    }
    void replyToEnvelope()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, reason);
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, expected);
        QFETCH(bool, sessionCheck);
        const auto result = ApiClient::envelopeFromReply(status, reason, contentType, body);
        // Parsing and dumping the expected text evens out spacing and escapes. Member order still
        // counts, because Json keeps it.
        QCOMPARE(
            QByteArray::fromStdString(result.envelope.dump()), QByteArray::fromStdString(Json::parse(expected).dump()));
        QCOMPARE(result.sessionCheck, sessionCheck);
    }

    void hugeBodyIsUnreadable()
    {
        // One byte over the limit is enough to refuse the body, even though status and content
        // type are in order.
        const QByteArray body(ApiClient::kMaxBodyBytes + 1, ' ');
        const auto result = ApiClient::envelopeFromReply(200, "OK", "application/json", body);
        QCOMPARE(ApiEnvelopes::statusCode(result.envelope), 500);
        QCOMPARE(ReplyRules::messageText(result.envelope),
            QStringLiteral("Something went wrong while reading the server response."));
    }

    void networkErrorMessages()
    {
        // The four kinds share one shape, a 503 with an empty data object, and differ in the
        // message. QCOMPARE returns from the lambda on failure, so the remaining kinds are still
        // checked.
        const auto check = [](NetworkErrorKind kind, const char *message) {
            const ApiEnvelope envelope = ApiClient::_networkErrorPayload(kind);
            QCOMPARE(
                envelope.dump(), ApiEnvelopes::make(false, 503, Json::object(), QString::fromUtf8(message)).dump());
        };
        check(NetworkErrorKind::Timeout, "Server is taking too long to respond. Please try again.");
        check(NetworkErrorKind::Connection, "Internet connection is not available. Please check your network.");
        check(NetworkErrorKind::Tls, "Secure connection failed. Please try again.");
        check(NetworkErrorKind::Other, "Unable to connect to server. Please check your internet and try again.");
    }

    // Redaction replaces the sensitive part and leaves the words around it, so a log line stays
    // readable.
    void logRedaction_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("url") << "GET https://h.example/api/x?token=abc done"
                             << "GET [redacted-url] done";
        // The word is matched in any letter case and written back as "Bearer". The token includes
        // dots, dashes, tildes, plus signs, slashes and equals signs, and ends at the space.
        QTest::newRow("bearer") << "sent bearer eyJ.a-b_c~d+e/f== ok"
                                << "sent Bearer [redacted] ok";
        // Quotes around a token go with it, but the closing brace is not part of it and stays.
        QTest::newRow("authorization json") << R"({Authorization: Bearer "quoted"})"
                                            << R"({Authorization: Bearer [redacted]})";
        QTest::newRow("http too") << "at http://127.0.0.1:9/x"
                                  << "at [redacted-url]";
        QTest::newRow("scheme case-sensitive") << "HTTPS://h/x"
                                               << "HTTPS://h/x";
    }
    void logRedaction()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(ApiClient::_sanitizeForLog(text), expected);
    }

    void headerMapForLogKeepsOrder()
    {
        // Neither sorted input nor sorted output: the entries appear as the caller listed them,
        // and each value passes through the same redaction as free text.
        const ApiHeaders headers = { { "X-Z", "https://h/a" }, { "authorization", "Bearer secret" }, { "A", "1" } };
        QCOMPARE(ApiClient::_sanitizeMapForLog(headers),
            QStringLiteral("{X-Z: [redacted-url], authorization: Bearer [redacted], A: 1}"));
    }

    void preparedHeadersKeepCallerOrder()
    {
        const ApiHeaders prepared
            = ApiClient::_prepareHeaders(ApiHeaders { { "Content-Type", "application/json" }, { "accept", "text/x" } });
        // Two caller headers give three entries, not four, because one of them takes the place of
        // a built-in header and does not appear twice. "accept" stands first although it was
        // passed second, and keeps the caller's spelling and value.
        const ApiHeaders expected = { { "accept", "text/x" }, { "X-Requested-With", "XMLHttpRequest" },
            { "Content-Type", "application/json" } };
        QCOMPARE(prepared, expected);
        // A caller without headers still gets the two built-in ones.
        QCOMPARE(ApiClient::_prepareHeaders(std::nullopt).size(), 2);
    }

    void requestBearerToken_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "Authorization"
                               << "Bearer abc"
                               << "abc";
        // Header name and scheme are matched in any letter case, and spaces around the token are
        // removed.
        QTest::newRow("any case, spaces") << "AUTHORIZATION"
                                          << "  bearer   abc  "
                                          << "abc";
        // A scheme without a token gives no value, not an empty token.
        QTest::newRow("empty token") << "Authorization"
                                     << "Bearer   "
                                     << "none";
        QTest::newRow("basic") << "Authorization"
                               << "Basic abc"
                               << "none";
        // The word "null" gets no special treatment here and is returned like any other token.
        QTest::newRow("null word") << "authorization"
                                   << "Bearer null"
                                   << "null";
        QTest::newRow("other header") << "X-Auth"
                                      << "Bearer abc"
                                      << "none";
    }
    void requestBearerToken()
    {
        QFETCH(QString, name);
        QFETCH(QString, value);
        QFETCH(QString, expected);
        const auto token = ApiClient::_requestBearerToken(ApiHeaders { { name, value } });
        QCOMPARE(token.value_or(QStringLiteral("none")), expected);
    }

    // The 120 limit counts UTF-16 units, and the emoji takes two of them, the 120th and the 121st.
    // A plain cut would leave half a pair, so the text ends before it, at 119.
    void cleanMessageKeepsSurrogatePairsWhole()
    {
        const QString body
            = QString(119, QLatin1Char('a')) + QString::fromUtf8("\xf0\x9f\x98\x80") + QStringLiteral("b");
        // The empty strings and status 499 rule out the other message sources, so the text has to
        // come from the body.
        QCOMPARE(ApiClient::_cleanMessage(QString(), 499, QString(), body), QString(119, QLatin1Char('a')));
    }
};

KESTOVAR_TEST(EnvelopeRulesTest)
#include "envelope_rules_test.moc"
