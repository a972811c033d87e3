# One large download through the downloads controller beside curl from the same loopback server:
# `cmake --build <release build> --target bench_download_run` prints throughput, window stalls and memory.
add_executable(bench_download download/download_bench.cpp)
target_link_libraries(bench_download PRIVATE kestovar_app)
# The thumbnail after a download loads the media module, from the built data folder as the program does.
target_compile_definitions(bench_download PRIVATE KESTOVAR_BENCH_MEDIA_MODULE="${KESTOVAR_DATA_DIR}/media.so")
add_dependencies(bench_download kestovar_media)
add_custom_target(bench_download_run
  COMMAND env QT_QPA_PLATFORM=offscreen "$<TARGET_FILE:bench_download>"
  DEPENDS bench_download USES_TERMINAL VERBATIM)
