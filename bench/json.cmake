# Parsing and reading large JSON objects on the app's JSON object container beside nlohmann's
# ordered_json (what Json was built on before) and nlohmann::json. `bench_json` prints the times.
add_executable(bench_json json/json_bench.cpp)
target_include_directories(bench_json PRIVATE "${CMAKE_SOURCE_DIR}")
target_link_libraries(bench_json PRIVATE nlohmann_json::nlohmann_json benchmark::benchmark)
