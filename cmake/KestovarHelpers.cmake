# Collects the C++ sources below a folder. New files are picked up on the next build without
# editing a list (CONFIGURE_DEPENDS), so parallel work on separate folders never touches one file.
function(kestovar_collect_sources out_var)
  set(result)
  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
      "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.cpp"
      "${CMAKE_CURRENT_SOURCE_DIR}/${dir}/*.h")
    list(APPEND result ${found})
  endforeach()
  set(${out_var} ${result} PARENT_SCOPE)
endfunction()

# Precompiled headers: the Qt, QCoro and nlohmann-json headers most files include, parsed once per
# library instead of once per file: the app and platform libraries, and the test support library
# whose header every test executable reuses. Only headers from outside the tree, so an edit of our
# own headers never rebuilds them; ccache caches the header and the files built with it (scripts/env.sh
# sets the sloppiness it needs), also for a clean build in another clone. Off by default: with GCC 12
# and -g the 220 MB header made each file slower to build here (our own templates and coroutines
# are most of the work, not Qt's headers). Turn it on with -DKESTOVAR_PRECOMPILE_HEADERS=ON; the
# default build also shows an include a precompiled header would hide.
option(KESTOVAR_PRECOMPILE_HEADERS "Precompile the Qt, QCoro and nlohmann-json headers" OFF)
set(KESTOVAR_PRECOMPILED_HEADERS
  <algorithm> <functional> <memory> <optional> <stdexcept> <string> <vector>
  <QByteArray> <QDateTime> <QDebug> <QFile> <QHash> <QList> <QObject> <QPointer> <QString> <QStringList>
  <QTimer> <QUrl> <QVariant>
  <QColor> <QPainter> <QPixmap>
  <QAbstractButton> <QHBoxLayout> <QLabel> <QPushButton> <QScrollArea> <QVBoxLayout> <QWidget>
  <QNetworkAccessManager> <QNetworkReply> <QNetworkRequest>
  <QCoroTask>
  <nlohmann/json.hpp>)

# kestovar_precompile_headers(<target> [REUSE_FROM <other>]): the headers above for target, or the
# ones other built when both compile with the same flags (a test executable and the test support).
function(kestovar_precompile_headers target)
  cmake_parse_arguments(ARG "" "REUSE_FROM" "" ${ARGN})
  if(NOT KESTOVAR_PRECOMPILE_HEADERS)
    return()
  endif()
  if(ARG_REUSE_FROM)
    target_precompile_headers(${target} REUSE_FROM ${ARG_REUSE_FROM})
  else()
    target_precompile_headers(${target} PRIVATE ${KESTOVAR_PRECOMPILED_HEADERS})
  endif()
endfunction()

# kestovar_library_objects(<target>): how the app and platform objects are compiled. The same objects
# go into the program's module, which keeps them to itself (app/CMakeLists.txt), and into the tests'
# shared library, which exports them (tests/CMakeLists.txt): position-independent code with default
# visibility, and -fno-semantic-interposition so calls within a file stay direct and inlinable as
# they were with hidden symbols.
function(kestovar_library_objects target)
  set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  target_compile_options(${target} PRIVATE -fno-semantic-interposition)
endfunction()
