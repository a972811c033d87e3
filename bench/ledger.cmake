# The downloads ledger under load: 1,000 progress updates on a 5,000-entry ledger, and reads of it,
# with the window thread's longest stall. `bench_ledger` prints the figures.
add_executable(bench_ledger ledger/ledger_bench.cpp "${CMAKE_SOURCE_DIR}/tests/support/stall_monitor.cpp")
target_include_directories(bench_ledger PRIVATE "${CMAKE_SOURCE_DIR}/tests/support")
target_link_libraries(bench_ledger PRIVATE kestovar_app)
add_custom_target(bench_ledger_run
  COMMAND env QT_QPA_PLATFORM=offscreen "$<TARGET_FILE:bench_ledger>"
  DEPENDS bench_ledger USES_TERMINAL VERBATIM)
