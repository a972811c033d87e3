/*
 * Exercises the sending of a finished test through TestSubmitModelSeriesService against the fake
 * backend. The helper submit() runs one submission and sorts its end into a body or an error text,
 * while the notices meant for the student are gathered in a list the test owns. Cases cover the
 * request itself, the replies and failures that resolve or reject, what reaches the log, and the
 * reading of a reply. The variant with a time limit runs on the fixture's fake clock, so the test
 * moves time itself.
 */
#include "test_registry.h"

#include "api_services_support.h"
#include "app/restapi/test_submit_model_series_service.h"
#include "test_helpers.h"

#include <QTcpServer>
#include <QTest>

namespace {

const QString kStorePath = QStringLiteral("/api/student-attend-test-series-store-data");

// A consistent one-question result: one attended, one correct, none left out. negative_mark and
// time_taken stay unset.
TestSubmissionModel sampleSubmission()
{
    TestSubmissionModel model;
    model.test_id = QStringLiteral("41");
    model.total_attend_question = QStringLiteral("1");
    model.total_not_answer_question = QStringLiteral("0");
    model.correct = QStringLiteral("1");
    model.in_correct = QStringLiteral("0");
    model.marks = QStringLiteral("2.0");
    model.time = QStringLiteral("1");
    model.all_attend_question
        = { { QStringLiteral("7"), QStringLiteral("b"), QStringLiteral("b"), QStringLiteral("40") } };
    return model;
}

// How one submission ended: body is set when it resolved, error when it threw TestSubmissionError.
struct Outcome {
    std::optional<QString> body;
    QString error;
};

Outcome submit(const TestSubmissionModel &model, QStringList *notices)
{
    // The callback appends to the caller's list, which must outlive the service; here the service
    // ends with this function.
    TestSubmitModelSeriesService service([notices](const QString &text) { notices->append(text); });
    Outcome outcome;
    try {
        outcome.body = runTask(service.submitTestSeries(model));
    } catch (const TestSubmissionError &error) {
        outcome.error = QString::fromUtf8(error.what());
    }
    return outcome;
}

} // namespace

class TestSubmissionTest : public QObject
{
    Q_OBJECT
private slots:
    void sendsTheBodyWithExactlyThreeHeaders()
    {
        ServicesFixture fixture;
        fixture.signIn();
        fixture.backend.onJson("POST", kStorePath, Json { { "status_code", 200 } });
        QStringList notices;
        const TestSubmissionModel model = sampleSubmission();
        QVERIFY(submit(model, &notices).body);
        const RecordedRequest request = fixture.backend.requestsTo(kStorePath).first();
        // The list is compared as one text, so a header added to it fails the test just as a
        // missing one does.
        QCOMPARE(headerText(request),
            QStringLiteral("accept: application/json | authorization: Bearer tok-1 | "
                           "content-type: application/json"));
        QCOMPARE(request.body, QByteArray::fromStdString(model.toJson().dump()));
        QVERIFY(TestSubmitModelSeriesService::baseUrl().endsWith(QLatin1String("/api")));

        // Without a token the request still goes out, with nothing after "Bearer".
        fixture.secureStore.entries.clear();
        QVERIFY(submit(model, &notices).body);
        // The first request is still on record, hence last(). Trimming makes a blank after
        // "Bearer" irrelevant.
        QCOMPARE(fixture.backend.requestsTo(kStorePath).last().header("authorization").trimmed(), QByteArray("Bearer"));
        QVERIFY(notices.isEmpty());
    }

    void outcomes_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("resolves");
        // Only the beginnings of the notices are listed, because their tails carry details such as
        // the reason phrase.
        QTest::addColumn<QStringList>("noticeStarts");

