// The window thread's time for storing a 1 MB reply in the response cache (ApiClient::_writeCache),
// with the store's writer thread drained between iterations, beside the same entry turned into text
// and handed to the store on the calling thread (what a cache write cost that thread before).
#include "app/restapi/api_client.h"
#include "platform/json/json.h"
#include "platform/json/json_values.h"
#include "platform/storage/preferences.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// The store and the envelope that both benchmarks share. The folder is declared first because
// members are built in order and the store's path lies inside it.
struct Setup {
    QTemporaryDir dir;
    std::unique_ptr<Preferences> preferences;
    Json envelope;
    Setup()
    {
        preferences = std::make_unique<Preferences>(dir.filePath(QStringLiteral("bench.sqlite")));
        // Registers the store as the one Preferences::instance() returns, which both loops use.
        // The unique_ptr remains the owner.
        Preferences::setInstance(preferences.get());
        Json lessons = Json::array();
        // Runs until the list holds 6000 lessons. The title, link, id and is_free change with the
        // index, and the notes contain Tamil letters so that the text is not pure ASCII.
        for (int i = 0; lessons.size() < 6000; ++i) {
            lessons.push_back({ { "id", i }, { "title", "Lesson " + std::to_string(i) + ": the Constitution" },
                { "video", "https://cdn.example.com/videos/" + std::to_string(i) + "/720.mp4" }, { "duration", 1234.5 },
                { "is_free", i % 2 == 0 },
                { "notes", "Tamil \u0ba4\u0bae\u0bbf\u0bb4\u0bcd and English notes, tests and videos." } });
        }
        envelope = { { "status", true }, { "status_code", 200 }, { "message", "Success" },
            { "data", { { "lessons", lessons } } } };
    }
};

// Created on the first call, which both benchmarks make before their timed loop. It is held by
// pointer and not deleted, so no destructor runs during static teardown, after the application
// object is gone.
Setup &setup()
{
    static Setup *instance = new Setup;
    return *instance;
}

void BM_CacheWriteOnCallingThread(benchmark::State &state)
{
    Setup &s = setup();
    for (auto _ : state) {
        // The one timed call. What it leaves to the writer thread is waited for below, with the
        // clock stopped.
        ApiClient::_writeCache(QStringLiteral("bench"), s.envelope);
        state.PauseTiming();
        // Empties the queue before the next pass; otherwise waiting entries would pile up and
        // later passes would compete with the writer.
        Preferences::instance().flushBackgroundWrites();
        state.ResumeTiming();
    }
    // The size of the envelope as compact text, worked out once after the loop so that it costs no
    // measured time.
    state.counters["bytes"] = static_cast<double>(s.envelope.dump().size());
}
BENCHMARK(BM_CacheWriteOnCallingThread)->Unit(benchmark::kMillisecond);

// Here the copy, the removal of secrets and the conversion to text all happen on the calling
// thread before the store is given anything.
void BM_WholeSerialisationOnCallingThread(benchmark::State &state)
{
    Setup &s = setup();
    for (auto _ : state) {
        // A copy, because _removeSecrets changes its argument and the value is then moved into
        // entry, while the shared envelope must stay whole for the next pass.
        Json data = s.envelope;
        ApiClient::_removeSecrets(data);
        Json entry = Json::object();
        // A fixed number, so each pass produces the same text.
        entry["cached_at"] = 1765000000000;
        entry["data"] = std::move(data);
        Preferences::instance().setStringInBackground(QStringLiteral("api_cache_v3_bench"), toQString(dumpJson(entry)));
        state.PauseTiming();
        // Drained with the clock stopped, as in the other benchmark, so both figures leave out the
        // background write.
        Preferences::instance().flushBackgroundWrites();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_WholeSerialisationOnCallingThread)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Created before a benchmark calls setup(), so the store is opened while an application object
    // exists.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
