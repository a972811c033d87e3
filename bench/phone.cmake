# The phone layout's long pages: the home with thousands of categories, My Purchase paging through
# 2,000 purchases and reopened with all of them, each beside its floor (an idle window, a bare
# QListView of the same rows). `bench_phone` prints the window's longest gaps. Needs the tests' fake
# backend.
if(TARGET kestovar_test_support)
  add_executable(bench_phone phone/phone_bench.cpp support/window_bench.cpp)
  target_link_libraries(bench_phone PRIVATE kestovar_test_support)
  target_include_directories(bench_phone PRIVATE "${CMAKE_SOURCE_DIR}/tests/support" "${CMAKE_CURRENT_SOURCE_DIR}/support")
endif()
