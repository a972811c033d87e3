/*
 * Answers practice submissions by counting whole rounds per test in memory, and fills out rank
 * rows for display. submit() reads the counts through countIn(), compares the rounds so far with
 * the limit settled by the constructor, and replies through envelope(). decorateRanks() stands
 * apart and shares no state with it.
 */
#include "sample_practice.h"

#include <QDebug>

namespace {

Json envelope(const Json &data, const char *message, int status)
{
    return Json { { "status", status == 200 }, { "status_code", status }, { "message", message }, { "data", data } };
}

// Accepts whole numbers and numbers sent as text; everything else counts as 0.
qint64 countIn(const Json &body, const char *key)
{
    const auto found = body.find(key);
    if (found == body.end())
        return 0;
    if (found->is_number_integer())
        return found->get<qint64>();
    return found->is_string() ? toQString(found->get<std::string>()).trimmed().toLongLong() : 0;
}

} // namespace

SamplePractice::SamplePractice()
{
    bool ok = false;
    // An unset or unreadable variable leaves ok false, and a negative one is ignored, so the
    // default stays. 0 is accepted and refuses every whole round.
    const int limit = qEnvironmentVariableIntValue("KESTOVAR_SAMPLE_PRACTICE_LIMIT", &ok);
    if (ok && limit >= 0)
        m_limit = limit;
}

RouteResponse SamplePractice::submit(qint64 testId, const Json &body)
{
    // One practised question sends one answered and none left; a whole round sends the test's count.
    const bool whole = countIn(body, "total_attend_question") + countIn(body, "total_not_answer_question") != 1;
    if (whole) {
        // Checked before counting, so a refusal changes nothing: with a limit of 3, rounds finding
        // 0, 1 and 2 pass and the fourth finds 3.
        if (m_fullPractices.value(testId) >= m_limit) {
            qDebug().noquote() << "[SampleBackend] practice of test" << testId << "refused: maximum reached";
            return RouteResponse::json(envelope(Json::object(),
                "You have reached the maximum number of practice attempts for this test.", 403));
        }
        m_fullPractices[testId] += 1;
    }
    qDebug().noquote() << "[SampleBackend] practice of test" << testId << (whole ? "(whole test)" : "(one question)")
                       << "answered" << countIn(body, "total_attend_question") << "correct" << countIn(body, "correct");
    return RouteResponse::json(envelope(Json { { "test_id", testId } }, "Practice submitted successfully", 200));
}

void SamplePractice::decorateRanks(Json &rows, qint64 studentId)
{
    static const char *const pictures[] = { "images/category-ssc-exams.png", "images/category-railway-exams.png" };
    int given = 0;
    for (Json &row : rows) {
        if (row.value("user_id", qint64(0)) == studentId)
            row["user_image"] = "images/student-asha.png";
        else if (given < 2)
            row["user_image"] = pictures[given++];
    }
    // Added after the loop, so it gets no picture; its marks are the text "null", not a JSON null.
    rows.push_back(Json { { "user_id", 5999 }, { "user_name", "Late Joiner" }, { "marks", "null" } });
}
