# Opening, paging and zooming a 200-page PDF in the desktop viewer, beside a bare QPdfView program.
add_executable(bench_pdf pdf/pdf_bench.cpp)
target_link_libraries(bench_pdf PRIVATE kestovar_app Qt6::PdfWidgets)
target_compile_definitions(bench_pdf PRIVATE KESTOVAR_BENCH_MEDIA_MODULE="${KESTOVAR_DATA_DIR}/media.so")
add_dependencies(bench_pdf kestovar_media)