        // The HTTP status decides, not the status_code inside: a 200 resolves with the refusal's
        // text as its body and raises no notice.
        QTest::newRow("200 with inner 403")
            << 200 << QByteArray(R"({"status_code":403,"message":"Already submitted"})") << true << QStringList {};
        QTest::newRow("200 with inner 422")
            << 200 << QByteArray(R"({"status_code":422,"message":"Invalid"})") << true << QStringList {};
        // A refusal with a readable message gives two notices: first the message itself, then the
        // general error.
        QTest::newRow("HTTP 422 JSON") << 422 << QByteArray(R"({"status_code":422,"message":"Answers are invalid"})")
                                       << false
                                       << QStringList { "Answers are invalid",
                                              "Error submitting test: Failed to submit test series: " };
        // Without a message, the first notice falls back to a fixed text.
        QTest::newRow("HTTP 403 without message")
            << 403 << QByteArray(R"({"status_code":403})") << false
            << QStringList { "Failed to submit test series", "Error submitting test: Failed to submit test series: " };
        // A message that is a number is not accepted as text here, so only the general notice
        // appears.
        QTest::newRow("message not text")
            << 500 << QByteArray(R"({"message":5})") << false << QStringList { "Error submitting test: " };
        // A success status is not enough: the body must also parse as JSON.
        QTest::newRow("200 not JSON") << 200 << QByteArray("<html>Bad gateway</html>") << false
                                      << QStringList { "Error submitting test: " };
        QTest::newRow("empty body") << 502 << QByteArray() << false << QStringList { "Error submitting test: " };
    }
    void outcomes()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, resolves);
        QFETCH(QStringList, noticeStarts);

        ServicesFixture fixture;
        fixture.signIn();
        // Every row is served as application/json, even the HTML one, so the body alone has to
        // give it away.
        fixture.backend.on("POST", kStorePath, FakeResponse::text(body, status, "application/json"));
        QStringList notices;
        const Outcome outcome = submit(sampleSubmission(), &notices);
        if (resolves) {
            QCOMPARE(outcome.body, std::optional<QString>(QString::fromUtf8(body)));
        } else {
            QVERIFY(!outcome.body);
            QVERIFY2(
                outcome.error.startsWith(QLatin1String("Error submitting test series: ")), qPrintable(outcome.error));
        }
        // The sizes are compared first, and a mismatch ends the test, so noticeStarts[i] below
        // stays in range.
        QCOMPARE(notices.size(), noticeStarts.size());
        for (qsizetype i = 0; i < notices.size(); ++i)
            QVERIFY2(notices[i].startsWith(noticeStarts[i]), qPrintable(notices[i]));
        if (notices.size() == 2) // the second names the reason phrase of the reply
            QVERIFY(notices[1].size() > noticeStarts[1].size());
    }

    void connectionRefusedFailsWithOneNotice()
    {
        ServicesFixture fixture;
        QTcpServer closed;
        // Port 0 lets the system pick a free port. Closing the server again leaves a port where
        // nothing listens, so the connection is refused at once.
        closed.listen(QHostAddress::LocalHost, 0);
        const quint16 port = closed.serverPort();
        closed.close();
        qputenv("KESTOVAR_API_BASE", QStringLiteral("http://127.0.0.1:%1/api/").arg(port).toUtf8());
        QStringList notices;
        const Outcome outcome = submit(sampleSubmission(), &notices);
        QVERIFY(!outcome.body);
        QVERIFY(outcome.error.startsWith(QLatin1String("Error submitting test series: ")));
        // No reply arrived, so there is no message to show first, only the general notice.
        QCOMPARE(notices.size(), 1);
        QVERIFY(notices.first().startsWith(QLatin1String("Error submitting test: ")));
    }

    void neverLogsTheAnswers()
    {
        // Static because a message handler is a plain function pointer and its lambda cannot
        // capture. It outlives the test, so it is cleared first.
        static QStringList logged;
        logged.clear();
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext &, const QString &message) { logged.append(message); });
        ServicesFixture fixture;
        fixture.signIn(QStringLiteral("secret-token-123"));
        fixture.backend.onJson("POST", kStorePath, Json { { "status_code", 422 }, { "message", "Late" } }, 422);
        TestSubmissionModel model = sampleSubmission();
        // Unusual values, so that a match in a log line can only come from this submission.
        model.all_attend_question = { { QStringLiteral("987654"), QStringLiteral("qz"), QStringLiteral("xy"), "5" } };
        QStringList notices;
        submit(model, &notices);
        // Put back before the checks, since a failed check returns at once and would leave the
        // capture installed.
        qInstallMessageHandler(previous);
        // Without a logged line the loop would pass having checked nothing.
        QVERIFY(!logged.isEmpty());
        for (const QString &line : std::as_const(logged)) {
            QVERIFY2(!line.contains(QLatin1String("987654")) && !line.contains(QLatin1String("\"qz\""))
                    && !line.contains(QLatin1String("secret-token-123")),
                qPrintable(line));
        }
    }

    void replyReading_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("text200");
        QTest::addColumn<bool>("number200");
        QTest::addColumn<bool>("refusal");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("trimmed");
        // messageOr keeps the blanks around " Saved ", trimmedMessageOr drops them.
        QTest::newRow("integer 200") << QByteArray("{\"status_code\":200,\"message\":\" Saved \"}") << true << true
                                     << false << " Saved "
                                     << "Saved";
        // A status sent as text passes the text check but is not a number.
        QTest::newRow("text 200") << QByteArray("{\"status_code\":\"200\"}") << true << false << false << "fallback"
                                  << "fallback";
        // The reverse case: 200.0 equals 200 as a number but not as text. A message of blanks is
        // kept by messageOr, while the trimmed reading takes the fallback.
        QTest::newRow("real 200") << QByteArray("{\"status_code\":200.0,\"message\":\"  \"}") << false << true << false
                                  << "  "
                                  << "fallback";
        // A refusal is recognised from a text status too, and here a numeric message is read as
        // "5".
        QTest::newRow("text 422 refused")
            << QByteArray("{\"status_code\":\"422\",\"message\":5}") << false << false << true << "5"
            << "5";
        QTest::newRow("integer 403 refused")
            << QByteArray("{\"status_code\":403,\"message\":null}") << false << false << true << "fallback"
            << "fallback";
        // The status text is compared untrimmed, so " 200" does not count as 200.
        QTest::newRow("text 200 with a blank")
            << QByteArray("{\"status_code\":\" 200\"}") << false << false << false << "fallback"
            << "fallback";
        // An array is valid JSON and still gives a reply, but one with no status and no message.
        // Text that is not JSON gives no reply at all.
        QTest::newRow("not an object") << QByteArray("[{\"status_code\":200}]") << false << false << false << "fallback"
                                       << "fallback";
    }
    void replyReading()
    {
        QFETCH(QByteArray, body);
        const std::optional<TestSubmissionReply> reply = TestSubmissionReply::fromText(QString::fromUtf8(body));
        QVERIFY(reply);
        QTEST(reply->statusCodeTextIs200(), "text200");
        QTEST(reply->statusCodeIsNumber(200), "number200");
        QTEST(reply->isRefusal(), "refusal");
        QTEST(reply->messageOr(QStringLiteral("fallback")), "message");
        QTEST(reply->trimmedMessageOr(QStringLiteral("fallback")), "trimmed");
        QVERIFY(!TestSubmissionReply::fromText(QStringLiteral("<html>")));
    }

    void replyOperationReadsTheBodyAndWaitsAtMostItsLimit()
    {
        ServicesFixture fixture;
        fixture.signIn();
        QStringList notices;
        TestSubmitModelSeriesService service([&notices](const QString &text) { notices.append(text); });
        fixture.backend.onJson("POST", kStorePath, Json { { "status_code", 422 }, { "message", "Invalid" } });
        const std::optional<TestSubmissionReply> refused
            = runTask(service.submitTestSeriesReply(sampleSubmission(), std::chrono::seconds(35)));
        QVERIFY(refused);
        // A refusal comes back as a value for the caller to read, not as an exception.
        QVERIFY(refused->isRefusal());
        QCOMPARE(refused->message, std::optional<QString>(QStringLiteral("Invalid")));

        // No answer: the wait ends at the limit on the app clock, with no notice of its own.
        FakeResponse held = FakeResponse::json(Json { { "status_code", 200 } });
        held.hold = true;
        fixture.backend.on("POST", kStorePath, held);
        const Running<TestSubmissionReply> waiting(
            service.submitTestSeriesReply(sampleSubmission(), std::chrono::seconds(35)));
        // The request must have reached the backend before the clock moves, so that the wait being
        // timed is the one for the answer.
        QTRY_COMPARE(fixture.backend.heldCount(), 1);
        // The limit is 35 seconds, or 35000 ms: at 34999 the task must still be waiting, and the 1
        // ms added below ends it.
        fixture.clock.advance(34999);
        // Real time for the event loop, so that a limit firing too early would show.
        QTest::qWait(20);
        QVERIFY(!waiting.done());
        fixture.clock.advance(1);
        QVERIFY(waiting.waitDone());
        QVERIFY(waiting.error());
        try {
            std::rethrow_exception(waiting.error());
        } catch (const TestSubmissionTimeout &error) {
            QCOMPARE(QString::fromUtf8(error.what()), QStringLiteral("the server did not answer within 35 seconds"));
        } catch (...) {
            QFAIL("expected the time limit");
        }
        // The answer arrives after the limit has passed and must not raise a notice either.
        fixture.backend.releaseHeld();
        QTest::qWait(20);
        QVERIFY(notices.isEmpty());
    }

    // The token is read before the request is built, so a locked store ends the submission with
    // its own text in both the error and the notice, and nothing reaches the backend.
    void unreadableTokenStoreFailsBeforeSending()
    {
        ServicesFixture fixture;
        fixture.secureStore.failWith = QStringLiteral("The keyring is locked.");
        QStringList notices;
        const Outcome outcome = submit(sampleSubmission(), &notices);
        QCOMPARE(outcome.error, QStringLiteral("Error submitting test series: The keyring is locked."));
        QCOMPARE(notices, QStringList { "Error submitting test: The keyring is locked." });
        QVERIFY(fixture.backend.requestsTo(kStorePath).isEmpty());
    }
};

KESTOVAR_TEST(TestSubmissionTest)
#include "test_submission_test.moc"
