/*
 * Pins down the text and numbers that the online tests show and send to the server. The first
 * slots check how marks, penalties, times and escaped instructions turn into text. The scoring
 * slots build questions, answers and timings by hand, pass them to DesktopAttemptScoring::score
 * and compare the resulting submission, once as a whole JSON string. The last slot feeds reply
 * bodies to readReply, which sorts them into accepted, worth retrying and refused. Each slot
 * builds its own input, so none depends on another having run.
 */
#include "test_registry.h"

#include "app/desktop/online_tests/desktop_attempt_scoring.h"
#include "app/desktop/online_tests/desktop_test_texts.h"
#include "platform/json/json.h"
#include "platform/json/json_values.h"

#include <QTest>

namespace {

// A null right leaves the answer field untouched, which gives a question without a key. Two kinds
// of absent mark stay apart: nullopt when the argument is left out, and a present but empty string
// when the caller passes QString().
QuestionData question(qint64 id, const char *right, std::optional<QString> marks = std::nullopt)
{
    QuestionData q;
    q.id = id;
    if (right)
        q.hindi_ans = QString::fromUtf8(right);
    q.marks = std::move(marks);
    return q;
}

} // namespace

class AttemptScoringTest : public QObject
{
    Q_OBJECT
private slots:
    // Whole marks print without decimals and the others with two, so 0.5 becomes "0.50" while 2.0
    // becomes "2".
    void marks_data()
    {
        QTest::addColumn<double>("mark");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 1.0 << "1";
        QTest::newRow("two") << 2.0 << "2";
        QTest::newRow("half") << 0.5 << "0.50";
        QTest::newRow("third") << 1.0 / 3 << "0.33";
        QTest::newRow("quarter") << 1.25 << "1.25";
    }
    void marks()
    {
        QFETCH(double, mark);
        QFETCH(QString, text);
        QCOMPARE(DesktopTestTexts::formatMark(mark), text);
    }

