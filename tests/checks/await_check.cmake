# Every co_await awaits a task that a statement of its own built: `co_await std::move(task)` or
# `co_await task`, never `co_await f(...)` or `co_await [..] {..}()`. With g++ 12 the temporaries of a
# full expression that holds a co_await (arguments, lambdas and their captures) can be destroyed twice,
# which releases shared strings the rest of the program still holds. Build the task into a variable
# first; a coroutine then takes its parameters by value, so the task owns what it refers to.
# Run as: cmake -DROOT=<repository> -P await_check.cmake

cmake_minimum_required(VERSION 3.25)

if(NOT ROOT)
  message(FATAL_ERROR "usage: cmake -DROOT=<repository> -P await_check.cmake")
endif()

set(globs)
foreach(top app host engine platform tools tests bench)
  list(APPEND globs "${ROOT}/${top}/*.h" "${ROOT}/${top}/*.cpp")
endforeach()
file(GLOB_RECURSE sources RELATIVE "${ROOT}" ${globs})
list(SORT sources)

set(name "[A-Za-z_][A-Za-z_0-9]*")
set(path "${name}((\\.|->|::)${name})*")
set(space "[ \t\r\n]*")
# What may follow co_await: a named task, moved or not, and then the end of the operand.
set(allowed "^co_await[ \t\r\n]+(std::move${space}\\(${space}${path}${space}\\)|${path})${space}([^ \t\r\n(@.{<:A-Za-z_0-9-]|-[^>]|:[^:])")

set(violations)
foreach(source IN LISTS sources)
  file(READ "${ROOT}/${source}" text)
  if(NOT text MATCHES "co_await")
    continue()
  endif()
  # Comments and string contents cannot hold a co_await; brackets and semicolons would split CMake's lists.
  string(REGEX REPLACE "(^|[ \t\n])//[^\n]*" "\\1" text "${text}")
  string(REGEX REPLACE "/\\*([^*]|\\*+[^*/])*\\*+/" "" text "${text}")
  string(REGEX REPLACE "\\\\." "" text "${text}")
  string(REGEX REPLACE "\"[^\"\n]*\"" "\"\"" text "${text}")
  string(REGEX REPLACE "[][]" "@" text "${text}")
  string(REPLACE ";" "`" text "${text}")
  # A use runs to the statement's end or to a brace (a lambda or a braced temporary, never allowed).
  string(REGEX MATCHALL "co_await[^A-Za-z_0-9][^`{}]*[`{}]" uses "${text}")
  set(offset 0)
  foreach(use IN LISTS uses)
    string(SUBSTRING "${text}" ${offset} -1 rest)
    string(FIND "${rest}" "${use}" at)
    math(EXPR offset "${offset} + ${at} + 1")
    if(use MATCHES "${allowed}")
      continue()
    endif()
    math(EXPR before "${offset} - 1")
    string(SUBSTRING "${text}" 0 ${before} head)
    string(REGEX REPLACE "[^\n]" "" lines "${head}")
    string(LENGTH "${lines}" line)
    math(EXPR line "${line} + 1")
    string(REGEX REPLACE "[ \t\r\n]+" " " shown "${use}")
    string(SUBSTRING "${shown}" 0 90 shown)
    list(APPEND violations "${source}:${line}: ${shown}")
  endforeach()
endforeach()

foreach(violation IN LISTS violations)
  message("task built inside co_await: ${violation}")
endforeach()
list(LENGTH sources file_count)
list(LENGTH violations violation_count)
if(violations)
  message(FATAL_ERROR "${violation_count} co_await(s) on a task built in the same expression in ${file_count} files: "
    "build the task into a variable, then co_await std::move(task)")
endif()
message("awaits hold: ${file_count} files")
