/*
 * Pins down how the ReplyRules functions read a reply's status and message, and how raw 2xx bodies
 * become envelopes. In the rule tables a row is one envelope as JSON bytes followed by one
 * expected value per rule; the slot parses the bytes and asks every rule in turn, so reading
 * across a row shows where the rules disagree. The later slots go through
 * ApiClient::envelopeFromReply and EnvelopeReply.
 */
#include "app/restapi/api_client.h"
#include "app/restapi/replies/reply_rules.h"
#include "platform/json/json.h"
#include "platform/json/json_values.h"
#include "test_registry.h"

#include <QTest>

namespace {

// Rows hold JSON as bytes, so built envelopes and hand-written number literals can share one
// column.
QByteArray text(const Json &json)
{
    return QByteArray::fromStdString(json.dump());
}

} // namespace

// Each envelope rule against the same replies: what one rule accepts another may refuse.
class ReplyRulesTest : public QObject
{
    Q_OBJECT
private slots:
    // Reading a row from left to right gives the answers in the order of the columns. For
    // integerOrText, 0 means that no usable code was found.
    void statusRules_data()
    {
        QTest::addColumn<QByteArray>("envelope");
        // statusCodeIs200, statusCodeIs200OrStatusTrue, statusCodeTextIs200, statusCodeFromIntegerOrText,
        // statusCodeOrStatusReads200OrSuccessTrue
        QTest::addColumn<bool>("integer");
        QTest::addColumn<bool>("integerOrStatusTrue");
        QTest::addColumn<bool>("textForm");
        QTest::addColumn<int>("integerOrText");
        QTest::addColumn<bool>("lenient");
        QTest::newRow("integer 200") << text({ { "status_code", 200 } }) << true << true << true << 200 << true;
        // Quoted digits fail the two integer rules but pass the text rule, and integerOrText turns
        // them into 200.
        QTest::newRow("text 200") << text({ { "status_code", "200" } }) << false << false << true << 200 << true;
        QTest::newRow("text with spaces")
            << text({ { "status_code", " 200 " } }) << false << false << false << 200 << true;
        // A real 200.0 is neither an integer nor the text "200", so only the lenient rule takes
        // it.
        QTest::newRow("real 200.0") << text({ { "status_code", 200.0 } }) << false << false << false << 0 << true;
        // A true status satisfies only statusCodeIs200OrStatusTrue. The lenient rule wants status
        // to read 200, as in the next row.
        QTest::newRow("status true only") << text({ { "status", true } }) << false << true << false << 0 << false;
        QTest::newRow("status 200") << text({ { "status", 200 } }) << false << false << false << 0 << true;
        QTest::newRow("success true") << text({ { "success", true } }) << false << false << false << 0 << true;
        // Only a boolean true counts as success; the text "true" does not.
        QTest::newRow("success as text") << text({ { "success", "true" } }) << false << false << false << 0 << false;
        // With the two fields in conflict, statusCodeIs200OrStatusTrue lets status win over the
        // code 500.
        QTest::newRow("integer 500, status true")
            << text({ { "status", true }, { "status_code", 500 } }) << false << true << false << 500 << false;
        // A list is answered with false or 0 and not with an exception, even though it contains
        // 200.
        QTest::newRow("not an object") << text(Json::array({ 200 })) << false << false << false << 0 << false;
        // 2^32 + 200: its low 32 bits are 200.
        QTest::newRow("integer beyond int")
            << QByteArray("{\"status_code\":4294967496}") << false << false << false << 0 << false;
        // This is -2^32 + 200, whose low 32 bits are again 200. Cutting it down to an int would
        // wrongly give a success; the expected answer is 0.
        QTest::newRow("negative beyond int")
            << QByteArray("{\"status_code\":-4294967096}") << false << false << false << 0 << false;
    }
    void statusRules()
    {
        QFETCH(QByteArray, envelope);
        QFETCH(bool, integer);
        QFETCH(bool, integerOrStatusTrue);
        QFETCH(bool, textForm);
        QFETCH(int, integerOrText);
        QFETCH(bool, lenient);
        // Parsing gives the rules values as the parser types them, not as the row's C++ literals
        // did.
        const Json value = Json::parse(envelope.toStdString());
        QCOMPARE(ReplyRules::statusCodeIs200(value), integer);
        QCOMPARE(ReplyRules::statusCodeIs200OrStatusTrue(value), integerOrStatusTrue);
        QCOMPARE(ReplyRules::statusCodeTextIs200(value), textForm);
        QCOMPARE(ReplyRules::statusCodeFromIntegerOrText(value), integerOrText);
        QCOMPARE(ReplyRules::statusCodeOrStatusReads200OrSuccessTrue(value), lenient);
    }

