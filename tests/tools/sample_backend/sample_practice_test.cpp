// Practice rounds of the sample academy: answered, counted against the limit, never recorded as the
// attempt of the test; and the extras of a rank reply (pictures, a row without a rank).

#include "test_registry.h"

#include "sample_academy.h"

#include "platform/json/json.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>

namespace {

// Sends a JSON body and blocks until the reply finishes or five seconds pass. The HTTP status is
// not looked at, so callers judge the outcome by the status_code inside the returned body.
Json post(QNetworkAccessManager &network, const QString &url, const Json &body, const QByteArray &token = {})
{
    QNetworkRequest request { QUrl(url) };
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    if (!token.isEmpty())
        request.setRawHeader("Authorization", "Bearer " + token);
    QNetworkReply *reply = network.post(request, QByteArray::fromStdString(body.dump()));
    // The spy attaches before the event loop runs again, so the finished signal cannot slip past
    // it.
    QSignalSpy finished(reply, &QNetworkReply::finished);
    finished.wait(5000);
    const QByteArray bytes = reply->readAll();
    reply->deleteLater();
    // With exceptions off, an empty or malformed body gives a discarded value instead of throwing
    // here.
    return Json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr, false);
}

// Builds a submission whose counts travel as strings: practice(2, 1) holds two identical answers
// to question 1, "2" attended and "1" left. The totals for correct answers and marks stay zero
// whatever is answered.
Json practice(int answered, int left)
{
    Json answers = Json::array();
    for (int i = 0; i < answered; ++i)
        answers.push_back(Json { { "question_id", "1" }, { "user_selected_ans", "a" }, { "right_ans", "a" },
            { "time_taken", "3" } });
    return Json { { "test_id", "4011" }, { "total_attend_question", std::to_string(answered) },
        { "total_not_answer_question", std::to_string(left) }, { "correct", "0" }, { "in_correct", "0" },
        { "marks", "0.0" }, { "negative_mark", "0" }, { "time", "0" }, { "time_taken", "0" }, { "is_practice", true },
        { "all_attend_question", answers } };
}

} // namespace

class SamplePracticeTest : public QObject
{
    Q_OBJECT
private slots:
    // Records a real attempt, notes its rank detail, sends three practice rounds, then fetches the
    // rank again to compare.
    void practiceNeverReplacesTheAttemptAndStopsAtTheLimit()
    {
        qputenv("KESTOVAR_SAMPLE_PRACTICE_LIMIT", "1");
        SampleAcademy academy;
        QString error;
        const bool started = academy.start(0, &error);
        // Unset before the check below, because a failing QVERIFY2 returns at once and would leave
        // the limit set for later tests in the process.
        qunsetenv("KESTOVAR_SAMPLE_PRACTICE_LIMIT");
        QVERIFY2(started, qPrintable(error));
        QNetworkAccessManager network;
        const QString api = academy.apiBase();
        const Json signedIn = post(network, api + QStringLiteral("login"),
            Json { { "mobile", "9876543210" }, { "password", "Kestovar@2026" } });
        const QByteArray token = QByteArray::fromStdString(signedIn.at("data").value("token", ""));
        QVERIFY(!token.isEmpty());

        const Json official = practice(0, 3);
        Json first = official;
        // Only this flag separates the real attempt from a practice round; both go to the same
        // endpoint.
        first["is_practice"] = false;
        const Json taken = post(network, api + QStringLiteral("student-attend-test-series-store-data"), first, token);
        QVERIFY2(taken.value("status_code", 0) == 200, taken.dump().c_str());
        const Json before = post(network, api + QStringLiteral("student-attend-test-series-rank-get"),
            Json { { "test_id", 4011 } }, token);
        const Json mine = before.at("data").at("my_detail");

        const QString store = api + QStringLiteral("student-attend-test-series-store-data");
        // Two answers use up the single round allowed, so the three-answer round further down
        // meets a spent limit and gets 403.
        QCOMPARE(post(network, store, practice(2, 1), token).value("status_code", 0), 200);
        // One practised question never counts against the limit.
        QCOMPARE(post(network, store, practice(1, 0), token).value("status_code", 0), 200);
        const Json refused = post(network, store, practice(3, 0), token);
        QCOMPARE(refused.value("status_code", 0), 403);
        QVERIFY(toQString(refused.value("message", "")).toLower().contains(QStringLiteral("maximum")));

        const Json after = post(network, api + QStringLiteral("student-attend-test-series-rank-get"),
            Json { { "test_id", 4011 } }, token);
        // Compares the whole object, so a change in any field of the student's own detail fails,
        // not just the score.
        QVERIFY(after.at("data").at("my_detail") == mine);
        const Json rows = after.at("data").at("leaderboard");
        // The last row must lack the key altogether; a null rank would still count as present.
        QVERIFY(!rows.back().contains("rank"));
        int pictures = 0;
        for (const Json &row : rows)
            pictures += row.contains("user_image");
        QCOMPARE(pictures, 3);
    }
};

KESTOVAR_TEST(SamplePracticeTest)
#include "sample_practice_test.moc"
