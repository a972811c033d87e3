# A multi-line text box keeps Tab for itself unless told otherwise: each Tab types a tab character and
# a keyboard user cannot leave the box forwards. So every QPlainTextEdit and QTextEdit made in app/ and
# platform/ moves focus on Tab: each one made with new is named, and the name calls
# setTabChangesFocus(true) as often as it is made; a class of ours that is one calls it in its own code.
# A QTextBrowser is read-only and passes Tab on by itself.
# Run as: cmake -DROOT=<repository> -P tab_focus_check.cmake

cmake_minimum_required(VERSION 3.25)

if(NOT ROOT)
  message(FATAL_ERROR "usage: cmake -DROOT=<repository> -P tab_focus_check.cmake")
endif()

set(globs)
foreach(top app platform)
  list(APPEND globs "${ROOT}/${top}/*.h" "${ROOT}/${top}/*.cpp")
endforeach()
file(GLOB_RECURSE sources RELATIVE "${ROOT}" ${globs})
list(SORT sources)

set(id "[A-Za-z_][A-Za-z_0-9]*")
set(space "[ \t\r\n]*")
set(box "Q(PlainText|Text)Edit")
set(keepsOn "setTabChangesFocus${space}\\(${space}true${space}\\)")
set(violations)

include("${CMAKE_CURRENT_LIST_DIR}/made_objects.cmake")

foreach(source IN LISTS sources)
  file(READ "${ROOT}/${source}" raw)
  if(NOT raw MATCHES "${box}")
    continue()
  endif()
  read_code("${ROOT}/${source}" text)

  # Every box made with new is named, and each name moves focus on Tab as often as it is made.
  objects_missing_call("${text}" "${box}" "${keepsOn}" unnamed missing)
  if(unnamed)
    list(APPEND violations "${source}: a multi-line text box made with new and never named, so it keeps Tab")
  endif()
  foreach(name IN LISTS missing)
    list(APPEND violations "${source}: text box ${name} keeps Tab: call setTabChangesFocus(true)")
  endforeach()

  # A class of ours that is a box moves focus on Tab from its own code (its header's source too).
  string(REGEX MATCHALL "class${space}(${id})${space}(final${space})?:${space}public${space}${box}([^A-Za-z_0-9]|$)" classes "${text}")
  foreach(entry IN LISTS classes)
    string(REGEX REPLACE "^class${space}(${id}).*$" "\\1" name "${entry}")
    set(own "${text}")
    string(REGEX REPLACE "\\.h$" ".cpp" sibling "${source}")
    if(NOT sibling STREQUAL source AND EXISTS "${ROOT}/${sibling}")
      read_code("${ROOT}/${sibling}" more)
      string(APPEND own "\n${more}")
    endif()
    if(NOT own MATCHES "(^|[^A-Za-z_0-9>.])${keepsOn}")
      list(APPEND violations "${source}: ${name} is a multi-line text box that keeps Tab: call setTabChangesFocus(true) in its constructor")
    endif()
  endforeach()
endforeach()

if(violations)
  list(JOIN violations "\n  " report)
  message(FATAL_ERROR "A multi-line text box must let Tab leave it:\n  ${report}")
endif()
