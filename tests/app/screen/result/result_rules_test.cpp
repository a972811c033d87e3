// The figures of the phone result screens: score, accuracy and banner, score texts, sections, the
// leaderboard order, solution status and option marking, time labels, practice marks and bodies.

#include "test_registry.h"

#include "app/screen/result/result_rules.h"
#include "platform/json/json.h"
#include "platform/json/json_values.h"

#include <QTest>

namespace {

// Sets the four fields that score and accuracy are worked out from and leaves the rest at their
// defaults. Marks are text as in the record, so rows can pass unreadable values too.
MyDetail detail(const QString &marks, const QString &negative, std::optional<qint64> correct,
    std::optional<qint64> attempted)
{
    MyDetail d;
    d.marks = marks;
    d.negative_mark = negative;
    d.correct = correct;
    d.total_attend_question = attempted;
    return d;
}

// Builds a question from the fields the rules read. A null subject leaves the field missing while
// a blank one is stored as it is, so tests can tell the two apart. The right answer goes into
// hindi_ans.
AllQuestionList question(std::optional<qint64> id, const QString &subject, const std::optional<QString> &chosen,
    const std::optional<QString> &right, std::optional<bool> attend = true,
    const std::optional<QString> &time = std::nullopt, const std::optional<QString> &marks = std::nullopt)
{
    AllQuestionList q;
    q.id = id;
    if (!subject.isNull())
        q.subject_name = subject;
    q.user_selected_ans = chosen;
    q.hindi_ans = right;
    q.attend = attend;
    q.time_taken = time;
    q.marks = marks;
    return q;
}

// Comparing the dumped text, not single fields, also pins the order of the keys and the type of
// each value, such as "2" being sent as text.
QString body(const TestSubmissionModel &model)
{
    return toQString(dumpJson(model.toJson()));
}

} // namespace

class ResultRulesTest : public QObject
{
    Q_OBJECT
private slots:
    // Each row gives the record's values and the four figures drawn from them. The expected
    // columns are read by QTEST under their names, so a renamed column must be renamed in the test
    // function as well.
    void scoreAccuracyAndBanner_data()
    {
        QTest::addColumn<QString>("marks");
        QTest::addColumn<QString>("negative");
        QTest::addColumn<int>("correct");
        QTest::addColumn<int>("attempted"); // -1: missing
        QTest::addColumn<QString>("score");
        QTest::addColumn<qint64>("hero");
        QTest::addColumn<int>("accuracy");
        QTest::addColumn<QString>("heading");
        // 159 of 200 is 79.5 percent, which rounds to 80 and so reaches the top banner. The score
        // is 45.5 - 2.5 = 43.
        QTest::newRow("159 of 200 rounds up to 80") << "45.5" << "2.5" << 159 << 200 << "43" << qint64(43) << 80
                                                   << "Excellent! \U0001F3C6";
        // 45.5 - 2.25 = 43.25 keeps its two decimals in the score text, while the hero figure is
        // rounded to 43. 3 of 5 is 60 percent, which already counts as great.
        QTest::newRow("quarter negative keeps decimals") << "45.5" << "2.25" << 3 << 5 << "43.25" << qint64(43) << 60
                                                        << "Great job! \U0001F3AF";
        // The word "null" as negative marks takes nothing off. The hero rounds 12.5 up to 13, and
        // 2 of 5 gives 40 percent, which is inside the third band.
        QTest::newRow("null negative counts 0") << "12.5" << "null" << 2 << 5 << "12.50" << qint64(13) << 40
                                               << "Good effort \U0001F4AA";
        // With no attempted count there is nothing to divide by, so the accuracy is 0 although 7
        // are counted correct. The next row asks the same of a count of 0.
        QTest::newRow("nothing attempted") << "3" << "" << 7 << -1 << "3" << qint64(3) << 0
                                          << "Keep practicing \U0001F4DA";
        QTest::newRow("zero attempted") << "3" << "1" << 7 << 0 << "2" << qint64(2) << 0
                                       << "Keep practicing \U0001F4DA";
        // 9 of 4 would be 225 percent; the accuracy stops at 100.
        QTest::newRow("more correct than attempted clamps") << "5" << "0" << 9 << 4 << "5" << qint64(5) << 100
                                                           << "Excellent! \U0001F3C6";
        QTest::newRow("79 stays great") << "5" << "0" << 79 << 100 << "5" << qint64(5) << 79 << "Great job! \U0001F3AF";
        // 1 - 2.5 = -1.5 is a valid score and is not raised to 0. The hero rounds it away from
        // zero, to -2.
        QTest::newRow("negative score") << "1" << "2.5" << 1 << 4 << "-1.50" << qint64(-2) << 25
                                       << "Keep practicing \U0001F4DA";
        // Text that is no number and "NaN" both count as 0, so neither can spread into the figures
        // on the page.
        QTest::newRow("unreadable marks") << "abc" << "NaN" << 0 << 3 << "0" << qint64(0) << 0
                                         << "Keep practicing \U0001F4DA";
    }
    void scoreAccuracyAndBanner()
    {
        QFETCH(QString, marks);
        QFETCH(QString, negative);
        QFETCH(int, correct);
        QFETCH(int, attempted);
        // A data column can't hold a missing value here, so -1 stands for it and is turned into an
        // empty optional.
        const MyDetail d = detail(marks, negative, correct,
            attempted < 0 ? std::nullopt : std::optional<qint64>(attempted));
        const double score = ResultRules::score(d);
        QTEST(ResultRules::formatScore(score), "score");
        QTEST(ResultRules::roundHalfAway(score), "hero");
        QTEST(ResultRules::accuracyPercent(d), "accuracy");
        QTEST(ResultRules::banner(ResultRules::accuracyPercent(d)).heading, "heading");
        // A missing record has to give zeros too, since the page may ask before anything is
        // loaded.
        QCOMPARE(ResultRules::accuracyPercent(std::nullopt), 0);
        QCOMPARE(ResultRules::score(std::nullopt), 0.0);
    }

