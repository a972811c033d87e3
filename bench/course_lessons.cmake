# Appending pages of lessons to the course screen's list and painting it with hundreds of rows.
add_executable(bench_course_lessons course_lessons/lessons_bench.cpp)
target_link_libraries(bench_course_lessons PRIVATE kestovar_app benchmark::benchmark)
