/*
 * Fills out package details with fixed sample states and serves the topics of each test series.
 * SampleTests::packageDetail builds the detail and the list of tests first, then hands both to
 * dress, which changes them in place and picks a test's state by its slug. The purchase must
 * already be settled in the package record by then, and submissions counted in memory are added
 * afterwards on top of the attempts set here. addRoutes stands apart and works from the fixtures
 * alone.
 */
#include "sample_test_series.h"

#include "sample_courses.h"

namespace SampleTestSeries {

namespace {

Json ok(const Json &data, const char *message)
{
    return Json { { "status", true }, { "status_code", 200 }, { "message", message }, { "data", data } };
}

// Reads integers only: a missing id, or one written as a string, gives 0, which addRoutes skips.
qint64 idOf(const Json &item)
{
    const auto found = item.find("id");
    return found != item.end() && found->is_number_integer() ? found->get<qint64>() : 0;
}

} // namespace

void dress(const Json &package, Json &detail, Json &series, const QString &mediaBase)
{
    // Fields the package lacks stay out of detail, except desc, which gets a fallback text below.
    for (const char *key : { "desc", "short_desc", "show_price", "purchase_restricted", "purchase_restriction_message",
             "total_assign_test" }) {
        if (package.contains(key))
            detail[key] = package.at(key);
    }
    if (!detail.contains("desc"))
        detail["desc"] = "<p>Full-length mocks in the latest exam pattern, with <b>detailed solutions</b> and an "
                         "all-India rank after every test.</p><ul><li>Bilingual questions</li><li>Sectional timers</li></ul>";
    detail["minutes_per_test"] = 45;
    // Taken from the package record, which the caller has already updated for a store purchase; it
    // decides whether the full mock is offered as a free preview.
    const bool bought = package.value("purchase_or_not", false);
    const std::string syllabus = (mediaBase + QStringLiteral("samples/notes.pdf")).toStdString();
    for (Json &test : series) {
        const std::string slug = test.value("slug", "");
        if (!test.contains("start_date_time") && test.value("is_start", false))
            test["start_date_time"] = "9:00 am, 1 Sep 2026";
        if (slug == "full-mock-1") {
            test["max_attend_time"] = "3";
            test["syllabus"] = syllabus;
            test["total_attend_user"] = 1284;
            if (!bought)
                test["is_free_preview"] = true;
        } else if (slug == "sectional-reasoning") {
            test["max_attend_time"] = "3";
            // A starting count: packageDetail adds the submissions made since, so two more give 3.
            test["user_attend_time"] = 1;
            test["my_marks"] = 7;
            test["my_rank"] = 12;
            test["total_attend_user"] = 240;
            test["my_attempted_at"] = "12 Nov 2026";
            test["syllabus"] = syllabus;
        } else if (slug == "untimed-practice") {
            test["max_attend_time"] = " Unlimited ";
        } else if (slug == "phone-one-minute") {
            test["max_attend_time"] = "2";
        } else if (slug == "phone-untimed") {
            // No time on record: the card and the attempt both use the default.
            test.erase("time");
            test["attend"] = true;
            test["max_attend_time"] = "1";
            test["user_attend_time"] = 1;
            test["my_marks"] = 6.5;
            test["my_rank"] = 3;
            test["total_attend_user"] = 96;
            test["my_attempted_at"] = "2 Dec 2026";
        }
    }
}

void addRoutes(const Register &api, const Json &packages, const Json &courses)
{
    for (const char *list : { "paid_test_series", "free_test_series" }) {
        for (const Json &package : packages.value(list, Json::array())) {
            const qint64 id = idOf(package);
            if (id <= 0)
                continue;
            // The handler keeps its own copies of the courses and the id, because it runs after
            // the loop variables are gone.
            api("GET", QStringLiteral("package/%1/topics").arg(id), [courses, id](const RouteRequest &) {
                Json faculty = Json::array({ Json { { "name", "Meera Iyer" }, { "subject", "Quantitative aptitude" } },
                    Json { { "name", "Arjun Rao" }, { "subject", "Reasoning" } } });
                Json reply = ok(SampleCourses::topicsOf(courses, id), "Topics");
                reply["faculty"] = faculty;
                return RouteResponse::json(reply);
            });
        }
    }
}

} // namespace SampleTestSeries