    // The rules the screens that once read status_code by hand now call, each as lenient as its place.
    void statusReaders_data()
    {
        QTest::addColumn<QByteArray>("envelope");
        QTest::addColumn<bool>("number200"); // statusCodeIsNumber200
        QTest::addColumn<QString>("codeText"); // statusCodeText; "none" when none
        QTest::addColumn<bool>("orHttp200"); // statusCodeTextOrHttpIs200 with HTTP 200
        QTest::addColumn<bool>("orHttp500"); // the same with HTTP 500
        QTest::addColumn<qint64>("asInteger"); // statusCodeAsInteger with fallback 7
        QTest::addColumn<int>("camelCase"); // statusCodeOrCamelCaseFromText
        QTest::newRow("integer 200") << text({ { "status_code", 200 } }) << true << "200" << true << true << qint64(200)
                                     << 200;
        QTest::newRow("text 200") << text({ { "status_code", "200" } }) << false << "200" << true << true << qint64(200)
                                  << 200;
        // The same value splits the readers: it equals 200 as a number and as an integer, but its
        // text is "200.0", so the text rule refuses it even with HTTP 200.
        QTest::newRow("real 200.0") << text({ { "status_code", 200.0 } }) << true << "200.0" << false << false
                                    << qint64(200) << 0;
        // The fraction is cut off, not rounded: 403.7 gives 403, not 404.
        QTest::newRow("real 403.7") << text({ { "status_code", 403.7 } }) << false << "403.7" << false << false
                                    << qint64(403) << 0;
        QTest::newRow("text 403") << text({ { "status_code", "403" } }) << false << "403" << false << false
                                  << qint64(403) << 403;
        // A null code counts as absent, so the HTTP status decides (true for 200, false for 500)
        // and the integer reader returns its fallback 7.
        QTest::newRow("null") << text({ { "status_code", nullptr } }) << false << "none" << true << false << qint64(7)
                              << 0;
        // Only the last reader knows statusCode; for the others the code is missing.
        QTest::newRow("camel case only") << text({ { "statusCode", 401 } }) << false << "none" << true << false
                                         << qint64(7) << 401;
        // Unreadable text is still a present code, so HTTP 200 does not rescue it. The integer
        // reader falls back to 7, the camel case one to 0.
        QTest::newRow("text not a number") << text({ { "status_code", "abc" } }) << false << "abc" << false << false
                                           << qint64(7) << 0;
        QTest::newRow("not an object") << text(Json::array({ 200 })) << false << "none" << true << false << qint64(7)
                                       << 0;
    }
    void statusReaders()
    {
        QFETCH(QByteArray, envelope);
        QFETCH(bool, number200);
        QFETCH(QString, codeText);
        QFETCH(bool, orHttp200);
        QFETCH(bool, orHttp500);
        QFETCH(qint64, asInteger);
        QFETCH(int, camelCase);
        const Json value = Json::parse(envelope.toStdString());
        QCOMPARE(ReplyRules::statusCodeIsNumber200(value), number200);
        // "none" stands for an empty optional; no row may use it as a real code, or the two cases
        // would look alike.
        QCOMPARE(ReplyRules::statusCodeText(value).value_or(QStringLiteral("none")), codeText);
        QCOMPARE(ReplyRules::statusCodeTextOrHttpIs200(value, 200), orHttp200);
        QCOMPARE(ReplyRules::statusCodeTextOrHttpIs200(value, 500), orHttp500);
        QCOMPARE(ReplyRules::statusCodeAsInteger(value, 7), asInteger);
        QCOMPARE(ReplyRules::statusCodeOrCamelCaseFromText(value), camelCase);
    }

