// Scoring of a phone attempt: marks and deduction, times, the exact body and the stored timings.

#include "test_registry.h"

#include "app/screen/freetest/attend_test_free_scoring.h"
#include "platform/json/json.h"
#include "platform/json/json_values.h"

#include <QTest>

namespace {

// Builds a question with the fields the scoring tests vary; the right letter goes into hindi_ans,
// which is where the scoring reads it.
QuestionData q(qint64 id, const QString &answer, const QString &marks)
{
    QuestionData question;
    question.id = id;
    question.hindi_ans = answer;
    question.marks = marks;
    return question;
}

} // namespace

// The tests hand plain values to the FreeTestScoring functions and compare what comes back, with
// no fixture, screen or clock. Most results are texts, so their format is checked along with the
// number: counts without decimals, marks with at least one.
class ScoringTest : public QObject
{
    Q_OBJECT
private slots:
    // A question's weight is its own marks if they are a positive number, else the mark of the
    // test, else 1. A right answer adds the weight to the score, a wrong one adds weight times
    // negative mark to the deduction.
    void weightsAndDeduction_data()
    {
        QTest::addColumn<QStringList>("marks"); // per question
        QTest::addColumn<QStringList>("answers"); // chosen letter per question, "" unanswered
        QTest::addColumn<double>("perQuestion");
        QTest::addColumn<QString>("negative");
        QTest::addColumn<QString>("correct");
        QTest::addColumn<QString>("wrong");
        QTest::addColumn<QString>("scored");
        QTest::addColumn<QString>("deducted");
        // The right answers are a, b, c, d in turn.
        QTest::newRow("nothing answered") << QStringList { "1", "1" } << QStringList { "", "" } << 1.0 << "0.25"
                                          << "0" << "0" << "0.0" << "0.0";
        // The first answer is right and earns its own 4. The other two are wrong at 2 marks each,
        // so 2 * 0.25 + 2 * 0.25 = 1.0 is deducted. The score stays at 4.0: the deduction is
        // reported beside it, not taken off.
        QTest::newRow("own marks, wrong marks deducted")
            << QStringList { "4", "2", "2" } << QStringList { "a", "a", "a" } << 1.0 << "0.25" << "1" << "2"
            << "4.0" << "1.0";
        // None of the three marks is a positive number, so all weigh 2.5. A and B are right
        // whatever their case, 2 * 2.5 = 5.0; d is wrong against c, 2.5 * 0.5 = 1.25.
        QTest::newRow("blank or zero marks take the test mark")
            << QStringList { "0", "", "x" } << QStringList { "A", "B", "d" } << 2.5 << "0.5" << "2" << "1"
            << "5.0" << "1.25";
        // Neither the questions nor the test give a positive mark, so both weigh 1: one right for
        // 1.0, one wrong for 1 * 1 = 1.0.
        QTest::newRow("no mark anywhere scores 1") << QStringList { "0", "-3" } << QStringList { "a", "c" } << 0.0
                                                   << "1" << "1" << "1" << "1.0" << "1.0";
        // A negative mark that cannot be read deducts nothing, yet the wrong answer is still
        // counted.
        QTest::newRow("negative mark not a number") << QStringList { "1", "1" } << QStringList { "b", "b" } << 1.0
                                                    << "none" << "1" << "1" << "1.0" << "0.0";
        QTest::newRow("half marks") << QStringList { "0.5", "1" } << QStringList { "a", "" } << 1.0 << "0.33"
                                    << "1" << "0" << "0.5" << "0.0";
    }
    void weightsAndDeduction()
    {
        QFETCH(QStringList, marks);
        QFETCH(QStringList, answers);
        QFETCH(double, perQuestion);
        QFETCH(QString, negative);
        QList<QuestionData> questions;
        QMap<qint64, QString> chosen;
        for (int i = 0; i < marks.size(); ++i) {
            questions << q(i + 1, QString(QChar('a' + i)), marks[i]);
            // An unanswered question is absent from the map, not present with an empty text; the
            // counts below rely on the map's size.
            if (!answers[i].isEmpty())
                chosen.insert(i + 1, answers[i]);
        }
        FreeTestScoring::Input input;
        input.testId = 5;
        input.durationMinutes = 10;
        input.negativeMark = negative;
        input.perQuestionMark = perQuestion;
        input.timeInSeconds = 600;
        const TestSubmissionModel model = FreeTestScoring::score(questions, chosen, {}, input);
        QTEST(model.correct, "correct");
        QTEST(model.in_correct, "wrong");
        QTEST(model.marks, "scored");
        QTEST(model.negative_mark, "deducted");
        QCOMPARE(model.total_attend_question, QString::number(chosen.size()));
        QCOMPARE(model.total_not_answer_question, QString::number(questions.size() - chosen.size()));
        QCOMPARE(model.all_attend_question.size(), chosen.size());
    }

    // Letters are compared without regard to case but with their blanks: B matches "b", while C
    // does not match " c".
    void caseButNoTrimming()
    {
        QList<QuestionData> questions { q(1, QStringLiteral("b"), QStringLiteral("1")),
            q(2, QStringLiteral(" c"), QStringLiteral("1")), q(3, QString(), QStringLiteral("1")) };
        // A question without a right answer counts as answered and wrong, and its right_ans goes
        // out empty.
        questions[2].hindi_ans.reset();
        const QMap<qint64, QString> chosen { { 1, QStringLiteral("B") }, { 2, QStringLiteral("C") },
            { 3, QStringLiteral("D") } };
        const TestSubmissionModel model = FreeTestScoring::score(questions, chosen, {}, {});
        QCOMPARE(model.correct, QStringLiteral("1"));
        // The chosen letter is put into lower case for sending, while right_ans keeps the text of
        // the question, blank included.
        QCOMPARE(model.all_attend_question[0].user_selected_ans, QStringLiteral("b"));
        QCOMPARE(model.all_attend_question[0].right_ans, QStringLiteral("b"));
        QCOMPARE(model.all_attend_question[1].right_ans, QStringLiteral(" c"));
        QCOMPARE(model.all_attend_question[2].right_ans, QString());
    }

