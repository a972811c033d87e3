# The live chat with 1,000 messages on the document database emulator: time from opening the page to
# the last message drawn, and the window's longest stall while a new message arrives. `bench_chat`
# prints both. Needs the tests' emulator support and the Firestore emulator installed.
if(TARGET kestovar_test_support)
  add_executable(bench_chat chat/chat_bench.cpp)
  target_link_libraries(bench_chat PRIVATE kestovar_test_support)
  target_include_directories(bench_chat PRIVATE "${CMAKE_SOURCE_DIR}/tests/support")
endif()
