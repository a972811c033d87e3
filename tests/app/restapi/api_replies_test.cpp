/*
 * Feeds hand-written JSON envelopes to the functions that read backend replies and compares the
 * values they extract. Most tests come in pairs: the slot ending in _data fills a table, and Qt
 * Test runs the slot of the same name once per row, fetching the columns by name. Envelopes travel
 * through the tables as text and are parsed in the test body. The failure-wording test differs in
 * that many of its envelopes are built by ApiClient's own functions, so LoadReplies is checked
 * against what the client really produces.
 */
#include "test_registry.h"

#include "app/restapi/api_client.h"
#include "app/restapi/replies/api_replies.h"
#include "app/restapi/replies/load_replies.h"
#include "platform/json/json.h"

#include <QTest>

namespace {

Json parse(const char *text)
{
    return Json::parse(text);
}

} // namespace

class ApiRepliesTest : public QObject
{
    Q_OBJECT
private slots:
    void marqueeTexts_data()
    {
        QTest::addColumn<QString>("envelope");
        QTest::addColumn<QStringList>("texts");
        // Five elements give three texts. Strings and "message" values are trimmed, and a numeric
        // message becomes "7". The object without a message and the bare 5 are dropped, so a
        // number counts only inside "message".
        QTest::newRow("mixed elements")
            << R"({"status_code":200,"data":["  Exam on Monday ",{"title":"x"},5,{"message":" New batch "},{"message":7}]})"
            << QStringList { "Exam on Monday", "New batch", "7" };
        QTest::newRow("not 200") << R"({"status_code":422,"data":["a"]})" << QStringList {};
        // The code must be a JSON number; the text "200" is refused like any failure and gives an
        // empty list.
        QTest::newRow("200 as text") << R"({"status_code":"200","data":["a"]})" << QStringList {};
        QTest::newRow("data an object") << R"({"status_code":200,"data":{"message":"a"}})" << QStringList {};
        QTest::newRow("not an object") << R"([1,2])" << QStringList {};
    }
    void marqueeTexts()
    {
        QFETCH(QString, envelope);
        QFETCH(QStringList, texts);
        QCOMPARE(ApiReplies::marqueeTexts(Json::parse(envelope.toStdString())), texts);
    }

    void videoPositions_data()
    {
        QTest::addColumn<QString>("envelope");
        QTest::addColumn<bool>("answered");
        // The test body folds this flat list back into a map, so { 8, 30 } stands for id 8 at 30
        // seconds.
        QTest::addColumn<QList<qint64>>("flat"); // id, seconds, id, seconds…
        // Id 8 comes twice and the later 30 replaces the earlier 12.9; id 7 has zero seconds and
        // is left out. The dropped fraction shows in the next row, where 4.7 becomes 4.
        QTest::newRow("later replaces, zero skipped, fraction dropped")
            << R"({"status_code":200,"data":{"contents":[{"content_id":7,"watched_seconds":0},)"
               R"({"content_id":8,"watched_seconds":12.9},{"content_id":8,"watched_seconds":30}]}})"
            << true << QList<qint64> { 8, 30 };
        // Entries that lack an id or seconds, and elements that are not objects, are skipped
        // without failing the reply. The envelope also has no status_code, and still counts as
        // answered.
        QTest::newRow("contents on the envelope itself")
            << R"({"contents":[{"content_id":3,"watched_seconds":4.7},{"watched_seconds":9},"x",{"content_id":5}]})"
            << true << QList<qint64> { 3, 4 };
        // An empty list is an answer with an empty map, which callers can tell apart from no
        // answer at all.
        QTest::newRow("nothing watched") << R"({"status_code":200,"data":{"contents":[]}})" << true << QList<qint64> {};
        // A field of the wrong type voids the whole reply, even the valid entry for id 2 before
        // it. A missing field only skips its own entry.
        QTest::newRow("id as text fails")
            << R"({"data":{"contents":[{"content_id":2,"watched_seconds":5},{"content_id":"8","watched_seconds":5}]}})"
            << false << QList<qint64> {};
        QTest::newRow("seconds as text fails")
            << R"({"data":{"contents":[{"content_id":2,"watched_seconds":"5"}]}})" << false << QList<qint64> {};
        QTest::newRow("contents not a list") << R"({"data":{"contents":{}}})" << false << QList<qint64> {};
        // 1e19 is above the qint64 maximum of about 9.22e18. Converting such a double is undefined
        // in C++, so the reply has to count as unanswered.
        QTest::newRow("id beyond 64 bits fails")
            << R"({"data":{"contents":[{"content_id":1e19,"watched_seconds":5}]}})" << false << QList<qint64> {};
        QTest::newRow("seconds beyond 64 bits fails")
            << R"({"data":{"contents":[{"content_id":1,"watched_seconds":-1e300}]}})" << false << QList<qint64> {};
        QTest::newRow("failure envelope")
            << R"({"status":false,"status_code":503,"data":{},"message":"x"})" << false << QList<qint64> {};
    }
    void videoPositions()
    {
        QFETCH(QString, envelope);
        QFETCH(bool, answered);
        QFETCH(QList<qint64>, flat);
        QMap<qint64, qint64> expected;
        // Takes two elements per step; the i + 1 bound keeps the second read inside the list.
        for (qsizetype i = 0; i + 1 < flat.size(); i += 2)
            expected.insert(flat[i], flat[i + 1]);
        const auto positions = ApiReplies::videoPositions(Json::parse(envelope.toStdString()));
        // Presence is compared first, so a row expecting no answer never dereferences an empty
        // result.
        QCOMPARE(positions.has_value(), answered);
        if (positions)
            QCOMPARE(*positions, expected);
    }

