# Preferences set/get with 1,000 and 100,000 keys beside the same operations done directly on SQLite.
find_package(SQLite3 REQUIRED)
add_executable(bench_preferences preferences_bench.cpp)
target_link_libraries(bench_preferences PRIVATE kestovar_platform benchmark::benchmark SQLite::SQLite3)
