# The include directions inside app/: every quoted include of an app file is mapped to its folder's
# layer and must point to a layer that layer may use; and no two modules (a header with its source)
# may include each other through any chain. Run as: cmake -DROOT=<repository> -P layer_check.cmake

cmake_minimum_required(VERSION 3.25)

if(NOT ROOT)
  message(FATAL_ERROR "usage: cmake -DROOT=<repository> -P layer_check.cmake")
endif()

# What each layer may include besides itself (ARCHITECTURE.md, section 2). app/app may use everything.
set(may_desktop screen widget controller services restapi models theme constant context platform)
set(may_screen widget controller services restapi models theme constant context platform)
set(may_widget theme controller models constant context platform)
set(may_controller services restapi models constant context platform)
set(may_services restapi models constant context platform)
set(may_restapi models constant context platform)
set(may_models platform)
set(may_theme constant context platform)
set(may_constant platform)
set(may_context platform engine)

# Allowed exceptions, by file: "<including file> -> <included file>" then the reason. An excepted
# edge counts neither for the layers nor for the cycles. "pending:" entries name edges that work
# under way removes; delete them with it.
set(exceptions
  "app/models/chat/chatmodels.cpp -> app/restapi/api_url.h"
  "a chat record resolves its media addresses with resolveMediaUrl"
  "app/widget/course_update_marquee.cpp -> app/restapi/api_services.h"
  "the update marquee loads its own lines"
  "app/desktop/media/desktop_screen_protection.h -> engine/method_channel.h"
  "the screen-protection switch is a method channel on the engine's messenger"
  "app/widget/content_coming_soon_state.cpp -> app/desktop/kit/desktop_label.h"
  "pending: the kit move removes it"
  "app/widget/content_coming_soon_state.cpp -> app/desktop/kit/desktop_paint.h"
  "pending: the kit move removes it"
  "app/widget/curriculum_notice.cpp -> app/desktop/kit/desktop_label.h"
  "pending: the kit move removes it"
  "app/widget/curriculum_notice.cpp -> app/desktop/kit/desktop_paint.h"
  "pending: the kit move removes it"
  "app/widget/custom_app_bar.cpp -> app/desktop/kit/desktop_label.h"
  "pending: the kit move removes it"
  "app/widget/custom_app_bar.cpp -> app/desktop/kit/desktop_paint.h"
  "pending: the kit move removes it"
  "app/widget/empty_state.cpp -> app/desktop/kit/desktop_label.h"
  "pending: the kit move removes it"
  "app/widget/empty_state.h -> app/desktop/kit/desktop_paint.h"
  "pending: the kit move removes it"
  "app/widget/loading_state.cpp -> app/desktop/kit/desktop_label.h"
  "pending: the kit move removes it"
  "app/widget/phone_text.h -> app/desktop/desktop_theme.h"
  "pending: the kit move removes it"
  "app/desktop/desktop_style.cpp -> app/desktop/kit/desktop_buttons.h"
  "pending: the kit move removes the theme, style and kit button cycle"
  "app/desktop/desktop_theme.cpp -> app/desktop/desktop_style.h"
  "pending: the kit move removes the theme, style and kit button cycle"
)

function(layer_of path out)
  if(path MATCHES "^app/([^/]+)/")
    set(layer "${CMAKE_MATCH_1}")
  elseif(path MATCHES "^app/[^/]+$")
    set(layer app)
  elseif(path MATCHES "^([^/]+)/")
    set(layer "${CMAKE_MATCH_1}")
  else()
    set(layer "")
  endif()
  set(${out} "${layer}" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE sources RELATIVE "${ROOT}" "${ROOT}/app/*.h" "${ROOT}/app/*.cpp")
list(SORT sources)

set(excepted)
list(LENGTH exceptions count)
math(EXPR last "${count} - 1")
foreach(i RANGE 0 ${last} 2)
  list(GET exceptions ${i} edge)
  string(REPLACE " -> " ";" pair "${edge}")
  list(GET pair 0 from)
  list(GET pair 1 to)
  list(APPEND excepted "${from}|${to}")
  if(NOT EXISTS "${ROOT}/${from}")
    message(SEND_ERROR "exception names a file that is gone: ${from}")
  endif()
endforeach()

set(violations)
set(used_exceptions)