    // The result is a plain number with no separate failure value: every unusable envelope gives
    // 0, the same as a video not yet started.
    void resumePosition_data()
    {
        QTest::addColumn<QString>("envelope");
        QTest::addColumn<qint64>("seconds");
        QTest::newRow("data empty object") << R"({"status_code":200,"data":{}})" << qint64(0);
        // A null or absent "data" falls back to the seconds on the envelope itself.
        QTest::newRow("data null, own seconds") << R"({"data":null,"watched_seconds":42})" << qint64(42);
        QTest::newRow("no data, own seconds") << R"({"watched_seconds":42.8})" << qint64(42);
        QTest::newRow("data seconds truncated") << R"({"data":{"watched_seconds":61.9}})" << qint64(61);
        // Only null or absent data falls back. Here data is a list, so the 42 beside it is ignored
        // and the result is 0.
        QTest::newRow("data not an object") << R"({"data":[1],"watched_seconds":42})" << qint64(0);
        QTest::newRow("seconds as text") << R"({"data":{"watched_seconds":"61"}})" << qint64(0);
        QTest::newRow("seconds beyond 64 bits") << R"({"data":{"watched_seconds":1e19}})" << qint64(0);
        QTest::newRow("nothing") << R"({"status_code":503,"data":{}})" << qint64(0);
    }
    void resumePosition()
    {
        QFETCH(QString, envelope);
        QFETCH(qint64, seconds);
        QCOMPARE(ApiReplies::resumePosition(Json::parse(envelope.toStdString())), seconds);
    }

    void dataMap()
    {
        QVERIFY(ApiReplies::dataMap(parse(R"({"status_code":200,"data":{"my_rank":3}})")) == parse(R"({"my_rank":3})"));
        // A list is wrapped under "messages" so that callers always receive an object. Null, text
        // and any code other than 200 give nothing.
        QVERIFY(ApiReplies::dataMap(parse(R"({"status_code":200,"data":[{"id":1}]})"))
            == parse(R"({"messages":[{"id":1}]})"));
        QVERIFY(!ApiReplies::dataMap(parse(R"({"status_code":200,"data":null})")));
        QVERIFY(!ApiReplies::dataMap(parse(R"({"status_code":200,"data":"x"})")));
        QVERIFY(!ApiReplies::dataMap(parse(R"({"status_code":404,"data":{"a":1}})")));
        // dataObject is the stricter reader: it refuses a list, which dataMap would wrap.
        QVERIFY(!ApiReplies::dataObject(parse(R"({"status_code":200,"data":[]})")));
        QVERIFY(ApiReplies::dataObject(parse(R"({"status_code":200,"data":{"chat_unread":2}})"))
            == parse(R"({"chat_unread":2})"));
    }

