# Server text is plain text wherever it is not an HTML view. A QLabel left on Qt's automatic text
# format renders anything that looks like markup, and rich text loads pictures from any path it
# names; so every QLabel in app/ and platform/ states its text format, and a tooltip (always taken for
# markup when it looks like it) is set from a literal of ours or through the one helper
# (platform/display/plain_tool_tip), which makes other text plain.
# Run as: cmake -DROOT=<repository> -P text_format_check.cmake

cmake_minimum_required(VERSION 3.25)

if(NOT ROOT)
  message(FATAL_ERROR "usage: cmake -DROOT=<repository> -P text_format_check.cmake")
endif()

set(globs)
foreach(top app platform)
  list(APPEND globs "${ROOT}/${top}/*.h" "${ROOT}/${top}/*.cpp")
endforeach()
file(GLOB_RECURSE sources RELATIVE "${ROOT}" ${globs})
list(SORT sources)

# The helper itself sets the tooltips it was given.
set(tooltip_helper "platform/display/plain_tool_tip.cpp")

include("${CMAKE_CURRENT_LIST_DIR}/made_objects.cmake")

set(id "[A-Za-z_][A-Za-z_0-9]*")
set(space "[ \t\r\n]*")
set(violations)

foreach(source IN LISTS sources)
  file(READ "${ROOT}/${source}" text)
  if(NOT text MATCHES "QLabel" AND NOT text MATCHES "setToolTip")
    continue()
  endif()
  read_code("${ROOT}/${source}" text)

  # Every label made with new is named, and each name sets its format as often as it is made.
  objects_missing_call("${text}" "QLabel" "setTextFormat${space}\\(" unnamed missing)
  if(unnamed)
    list(APPEND violations "${source}: a QLabel made with new and never named, so its text format is never set")
  endif()
  foreach(name IN LISTS missing)
    list(APPEND violations "${source}: QLabel ${name} is made without an explicit text format")
  endforeach()
  # A class of ours that is a QLabel sets its own format.
  if(text MATCHES "public${space}QLabel([^A-Za-z_0-9]|$)" AND NOT text MATCHES "setTextFormat${space}\\(")
    list(APPEND violations "${source}: a QLabel subclass that never sets its text format")
  endif()

  if(NOT source STREQUAL tooltip_helper)
    # What is left after the literal forms are taken out is text that may come from outside.
    set(literal "\"[^\"\n]*\"")
    string(REGEX REPLACE "setToolTip${space}\\(${space}(QStringLiteral|QLatin1String|tr)${space}\\(${space}${literal}${space}\\)${space}\\)" "" rest "${text}")
    string(REGEX REPLACE "setToolTip${space}\\(${space}(${literal}|QString${space}\\(${space}\\)|{${space}})${space}\\)" "" rest "${rest}")
    string(REGEX MATCHALL "setToolTip${space}\\([^`\n]*" calls "${rest}")
    foreach(call IN LISTS calls)
      list(APPEND violations "${source}: ${call} sets a tooltip from text that may be markup: use setPlainToolTip")
    endforeach()
  endif()
endforeach()

if(violations)
  list(JOIN violations "\n  " report)
  message(FATAL_ERROR "Text that may come from the server must be plain text:\n  ${report}")
endif()
