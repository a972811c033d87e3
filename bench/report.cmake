# Writing the test analysis report for 50, 200 and 800 questions, and 200 in Tamil.
add_executable(bench_report report/report_bench.cpp)
target_link_libraries(bench_report PRIVATE kestovar_app)
