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

# probe(<name> pass|fail <document text> [MKDIR <folders>...] [MOVE <from> <to>...] [WRITE <file> <text>...]):
# a small tree (the app's own layer, a feature, restapi/ with its replies, platform/state/, host/, tests/
# with a fuzz corpus, a layer check of three rows, a header and a source defining the seam's names),
# changed by MKDIR, MOVE and WRITE, with the document.
function(probe name expect document)
  cmake_parse_arguments(ARG "" "" "MKDIR;MOVE;WRITE" ${ARGN})
  set(root "${WORK}/${name}")
  file(REMOVE_RECURSE "${root}")
  file(MAKE_DIRECTORY "${root}/app/app" "${root}/app/feature/parts" "${root}/app/restapi/replies"
       "${root}/platform/state" "${root}/host" "${root}/tests/support" "${root}/tests/checks"
       "${root}/tests/fuzz/corpus")
  file(WRITE "${root}/app/feature/a.h"
       "#pragma once\nclass FeatureHost\n{\npublic:\n    void attach();\n};\nvoid installFeature();\n")
  file(WRITE "${root}/app/feature/a.cpp"
       "#include \"app/feature/a.h\"\n\nvoid FeatureHost::attach()\n{\n}\n\nvoid installFeature()\n{\n    setProperty(\"loadFailure\", true);\n}\n")
  file(WRITE "${root}/app/restapi/body_checks.h" "#pragma once\n")
  file(WRITE "${root}/app/restapi/body_checks.cpp" "\n")
  file(WRITE "${root}/app/restapi/replies/load_replies.h" "#pragma once\n")
  file(WRITE "${root}/platform/state/modal_block.h" "#pragma once\n")
  file(WRITE "${root}/tests/fuzz/corpus/0a1b" "seed\n")
  file(WRITE "${root}/tests/checks/layer_check.cmake"
       "set(may_app everything)\nset(may_feature platform)\nset(may_platform)\n")
  file(WRITE "${root}/docs/ARCHITECTURE.md" "${document}")
  foreach(folder IN LISTS ARG_MKDIR)
    file(MAKE_DIRECTORY "${root}/${folder}")
  endforeach()
  while(ARG_MOVE)
    list(POP_FRONT ARG_MOVE from to)
    file(RENAME "${root}/${from}" "${root}/${to}")
  endwhile()
  while(ARG_WRITE)
    list(POP_FRONT ARG_WRITE path content)
    file(WRITE "${root}/${path}" "${content}\n")
  endwhile()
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

set(folders "`app/app/`, `app/feature/`, `app/feature/parts/`, `restapi/`, `restapi/replies/`, `platform/`, \
`platform/state/`, `host/`, `tests/checks/`, `tests/support/`, `tests/fuzz/`, `tests/fuzz/corpus/`.\n")
set(files "`app/feature/a.h`, `restapi/body_checks.*`, `body_checks`, `platform/state/modal_block.*`, \
`restapi/replies/load_replies`, `load_replies.h`, `data/app.so`.\n")
set(rows "```\napp/app  -> everything\nfeature  -> platform\nplatform -> nothing\n```\n")
set(seams "## Seams\n\n`FeatureHost` with `FeatureHost::attach`, installed by `installFeature()` as `QObject` \
children; `co_await` is no name.\n\n## Rules\n\n`FeatureHost::attach()` marks `loadFailure`; `exec()`, `Qt::UserRole` \
and `QWidget::show` are Qt's.\n")
set(base "${folders}${files}${rows}${seams}")

probe(complete pass "${base}")
probe(corpus_inside_not_walked pass "${base}" MKDIR tests/fuzz/corpus/more)
probe(deeper_folder_named pass "${base}`app/feature/parts/deep/`\n" MKDIR app/feature/parts/deep)

# Folders.
probe(folder_missing fail "${files}${rows}${seams}")
probe(third_level_folder_appears fail "${base}" MKDIR app/feature/parts/deep)
probe(replies_folder_gains_a_folder fail "${base}" MKDIR app/restapi/replies/cached)
probe(names_a_gone_folder fail "${base}`app/old_feature/`\n")
probe(file_named_as_folder fail "${base}`app/feature/a.h/`\n")

# Paths, short forms, modules and bare file names.
probe(body_checks_renamed fail "${base}"
      MOVE app/restapi/body_checks.h app/restapi/whole_body.h app/restapi/body_checks.cpp app/restapi/whole_body.cpp)
probe(modal_block_renamed fail "${base}" MOVE platform/state/modal_block.h platform/state/overlay_block.h)
probe(load_replies_renamed fail "${base}" MOVE app/restapi/replies/load_replies.h app/restapi/replies/loads.h)
probe(names_a_gone_file fail "${base}`app/feature/gone.cpp`\n")
probe(names_a_gone_short_path fail "${base}`feature/gone.h`\n")
probe(bare_file_gone fail "${base}`gone.h`\n")
probe(bare_module_gone fail "${base}`gone_module`\n")