    // A whole value is shown without decimals and any other with two, whatever way it was written:
    // "17.0" becomes 17 and " 17.5 " becomes 17.50. What is not a finite number becomes 0.
    void formatScore_data()
    {
        QTest::addColumn<QString>("held");
        QTest::addColumn<QString>("shown");
        QTest::newRow("whole") << "12" << "12";
        QTest::newRow("negative whole") << "-3" << "-3";
        QTest::newRow("half") << "12.5" << "12.50";
        QTest::newRow("negative fraction") << "-0.75" << "-0.75";
        QTest::newRow("decimal whole") << "17.0" << "17";
        QTest::newRow("blanks around") << " 17.5 " << "17.50";
        QTest::newRow("null") << "null" << "0";
        QTest::newRow("text") << "abc" << "0";
        QTest::newRow("infinity") << "Infinity" << "0";
        // 1e20 is above the largest qint64, about 9.2e18, so a whole value can't be printed by
        // casting it to an integer first.
        QTest::newRow("beyond 64-bit integers") << "1e20" << "100000000000000000000";
        QTest::newRow("negative beyond 64-bit integers") << "-1e20" << "-100000000000000000000";
    }
    void formatScore()
    {
        QFETCH(QString, held);
        QTEST(ResultRules::formatScoreText(held), "shown");
    }

