# The window's longest stalls in the desktop layout: dashboard after sign-in, a long My Courses list,
# and the theme's styling cost. `bench_ui` prints them. Needs the tests' fake backend.
if(TARGET kestovar_test_support)
  add_executable(bench_ui ui/ui_bench.cpp support/window_bench.cpp ui/a11y_counter.cpp "${CMAKE_SOURCE_DIR}/tests/app/desktop/shell/dashboard_support.cpp")
  target_link_libraries(bench_ui PRIVATE kestovar_test_support Qt6::DBus)
  target_include_directories(bench_ui PRIVATE "${CMAKE_SOURCE_DIR}/tests/support" "${CMAKE_CURRENT_SOURCE_DIR}/support"
    "${CMAKE_SOURCE_DIR}/tests/app/desktop/shell")
  # The shell loads the media module once it is ready, as the program does.
  target_compile_definitions(bench_ui PRIVATE KESTOVAR_BENCH_MEDIA_MODULE="${KESTOVAR_DATA_DIR}/media.so"
    KESTOVAR_BENCH_A11Y_SESSION="${CMAKE_CURRENT_SOURCE_DIR}/ui/a11y_session.sh")
  add_dependencies(bench_ui kestovar_media)
endif()
