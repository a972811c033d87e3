# Runs await_check.cmake over small probe trees: each row one file, and whether the check must hold
# (pass) or fail. Run as: cmake -DCHECK=<await_check.cmake> -DWORK=<scratch folder> -P await_check_probes.cmake

cmake_minimum_required(VERSION 3.25)

if(NOT CHECK OR NOT WORK)
  message(FATAL_ERROR "usage: cmake -DCHECK=<await_check.cmake> -DWORK=<folder> -P await_check_probes.cmake")
endif()

# A folder of this run's own: suites run side by side from one build share WORK.
string(RANDOM LENGTH 12 run)
set(WORK "${WORK}/${run}")

set(failures)

# probe(<name> pass|fail <path> <text>): writes the file into a tree of its own and runs the check over it.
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

# Named tasks.
probe(moved_task pass app/a.cpp "auto task = f(x);\nco_await std::move(task);")
probe(moved_task_spaced pass app/a.cpp "co_await std::move( task );")
probe(named_task pass app/a.cpp "co_await task;")
probe(member_task pass platform/a.cpp "co_await self->m_loading;")
probe(value_of_named_task pass app/a.cpp "const int n = co_await std::move(counting);")
probe(named_task_in_condition pass app/a.cpp "if (!co_await std::move(asking) || !self)\n    co_return;")
probe(named_task_returned pass host/a.cpp "co_return co_await std::move(reading);")
probe(comment_names_a_call pass app/a.cpp "// co_await f(x) would destroy x twice\nco_await std::move(task);")
probe(block_comment_names_a_call pass app/a.cpp "/* co_await f(x); */\nco_await std::move(task);")
probe(text_names_a_call pass tests/a.cpp "const char *s = \"co_await f(x)\";")
probe(identifier_holds_the_word pass app/a.cpp "int my_co_await_count = g(1);")

# Tasks built inside the co_await.
probe(free_call fail app/a.cpp "co_await f(x);")
probe(qualified_call fail app/a.cpp "co_await ApiServices::getProfile(true);")
probe(member_call fail app/a.cpp "co_await self->m_details->fetch(self->packageId);")
probe(call_on_named fail platform/a.cpp "co_await completer.future();")
probe(value_of_call fail app/a.cpp "const QVariant v = co_await showSheet(QStringLiteral(\"Save\"), titleOf(lesson));")
probe(call_over_lines fail app/a.cpp "co_await showSaveVideoSheet(\n    [self, lesson] { self->start(lesson); },\n    label);")
probe(lambda_called fail app/a.cpp "co_await [self]() -> QCoro::Task<> { co_return; }();")
probe(template_call fail app/a.cpp "co_await runOffThread<int>(work);")
probe(braced_temporary fail platform/a.cpp "co_await ReplyEnd { raw };")
probe(call_in_condition fail app/a.cpp "if (co_await confirm(title))\n    remove();")
probe(call_as_argument fail app/a.cpp "fresh.insert(id, co_await progressOf(package, id));")
probe(moved_then_called fail app/a.cpp "co_await std::move(task).then(next);")
probe(subscript fail app/a.cpp "co_await m_tasks[i];")
probe(in_a_test fail tests/a_test.cpp "co_await SecureStorageService::clearAll();")
probe(in_a_tool fail tools/a.cpp "co_await qCoro(reply).waitForFinished();")

file(REMOVE_RECURSE "${WORK}")
if(failures)
  message(FATAL_ERROR "the await check misjudged: ${failures}")
endif()
message("every probe judged as expected")
