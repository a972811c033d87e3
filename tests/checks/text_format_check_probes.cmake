# Runs text_format_check.cmake over small probe trees: each row one file, and whether the check must
# hold (pass) or fail. Run as: cmake -DCHECK=<text_format_check.cmake> -DWORK=<scratch folder> -P text_format_check_probes.cmake

cmake_minimum_required(VERSION 3.25)

if(NOT CHECK OR NOT WORK)
  message(FATAL_ERROR "usage: cmake -DCHECK=<text_format_check.cmake> -DWORK=<folder> -P text_format_check_probes.cmake")
endif()

# A folder of this run's own: suites run side by side from one build share WORK.
string(RANDOM LENGTH 12 run)
set(WORK "${WORK}/${run}")

set(failures)

function(probe name expect path text)
  set(root "${WORK}/${name}")
  file(REMOVE_RECURSE "${root}")
  file(WRITE "${root}/${path}" "${text}\n")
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

# Labels.
probe(label_plain pass app/a.cpp "auto *label = new QLabel(text);\nlabel->setTextFormat(Qt::PlainText);")
probe(member_label_rich pass platform/a.cpp "m_body = new QLabel(this);\nm_body->setTextFormat(Qt::RichText);")
probe(stack_label pass app/a.cpp "QLabel caption(text);\ncaption.setTextFormat(Qt::PlainText);")
probe(label_in_comment pass app/a.cpp "// auto *label = new QLabel(text);\nint x = 1;")
probe(label_without_format fail app/a.cpp "auto *label = new QLabel(message);\nlabel->setWordWrap(true);")
probe(other_label_formatted fail app/a.cpp "auto *a = new QLabel(x);\nauto *b = new QLabel(y);\nb->setTextFormat(Qt::PlainText);")
probe(same_name_twice_once_formatted fail platform/a.cpp "auto *l = new QLabel(x);\nl->setTextFormat(Qt::PlainText);\nl = new QLabel(y);")
probe(unnamed_label fail app/a.cpp "row->addWidget(new QLabel(title));")
probe(stack_label_without_format fail app/a.cpp "QLabel caption(text);\ncaption.show();")
probe(label_subclass_without_format fail app/a.h "class Tag : public QLabel\n{\n};")
probe(label_outside_app pass tests/a.cpp "auto *label = new QLabel(message);")

# Tooltips.
probe(tooltip_literal pass app/a.cpp "button->setToolTip(QStringLiteral(\"Close\"));\nsetToolTip(QString());")
probe(tooltip_through_helper pass app/a.cpp "setPlainToolTip(button, title);")
probe(tooltip_from_text fail app/a.cpp "button->setToolTip(title);")
probe(tooltip_from_joined_literal fail platform/a.cpp "setToolTip(QStringLiteral(\"Open \") + name);")
probe(tooltip_helper_itself pass platform/display/plain_tool_tip.cpp "widget->setToolTip(plainToolTip(text));")

if(failures)
  message(FATAL_ERROR "text format check probes that answered wrongly: ${failures}")
endif()