# Controllers and services hold no widget of their own: the screens show what they ask for.
foreach(source IN LISTS sources)
  if(source MATCHES "^app/(controller|services)/")
    file(STRINGS "${ROOT}/${source}" widgets REGEX "(class|struct)[^;]*:[^;]*public[ \t]+Q[A-Za-z]*(Widget|Dialog)")
    if(widgets)
      list(APPEND violations "widget outside the screens: ${source} declares one")
    endif()
  endif()
endforeach()
set(modules)
foreach(source IN LISTS sources)
  get_filename_component(dir "${source}" DIRECTORY)
  string(REGEX REPLACE "\\.(h|cpp)$" "" module "${source}")
  list(APPEND modules "${module}")
  layer_of("${source}" from_layer)
  file(STRINGS "${ROOT}/${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"[^\"]+\"")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" included "${line}")
    # A relative include resolves next to the file first, then from the repository root.
    get_filename_component(candidate "${ROOT}/${dir}/${included}" ABSOLUTE)
    if(NOT EXISTS "${candidate}")
      set(candidate "${ROOT}/${included}")
      if(NOT EXISTS "${candidate}")
        continue() # generated (moc) or outside the repository
      endif()
    endif()
    file(RELATIVE_PATH target "${ROOT}" "${candidate}")
    if("${source}|${target}" IN_LIST excepted)
      list(APPEND used_exceptions "${source}|${target}")
      continue()
    endif()
    layer_of("${target}" to_layer)
    if(NOT from_layer STREQUAL to_layer AND NOT from_layer STREQUAL "app")
      if(NOT to_layer IN_LIST may_${from_layer})
        list(APPEND violations "${from_layer} -> ${to_layer}: ${source} includes ${target}")
      endif()
    endif()
    string(REGEX REPLACE "\\.(h|cpp)$" "" target_module "${target}")
    if(target_module MATCHES "^app/" AND NOT target_module STREQUAL module)
      list(APPEND out_${module} "${target_module}")
      set(via_${module}_${target_module} "${source} includes ${target}")
    endif()
  endforeach()
endforeach()
list(REMOVE_DUPLICATES modules)

# An exception that no longer matches anything is stale.
foreach(edge IN LISTS excepted)
  if(NOT edge IN_LIST used_exceptions)
    string(REPLACE "|" " -> " shown "${edge}")
    message(SEND_ERROR "exception no longer needed, delete it: ${shown}")
  endif()
endforeach()

# Cycles: drop modules that include no remaining module until none is left to drop; what stays
# includes itself through a chain, or leads into such a chain.
set(remaining ${modules})
foreach(module IN LISTS modules)
  list(REMOVE_DUPLICATES out_${module})
endforeach()
set(changed TRUE)
while(changed)
  set(changed FALSE)
  set(kept)
  foreach(module IN LISTS remaining)
    set(leads FALSE)
    foreach(next IN LISTS out_${module})
      if(next IN_LIST remaining)
        set(leads TRUE)
        break()
      endif()
    endforeach()
    if(leads)
      list(APPEND kept "${module}")
    else()
      set(changed TRUE)
    endif()
  endforeach()
  set(remaining ${kept})
endwhile()

# Of those, report the modules that reach themselves, and the includes inside each cycle.
set(on_cycles)
foreach(module IN LISTS remaining)
  set(seen)
  set(queue ${out_${module}})
  while(queue)
    list(POP_FRONT queue next)
    if(next IN_LIST seen OR NOT next IN_LIST remaining)
      continue()
    endif()
    list(APPEND seen "${next}")
    list(APPEND queue ${out_${next}})
  endwhile()
  set(reach_${module} ${seen})
  if(module IN_LIST seen)
    list(APPEND on_cycles "${module}")
  endif()
endforeach()
set(cycle_edges)
foreach(module IN LISTS on_cycles)
  foreach(next IN LISTS out_${module})
    if(next IN_LIST on_cycles AND module IN_LIST reach_${next})
      list(APPEND cycle_edges "${via_${module}_${next}}")
    endif()
  endforeach()
endforeach()

foreach(violation IN LISTS violations)
  message("forbidden include, ${violation}")
endforeach()
foreach(edge IN LISTS cycle_edges)
  message("include cycle: ${edge}")
endforeach()
list(LENGTH sources file_count)
list(LENGTH violations violation_count)
list(LENGTH on_cycles cycle_count)
if(violations OR on_cycles)
  message(FATAL_ERROR
    "${violation_count} forbidden include(s), ${cycle_count} module(s) on include cycles in ${file_count} files")
endif()
math(EXPR exception_count "${count} / 2")
message("layers hold: ${file_count} files, ${exception_count} named exceptions")