    // City and state at the top come from the first office whose DeliveryStatus is "Delivery",
    // here the second entry, not from the first in the list. "Nowhere" is dropped for its blank
    // district and "junk" for not being an object, while the last office stays with an empty name.
    void normalisesPostOfficePayload()
    {
        const Json payload = parse(R"([{"Status":"Success","PostOffice":[
            {"Name":"Annanagar East","District":"Chennai","State":"Tamil Nadu","DeliveryStatus":"Non-Delivery"},
            {"Name":"Anna Nagar","District":"Chennai North","State":"Tamil Nadu","DeliveryStatus":"Delivery"},
            {"Name":"Nowhere","District":"  ","State":"Tamil Nadu"},
            "junk",
            {"District":"Tiruvallur","State":"Tamil Nadu"}]}])");
        const auto result = ApiReplies::normalisePostOfficePincodePayload(payload, QStringLiteral("600040"));
        QVERIFY(result);
        // Comparing the dumped text pins the order of the keys as well as their values.
        QCOMPARE(QString::fromStdString(result->dump()),
            QStringLiteral(
                R"({"status_code":200,"data":{"pin_code":"600040","city":"Chennai North",)"
                R"("district":"Chennai North","state":"Tamil Nadu","post_offices":[)"
                R"({"name":"Annanagar East","city":"Chennai","district":"Chennai","state":"Tamil Nadu"},)"
                R"({"name":"Anna Nagar","city":"Chennai North","district":"Chennai North","state":"Tamil Nadu"},)"
                R"({"name":"","city":"Tiruvallur","district":"Tiruvallur","state":"Tamil Nadu"}]},)"
                R"("message":"Pincode details fetched successfully."})"));
    }

    void refusesPostOfficePayload_data()
    {
        QTest::addColumn<QString>("payload");
        // An office needs both District and State; a missing State and an empty one are refused
        // alike.
        QTest::newRow("offices without State")
            << R"([{"Status":"Success","PostOffice":[{"District":"A"},{"District":"B","State":""}]}])";
        QTest::newRow("status error") << R"([{"Status":"Error","PostOffice":[{"District":"A","State":"B"}]}])";
        QTest::newRow("no offices") << R"({"Status":"success","PostOffice":null})";
        QTest::newRow("empty list") << R"([])";
        QTest::newRow("list of text") << R"(["x"])";
    }
    void refusesPostOfficePayload()
    {
        QFETCH(QString, payload);
        QVERIFY(!ApiReplies::normalisePostOfficePincodePayload(Json::parse(payload.toStdString()), "1"));
    }

    // Without any DeliveryStatus the first office supplies city and state. The payload also shows
    // that a bare object works as well as a list around it, and that the case of "SUCCESS" does
    // not matter.
    void firstOfficeWhenNoneDelivers()
    {
        const auto result = ApiReplies::normalisePostOfficePincodePayload(
            parse(
                R"({"Status":"SUCCESS","PostOffice":[{"Name":"A","District":"D1","State":"S1"},{"Name":"B","District":"D2","State":"S2"}]})"),
            QStringLiteral("1"));
        QVERIFY(result);
        QVERIFY((*result)["data"]["city"] == "D1");
        QVERIFY((*result)["data"]["state"] == "S1");
    }

    // What a failed load says comes from the envelope, as the transport wrote it: the same words on
    // both layouts.
    void loadFailureWords_data()
    {
        QTest::addColumn<QString>("envelope");
        QTest::addColumn<QString>("words");
        // Runs a status, content type and body through the client's own conversion, then dumps the
        // envelope to text so it fits the table column.
        const auto fromReply = [](int status, QByteArrayView type, QByteArrayView body) {
            return QString::fromStdString(ApiClient::envelopeFromReply(status, "", type, body).envelope.dump());
        };
        const auto noReply = [](NetworkErrorKind kind) {
            return QString::fromStdString(ApiClient::_networkErrorPayload(kind).dump());
        };
        const QByteArray page = "<!DOCTYPE html><html><body>Sign in to the network</body></html>";
        const QString unreadable = QStringLiteral("Something went wrong while reading the server response.");
        const QString busy = QStringLiteral("Server is busy right now. Please try again shortly.");
        // Ties the two literals to LoadReplies before the rows rely on them; a mismatch here ends
        // this function before any row is added.
        QCOMPARE(LoadReplies::unreadableText(), unreadable);
        QCOMPARE(LoadReplies::busyText(), busy);
        QTest::newRow("connection refused")
            << noReply(NetworkErrorKind::Connection) << "Internet connection is not available. Please check your network.";
        QTest::newRow("time-out")
            << noReply(NetworkErrorKind::Timeout) << "Server is taking too long to respond. Please try again.";
        QTest::newRow("handshake") << noReply(NetworkErrorKind::Tls) << "Secure connection failed. Please try again.";
        QTest::newRow("other") << noReply(NetworkErrorKind::Other)
                               << "Unable to connect to server. Please check your internet and try again.";
        QTest::newRow("web page with 200") << fromReply(200, "text/html", page) << unreadable;
        QTest::newRow("JSON cut in half") << fromReply(200, "application/json", R"({"status_code":200,"data":[{"id")")
                                          << unreadable;
        QTest::newRow("body too large")
            << QString::fromStdString(ApiClient::_unreadableReplyPayload().dump()) << unreadable;
        QTest::newRow("a list, no envelope") << R"([1,2])" << unreadable;
        // An HTTP 502, 503 or 504 that brings no message of its own gives the busy text, whatever
        // the body is.
        QTest::newRow("502 web page") << fromReply(502, "text/html", page) << busy;
        QTest::newRow("503 without a body") << fromReply(503, "text/plain", "") << busy;
        QTest::newRow("504 JSON without a message") << fromReply(504, "application/json", R"({"status":false})") << busy;
        // Words sent by the backend win over the fixed texts.
        QTest::newRow("500 with the academy's words")
            << fromReply(500, "application/json", R"({"message":"Database down"})") << "Database down";
        QTest::newRow("HTTP 200 carrying 500 and words")
            << fromReply(200, "application/json", R"({"status_code":500,"message":"Exam sync in progress"})")
            << "Exam sync in progress";
        // The 502 stands only in the body here, so the words are the general ones and not the busy
        // text that an HTTP 502 gets.
        QTest::newRow("HTTP 200 carrying 502, no words")
            << fromReply(200, "application/json", R"({"status_code":502})") << "Something went wrong. Please try again.";
        // A 404 is an answer from the backend, not a failed load, so no failure words are expected
        // even though it has a message.
        QTest::newRow("404 from the backend")
            << fromReply(404, "application/json", R"({"message":"No such package"})") << QString();
        QTest::newRow("200 from the backend") << fromReply(200, "application/json", R"({"status_code":200,"data":[]})")
                                              << QString();
    }
    void loadFailureWords()
    {
        QFETCH(QString, envelope);
        QFETCH(QString, words);
        const Json parsed = Json::parse(envelope.toStdString());
        // An envelope that is no failure yields no value, which value_or turns into the empty
        // words of the table.
        QCOMPARE(LoadReplies::failure(parsed).value_or(QString()), words);
        // A notice says the failure's words, never the stand-in's "Success"; else the backend's own.
        const QString notice = LoadReplies::messageFor(parsed);
        if (!words.isEmpty())
            QCOMPARE(notice, words);
        QVERIFY(notice != QLatin1String("Success"));
    }
};

// Q_OBJECT sits in a .cpp file here, so the generated moc source has to be included after the
// class.
KESTOVAR_TEST(ApiRepliesTest)
#include "api_replies_test.moc"
