# Runs tab_focus_check.cmake over small probe trees: each row one file, and whether the check must
# hold (pass) or fail. Run as: cmake -DCHECK=<tab_focus_check.cmake> -DWORK=<scratch folder> -P tab_focus_check_probes.cmake

cmake_minimum_required(VERSION 3.25)

if(NOT CHECK OR NOT WORK)
  message(FATAL_ERROR "usage: cmake -DCHECK=<tab_focus_check.cmake> -DWORK=<folder> -P tab_focus_check_probes.cmake")
endif()

# A folder of this run's own: suites run side by side from one build share WORK.
string(RANDOM LENGTH 12 run)
set(WORK "${WORK}/${run}")

set(failures)

# probe(name pass|fail path text [path text]...): the files of the tree, then what the check must answer.
function(probe name expect)
  set(root "${WORK}/${name}")
  file(REMOVE_RECURSE "${root}")
  # ARGV by index: the texts hold semicolons, which a list would split.
  math(EXPR last "${ARGC} - 1")
  foreach(at RANGE 2 ${last} 2)
    math(EXPR next "${at} + 1")
    file(WRITE "${root}/${ARGV${at}}" "${ARGV${next}}\n")
  endforeach()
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

probe(box_leaves pass app/a.cpp "m_text = new QPlainTextEdit;\nm_text->setTabChangesFocus(true);")
probe(rich_box_leaves pass platform/a.cpp "auto *note = new QTextEdit(this);\nnote->setTabChangesFocus(true);")
probe(stack_box_leaves pass app/a.cpp "QPlainTextEdit field(parent);\nfield.setTabChangesFocus(true);")
probe(box_in_comment pass app/a.cpp "// m_text = new QPlainTextEdit;\nint x = 1;")
probe(browser_is_read_only pass app/a.cpp "auto *view = new QTextBrowser(this);")
probe(box_outside_app pass tests/a.cpp "auto *box = new QPlainTextEdit;")
probe(box_keeps_tab fail app/a.cpp "m_text = new QPlainTextEdit;\nm_text->setPlaceholderText(hint);")
probe(box_told_false fail app/a.cpp "m_text = new QPlainTextEdit;\nm_text->setTabChangesFocus(false);")
probe(other_box_told fail platform/a.cpp "auto *a = new QTextEdit;\nauto *b = new QPlainTextEdit;\nb->setTabChangesFocus(true);")
probe(same_name_twice_once_told fail app/a.cpp "m_box = new QPlainTextEdit;\nm_box->setTabChangesFocus(true);\nm_box = new QPlainTextEdit;")
probe(unnamed_box fail app/a.cpp "column->addWidget(new QPlainTextEdit(this));")
probe(stack_box_keeps_tab fail app/a.cpp "QTextEdit field(parent);\nfield.show();")
probe(subclass_leaves pass app/a.cpp "class Growing : public QPlainTextEdit\n{\n    Growing() { setTabChangesFocus(true); }\n};")
probe(subclass_in_header_leaves_in_source pass app/a.h "class Growing : public QPlainTextEdit\n{\n};"
  app/a.cpp "Growing::Growing() { setTabChangesFocus(true); }")
probe(subclass_in_header_without_source fail app/a.h "class Growing : public QPlainTextEdit\n{\n};")
probe(subclass_keeps_tab fail app/a.cpp "class Growing : public QTextEdit\n{\n    Growing() { setReadOnly(false); }\n};")

if(failures)
  message(FATAL_ERROR "tab focus check probes that answered wrongly: ${failures}")
endif()