    // One list covers how rows are grouped by subject, what counts as skipped, and which times are
    // added up.
    void sections()
    {
        // The first, third and fifth questions are Maths: one right, one wrong, and one with a
        // blank answer. The others have a blank or missing subject: one right, one not attended,
        // and one without an answer.
        const QList<AllQuestionList> questions {
            question(1, QStringLiteral("Maths"), QStringLiteral(" B "), QStringLiteral("b"), true, QStringLiteral("60")),
            question(2, QStringLiteral("  "), QStringLiteral("a"), QStringLiteral("a"), true, QStringLiteral("30")),
            question(3, QStringLiteral(" Maths"), QStringLiteral("c"), QStringLiteral("b"), true, QStringLiteral("65")),
            // Answered but not attended counts as skipped.
            question(4, QString(), QStringLiteral("a"), QStringLiteral("a"), false, QStringLiteral("abc")),
            question(5, QStringLiteral("Maths"), QStringLiteral(" "), QStringLiteral("a"), true),
            question(6, QString(), std::nullopt, QStringLiteral("a"), true, std::nullopt),
        };
        const QList<ResultRules::SectionRow> rows = ResultRules::sectionRows(questions);
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0].name, QStringLiteral("Maths"));
        QCOMPARE(rows[0].correct, 1);
        QCOMPARE(rows[0].wrong, 1);
        QCOMPARE(rows[0].skipped, 1);
        // Skipped questions count in the total: 1 correct of 3 gives 33, not 1 of the 2 answered.
        QCOMPARE(rows[0].percent, 33);
        QCOMPARE(rows[0].band, QStringLiteral("WEAK"));
        // 60 + 65 = 125 seconds, shown as 2:05. The fifth question has no time and adds nothing.
        QCOMPARE(ResultRules::minutesText(rows[0].seconds), QStringLiteral("2:05"));
        // Blank and missing subjects form one group, at the place of the first one.
        QCOMPARE(rows[1].name, QStringLiteral("Other"));
        // The second question is right. The fourth holds the right letter but was not attended and
        // the sixth has no answer, so two are skipped.
        QCOMPARE(rows[1].correct, 1);
        QCOMPARE(rows[1].skipped, 2);
        // The time "abc" and the missing one count as 0, which leaves the 30 seconds of the second
        // question.
        QCOMPARE(ResultRules::minutesText(rows[1].seconds), QStringLiteral("0:30"));
        // The limits belong to the upper band: 70 is already strong and 40 already average.
        QCOMPARE(ResultRules::band(70), QStringLiteral("STRONG"));
        QCOMPARE(ResultRules::band(69), QStringLiteral("AVERAGE"));
        QCOMPARE(ResultRules::band(40), QStringLiteral("AVERAGE"));
        // A part of a second does not push the label on to 1:00.
        QCOMPARE(ResultRules::minutesText(59.4), QStringLiteral("0:59"));
        // "Maths" and " Maths" differ by a blank alone and must not make two sections.
        QCOMPARE(ResultRules::sectionRows({ questions[0], questions[2] }).size(), 1);
    }

    // Covers the order of the rows and the figures looked up for the student's own row. User ids
    // are set equal to the ranks, so a row can be told by either; the row without a rank gets 99.
    void podiumOrder()
    {
        QList<Leaderboard> rows;
        for (std::optional<qint64> rank : { std::optional<qint64>(3), std::optional<qint64>(), std::optional<qint64>(1),
                 std::optional<qint64>(2), std::optional<qint64>(4) }) {
            Leaderboard row;
            row.rank = rank;
            row.user_id = rank.value_or(99);
            rows.append(row);
        }
        const QList<Leaderboard> sorted = ResultRules::sortedRows(rows);
        QList<qint64> order;
        // A missing rank is written as -1, to show in the comparison below that this row ends up
        // last and not first.
        for (const Leaderboard &row : sorted)
            order << row.rank.value_or(-1);
        QCOMPARE(order, (QList<qint64> { 1, 2, 3, 4, -1 }));
        // The controller's list keeps its order.
        QCOMPARE(rows.first().rank, std::optional<qint64>(3));
        MyDetail me;
        me.user_id = 2;
        // The total is not set yet, so the number of rows passed in stands in for it. Once the
        // record has a total, 120 here, that one wins.
        QCOMPARE(ResultRules::participants(me, 5), qint64(5));
        me.total_join_user = 120;
        QCOMPARE(ResultRules::participants(me, 5), qint64(120));
        QVERIFY(ResultRules::isOwnRow(sorted[1], me));
        // The student's row has no picture yet, so the one from the profile is used.
        QCOMPARE(ResultRules::ownImage(sorted, me, QStringLiteral("profile.png")), QStringLiteral("profile.png"));
        // Index 3 of the unsorted list is the row with rank 2, which is the student's own. The
        // copy in sorted was made earlier, so the rows are sorted again below.
        rows[3].user_image = QStringLiteral("row.png");
        QCOMPARE(ResultRules::ownImage(ResultRules::sortedRows(rows), me, QStringLiteral("profile.png")),
            QStringLiteral("row.png"));
        QVERIFY(ResultRules::sortedRows(std::nullopt).isEmpty());
    }

    // The status and the option marks treat blanks differently: the status ignores blanks around
    // both letters, while an option is compared with the right answer as it is stored. The rows
    // keep that difference fixed.
    void statusAndOptions_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("right");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("optionA");
        QTest::newRow("same letter other case") << "A" << "a" << "correct" << "correct";
        QTest::newRow("blanks around match for the status") << " a " << "a" << "correct" << "correct";
        // The status compares "a" with " a " after trimming and says correct. Option A does not
        // equal " a ", so it is marked as a wrong choice.
        QTest::newRow("blank right answer never marks an option") << "a" << " a " << "correct" << "wrong";
        QTest::newRow("wrong answer") << "a" << "c" << "wrong" << "wrong";
        // The word "null" counts as no answer. Option A is still marked correct, because the right
        // option is shown for a skipped question as well.
        QTest::newRow("null is skipped") << "null" << "a" << "skipped" << "correct";
        // Option A was neither chosen nor is it right, so it gets no mark.
        QTest::newRow("empty is skipped") << "" << "b" << "skipped" << "none";
    }
    void statusAndOptions()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, right);
        const AllQuestionList q = question(1, QStringLiteral("S"), chosen, right);
        QTEST(ResultRules::solutionStatus(q), "status");
        QTEST(ResultRules::optionState(QStringLiteral("A"), q), "optionA");
    }

    // The question's own time comes first, and the stored one is used when it is missing, "null"
    // or 0. From 60 seconds on, the label has minutes and seconds: 75 gives 1 min 15 sec.
    void timeLabels_data()
    {
        QTest::addColumn<QString>("own"); // "<none>" for missing
        QTest::addColumn<QString>("stored"); // "<none>" for missing
        QTest::addColumn<QString>("label");
        QTest::newRow("75 seconds") << "75" << "<none>" << "1 min 15 sec";
        QTest::newRow("45 seconds") << "45" << "<none>" << "45 sec";
        // The seconds stay in the label even when they are 0.
        QTest::newRow("120 seconds") << "120" << "<none>" << "2 min 0 sec";
        QTest::newRow("zero takes the stored time") << "0" << "30" << "30 sec";
        QTest::newRow("null takes the stored time") << "null" << "61" << "1 min 1 sec";
        QTest::newRow("missing takes the stored time") << "<none>" << " 7 " << "7 sec";
        // An own time that is set but unreadable gives an empty label; it does not fall back to
        // the stored 30.
        QTest::newRow("text is no time and not replaced") << "abc" << "30" << "";
        QTest::newRow("nothing at all") << "0" << "<none>" << "";
        QTest::newRow("stored text") << "0" << "soon" << "";
    }
    void timeLabels()
    {
        QFETCH(QString, own);
        QFETCH(QString, stored);
        const auto none = QStringLiteral("<none>");
        const AllQuestionList q = question(9, QStringLiteral("S"), QStringLiteral("a"), QStringLiteral("a"), true,
            own == none ? std::nullopt : std::optional<QString>(own));
        QMap<QString, QString> timings;
        // The stored times are keyed by the question's id as text, which is 9 for the question
        // built above.
        if (stored != none)
            timings.insert(QStringLiteral("9"), stored);
        QTEST(ResultRules::timeTakenLabel(q, timings), "label");
    }

    // Stored times must be a JSON object whose values are text. Anything else gives no map at all
    // and fills in the error, so a half-read map can't reach the labels.
    void storedTimings()
    {
        QString error;
        const auto good = ResultRules::decodeTimings(QStringLiteral("{\"3\":\"40\",\"4\":\"0\"}"), &error);
        QVERIFY(good);
        QCOMPARE(good->value(QStringLiteral("3")), QStringLiteral("40"));
        // One number among the values, 40 and not "40", is enough to refuse the whole map.
        QVERIFY(!ResultRules::decodeTimings(QStringLiteral("{\"3\":40}"), &error));
        QVERIFY(error.contains(QStringLiteral("3")));
        QVERIFY(!ResultRules::decodeTimings(QStringLiteral("[1]"), &error));
        QVERIFY(!ResultRules::decodeTimings(QStringLiteral("not json"), &error));
    }

    // The value used for adding up and the text on the chip can differ, so both are given for each
    // row.
    void markValues_data()
    {
        QTest::addColumn<QString>("marks"); // "<none>" for missing
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("chip");
        QTest::newRow("missing counts 1") << "<none>" << 1.0 << "1";
        QTest::newRow("two") << "2" << 2.0 << "2";
        // A stored 0 is a real mark and must not be taken for a missing one, which counts 1.
        QTest::newRow("zero stays zero") << "0" << 0.0 << "0";
        QTest::newRow("negative stays") << "-1" << -1.0 << "-1";
        QTest::newRow("blanks around") << " 2.5 " << 2.5 << "2.5";
        // Unreadable marks count 1 in the sum, while the chip shows the text as it was written.
        QTest::newRow("text counts 1") << "two" << 1.0 << "two";
        QTest::newRow("null") << "null" << 1.0 << "1";
    }
    void markValues()
    {
        QFETCH(QString, marks);
        const AllQuestionList q = question(1, QStringLiteral("S"), QString(), QStringLiteral("a"), true, std::nullopt,
            marks == QStringLiteral("<none>") ? std::nullopt : std::optional<QString>(marks));
        QTEST(ResultRules::markValue(q), "value");
        QTEST(ResultRules::markChipText(q), "chip");
    }

    // Compares complete request bodies for a whole practice and for a single question. Counts and
    // marks are sent as text, and is_practice is a real true.
    void practiceBodies()
    {
        const QList<AllQuestionList> list {
            question(11, QStringLiteral("S"), QString(), QStringLiteral("B"), true, std::nullopt, QStringLiteral("2")),
            question(12, QStringLiteral("S"), QString(), QStringLiteral(" c"), true, std::nullopt, std::nullopt),
            question(13, QStringLiteral("S"), QString(), QStringLiteral("a"), true, std::nullopt, QStringLiteral("0.5")),
        };
        // Question 13 has no answer, so it counts as unanswered and is left out of
        // all_attend_question. Question 12 has no seconds and is sent with "0".
        const QHash<qint64, QString> answers { { 11, QStringLiteral("b") }, { 12, QStringLiteral("c") } };
        const QHash<qint64, qint64> seconds { { 11, 14 } };
        ResultRules::PracticeTally tally;
        // For question 11, "b" matches the key "B" and earns its 2 marks. For question 12, "c"
        // does not match " c", so one is correct and one is wrong. The tally receives the same
        // figures for the dialog.
        const TestSubmissionModel full = ResultRules::fullPractice(77, list, answers, seconds, &tally);
        // An answer key with a blank around it never matches.
        QCOMPARE(body(full),
            QStringLiteral("{\"test_id\":\"77\",\"total_attend_question\":\"2\",\"total_not_answer_question\":\"1\","
                           "\"correct\":\"1\",\"in_correct\":\"1\",\"marks\":\"2.0\",\"negative_mark\":\"0\","
                           "\"time\":\"0\",\"time_taken\":\"0\",\"is_practice\":true,\"all_attend_question\":["
                           "{\"question_id\":\"11\",\"user_selected_ans\":\"b\",\"right_ans\":\"b\",\"time_taken\":\"14\"},"
                           "{\"question_id\":\"12\",\"user_selected_ans\":\"c\",\"right_ans\":\" c\",\"time_taken\":\"0\"}]}"));
        QCOMPARE(tally.answered, 2);
        QCOMPARE(tally.correct, 1);
        QCOMPARE(tally.marks, 2.0);
        // A practice without answers still gives a full body: three unanswered, marks "0.0" and an
        // empty list.
        const TestSubmissionModel empty = ResultRules::fullPractice(77, list, {}, {}, &tally);
        QCOMPARE(body(empty),
            QStringLiteral("{\"test_id\":\"77\",\"total_attend_question\":\"0\",\"total_not_answer_question\":\"3\","
                           "\"correct\":\"0\",\"in_correct\":\"0\",\"marks\":\"0.0\",\"negative_mark\":\"0\","
                           "\"time\":\"0\",\"time_taken\":\"0\",\"is_practice\":true,\"all_attend_question\":[]}"));
        // The tapped "A" is sent in lower case and matches the key, so the question's 0.5 marks
        // are earned.
        QCOMPARE(body(ResultRules::singlePractice(77, list[2], QStringLiteral("A"))),
            QStringLiteral("{\"test_id\":\"77\",\"total_attend_question\":\"1\",\"total_not_answer_question\":\"0\","
                           "\"correct\":\"1\",\"in_correct\":\"0\",\"marks\":\"0.5\",\"negative_mark\":\"0\","
                           "\"time\":\"0\",\"time_taken\":\"0\",\"is_practice\":true,\"all_attend_question\":["
                           "{\"question_id\":\"13\",\"user_selected_ans\":\"a\",\"right_ans\":\"a\",\"time_taken\":\"0\"}]}"));
        // A wrong single answer sends the marks as "0", unlike the "0.0" of a whole practice. Both
        // forms are part of the expected body.
        QCOMPARE(body(ResultRules::singlePractice(77, list[0], QStringLiteral("c"))),
            QStringLiteral("{\"test_id\":\"77\",\"total_attend_question\":\"1\",\"total_not_answer_question\":\"0\","
                           "\"correct\":\"0\",\"in_correct\":\"1\",\"marks\":\"0\",\"negative_mark\":\"0\","
                           "\"time\":\"0\",\"time_taken\":\"0\",\"is_practice\":true,\"all_attend_question\":["
                           "{\"question_id\":\"11\",\"user_selected_ans\":\"c\",\"right_ans\":\"b\",\"time_taken\":\"0\"}]}"));
        QCOMPARE(ResultRules::realText(2.5), QStringLiteral("2.5"));
        // The text has to read back as the same number, so the sum is written with all its digits
        // and not as 0.3.
        QCOMPARE(ResultRules::realText(0.1 + 0.2), QStringLiteral("0.30000000000000004"));
        QCOMPARE(ResultRules::roundHalfAway(2.5), qint64(3));
        // A half goes away from zero on both sides: 2.5 becomes 3 and -2.5 becomes -3.
        QCOMPARE(ResultRules::roundHalfAway(-2.5), qint64(-3));
    }

    // The maximum is reached when the status code is the number 403 and the message has the word
    // "maximum" in any case. Either one alone is not enough.
    void maximumReading_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("maximum");
        QTest::newRow("403 naming the maximum") << R"({"status_code":403,"message":"Maximum practice reached"})" << true;
        // 403.0 is still the number 403, while the text "403" two rows below is not accepted.
        QTest::newRow("any case") << R"({"status_code":403.0,"message":"you hit the MAXIMUM"})" << true;
        QTest::newRow("403 without the word") << R"({"status_code":403,"message":"Not allowed"})" << false;
        QTest::newRow("403 as text") << R"({"status_code":"403","message":"maximum"})" << false;
        QTest::newRow("200") << R"({"status_code":200,"message":"maximum"})" << false;
        QTest::newRow("no message") << R"({"status_code":403})" << false;
    }
    void maximumReading()
    {
        QFETCH(QString, reply);
        // The parsed reply is used without a check, so a new row must hold valid JSON.
        QTEST(ResultRules::maximumReached(*parseJson(reply.toUtf8())), "maximum");
    }
};

KESTOVAR_TEST(ResultRulesTest)
#include "result_rules_test.moc"