# Include rows.
probe(row_differs fail "${folders}${files}```\napp/app  -> everything\nfeature  -> platform engine\nplatform -> nothing\n```\n${seams}")
probe(row_missing fail "${folders}${files}```\napp/app  -> everything\nfeature  -> platform\n```\n${seams}")
probe(extra_row fail "${base}```\nwidget -> platform\n```\n")
probe(app_row_edited fail "${folders}${files}```\napp/app  -> feature platform\nfeature  -> platform\nplatform -> nothing\n```\n${seams}")
probe(app_row_missing fail "${folders}${files}```\nfeature  -> platform\nplatform -> nothing\n```\n${seams}")

# Names of the seams.
probe(seam_class_not_declared fail "${folders}${files}${rows}## Seams\n\n`GoneHost`\n")
probe(seam_function_not_declared fail "${folders}${files}${rows}## Seams\n\n`installGone()`\n")
probe(seam_member_not_declared fail "${folders}${files}${rows}## Seams\n\n`FeatureHost::detach`\n")
probe(no_seams_section fail "${folders}${files}${rows}")

# Names of code in any section.
probe(rules_name_not_defined fail "${base}\n## Tests\n\n`GoneHelper::settle`\n")
probe(rules_function_not_defined fail "${base}\n## Tests\n\n`waitForGone()`\n")
probe(forward_declaration_is_no_definition fail "${base}`Leftover`\n"
      WRITE app/feature/b.h "#pragma once\nclass Leftover;\nstruct Other;")
probe(class_with_its_body pass "${base}`Leftover`, `Leftover::chipLimit`\n"
      WRITE app/feature/b.h "#pragma once\nclass Leftover final : public Base\n{\n    static constexpr int chipLimit = 12;\n};")
probe(function_declared_without_body fail "${base}`orphan()`\n"
      WRITE app/feature/b.h "#pragma once\nvoid orphan();")
probe(function_defined_in_source pass "${base}`orphan(a, b)`\n"
      WRITE app/feature/b.h "#pragma once\nvoid orphan(int a, int b);"
      WRITE app/feature/b.cpp "void orphan(int a, int b)\n{\n}")
probe(property_gone fail "${base}`loadFailed`\n")
probe(setting_gone fail "${base}`KESTOVAR_GONE_BASE=1`\n")
probe(setting_read pass "${base}`KESTOVAR_API_BASE` and `-DKESTOVAR_BUILD_BENCH=ON`\n"
      WRITE app/feature/b.cpp "const QByteArray base = qgetenv(\"KESTOVAR_API_BASE\");"
      WRITE CMakeLists.txt "option(KESTOVAR_BUILD_BENCH \"benchmarks\" OFF)")

# Modules where the document places them.
set(placed "${folders}${rows}${seams}`restapi/replies/` holds `load_replies`.\n\n| folder | holds |\n|---|---|\n\
| `platform/state/` | `modal_block.h` |\n| `app/feature/` | `deep_part` |\n")
probe(placed_modules pass "${placed}" WRITE app/feature/parts/deep_part.h "#pragma once")
probe(module_moved_out_of_its_paragraph_folder fail "${placed}"
      WRITE app/feature/parts/deep_part.h "#pragma once"
      MOVE app/restapi/replies/load_replies.h app/feature/load_replies.h)
probe(file_moved_out_of_its_row_folder fail "${placed}"
      WRITE app/feature/parts/deep_part.h "#pragma once"
      MOVE platform/state/modal_block.h app/feature/modal_block.h)
probe(module_of_a_row_elsewhere fail "${placed}" WRITE app/restapi/deep_part.h "#pragma once")

# A test home for every feature of both layouts.
set(layouts "${base}`app/screen/`, `app/screen/chat/`, `app/desktop/`, `app/desktop/policy/`, `tests/app/`, \
`tests/app/screen/`, `tests/app/screen/chat/`, `tests/app/desktop/`, `tests/app/desktop/shell/`.\n\n")
set(features app/screen/chat app/desktop/policy tests/app/screen/chat tests/app/desktop/shell)
probe(feature_tests_in_a_row pass "${layouts}| feature | tests |\n|---|---|\n| `desktop/policy/` | `tests/app/desktop/shell/` |\n"
      MKDIR ${features})
probe(feature_named_beside_its_tests pass
      "${layouts}| folder | holds |\n|---|---|\n| `tests/app/desktop/` | `tests/app/desktop/shell/` (also `desktop/policy/`) |\n"
      MKDIR ${features})
probe(feature_without_tests fail "${layouts}" MKDIR ${features})
probe(feature_row_names_no_tests fail "${layouts}| feature | tests |\n|---|---|\n| `desktop/policy/` | the shell's |\n"
      MKDIR ${features})

# Short enough to read through.
string(REPEAT "A rule told in plain words. " 1100 filler)
probe(document_near_its_limit pass "${base}${filler}\n")
string(REPEAT "A rule told in plain words. " 1200 filler)
probe(document_over_its_limit fail "${base}${filler}\n")

file(REMOVE_RECURSE "${WORK}")
if(failures)
  message(FATAL_ERROR "the document check misjudged: ${failures}")
endif()
message("every probe judged as expected")
