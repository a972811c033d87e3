# Writing a 1 MB reply to the response cache: the calling (window) thread's share of it, beside the
# whole serialisation done on that thread. `bench_response_cache` prints the figures.
add_executable(bench_response_cache response_cache/response_cache_bench.cpp)
target_link_libraries(bench_response_cache PRIVATE kestovar_app benchmark::benchmark)
