# Back from the native player to its course under a polling screen reader, at 1280 x 720 and 2560 x 1440:
# the longest stall of the window while the player goes and the course comes back. `bench_player_back`
# runs itself again on a virtual display with a session bus and the accessibility bus. Needs the tests'
# fake backend and ffmpeg.
if(TARGET kestovar_test_support)
  add_executable(bench_player_back player_back/player_back_bench.cpp
    "${CMAKE_SOURCE_DIR}/tests/app/desktop/media/media_fixture_support.cpp")
  target_link_libraries(bench_player_back PRIVATE kestovar_test_support Qt6::DBus)
  target_include_directories(bench_player_back PRIVATE "${CMAKE_SOURCE_DIR}/tests/support"
    "${CMAKE_SOURCE_DIR}/tests/app/desktop/media")
  target_compile_definitions(bench_player_back PRIVATE KESTOVAR_BENCH_MEDIA_MODULE="${KESTOVAR_DATA_DIR}/media.so")
  add_dependencies(bench_player_back kestovar_media)
endif()