    // A number loses its outer spaces, its own sign and its trailing zeros, then gains one minus:
    // "1.50" gives "-1.5". Text that is not a plain number is kept and prefixed, unless it already
    // starts with a minus, as "-x" does.
    void negativeMarks_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("missing");
        QTest::addColumn<QString>("text");
        QTest::newRow("missing") << "" << true << "-0";
        QTest::newRow("zero") << "0" << false << "-0";
        QTest::newRow("quarter") << "0.25" << false << "-0.25";
        QTest::newRow("minus quarter") << " -0.25 " << false << "-0.25";
        QTest::newRow("two point oh") << "2.0" << false << "-2";
        QTest::newRow("one fifty") << "1.50" << false << "-1.5";
        QTest::newRow("fraction text") << "1/4" << false << "-1/4";
        QTest::newRow("signed text") << "-x" << false << "-x";
        QTest::newRow("word") << "abc" << false << "-abc";
    }
    void negativeMarks()
    {
        QFETCH(QString, input);
        QFETCH(bool, missing);
        QFETCH(QString, text);
        // A QString column cannot carry nullopt, so the flag stands in for it and the "" of that
        // row is not passed on.
        QCOMPARE(DesktopTestTexts::formatNegativeMark(missing ? std::nullopt : std::optional<QString>(input)), text);
    }

    // Minutes are not folded into hours: 7500 / 60 = 125, shown as "125:00". In the instructions,
    // one pass turns &amp;amp;lt; into &amp;lt;, the next into &lt; and the third into the bracket
    // itself; the outer spaces go too.
    void timesAndEntities()
    {
        QCOMPARE(DesktopTestTexts::formatTime(425), QStringLiteral("07:05"));
        QCOMPARE(DesktopTestTexts::formatTime(7500), QStringLiteral("125:00"));
        QCOMPARE(DesktopTestTexts::formatTime(0), QStringLiteral("00:00"));
        // Escaped three times over, then decoded back.
        QCOMPARE(DesktopTestTexts::decodeInstructionHtml(
                     QStringLiteral("  &amp;amp;lt;b&amp;amp;gt;Tom&amp;#039;s&nbsp;&quot;x&quot;  ")),
            QStringLiteral("<b>Tom's \"x\""));
    }

    // Comparing the whole string also fixes the key order and the types: counts and marks travel
    // as text, is_practice as a boolean. Marks are 2 + 0.5 = 2.5; the penalty, 2 wrong x 0.25 =
    // 0.5, is reported beside them and not subtracted. The 61 seconds round up to 2 minutes in
    // "time", while "time_taken" keeps 61.
    void submissionBodyIsExact()
    {
        QList<QuestionData> questions { question(1, " B ", QStringLiteral("2")), question(2, "a"), question(3, nullptr),
            question(4, "c", QStringLiteral("abc")), question(5, "d") };
        // Without an id no answer can be matched to it: it joins question 5 as the second
        // unanswered one and adds no entry to the list.
        QuestionData noId;
        noId.hindi_ans = QStringLiteral("a");
        questions.append(noId);
        AttemptIdMap<QString> answers;
        answers.insert(1, QStringLiteral("b")); // right, counts its own 2 marks
        answers.insert(2, QStringLiteral("b")); // wrong
        answers.insert(3, QStringLiteral("a")); // no right answer: always wrong
        answers.insert(4, QStringLiteral("C")); // right, mark not a number: the default
        // Questions 2 and 3 get no timing on purpose: they must still be sent, with "0".
        AttemptIdMap<qint64> seconds;
        seconds.insert(1, 12);
        seconds.insert(4, 3);
        AttemptScoreInput input;
        input.testId = 377;
        input.elapsedSeconds = 61;
        input.defaultMark = 0.5;
        input.negativeMark = 0.25;
        const TestSubmissionModel model = DesktopAttemptScoring::score(questions, answers, seconds, input);
        QCOMPARE(QString::fromStdString(dumpJson(model.toJson())),
            QStringLiteral(
                "{\"test_id\":\"377\",\"total_attend_question\":\"4\",\"total_not_answer_question\":\"2\","
                "\"correct\":\"2\",\"in_correct\":\"2\",\"marks\":\"2.5\",\"negative_mark\":\"0.5\","
                "\"time\":\"2\",\"time_taken\":\"61\",\"is_practice\":false,\"all_attend_question\":["
                "{\"question_id\":\"1\",\"user_selected_ans\":\"b\",\"right_ans\":\"b\",\"time_taken\":\"12\"},"
                "{\"question_id\":\"2\",\"user_selected_ans\":\"b\",\"right_ans\":\"a\",\"time_taken\":\"0\"},"
                "{\"question_id\":\"3\",\"user_selected_ans\":\"a\",\"right_ans\":\"\",\"time_taken\":\"0\"},"
                "{\"question_id\":\"4\",\"user_selected_ans\":\"c\",\"right_ans\":\"c\",\"time_taken\":\"3\"}]}"));
    }

    void scoringEdges()
    {
        const QList<QuestionData> four { question(1, "a"), question(2, "a"), question(3, "a"), question(4, "a") };
        AttemptIdMap<QString> wrong;
        for (qint64 id = 1; id <= 4; ++id)
            wrong.insert(id, QStringLiteral("d"));
        AttemptScoreInput input;
        input.negativeMark = 0.25;
        input.elapsedSeconds = 60;
        // Four wrong answers at 0.25 make 1.0, yet marks stay at "0.0" and do not go below zero.
        // Exactly 60 seconds is one minute, so rounding up adds nothing.
        TestSubmissionModel model = DesktopAttemptScoring::score(four, wrong, {}, input);
        QCOMPARE(model.negative_mark, QStringLiteral("1.0"));
        QCOMPARE(model.marks, QStringLiteral("0.0"));
        QCOMPARE(model.time, QStringLiteral("1"));

        input.negativeMark = 0;
        input.elapsedSeconds = 0;
        input.practice = true;
        model = DesktopAttemptScoring::score(four, {}, {}, input);
        QCOMPARE(model.correct, QStringLiteral("0"));
        QCOMPARE(model.negative_mark, QStringLiteral("0.0"));
        QCOMPARE(model.total_not_answer_question, QStringLiteral("4"));
        QCOMPARE(model.time, QStringLiteral("0"));
        QVERIFY(model.all_attend_question.isEmpty());
        QVERIFY(model.toJson().at("is_practice") == Json(true));

        AttemptIdMap<QString> right;
        right.insert(1, QStringLiteral("a"));
        right.insert(2, QStringLiteral("a"));
        right.insert(3, QStringLiteral("a"));
        // A mark of "0" and an empty one both fall back to the default of 1, so the sum is 1 + 1 +
        // 1.5 = 3.5.
        QList<QuestionData> marked { question(1, "a", QStringLiteral("0")), question(2, "a", QString()),
            question(3, "a", QStringLiteral("1.5")) };
        input.defaultMark = 1;
        QCOMPARE(DesktopAttemptScoring::score(marked, right, {}, input).marks, QStringLiteral("3.5"));
    }

    // The status comes from the body, as a number or as text. 422 and 403 are final; 500, a
    // missing status or an unreadable body may be tried again. Without a message from the server a
    // general one is used, and text that is not JSON gets the connection wording.
    void replies_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<bool>("retryable");
        QTest::addColumn<QString>("message");
        QTest::newRow("200 number") << "{\"status_code\":200}" << true << true << "";
        QTest::newRow("200 text") << "{\"status_code\":\"200\"}" << true << true << "";
        QTest::newRow("422 refused") << "{\"status_code\":422,\"message\":\"Already submitted\"}" << false << false
                                     << "Already submitted";
        QTest::newRow("403 text refused")
            << "{\"status_code\":\"403\"}" << false << false << "The server did not accept the submission.";
        QTest::newRow("500 retryable") << "{\"status_code\":500,\"message\":\"Busy\"}" << false << true << "Busy";
        QTest::newRow("no status") << "{\"message\":null}" << false << true
                                   << "The server did not accept the submission.";
        QTest::newRow("not an object") << "[1]" << false << true << "The server did not accept the submission.";
        QTest::newRow("not json") << "<html>" << false << true
                                  << "Could not reach the server. Check your internet connection.";
    }
    void replies()
    {
        QFETCH(QString, reply);
        QFETCH(bool, accepted);
        QFETCH(bool, retryable);
        QFETCH(QString, message);
        const DesktopAttemptScoring::Outcome outcome = DesktopAttemptScoring::readReply(reply);
        QCOMPARE(outcome.accepted, accepted);
        // The other two fields are not compared for an accepted reply, so their values in the 200
        // rows are fillers.
        if (accepted)
            return;
        QCOMPARE(outcome.retryable, retryable);
        QCOMPARE(outcome.message, message);
    }
};

// Q_OBJECT is used in a .cpp here, so the moc output has to be included below the complete class.
KESTOVAR_TEST(AttemptScoringTest)
#include "scoring_test.moc"