    // The rules differ in three ways: whether other JSON types are turned into text, whether
    // spaces are trimmed, and what replaces a missing message.
    void messageRules_data()
    {
        QTest::addColumn<QByteArray>("envelope");
        QTest::addColumn<QString>("text"); // messageText
        QTest::addColumn<QString>("strict"); // messageTextOrThrow; "throws" when it does
        QTest::addColumn<QString>("ifText"); // messageIfText; "none" when none
        QTest::addColumn<QString>("orFallback"); // trimmedMessageOr with fallback "F"
        QTest::addColumn<QString>("textOr"); // messageTextOr with fallback "F" (messageTextIfPresent alike)
        // clang-format off
        QTest::newRow("text") << text({ { "message", " Saved " } }) << " Saved " << " Saved " << " Saved " << "Saved" << " Saved ";
        // The converting rules write 42 as "42"; the strict one throws, and messageIfText reports
        // nothing.
        QTest::newRow("number") << text({ { "message", 42 } }) << "42" << "throws" << "none" << "42" << "42";
        QTest::newRow("list") << text({ { "message", Json::array({ "a" }) } }) << "[\"a\"]" << "throws" << "none" << "[\"a\"]" << "[\"a\"]";
        // Null behaves like a missing message in every column. Even the strict rule gives an empty
        // text here and does not throw.
        QTest::newRow("null") << text({ { "message", nullptr } }) << "" << "" << "none" << "F" << "F";
        QTest::newRow("missing") << text(Json::object()) << "" << "" << "none" << "F" << "F";
        // Trimming leaves nothing, so trimmedMessageOr uses "F", while messageTextOr keeps the two
        // spaces as a present message.
        QTest::newRow("blank") << text({ { "message", "  " } }) << "  " << "  " << "  " << "F" << "  ";
        // clang-format on
    }
    void messageRules()
    {
        QFETCH(QByteArray, envelope);
        QFETCH(QString, text);
        QFETCH(QString, strict);
        QFETCH(QString, ifText);
        QFETCH(QString, orFallback);
        QFETCH(QString, textOr);
        const Json value = Json::parse(envelope.toStdString());
        QCOMPARE(ReplyRules::messageText(value), text);
        QString strictSeen;
        // Only RecordReadError is translated to "throws"; another exception type would escape the
        // slot and not pass for the expected refusal.
        try {
            strictSeen = ReplyRules::messageTextOrThrow(value);
        } catch (const RecordReadError &) {
            strictSeen = QStringLiteral("throws");
        }
        QCOMPARE(strictSeen, strict);
        QCOMPARE(ReplyRules::messageIfText(value).value_or(QStringLiteral("none")), ifText);
        QCOMPARE(ReplyRules::trimmedMessageOr(value, QStringLiteral("F")), orFallback);
        QCOMPARE(ReplyRules::messageTextOr(value, QStringLiteral("F")), textOr);
        // Shares the textOr column: filling its empty result with "F" must give the same answer as
        // messageTextOr.
        QCOMPARE(ReplyRules::messageTextIfPresent(value).value_or(QStringLiteral("F")), textOr);
    }

    // A 2xx body that is there but is no JSON is the unreadable reply; an empty body and JSON of any
    // shape keep the success rule, whatever the Content-Type says.
    void twoHundredBodyWithoutJson_data()
    {
        QTest::addColumn<QByteArray>("contentType");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("success");
        QTest::newRow("html page") << QByteArray("text/html") << QByteArray("<html>Sign in to Wi-Fi</html>") << false;
        QTest::newRow("html page named json") << QByteArray("application/json") << QByteArray("<html>Proxy error</html>") << false;
        // The body begins like a good reply but breaks off inside the number, so it cannot be
        // parsed and counts as unreadable.
        QTest::newRow("cut json") << QByteArray("application/json") << QByteArray("{\"status\":true,\"status_code\":2") << false;
        QTest::newRow("empty body") << QByteArray("application/json") << QByteArray() << true;
        // White space alone is treated like an empty body.
        QTest::newRow("blank body") << QByteArray("text/plain") << QByteArray(" \r\n") << true;
        // statusCodeIs200 refuses a bare list, as statusRules shows, so the success here comes
        // from the envelope built around it.
        QTest::newRow("empty list") << QByteArray("application/json") << QByteArray("[]") << true;
        QTest::newRow("backend object as text/html") << QByteArray("text/html")
                                        << QByteArray("{\"status\":true,\"status_code\":200,\"data\":[]}") << true;
    }
    void twoHundredBodyWithoutJson()
    {
        QFETCH(QByteArray, contentType);
        QFETCH(QByteArray, body);
        QFETCH(bool, success);
        // The HTTP status is 200 in every row, so only the body and its declared type vary.
        const ApiEnvelope envelope = ApiClient::envelopeFromReply(200, "OK", contentType, body).envelope;
        QCOMPARE(ReplyRules::statusCodeIs200(envelope), success);
        if (!success) {
            // The whole payload is compared, so the HTML pages and the cut JSON must all end in
            // the same envelope.
            QVERIFY(envelope == ApiClient::_unreadableReplyPayload());
            QCOMPARE(ReplyRules::messageText(envelope), QStringLiteral("Something went wrong while reading the server response."));
        }
    }

    void envelopeReplyKeepsTheEnvelopeAndMakesBytesOnDemand()
    {
        const ApiEnvelope envelope = ApiEnvelopes::make(true, 200, Json { { "n", 3 } }, QStringLiteral("ok"));
        const EnvelopeReply reply = EnvelopeReply::fromEnvelope(envelope);
        QCOMPARE(reply.statusCode, 200);
        QVERIFY(reply.decodeBody() == envelope);
        // The bytes are compact and keep the order status, status_code, data, message.
        QCOMPARE(reply.body(), QByteArray(R"({"status":true,"status_code":200,"data":{"n":3},"message":"ok"})"));
        // A default reply has an empty body, not "{}", although its envelope is an empty object.
        QVERIFY(EnvelopeReply().body().isEmpty());
        QVERIFY(EnvelopeReply().envelope() == Json::object());
    }
};

KESTOVAR_TEST(ReplyRulesTest)
#include "reply_rules_test.moc"
