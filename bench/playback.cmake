# Native player: time to the first painted frame of a local 1080p file beside a bare QMediaPlayer +
# QVideoWidget, and CPU seconds per 10 s of playback with the watermark moving or hidden.
add_executable(bench_playback playback/playback_bench.cpp)
target_link_libraries(bench_playback PRIVATE kestovar_app Qt6::Multimedia Qt6::MultimediaWidgets)
target_compile_definitions(bench_playback PRIVATE KESTOVAR_BENCH_MEDIA_MODULE="${KESTOVAR_DATA_DIR}/media.so")
add_dependencies(bench_playback kestovar_media)
