# Memory of the program and its web-engine processes around one hosted lesson, and the time from
# opening it to the first progress report of a local stand-in page. `bench_webplayer` prints them.
# Needs the tests' fake backend: built when the tests are.
if(TARGET kestovar_test_support)
  add_executable(bench_webplayer webplayer/webplayer_bench.cpp)
  target_link_libraries(bench_webplayer PRIVATE kestovar_test_support)
  target_include_directories(bench_webplayer PRIVATE "${CMAKE_SOURCE_DIR}/tests/support")
  target_compile_definitions(bench_webplayer PRIVATE KESTOVAR_BENCH_WEB_MODULE="${KESTOVAR_DATA_DIR}/web.so"
    KESTOVAR_BENCH_MEDIA_MODULE="${KESTOVAR_DATA_DIR}/media.so")
  add_dependencies(bench_webplayer kestovar_web kestovar_media)
endif()
