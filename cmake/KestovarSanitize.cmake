# KESTOVAR_SANITIZE=address,undefined builds everything (program, modules, tests) with those sanitizers.
# Its own build folder: the flags change every object, so it never shares objects with the normal build.
set(KESTOVAR_SANITIZE "" CACHE STRING "Sanitizers to build with, e.g. address,undefined (empty: none)")
if(KESTOVAR_SANITIZE)
  # Frame pointers give whole stacks in the reports at little cost; a report stops the process (no
  # recovery), so a test run cannot pass with an error printed in the middle of its log. Line tables
  # (-g1) are all a report needs and build far faster than full debug information.
  add_compile_options(-fsanitize=${KESTOVAR_SANITIZE} -fno-omit-frame-pointer
                      -fno-sanitize-recover=all -g1)
  add_link_options(-fsanitize=${KESTOVAR_SANITIZE})
  set(KESTOVAR_SANITIZER_SUPPRESSIONS "${CMAKE_SOURCE_DIR}/tests/sanitizers")
endif()