    // Seconds taken are the duration less what is left, held between 0 and the whole duration;
    // minutes are rounded up. With 2 minutes and 59 s left, 120 - 59 = 61 s, which makes 2
    // minutes.
    void timeTaken_data()
    {
        QTest::addColumn<int>("duration");
        QTest::addColumn<int>("remaining");
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<qint64>("minutes");
        QTest::newRow("one second used") << 30 << 1799 << qint64(1) << qint64(1);
        QTest::newRow("time out") << 30 << 0 << qint64(1800) << qint64(30);
        // Without a limit there is no total to subtract from, so both values are 0 however long
        // the attempt took.
        QTest::newRow("untimed") << 0 << 0 << qint64(0) << qint64(0);
        QTest::newRow("61 seconds") << 2 << 59 << qint64(61) << qint64(2);
        // 60 - 90 would be -30 and is raised to 0; in the next row 60 + 5 would be 65 and is cut
        // to 60.
        QTest::newRow("more left than total") << 1 << 90 << qint64(0) << qint64(0);
        QTest::newRow("below zero left") << 1 << -5 << qint64(60) << qint64(1);
    }
    void timeTaken()
    {
        QFETCH(int, duration);
        QFETCH(int, remaining);
        const auto [seconds, minutes] = FreeTestScoring::timeTaken(duration, remaining);
        QTEST(seconds, "seconds");
        QTEST(minutes, "minutes");
    }

    // Compares the dumped text, so the order of the keys and the type of each value count as well:
    // all are texts except is_practice and the list of answers.
    void bodyIsExact()
    {
        const QList<QuestionData> questions { q(11, QStringLiteral("a"), QStringLiteral("2")),
            q(12, QStringLiteral("b"), QStringLiteral("2")), q(13, QStringLiteral("c"), QStringLiteral("2")) };
        const QMap<qint64, QString> chosen { { 11, QStringLiteral("A") }, { 13, QStringLiteral("D") } };
        QuestionTimes times;
        times.add(12, 3);
        times.add(11, 40);
        times.add(13, 5);
        // The second capture of question 11 adds to its first, 40 + 2 = 42, and keeps its place
        // between 12 and 13.
        times.add(11, 2);
        FreeTestScoring::Input input;
        input.testId = 77;
        input.durationMinutes = 30;
        input.negativeMark = QStringLiteral("0.25");
        input.perQuestionMark = 1;
        // 30 minutes are 1800 s; with 1750 left, 50 s were taken, which rounds up to 1 minute.
        input.timeInSeconds = 1750;
        // Question 11 is right and earns its own 2 marks, not the test's 1; question 13 is wrong
        // and costs 2 * 0.25 = 0.5. Question 12 has time but no answer, so it shows up just in the
        // unanswered count. The answers follow the question list, not the order of the times.
        const std::string body = dumpJson(FreeTestScoring::score(questions, chosen, times, input).toJson());
        const QByteArray expected = QByteArray("{`test_id`:`77`,`total_attend_question`:`2`,"
                                               "`total_not_answer_question`:`1`,`correct`:`1`,`in_correct`:`1`,"
                                               "`marks`:`2.0`,`negative_mark`:`0.5`,`time`:`1`,`time_taken`:`50`,"
                                               "`is_practice`:false,`all_attend_question`:["
                                               "{`question_id`:`11`,`user_selected_ans`:`a`,`right_ans`:`a`,"
                                               "`time_taken`:`42`},"
                                               "{`question_id`:`13`,`user_selected_ans`:`d`,`right_ans`:`c`,"
                                               "`time_taken`:`5`}]}")
                                        .replace(char(96), char(34));
        QCOMPARE(QByteArray::fromStdString(body), expected);
        // Seconds as text, in the order of each question's first capture.
        QCOMPARE(FreeTestScoring::timingsJson(times),
            QString::fromLatin1(QByteArray("{`12`:`3`,`11`:`42`,`13`:`5`}").replace(char(96), char(34))));
        // No times still give a valid empty object rather than an empty text.
        QCOMPARE(FreeTestScoring::timingsJson({}), QStringLiteral("{}"));
        // The key carries the test id, which keeps the timings of different tests apart.
        QCOMPARE(FreeTestScoring::timingsKey(77), QStringLiteral("first_attempt_timing_77"));
    }

    // The value 200 is taken as number or as text. A body without status_code, or one that is a
    // list and has no keys at all, counts as refused instead of raising an error.
    void acceptedStatus_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("number") << QByteArray("{\"status_code\":200}") << true;
        QTest::newRow("text") << QByteArray("{\"status_code\":\"200\"}") << true;
        QTest::newRow("other number") << QByteArray("{\"status_code\":422}") << false;
        QTest::newRow("missing") << QByteArray("{\"status\":true}") << false;
        QTest::newRow("list") << QByteArray("[200]") << false;
    }
    void acceptedStatus()
    {
        QFETCH(QByteArray, body);
        // The parsed result is dereferenced without a check, so the rows must hold valid JSON.
        QTEST(FreeTestScoring::accepted(*parseJson(body)), "accepted");
    }
};

KESTOVAR_TEST(ScoringTest)
#include "scoring_test.moc"
