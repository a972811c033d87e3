/*
 * Both replies start from a test id in the request body. rank() builds on solution(), which counts
 * over the list from questions(), so the two replies to one test agree as long as the attempt does
 * not change between them. questions() either joins the sample test's own questions with the
 * student's last attempt or reshapes the canned questions. No result is stored: each request reads
 * the attempt and counts afresh.
 */
#include "sample_results.h"

#include "sample_practice.h"
#include "sample_tests.h"

#include <QHash>

namespace {

Json envelope(const Json &data, const char *message)
{
    return Json { { "status", true }, { "status_code", 200 }, { "message", message }, { "data", data } };
}

// Accepts the id as a number or as text, so 12 and " 12 " both give 12. An absent or unreadable id
// gives 0, which is then looked up like any other id.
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

// The question list carries its HTML entity-encoded; solutions carry it as plain HTML.
std::string plainHtml(const std::string &text)
{
    QString html = toQString(text);
    // The ampersand has to come last. "&amp;lt;" then loses one layer of encoding and becomes
    // "&lt;"; with the ampersand first it would go on to become "<" and turn shown text into
    // markup.
    html.replace(QStringLiteral("&lt;"), QStringLiteral("<"))
        .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
        .replace(QStringLiteral("&quot;"), QStringLiteral("\""))
        .replace(QStringLiteral("&#39;"), QStringLiteral("'"))
        .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return html.toStdString();
}

// A mark given as a number or as text.
double markOf(const Json &value, double fallback)
{
    if (value.is_number())
        return value.get<double>();
    // The flag stays false when the value is not a string, so null, a list or unreadable text such
    // as "abc" all end in the fallback, while "1.5" gives 1.5.
    bool ok = false;
    const double parsed = value.is_string() ? toQString(value.get<std::string>()).trimmed().toDouble(&ok) : 0;
    return ok ? parsed : fallback;
}

} // namespace

SampleResults::SampleResults(const Json &results, qint64 studentId, QString studentName)
    : m_results(results)
    , m_studentId(studentId)
    , m_studentName(std::move(studentName))
{ }

double SampleResults::negativeMark(qint64 testId) const
{
    // A known test without a readable negative mark deducts nothing. The 0.25 default is only for
    // ids outside the sample tests, when the results data names no value of its own.
    const std::optional<Json> test = m_tests ? m_tests->test(testId) : std::nullopt;
    if (test)
        return markOf(test->value("negative_mark", Json()), 0);
    return m_results.value("negative_mark", 0.25);
}

// The test's own questions with the answers and times the student sent.
Json SampleResults::attemptedQuestions(qint64 testId) const
{
    static const char *const letters[] = { "a", "b", "c", "d" };
    // Uses m_tests without a null check, since questions() calls this only after finding the test
    // there. Without an attempt every question goes out unanswered with 0 seconds.
    const std::optional<SampleTests::Attempt> attempt = m_tests->attempt(testId);
    QHash<QString, int> subjectIds;
    Json list = Json::array();
    for (const Json &q : m_tests->questionList(testId)) {
        const qint64 id = q.value("id", qint64(0));
        const QString chosen = attempt ? attempt->answers.value(id) : QString();
        const std::string right = q.value("hindi_ans", "");
        const std::string subject = q.value("subject_name", "");
        // Subjects are numbered from 1 in order of first appearance: Maths, English, Maths gives
        // 1, 2, 1. The default is worked out before the insert, and inserting a known subject
        // again writes back the same number.
        const int subjectId = subjectIds.value(toQString(subject), int(subjectIds.size()) + 1);
        subjectIds.insert(toQString(subject), subjectId);
        Json out = Json::object();
        out["id"] = id;
        out["test_category_subject_id"] = subjectId;
        std::string explanation = q.value("explanation", "");
        // The right answer's letter picks the English option to name, so "b" gives "The right
        // answer is (B)" followed by the text of option_english_b. A question without a right
        // answer keeps its empty explanation.
        if (explanation.empty() && !right.empty()) {
            const std::string option = q.value("option_english_" + right, "");
            explanation = "<p>The right answer is (" + QString::fromStdString(right).toUpper().toStdString() + ") "
                + option + ".</p>";
        }
        out["explanation"] = plainHtml(explanation);
        out["question_hindi"] = plainHtml(q.value("question_hindi", ""));
        out["question_english"] = plainHtml(q.value("question_english", ""));
        for (const char *letter : letters) {
            out[std::string("option_hindi_") + letter] = plainHtml(q.value(std::string("option_hindi_") + letter, ""));
            out[std::string("option_english_") + letter]
                = plainHtml(q.value(std::string("option_english_") + letter, ""));
        }
        out["hindi_ans"] = right;
        out["marks"] = q.value("marks", Json("1"));
        out["subject_name"] = subject;
        out["category_name"] = "Mock tests";
        out["attend"] = !chosen.isEmpty();
        out["user_selected_ans"] = chosen.toStdString();
        out["is_reattempt"] = 0;
        // Sent as text, like the canned questions' default; solution() turns it back into a number
        // to add up the seconds.
        out["time_taken"] = std::to_string(attempt ? attempt->seconds.value(id) : 0);
        list.push_back(out);
    }
    return list;
}

