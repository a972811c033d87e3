# Runs docs_check.cmake over small trees, each with its document, and whether the check must hold
# (pass) or fail. Run as: cmake -DCHECK=<docs_check.cmake> -DWORK=<scratch folder> -P docs_check_probes.cmake

cmake_minimum_required(VERSION 3.25)

if(NOT CHECK OR NOT WORK)
  message(FATAL_ERROR "usage: cmake -DCHECK=<docs_check.cmake> -DWORK=<folder> -P docs_check_probes.cmake")
endif()

# A folder of this run's own: suites run side by side from one build share WORK.
string(RANDOM LENGTH 12 run)
set(WORK "${WORK}/${run}")
set(failures)

# probe(<name> pass|fail <document text>): a tree of app/feature/parts/, app/feature/parts/deep/ (deeper than
# the document must go), host/, tests/checks/, tests/support/ and a layer check of two rows, with the document.
function(probe name expect document)
  set(root "${WORK}/${name}")
  file(REMOVE_RECURSE "${root}")
  file(MAKE_DIRECTORY "${root}/app/feature/parts/deep" "${root}/host" "${root}/tests/support" "${root}/tests/checks")
  file(WRITE "${root}/app/feature/a.h" "#pragma once\n")
  file(WRITE "${root}/tests/checks/layer_check.cmake" "set(may_feature platform)\nset(may_platform)\n")
  file(WRITE "${root}/docs/ARCHITECTURE.md" "${document}")
  execute_process(COMMAND "${CMAKE_COMMAND}" -DROOT=${root} -P "${CHECK}"
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(result EQUAL 0)
    set(outcome pass)
  else()
    set(outcome fail)
  endif()
  if(NOT outcome STREQUAL expect)
    message("probe ${name}: expected ${expect}, the check answered ${outcome}:\n${out}")
    set(failures ${failures} ${name} PARENT_SCOPE)
  endif()
endfunction()

set(folders "`app/feature/`, `app/feature/parts/`, `host/`, `tests/checks/` and `tests/support/`; `app/feature/a.h`.\n")
set(rows "```\nfeature  -> platform\nplatform -> nothing\n```\n")

probe(complete pass "${folders}${rows}")
probe(deeper_folder_named pass "${folders}`app/feature/parts/deep/`\n${rows}")
probe(folder_missing fail "`app/feature/parts/`, `host/`, `tests/checks/` and `tests/support/`.\n${rows}")
probe(second_level_missing fail "`app/feature/`, `host/`, `tests/checks/`, `tests/support/`.\n${rows}")
probe(names_a_gone_folder fail "${folders}`app/old_feature/`\n${rows}")
probe(names_a_gone_file fail "${folders}`app/feature/gone.cpp`\n${rows}")
probe(file_named_as_folder fail "${folders}`app/feature/a.h/`\n${rows}")
probe(row_differs fail "${folders}```\nfeature  -> platform engine\nplatform -> nothing\n```\n")
probe(row_missing fail "${folders}```\nfeature  -> platform\n```\n")
probe(extra_row fail "${folders}${rows}```\nwidget -> platform\n```\n")

file(REMOVE_RECURSE "${WORK}")
if(failures)
  message(FATAL_ERROR "the document check misjudged: ${failures}")
endif()
message("every probe judged as expected")
