# Memory over a long day (screens of both layouts opened and closed 200 times) and with lists of
# 100,000 items: `bench_memory rounds` and `bench_memory size`. Needs the tests' fake backend.
if(TARGET kestovar_test_support)
  add_executable(bench_memory memory/memory_bench.cpp support/window_bench.cpp)
  target_link_libraries(bench_memory PRIVATE kestovar_test_support)
  target_include_directories(bench_memory PRIVATE "${CMAKE_SOURCE_DIR}/tests/support" "${CMAKE_CURRENT_SOURCE_DIR}/support")
endif()