Json SampleResults::questions(qint64 testId) const
{
    if (m_tests && m_tests->test(testId))
        return attemptedQuestions(testId);
    static const char *const letters[] = { "a", "b", "c", "d" };
    Json list = Json::array();
    // Ids follow from the test id: test 7 numbers its questions 701, 702 and so on. Lists of up to
    // 100 questions therefore share no id between two tests.
    qint64 id = testId * 100;
    for (const Json &q : m_results.value("questions", Json::array())) {
        Json out = Json::object();
        out["id"] = ++id;
        out["test_category_subject_id"] = 1;
        out["explanation"] = q.value("explanation", "");
        out["question_hindi"] = q.value("question_hindi", "");
        const Json tamil = q.value("options_hindi", Json::array());
        const Json english = q.value("options_english", Json::array());
        // A short or absent option list is filled up with empty strings, so all four option keys
        // exist in each question.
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
        // The data's own flag wins; without one, a question counts as attended when it has a
        // chosen answer.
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
    double marks = 0;
    qint64 seconds = 0;
    for (const Json &q : list) {
        const std::string chosen = q.value("user_selected_ans", "");
        // A question marked as attended but without an answer is skipped too, so correct, wrong
        // and skipped always add up to the length of the list.
        if (!q.value("attend", false) || chosen.empty()) {
            ++skipped;
        } else if (chosen == q.value("hindi_ans", "")) {
            ++correct;
            marks += markOf(q.value("marks", Json("1")), 1);
        } else {
            ++wrong;
        }
        seconds += toQString(q.value("time_taken", "0")).toLongLong();
    }
    // The deduction is reported beside the marks and not taken off them here; rank() does the
    // subtraction. Three wrong answers at 0.25 give "0.75".
    const double negative = wrong * negativeMark(testId);
    // "time" is in minutes, rounded up: 60 seconds give 1, 61 give 2 and 0 stays 0. "attend_time"
    // keeps the exact seconds.
    const Json detail { { "total_attend_question", correct + wrong }, { "total_not_answer_question", skipped },
        { "correct", correct }, { "in_correct", wrong }, { "marks", QString::number(marks, 'g', 6).toStdString() },
        { "negative_mark", QString::number(negative, 'f', 2).toStdString() },
        { "time", std::to_string((seconds + 59) / 60) }, { "attend_time", seconds }, { "status", "completed" } };
    return Json { { "attend_detail", detail }, { "all_question_list", list } };
}

Json SampleResults::rank(qint64 testId) const
{
    const Json solved = solution(testId);
    const Json &detail = solved["attend_detail"];
    // Net score, read back from the texts solution() wrote: marks "8" and negative mark "0.75"
    // give 7.25.
    const double mine = markOf(detail.value("marks", Json("0")), 0) - markOf(detail.value("negative_mark", Json("0")), 0);
    const std::optional<Json> test = m_tests ? m_tests->test(testId) : std::nullopt;
    // The student takes the place their score earns among the names (a tie goes behind).
    Json rows = Json::array();
    qint64 myRank = 0;
    // The rank is the number of rows already placed plus one, so this must run at the moment the
    // student's row belongs next. A non-zero myRank then keeps it from running again.
    const auto addStudent = [&] {
        myRank = qint64(rows.size()) + 1;
        rows.push_back(Json { { "rank", myRank }, { "user_id", m_studentId },
            { "user_name", m_studentName.toStdString() }, { "marks", mine } });
    };
    for (const Json &entry : m_results.value("leaderboard", Json::array())) {
        const double theirs = markOf(entry.value("marks", Json(0)), 0);
        // Relies on the leaderboard being in falling order of marks, as the student goes in before
        // the first lower score. With 9, 7.25 and 6 on the board, a score of 7.25 takes rank 3 and
        // the 6 moves to rank 4.
        if (myRank == 0 && mine > theirs)
            addStudent();
        const qint64 position = qint64(rows.size()) + 1;
        rows.push_back(Json { { "rank", position }, { "user_id", 5000 + position },
            { "user_name", entry.value("name", "") }, { "marks", theirs } });
    }
    // Reached when no name scored less, or when the leaderboard is empty; the student then closes
    // the list, in the empty case with rank 1.
    if (myRank == 0)
        addStudent();
    SamplePractice::decorateRanks(rows, m_studentId);
    Json my = detail;
    my["my_rank"] = myRank;
    // The total is never lower than the number of rows shown, so a rank cannot exceed it.
    const qint64 students = std::max<qint64>(m_results.value("total_students", 128), qint64(rows.size()));
    my["total_students"] = students;
    my["total_join_user"] = students;
    const Json summary { { "title", test ? test->value("title", "Mock test") : m_results.value("test_title", "Mock test") },
        { "no_of_question", solved["all_question_list"].size() },
        { "marks", test ? test->value("marks", Json(10)) : m_results.value("total_marks", Json(10)) },
        { "time", test ? test->value("time", Json(10)) : Json(10) } };
    return Json { { "test_detail", summary }, { "leaderboard", rows }, { "my_detail", my } };
}

void SampleResults::addRoutes(const Register &api) const
{
    // The handlers keep a plain pointer to this object, so it has to live as long as the server
    // can call them.
    api("POST", QStringLiteral("student-attend-test-series-rank-get"),
        [this](const RouteRequest &r) { return RouteResponse::json(envelope(rank(testIdOf(r)), "Rank")); });
    api("POST", QStringLiteral("student-attend-test-series-question-solution"),
        [this](const RouteRequest &r) { return RouteResponse::json(envelope(solution(testIdOf(r)), "Solution")); });
}
