// Decoding replies into records, beside a plain nlohmann parse of the same text: the records' own
// reading should cost at most twice the parse (ratio of the two at most 3).

#include "app/models/paidcourses/categorymodel.h"
#include "app/models/paidcourses/package_video_details.h"
#include "app/models/paidcourses/videocoursesmodel.h"
#include "platform/json/json.h"
#include "platform/json/json_values.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

namespace {

// Builds the reply text for a page with the given number of lessons. The records mix strings,
// numbers, booleans and nulls, so decoding them goes through different kinds of value and not just
// strings.
std::string lessonPage(int lessons)
{
    // Started as an array so that zero lessons would give [] and not null.
    Json list = Json::array();
    for (int i = 0; i < lessons; ++i) {
        const std::string n = std::to_string(i);
        const std::string base = "https://cdn.example.com/videos/" + n;
        // Some values vary with the index: watermark_enabled alternates between 0 and 1, and
        // video_platform is empty for lessons 0, 3, 6 and so on, and "bunny" for the rest.
        list.push_back(Json { { "id", 100000 + i }, { "slug", "lesson-" + n }, { "sequence", i }, { "topic_id", 12 },
            { "sub_topic_id", 345 }, { "title", "Lesson " + n + ": Indian polity, the Constitution and its schedules" },
            { "topic_title", "Polity" }, { "sub_topic_title", "Constitution" }, { "notice", nullptr },
            { "notice_color", nullptr }, { "watermark_enabled", i % 2 }, { "video_link", base + "/master.m3u8" },
            { "second_p_video", base + "/240.mp4" }, { "third_p_video", base + "/360.mp4" },
            { "for_p_video", base + "/480.mp4" }, { "five_p_video", base + "/720.mp4" },
            { "six_p_video", base + "/1080.mp4" }, { "video_link_download", base + "/144.mp4?dl=1" },
            { "second_p_video_download", base + "/240.mp4?dl=1" }, { "third_p_video_download", base + "/360.mp4?dl=1" },
            { "for_p_video_download", base + "/480.mp4?dl=1" }, { "five_p_video_download", base + "/720.mp4?dl=1" },
            { "six_p_video_download", base + "/1080.mp4?dl=1" },
            { "pdf_file", "https://cdn.example.com/curriculum/watermarked-pdf/" + n + ".pdf" },
            { "thumbnail", "https://cdn.example.com/thumbs/" + n + ".jpg" }, { "time", "12:34" },
            { "video_platform", i % 3 == 0 ? "" : "bunny" }, { "url", nullptr }, { "first_p_video", base + "/144.mp4" },
            { "purchase_or_not", true }, { "button_name", nullptr }, { "content_type", "video" },
            { "is_coming_soon", "0" }, { "status", 1 } });
    }
    // The nesting matters: BM_LessonPageRecords reads data.package_detail and data.playlist.data
    // with at(), which throws when a key is absent.
    Json reply = { { "status", true }, { "status_code", 200 }, { "message", "Success" },
        { "data",
            { { "package_detail",
                  { { "id", 77 }, { "show_case_id", 3 }, { "sequence", 1 }, { "title", "Group 4 complete course" },
                      { "short_desc", "All subjects" }, { "desc", "<p>Long description</p>" },
                      { "image", "https://cdn.example.com/p.jpg" }, { "price", "4999" }, { "offer_price", "2999" },
                      { "payment_status", "paid" }, { "expiry_days", 365 }, { "total_assign_video", lessons },
                      { "total_pdf", 40 }, { "avg_rating", 4.5 }, { "total_review", 120 }, { "purchase_or_not", true },
                      { "purchase_restricted", 0 } } },
                { "playlist",
                    { { "current_page", 1 }, { "data", list }, { "total", lessons }, { "last_page", 1 } } } } } };
    // Returned as compact text, because both benchmarks start from bytes and not from a ready Json
    // value.
    return reply.dump();
}

// Builds a catalogue reply with twelve categories and the given number of packages, again as text.
// The lists sit under data.category and data.video_package.
std::string catalogue(int packages)
{
    Json categories = Json::array();
    for (int i = 0; i < 12; ++i)
        categories.push_back(
            { { "id", i }, { "title", "Category " + std::to_string(i) }, { "icon", "https://x/i.png" } });
    Json list = Json::array();
    for (int i = 0; i < packages; ++i) {
        const std::string n = std::to_string(i);
        // The same sort of value comes in different types here: total_pdf is null while
        // total_assign_pdf is the string "40", and prices are strings while avg_rating is a
        // number.
        list.push_back(Json { { "id", i }, { "package_id", 5000 + i }, { "sequence", i },
            { "title", "Package " + n + " — TNPSC Group 2 prelims and mains" },
            { "short_desc", "Complete video course with tests" },
            { "desc", "<p>Everything you need for the examination, from the basics.</p>" },
            { "image", "https://cdn.example.com/packages/" + n + ".jpg" }, { "price", "4999" },
            { "offer_price", "2999" }, { "payment_status", "paid" }, { "show_price", 1 }, { "expiry_days", 365 },
            { "category_name", "TNPSC" }, { "total_assign_video", 250 }, { "total_pdf", nullptr },
            { "total_assign_pdf", "40" }, { "avg_rating", 4.5 }, { "total_review", 42 }, { "purchase_or_not", false },
            { "purchase_restricted", "0" }, { "purchase_restriction_message", nullptr } });
    }
    Json reply = { { "status", true }, { "status_code", 200 },
        { "data", { { "category", categories }, { "video_package", list } } } };
    return reply.dump();
}

// The text is built on the first call and kept, so the parse benchmark and the records benchmark
// work on identical bytes. Both call this before their timed loop, which keeps the building out of
// the measurement.
const std::string &lessonText()
{
    static const std::string text = lessonPage(2000);
    return text;
}

// Built once and shared in the same way as lessonText, with 500 packages.
const std::string &catalogueText()
{
    static const std::string text = catalogue(500);
    return text;
}

// The baseline for both ratios: it parses the text and throws the result away. Destroying the Json
// at the end of each pass is part of the time, as it is in the records benchmarks.
void parseOnly(benchmark::State &state, const std::string &text)
{
    for (auto _ : state) {
        Json json = Json::parse(text);
        benchmark::DoNotOptimize(json);
    }
    // Total bytes over the whole run, from which the library prints a throughput.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// The denominator of the lesson ratio.
void BM_LessonPageParse(benchmark::State &state)
{
    parseOnly(state, lessonText());
}

// Covers the full path from text to records: parse, package header, then one record per lesson.
// The time therefore contains a parse of its own, and a ratio of 1 would mean that the records
// cost nothing.
void BM_LessonPageRecords(benchmark::State &state)
{
    const std::string &text = lessonText();
    for (auto _ : state) {
        // The view points into the static text without copying it. The reply is used below without
        // a test because the text was produced by dump and is valid JSON.
        const std::optional<Json> reply = parseJson(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
        // A reference into reply, so it is good only until the end of this pass; items below
        // depends on reply in the same way.
        const Json &data = reply->at("data");
        auto header = PackageVideoDetails::fromJson(data.at("package_detail"));
        QList<videocoursesmodel::Data> lessons;
        const Json &items = data.at("playlist").at("data");
        // The number of lessons is known, so the list gets its space at once and does not grow
        // step by step while records are appended.
        lessons.reserve(static_cast<qsizetype>(items.size()));
        for (const Json &item : items)
            lessons.append(videocoursesmodel::Data::fromJson(item));
        // Header and lessons are both marked as used; otherwise the compiler could drop work whose
        // result nobody reads.
        benchmark::DoNotOptimize(header);
        benchmark::DoNotOptimize(lessons);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// The denominator of the catalogue ratio.
void BM_CatalogueParse(benchmark::State &state)
{
    parseOnly(state, catalogueText());
}

// One fromJson call on the data object produces the whole result here, whereas the lesson
// benchmark walks the list itself.
void BM_CatalogueRecords(benchmark::State &state)
{
    const std::string &text = catalogueText();
    for (auto _ : state) {
        const std::optional<Json> reply = parseJson(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
        auto data = categorymodel::Data::fromJson(reply->at("data"));
        benchmark::DoNotOptimize(data);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// No MinTime or UseRealTime is set, so the run names stay equal to the function names that main
// looks up. The millisecond unit also decides the unit of the times that RatioReporter stores.
BENCHMARK(BM_LessonPageParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LessonPageRecords)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CatalogueParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CatalogueRecords)->Unit(benchmark::kMillisecond);

// Keeps each run's time per iteration so that the ratios can be printed after the table.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    // Takes the times first and then lets the base class print its table as usual.
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            // With repetitions the library also reports aggregates such as mean and median; these
            // are skipped so that just measured runs are stored. If a name is measured several
            // times, the last run wins.
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
                times[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // Real time per iteration by run name, in the unit the benchmark was registered with, here
    // milliseconds.
    std::map<std::string, double> times;
};

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    // Passed to the library by pointer, and still alive after Shutdown, when its times are read.
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // Prints one line for a pair of run names. For 90 ms of records and 40 ms of parse it prints a
    // ratio of 2.25, which is within the target.
    const auto ratio = [&reporter](const char *records, const char *parse) {
        const auto r = reporter.times.find(records);
        const auto p = reporter.times.find(parse);
        // A pair is left out when either run is missing, for example through a benchmark filter,
        // and when the parse time could not be divided by.
        if (r == reporter.times.end() || p == reporter.times.end() || p->second <= 0)
            return;
        std::printf("%s: records %.2f ms, plain parse %.2f ms, ratio %.2f (target <= 3)\n", records, r->second,
            p->second, r->second / p->second);
    };
    // The records name comes first and its baseline second; swapping them would print the inverse
    // ratio.
    ratio("BM_LessonPageRecords", "BM_LessonPageParse");
    ratio("BM_CatalogueRecords", "BM_CatalogueParse");
    return 0;
}
