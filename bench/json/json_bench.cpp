// Parsing one object of n keys, and finding each of its keys, with three JSON value types: JSON on
// JsonObjectMap, the app's Json (insertion order, key index once large), nlohmann::ordered_json
// (insertion order, every find a scan: what Json was before) and nlohmann::json (sorted std::map). A page of medium-sized objects
// (34 keys each, like lessons) checks that small and medium objects did not get slower.

#include "platform/json/json_object_map.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <string>

namespace {

using Json = nlohmann::basic_json<JsonObjectMap>;

// Keys must all differ, or repeated ones would collapse and the object would hold fewer than the
// requested members. Multiplying by 7919 modulo the prime 1000003 keeps them distinct below
// 1000003 members while breaking sorted order: i = 1 gives member_7919, i = 127 gives member_5710.
// The product is computed in int, so it holds only up to i = 271181.
std::string wideObject(int members)
{
    std::string text = "{";
    for (int i = 0; i < members; ++i) {
        if (i)
            text += ',';
        text += "\"member_" + std::to_string(i * 7919 % 1000003) + "\":{\"id\":" + std::to_string(i) + "}";
    }
    return text + "}";
}

// Every lesson repeats the same 34 keys, so 2000 lessons make 68,000 insertions, none into an
// object of more than 34 members.
std::string lessonPage(int lessons)
{
    std::string text = "[";
    for (int i = 0; i < lessons; ++i) {
        if (i)
            text += ',';
        text += '{';
        for (int k = 0; k < 34; ++k) {
            if (k)
                text += ',';
            text += "\"field_name_" + std::to_string(k) + "\":\"value " + std::to_string(i) + "\"";
        }
        text += '}';
    }
    return text + "]";
}

// The text is built before the loop, so the time covers the parse and the destruction of the value
// at the end of each pass.
template <typename Value> void parseWideObject(benchmark::State &state)
{
    const std::string text = wideObject(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        Value value = Value::parse(text);
        benchmark::DoNotOptimize(value);
    }
    state.SetComplexityN(state.range(0));
}

template <typename Value> void findEveryKey(benchmark::State &state)
{
    const Value value = Value::parse(wideObject(static_cast<int>(state.range(0))));
    std::vector<std::string> keys;
    // An explicit iterator is needed because a range-for over a JSON object yields only the
    // values. The keys keep the container's own order, so the sorted map is searched in sorted
    // order.
    for (auto it = value.begin(); it != value.end(); ++it)
        keys.push_back(it.key());
    for (auto _ : state) {
        std::size_t found = 0;
        // Each hit adds 1, and the sum gives the lookups a result that has to be computed.
        for (const std::string &key : keys)
            found += value.contains(key);
        benchmark::DoNotOptimize(found);
    }
}

template <typename Value> void parseLessonPage(benchmark::State &state)
{
    const std::string text = lessonPage(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        Value value = Value::parse(text);
        benchmark::DoNotOptimize(value);
    }
}

// Each assignment looks for its key before inserting it, so this times four insertions into an
// object that starts empty.
template <typename Value> void buildSmallObjects(benchmark::State &state)
{
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            Value value = Value::object();
            value["status"] = true;
            value["status_code"] = 200;
            value["message"] = "Success";
            value["data"] = i;
            benchmark::DoNotOptimize(value);
        }
    }
}

} // namespace

// Going from 1000 to 20000 keys, linear work grows about 20 times and quadratic work about 400
// times.
BENCHMARK(parseWideObject<Json>)->Name("parse object/Json")->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(parseWideObject<nlohmann::ordered_json>)
    ->Name("parse object/ordered_json (before)")
    ->Arg(1000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(parseWideObject<nlohmann::json>)
    ->Name("parse object/nlohmann::json")
    ->Arg(1000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(findEveryKey<Json>)->Name("find every key/Json")->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(findEveryKey<nlohmann::ordered_json>)
    ->Name("find every key/ordered_json (before)")
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(findEveryKey<nlohmann::json>)->Name("find every key/nlohmann::json")->Arg(20000)->Unit(benchmark::kMillisecond);
BENCHMARK(parseLessonPage<Json>)->Name("parse 2000 lessons/Json")->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(parseLessonPage<nlohmann::ordered_json>)
    ->Name("parse 2000 lessons/ordered_json (before)")
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond);
// No Arg here, as the body never reads state.range; the reported time is for all 1000 objects, not
// for one.
BENCHMARK(buildSmallObjects<Json>)->Name("1000 four-key objects/Json")->Unit(benchmark::kMicrosecond);
BENCHMARK(buildSmallObjects<nlohmann::ordered_json>)
    ->Name("1000 four-key objects/ordered_json (before)")
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
