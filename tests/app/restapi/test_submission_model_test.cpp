/*
 * Pins the JSON that a finished test is turned into before it is sent. One case fills the model
 * and compares the whole dumped text, so key order and value types count as well as values. The
 * other leaves most fields unset and checks what toJson puts in their place.
 */
#include "test_registry.h"

#include "app/models/test_submission_model.h"
#include "platform/json/json.h"

#include <QTest>

class TestSubmissionModelTest : public QObject
{
    Q_OBJECT
private slots:
    void writesKeysInOrderWithAnsweredQuestionsOnly()
    {
        TestSubmissionModel model;
        model.test_id = QStringLiteral("41");
        // Two questions were answered and one was not; only the two answered ones appear in the
        // list below, so the third leaves no entry.
        model.total_attend_question = QStringLiteral("2");
        model.total_not_answer_question = QStringLiteral("1");
        model.correct = QStringLiteral("1");
        model.in_correct = QStringLiteral("1");
        model.marks = QStringLiteral("2.0");
        model.negative_mark = QStringLiteral("0.25");
        model.time = QStringLiteral("3");
        model.time_taken = QStringLiteral("150");
        model.is_practice = true;
        // The members are filled by position: question id, chosen answer, right answer, time
        // taken.
        model.all_attend_question = {
            { QStringLiteral("7"), QStringLiteral("b"), QStringLiteral("b"), QStringLiteral("40") },
            { QStringLiteral("9"), QStringLiteral("a"), QStringLiteral("d"), QStringLiteral("0") },
        };
        QCOMPARE(QString::fromStdString(model.toJson().dump()),
            QStringLiteral(R"({"test_id":"41","total_attend_question":"2","total_not_answer_question":"1",)"
                           R"("correct":"1","in_correct":"1","marks":"2.0","negative_mark":"0.25","time":"3",)"
                           R"("time_taken":"150","is_practice":true,"all_attend_question":[)"
                           R"({"question_id":"7","user_selected_ans":"b","right_ans":"b","time_taken":"40"},)"
                           R"({"question_id":"9","user_selected_ans":"a","right_ans":"d","time_taken":"0"}]})"));
    }

    void unsetTimeTakenFallsBackToTimeAndEmptyListStays()
    {
        TestSubmissionModel model;
        model.test_id = QStringLiteral("5");
        model.time = QStringLiteral("12");
        const Json json = model.toJson();
        // time_taken was never set, so toJson writes the value of time, "12", under both keys.
        QVERIFY(json["time_taken"] == Json("12"));
        QVERIFY(json["is_practice"] == Json(false));
        // Checked apart from emptiness, so that a null cannot pass for an empty list.
        QVERIFY(json["all_attend_question"].is_array());
        QVERIFY(json["all_attend_question"].empty());
    }
};

KESTOVAR_TEST(TestSubmissionModelTest)
#include "test_submission_model_test.moc"
