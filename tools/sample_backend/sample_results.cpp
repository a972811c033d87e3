#include "sample_results.h"

namespace {

Json envelope(const Json &data, const char *message)
{
    return Json { { "status", true }, { "status_code", 200 }, { "message", message }, { "data", data } };
}

qint64 testIdOf(const RouteRequest &request)
{
    const Json body = request.jsonObject();
    const auto found = body.find("test_id");
    if (found == body.end())
        return 0;
    if (found->is_number())
        return found->get<qint64>();
    return found->is_string() ? toQString(found->get<std::string>()).trimmed().toLongLong() : 0;
}

} // namespace

SampleResults::SampleResults(const Json &results, qint64 studentId, QString studentName)
    : m_results(results)
    , m_studentId(studentId)
    , m_studentName(std::move(studentName))
{ }

Json SampleResults::questions(qint64 testId) const
{
    static const char *const letters[] = { "a", "b", "c", "d" };
    Json list = Json::array();
    qint64 id = testId * 100;
    for (const Json &q : m_results.value("questions", Json::array())) {
        Json out = Json::object();
        out["id"] = ++id;
        out["test_category_subject_id"] = 1;
        out["explanation"] = q.value("explanation", "");
        out["question_hindi"] = q.value("question_hindi", "");
        const Json tamil = q.value("options_hindi", Json::array());
        const Json english = q.value("options_english", Json::array());
        for (int i = 0; i < 4; ++i)
            out[std::string("option_hindi_") + letters[i]] = i < int(tamil.size()) ? tamil[i] : Json("");
        out["hindi_ans"] = q.value("hindi_ans", "");
        out["marks"] = "1";
        out["question_english"] = q.value("question_english", "");
        for (int i = 0; i < 4; ++i)
            out[std::string("option_english_") + letters[i]] = i < int(english.size()) ? english[i] : Json("");
        out["subject_name"] = q.value("subject_name", "");
        out["category_name"] = "Mock tests";
        const std::string chosen = q.value("user_selected_ans", "");
        out["attend"] = q.value("attend", !chosen.empty());
        out["user_selected_ans"] = chosen;
        out["is_reattempt"] = 0;
        out["time_taken"] = q.value("time_taken", "0");
        list.push_back(out);
    }
    return list;
}

Json SampleResults::solution(qint64 testId) const
{
    const Json list = questions(testId);
    int correct = 0, wrong = 0, skipped = 0;
    qint64 seconds = 0;
    for (const Json &q : list) {
        const std::string chosen = q.value("user_selected_ans", "");
        if (!q.value("attend", false) || chosen.empty())
            ++skipped;
        else if (chosen == q.value("hindi_ans", ""))
            ++correct;
        else
            ++wrong;
        seconds += toQString(q.value("time_taken", "0")).toLongLong();
    }
    const double negative = wrong * m_results.value("negative_mark", 0.25);
    const Json detail { { "total_attend_question", correct + wrong }, { "total_not_answer_question", skipped },
        { "correct", correct }, { "in_correct", wrong }, { "marks", std::to_string(correct) },
        { "negative_mark", QString::number(negative, 'f', 2).toStdString() },
        { "time", std::to_string((seconds + 59) / 60) }, { "attend_time", seconds }, { "status", "completed" } };
    return Json { { "attend_detail", detail }, { "all_question_list", list } };
}

Json SampleResults::rank(qint64 testId) const
{
    const Json solved = solution(testId);
    const Json &detail = solved["attend_detail"];
    const qint64 myRank = m_results.value("my_rank", 4);
    Json my = detail;
    my["my_rank"] = myRank;
    my["total_students"] = m_results.value("total_students", 128);
    my["total_join_user"] = m_results.value("total_students", 128);
    Json rows = Json::array();
    qint64 position = 0;
    for (const Json &entry : m_results.value("leaderboard", Json::array())) {
        ++position;
        if (position == myRank) {
            const double mine = std::stod(detail.value("marks", std::string("0")))
                - std::stod(detail.value("negative_mark", std::string("0")));
            rows.push_back(Json { { "rank", position }, { "user_id", m_studentId },
                { "user_name", m_studentName.toStdString() }, { "marks", mine } });
            ++position;
        }
        rows.push_back(Json { { "rank", position }, { "user_id", 5000 + position },
            { "user_name", entry.value("name", "") }, { "marks", entry.value("marks", 0.0) } });
    }
    const Json test { { "title", m_results.value("test_title", "Mock test") },
        { "no_of_question", solved["all_question_list"].size() }, { "marks", m_results.value("total_marks", 10) },
        { "time", 10 } };
    return Json { { "test_detail", test }, { "leaderboard", rows }, { "my_detail", my } };
}

void SampleResults::addRoutes(const Register &api) const
{
    api("POST", QStringLiteral("student-attend-test-series-rank-get"),
        [this](const RouteRequest &r) { return RouteResponse::json(envelope(rank(testIdOf(r)), "Rank")); });
    api("POST", QStringLiteral("student-attend-test-series-question-solution"),
        [this](const RouteRequest &r) { return RouteResponse::json(envelope(solution(testIdOf(r)), "Solution")); });
}
