// Time to write the test analysis report: 50, 200 and 800 questions without images, and 200 questions
// in Tamil (every question and option drawn as an image). Each size runs five times; the median is
// printed, with the 800/200 ratio. Run with QT_QPA_PLATFORM=offscreen where there is no display.

#include "app/desktop/online_tests/report/test_analysis_pdf_service.h"
#include "app/theme/app_fonts.h"
#include "platform/json/json.h"
#include "platform/storage/standard_folders.h"

#include <QApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

// Builds a solution with count questions. The Tamil and English variants differ just in the
// question and option fields; the subject, answer and time fields are filled the same way for
// both.
SolutionModel solution(int count, bool tamil)
{
    Json list = Json::array();
    const char *subjects[] = { "Quantitative Aptitude", "Reasoning", "General Awareness", "English" };
    // The index sets the mix. Question 21 falls in "Reasoning" (21 % 4 = 1), has the answer "c"
    // against the correct "b" (21 % 3 = 0), and is not attended (21 % 7 = 0).
    for (int i = 0; i < count; ++i) {
        Json q { { "subject_name", subjects[i % 4] }, { "hindi_ans", "b" },
            { "user_selected_ans", i % 3 == 0 ? "c" : "b" }, { "attend", i % 7 != 0 }, { "time_taken", "42.5" } };
        // The number at the end makes each question's text different, so no two questions are the
        // same string.
        if (tamil) {
            q["question_hindi"]
                = "<p>ஒரு ரயில் 3 மணி நேரத்தில் 180 கி.மீ. செல்கிறது. அதன் வேகம் என்ன? (" + std::to_string(i) + ")</p>";
            q["option_hindi_a"] = "50 கி.மீ./மணி";
            q["option_hindi_b"] = "55 கி.மீ./மணி";
            q["option_hindi_c"] = "60 கி.மீ./மணி";
            q["option_hindi_d"] = "65 கி.மீ./மணி";
        } else {
            q["question_english"]
                = "<p>A train covers 180 km in 3 hours. What is its speed in km/h? (" + std::to_string(i) + ")</p>";
            q["option_english_a"] = "50 km/h";
            q["option_english_b"] = "55 km/h";
            q["option_english_c"] = "60 km/h";
            q["option_english_d"] = "65 km/h";
        }
        list.push_back(q);
    }
    // The list is wrapped in the form of a reply, because SolutionModel is filled through
    // fromJson.
    return SolutionModel::fromJson(Json { { "status_code", 200 }, { "data", Json { { "all_question_list", list } } } });
}

double runOnce(const SolutionModel &model, const QString &language)
{
    QEventLoop loop;
    QElapsedTimer timer;
    timer.start();
    QString path;
    auto task = [&]() -> QCoro::Task<> {
        auto generateTask = TestAnalysisPdfService::generate(
            language, model, QStringLiteral("Asha Raman"), 42, QStringLiteral("Bench Mock"), QStringLiteral("100"));
        path = co_await std::move(generateTask);
        loop.quit();
    }();
    loop.exec();
    // Nanoseconds to milliseconds: 250,000,000 becomes 250.0.
    const double ms = timer.nsecsElapsed() / 1e6;
    // Done after the time is taken, so deleting the report is not counted and reports do not pile
    // up over the runs.
    QFile::remove(path);
    return ms;
}

// The middle of five sorted runs, so one slow run does not shift the result: 90, 95, 100, 120 and
// 300 ms give 100, where the mean would be 141.
double median(const SolutionModel &model, const QString &language)
{
    std::vector<double> runs;
    for (int i = 0; i < 5; ++i)
        runs.push_back(runOnce(model, language));
    std::sort(runs.begin(), runs.end());
    // Integer division: 5 / 2 = 2, the third value.
    return runs[runs.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    // A full QApplication rather than QCoreApplication, since fonts and drawing need the GUI part
    // of Qt.
    QApplication app(argc, argv);
    QTemporaryDir dir;
    // Set before the first report is made, with a folder that is removed when main returns.
    StandardFolders::setRoot(dir.path());
    AppFonts::load();
    runOnce(solution(10, false), QStringLiteral("english")); // warm the fonts
    double ms200 = 0, ms800 = 0;
    for (const int count : { 50, 200, 800 }) {
        const double ms = median(solution(count, false), QStringLiteral("english"));
        std::printf("report questions=%d median-ms=%.1f\n", count, ms);
        // The two sizes needed for the ratio are kept as the loop passes them; 50 is printed but
        // takes no part in it.
        if (count == 200)
            ms200 = ms;
        if (count == 800)
            ms800 = ms;
    }
    // Four times the questions in four times the time gives 4.00, so the target of 4.4 leaves ten
    // percent for growth beyond linear.
    std::printf("report ratio-800/200=%.2f (target <= 4.4; 200 questions target <= 1000 ms)\n", ms800 / ms200);
    // Measured after the ratio and reported by itself, because images make it a different kind of
    // work.
    const double tamil = median(solution(200, true), QStringLiteral("tamil"));
    std::printf("report tamil-questions=200 median-ms=%.1f\n", tamil);
    return 0;
}
