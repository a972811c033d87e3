# POST round trip, 200 KB cache hit and lesson decoding beside plain Qt / nlohmann.
add_executable(bench_rest rest.cpp)
target_link_libraries(bench_rest PRIVATE kestovar_app benchmark::benchmark)
