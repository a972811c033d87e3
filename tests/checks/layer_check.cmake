# The include directions of the repository (docs/ARCHITECTURE.md, "Layers"): every include of one of
# our files (quoted, or in angle brackets from the repository root) is mapped to its folder's layer and
# must point to a layer that layer may use; no two modules (a header with its source) may include each
# other through any chain; no widget class declared or made below the screens; no JSON decoded or
# taken apart in a widget's files (a class built on a Qt widget class or, through any chain, on one of
# ours; the files that declare it or define its members); no reply's "status_code" read outside restapi/ and
# models/; no thread or pool's work started outside platform/async/off_thread and the named thread places; no
# Retry-like control outside afterClick(), each on its own; and no source file loose at the desktop root.
# Run as: cmake -DROOT=<repository> -P layer_check.cmake
# With -DPROBE=ON the named exceptions are left out (the probe trees of layer_check_probes.cmake).

cmake_minimum_required(VERSION 3.25)

if(NOT ROOT)
  message(FATAL_ERROR "usage: cmake -DROOT=<repository> -P layer_check.cmake")
endif()

# What each layer may include besides itself (docs/ARCHITECTURE.md, "Layers"). The app's own layer is
# the folder app/app.
set(may_app everything)
set(may_desktop screen widget controller services restapi models theme context platform)
set(may_screen widget controller services restapi models theme context platform)
set(may_widget theme controller models context platform)
set(may_controller services restapi models context platform)
set(may_services restapi models context platform)
set(may_restapi models context platform)
set(may_models platform)
set(may_theme context platform)
set(may_context platform engine)
# The program, the engine library and the platform layers.
set(may_host engine)
set(may_engine)
set(may_platform)
set(layers app desktop screen widget controller services restapi models theme context host engine platform)

# Allowed exceptions, by file: "<including file> -> <included file>" then the reason. An excepted
# edge counts neither for the layers nor for the cycles. "pending:" entries name edges that work
# under way removes; delete them with it.
set(exceptions
  "app/models/chat/chatmodels.cpp -> app/restapi/api_url.h"
  "a chat record resolves its media addresses with resolveMediaUrl"
)
# Files outside restapi/ and models/ that may name "status_code": they write it, never read it.
set(status_code_writers
  "app/services/app_analytics_service.cpp"
  "an analytics event names the status code it reports"
  "app/services/community_service.cpp"
  "the community service builds the envelope of a reply that held no JSON"
)
# Long-lived threads with an event loop (or a queue) of their own, and why; docs/ARCHITECTURE.md names
# each. Everything else goes off the window's thread through platform/async/off_thread.h.
set(thread_places
  "app/desktop/media/downloads/download_transfer.cpp"
  "a transfer's network reply and file live on a thread of their own for the whole download"
  "app/desktop/media/downloads/video_thumbnailer.cpp"
  "the frame grabber's player lives on a thread of its own"
  "platform/media/qtmedia/qt_pdf_pages.cpp"
  "the PDF document renders its pages on a thread of its own"
  "platform/storage/preferences.cpp"
  "the store's SQLite connection writes on the one thread that opened it"
)
# Widget files (a file whose module declares a widget class) that may take JSON apart themselves, and
# why. None may: a screen gets records from a reader in a rules or model file, never the reply's tree.
set(json_decoders)
# Makers of a Retry-like control that run its action through afterClick() themselves: "<file>|<call>" then
# why. A use in that file handing its label to that call counts as going through afterClick().
set(retry_makers
  "app/screen/buy/buy_dialogs.cpp|openOutcome"
  "the payment dialogs' maker runs its second action through afterClick(navigator, …)"
)
if(PROBE)
  set(retry_makers)
  set(exceptions)
  set(status_code_writers)
  set(json_decoders)
  set(thread_places)
endif()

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

set(globs)
foreach(top app host engine platform)
  list(APPEND globs "${ROOT}/${top}/*.h" "${ROOT}/${top}/*.cpp")
endforeach()
file(GLOB_RECURSE sources RELATIVE "${ROOT}" ${globs})
list(SORT sources)

set(excepted)
list(LENGTH exceptions count)
if(count GREATER 0)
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
endif()
set(decoders)
list(LENGTH json_decoders decoder_count)
if(decoder_count GREATER 0)
  math(EXPR last "${decoder_count} - 1")
  foreach(i RANGE 0 ${last} 2)
    list(GET json_decoders ${i} decoder)
    list(APPEND decoders "${decoder}")
  endforeach()
endif()
set(writers)
list(LENGTH status_code_writers writer_count)
if(writer_count GREATER 0)
  math(EXPR last "${writer_count} - 1")
  foreach(i RANGE 0 ${last} 2)
    list(GET status_code_writers ${i} writer)
    list(APPEND writers "${writer}")
  endforeach()
endif()

set(makers)
list(LENGTH retry_makers maker_count)
if(maker_count GREATER 0)
  math(EXPR last "${maker_count} - 1")
  foreach(i RANGE 0 ${last} 2)
    list(GET retry_makers ${i} maker)
    list(APPEND makers "${maker}")
    string(REPLACE "|" ";" pair "${maker}")
    list(GET pair 0 maker_file)
    if(NOT EXISTS "${ROOT}/${maker_file}")
      message(SEND_ERROR "Retry maker names a file that is gone: ${maker_file}")
    endif()
  endforeach()
endif()
set(used_makers)

set(places)
set(used_places)
list(LENGTH thread_places place_count)
if(place_count GREATER 0)
  math(EXPR last "${place_count} - 1")
  foreach(i RANGE 0 ${last} 2)
    list(GET thread_places ${i} place)
    list(APPEND places "${place}")
    get_filename_component(place_name "${place}" NAME)
    if(EXISTS "${ROOT}/docs/ARCHITECTURE.md")
      file(READ "${ROOT}/docs/ARCHITECTURE.md" document)
      string(FIND "${document}" "${place_name}" named)
      if(named LESS 0)
        message(SEND_ERROR "thread place not named in docs/ARCHITECTURE.md: ${place}")
      endif()
    endif()
  endforeach()
endif()
set(violations)
set(used_exceptions)
set(used_decoders)

# Qt's widget classes by the way they are named (QWidget, QFrame, QAbstractButton, QScrollBar, QTextBrowser…).
set(qt_widget_base "Q[A-Za-z]*(Widget|Dialog|Frame|Label|Button|Edit|Browser|Area|View|Box|Bar|Menu|Window|Slider|Splitter)")
# Every class head of the tree: "<class>|<base>" for each of its bases. A class is a widget when one of
# its bases is a Qt widget class or, through any chain, a widget class of our own (a screen built on
# CatalogueFrame, a dialog on DesktopDialogPanel).
set(class_bases)
set(widget_classes)
foreach(source IN LISTS sources)
  file(READ "${ROOT}/${source}" text)
  string(REGEX REPLACE "//[^\n]*" "" code "${text}")
  string(REGEX REPLACE "[ \t\r\n]+" " " flat "${code}")
  string(REGEX MATCHALL "(class|struct) [A-Za-z_][A-Za-z_0-9]*( final)? ?: ?[^:;{][^;{]*[{]" heads "${flat}")
  foreach(head IN LISTS heads)
    string(REGEX REPLACE "^(class|struct) ([A-Za-z_][A-Za-z_0-9]*).*" "\\2" name "${head}")
    list(APPEND home_${name} "${source}")
    string(REGEX REPLACE "^[^:]*: ?([^{]*)[{]$" "\\1" bases "${head}")
    string(REPLACE "," ";" bases "${bases}")
    foreach(base IN LISTS bases)
      string(STRIP "${base}" base)
      while(base MATCHES "^(public|protected|private|virtual) ")
        string(REGEX REPLACE "^[a-z]+ " "" base "${base}")
      endwhile()
      string(REGEX REPLACE "[ <].*$" "" base "${base}")
      string(REGEX REPLACE "^.*::" "" base "${base}")
      if(base MATCHES "^${qt_widget_base}$")
        list(APPEND widget_classes "${name}")
      elseif(NOT base STREQUAL "")
        list(APPEND class_bases "${name}|${base}")
      endif()
    endforeach()
  endforeach()
endforeach()
list(REMOVE_DUPLICATES widget_classes)
set(grown TRUE)
while(grown)
  set(grown FALSE)
  set(left)
  foreach(pair IN LISTS class_bases)
    string(REPLACE "|" ";" parts "${pair}")
    list(GET parts 0 name)
    list(GET parts 1 base)
    if(name IN_LIST widget_classes)
      continue()
    endif()
    if(base IN_LIST widget_classes)
      list(APPEND widget_classes "${name}")
      set(grown TRUE)
    else()
      list(APPEND left "${pair}")
    endif()
  endforeach()
  set(class_bases ${left})
endwhile()
# Widget files: the modules (a header with its source) that declare a widget class, and every source
# that defines a widget class's members (a screen's methods split over files of their own).
set(widget_modules)
set(widget_sources)
foreach(source IN LISTS sources)
  file(READ "${ROOT}/${source}" text)
  string(REGEX REPLACE "//[^\n]*" "" code "${text}")
  string(REGEX REPLACE "[ \t\r\n]+" " " flat "${code}")
  string(REGEX REPLACE "\\.(h|cpp)$" "" module "${source}")
  string(REGEX MATCHALL "(class|struct) [A-Za-z_][A-Za-z_0-9]*( final)? ?: ?[^:;{]" heads "${flat}")
  foreach(head IN LISTS heads)
    string(REGEX REPLACE "^(class|struct) ([A-Za-z_][A-Za-z_0-9]*).*" "\\2" name "${head}")
    if(name IN_LIST widget_classes)
      list(APPEND widget_modules "${module}")
      break()
    endif()
  endforeach()
  # Definitions start a line: "<return type> Class::member(" or "Class::Class(", of a widget class this
  # file declares or includes the declaration of (names of classes are not unique across the tree).
  string(REGEX MATCHALL "#[ \t]*include[ \t]*\"[^\"]+\"" includes "${code}")
  string(REGEX REPLACE "#[ \t]*include[ \t]*\"([^\"]+)\"" "\\1" includes "${includes}")
  string(REGEX MATCHALL "\n[A-Za-z_][^\n;(]*[^A-Za-z_0-9:]?([A-Za-z_][A-Za-z_0-9]*)::~?[A-Za-z_][A-Za-z_0-9]* ?\\(" definitions "\n${code}")
  foreach(definition IN LISTS definitions)
    string(REGEX REPLACE "^.*[^A-Za-z_0-9:]([A-Za-z_][A-Za-z_0-9]*)::~?[A-Za-z_][A-Za-z_0-9]* ?\\($" "\\1" owner "${definition}")
    string(REGEX REPLACE "^\n([A-Za-z_][A-Za-z_0-9]*)::~?[A-Za-z_][A-Za-z_0-9]* ?\\($" "\\1" owner "${owner}")
    if(NOT owner IN_LIST widget_classes)
      continue()
    endif()
    set(declared FALSE)
    foreach(home IN LISTS home_${owner})
      if(home STREQUAL source)
        set(declared TRUE)
      endif()
      foreach(included IN LISTS includes)
        if(home STREQUAL included OR home MATCHES "/${included}$")
          set(declared TRUE)
        endif()
      endforeach()
    endforeach()
    if(declared)
      list(APPEND widget_sources "${source}")
      break()
    endif()
  endforeach()
endforeach()
foreach(source IN LISTS sources)
  file(READ "${ROOT}/${source}" text)
  string(REGEX REPLACE "//[^\n]*" "" code "${text}")
  string(REGEX REPLACE "[ \t\r\n]+" " " flat "${code}")
  string(REGEX REPLACE "\\.(h|cpp)$" "" module "${source}")
  # Controllers and services hold no widget of their own, neither declared nor made: the screens show
  # what they ask for, and build what is shown (a dialog the lower layer shows comes from a factory).
  if(source MATCHES "^app/(controller|services|restapi|models|context)/")
    if(module IN_LIST widget_modules)
      list(APPEND violations "widget outside the screens: ${source} declares one")
    endif()
    if(flat MATCHES "(new |make_unique<|make_shared<)${qt_widget_base}[^A-Za-z_0-9]"
        OR flat MATCHES "[^A-Za-z_0-9:]${qt_widget_base} [A-Za-z_][A-Za-z_0-9]* ?[({;]")
      list(APPEND violations "widget made outside the screens: ${source} makes one")
    endif()
  endif()
  # A screen gets records from a reader, never a reply's JSON tree to take apart itself: no decoding,
  # no envelope, and none of the calls that read a JSON value (members, lookups, type tests, get<>).
  if(source MATCHES "^app/" AND (module IN_LIST widget_modules OR source IN_LIST widget_sources)
      AND (flat MATCHES "(decodeBody|decodeEnvelope|parseJson|json::parse|Json::parse|objectIn|objectFromBytes|valueFromText) ?\\("
        OR flat MATCHES "\\.envelope ?\\( ?\\)"
        OR flat MATCHES "(JsonRecord::[A-Za-z]+|[^A-Za-z_0-9]member) ?\\("
        OR flat MATCHES "\\.(at|value|find|contains|count) ?\\( ?\""
        OR flat MATCHES "\\[ ?\"[^\"]*\" ?\\]"
        OR flat MATCHES "is_(array|object|string|number|boolean|null|discarded|primitive|structured)(_integer|_unsigned|_float)? ?\\( ?\\)"
        OR flat MATCHES "\\.get ?<"))
    if(source IN_LIST decoders)
      list(APPEND used_decoders "${source}")
    else()
      list(APPEND violations "JSON read in a widget file, move the read to a rules or model file: ${source}")
    endif()
  endif()
  # Off the window's thread there is one door, platform/async/off_thread: its pools are the program's
  # own (Qt's painting waits on the global one). Elsewhere no QtConcurrent call, no QThreadPool made,
  # held or started, no QThread made or subclassed, no std::thread, std::jthread or std::async; a
  # long-lived thread with an event loop of its own only in a named place.
  if(NOT source MATCHES "^platform/async/off_thread\\.(h|cpp)$")
    string(REGEX REPLACE "#[ \t]*include[^\n]*" "" threaded "${code}")
    string(REGEX REPLACE "[ \t\r\n]+" " " threaded "${threaded}")
    set(thread_forms)
    if(threaded MATCHES "QtConcurrent ?:: ?[A-Za-z]+ ?\\(")
      list(APPEND thread_forms "QtConcurrent")
    endif()
    if(threaded MATCHES "(globalInstance ?\\( ?\\) ?(->|\\.) ?(start|tryStart)|[^A-Za-z_0-9]tryStart) ?\\("
        OR threaded MATCHES "= ?QThreadPool ?:: ?globalInstance ?\\( ?\\) ?;")
      list(APPEND thread_forms "a start on a QThreadPool")
    endif()
    if(threaded MATCHES "(^|[^A-Za-z_0-9:])QThreadPool ?([*&] ?)?[A-Za-z_(]"
        OR threaded MATCHES "(new |< ?)QThreadPool[^A-Za-z_0-9:]")
      list(APPEND thread_forms "a QThreadPool")
    endif()
    if(threaded MATCHES "(new |make_(unique|shared) ?< ?)QThread[^A-Za-z_0-9:]"
        OR threaded MATCHES "(^|[^A-Za-z_0-9:])QThread [A-Za-z_][A-Za-z_0-9]* ?[;({]"
        OR threaded MATCHES "public QThread[^A-Za-z_0-9]"
        OR threaded MATCHES "QThread ?:: ?create ?[(<]")
      list(APPEND thread_forms "a QThread")
    endif()
    if(threaded MATCHES "std ?:: ?j?thread[^A-Za-z_0-9:]" OR threaded MATCHES "std ?:: ?async ?\\(")
      list(APPEND thread_forms "a std thread")
    endif()
    if(thread_forms)
      if(source IN_LIST places)
        list(APPEND used_places "${source}")
      else()
        list(JOIN thread_forms ", " forms)
        list(APPEND violations
          "work started off the door (${forms}), use runOffThread, startOffThread or freeOffThread: ${source}")
      endif()
    endif()
  endif()
  # A Retry-like control ("Retry", "Try again", "Reload") runs its reload once the click is over, while the
  # screen that asked lives. Each use on its own: the statement that names it goes through afterClick() or
  # a DeferredRetry (one the file or its header declares, or makes with afterClick), or makes a control
  # whose connect does; or it hands the label to a maker named below that does so itself.
  if(source MATCHES "^app/" AND code MATCHES "\"(Retry|Try again|Reload)\"")
    set(declared_text "${flat}")
    if(source MATCHES "\\.cpp$" AND EXISTS "${ROOT}/${module}.h")
      file(READ "${ROOT}/${module}.h" header)
      string(REGEX REPLACE "//[^\n]*" "" header "${header}")
      string(REGEX REPLACE "[ \t\r\n]+" " " header "${header}")
      string(APPEND declared_text " ${header}")
    endif()
    set(deferred afterClick DeferredRetry)
    string(REGEX MATCHALL "DeferredRetry>? ?&?&? ?[A-Za-z_][A-Za-z_0-9]*" names "${declared_text}")
    string(REGEX MATCHALL "[A-Za-z_][A-Za-z_0-9]* ?= ?afterClick ?\\(" made "${declared_text}")
    foreach(name IN LISTS names made)
      string(REGEX REPLACE "^DeferredRetry>? ?&?&? ?" "" name "${name}")
      string(REGEX REPLACE " ?= ?afterClick ?\\($" "" name "${name}")
      list(APPEND deferred "${name}")
    endforeach()
    list(REMOVE_DUPLICATES deferred)
    list(JOIN deferred "|" deferred)
    set(through "(^|[^A-Za-z_0-9])(${deferred})([^A-Za-z_0-9]|$)")
    string(REGEX MATCHALL "[^;{}]*\"(Retry|Try again|Reload)\"[^;]*" uses "${flat}")
    foreach(use IN LISTS uses)
      # The control a statement makes or names ("retry = make(…)", "retry->set…(…)"): its own name is
      # no DeferredRetry, what it is given or connected to may be.
      set(control "")
      set(given "${use}")
      if(use MATCHES "^ *([A-Za-z_][A-Za-z_0-9:<>]*( ?[*&] ?| ))?([A-Za-z_][A-Za-z_0-9]*) ?= ?[^=]")
        set(control "${CMAKE_MATCH_3}")
        string(REGEX REPLACE "^[^=]*= ?" "" given "${use}")
      elseif(use MATCHES "^ *([A-Za-z_][A-Za-z_0-9]*) ?(->|\\.)")
        set(control "${CMAKE_MATCH_1}")
        string(REGEX REPLACE "^ *[A-Za-z_][A-Za-z_0-9]* ?(->|\\.)" "" given "${use}")
      endif()
      if(given MATCHES "${through}")
        continue()
      endif()
      if(NOT control STREQUAL "")
        string(REGEX MATCHALL "connect ?\\( ?${control} ?,[^;]*" connects "${flat}")
        set(connected FALSE)
        foreach(connect IN LISTS connects)
          string(REGEX REPLACE "^connect ?\\( ?${control} ?," "" connect "${connect}")
          if(connect MATCHES "${through}")
            set(connected TRUE)
          elseif(connect MATCHES ", ?&([A-Za-z_][A-Za-z_0-9:]*) ?\\)? ?$")
            # The click emits a signal of the file's, itself connected through afterClick().
            set(relay "${CMAKE_MATCH_1}")
            string(REGEX MATCHALL "connect ?\\([^;]*&${relay} ?,[^;]*" relays "${flat}")
            foreach(onward IN LISTS relays)
              string(REGEX REPLACE "^.*&${relay} ?," "" onward "${onward}")
              if(onward MATCHES "${through}")
                set(connected TRUE)
              endif()
            endforeach()
          endif()
        endforeach()
        if(connected)
          continue()
        endif()
      endif()
      set(made_by_maker FALSE)
      foreach(maker IN LISTS makers)
        string(REPLACE "|" ";" pair "${maker}")
        list(GET pair 0 maker_file)
        list(GET pair 1 maker_call)
        if(source STREQUAL maker_file AND use MATCHES "(^|[^A-Za-z_0-9])${maker_call} ?\\(")
          set(made_by_maker TRUE)
          list(APPEND used_makers "${maker}")
        endif()
      endforeach()
      if(made_by_maker)
        continue()
      endif()
      string(REGEX MATCH "\"(Retry|Try again|Reload)\"" label "${use}")
      string(STRIP "${use}" shown)
      string(SUBSTRING "${shown}" 0 100 shown)
      list(APPEND violations "a ${label} that does not run through afterClick(): ${source}: ${shown}")
    endforeach()
  endif()
  # The desktop layout keeps one folder per feature: no source file loose at its root.
  if(source MATCHES "^app/desktop/[^/]+$")
    list(APPEND violations "source file at the desktop root, move it into its feature's folder: ${source}")
  endif()
  # A reply's status code is read through the rules of restapi/replies/.
  if(NOT source MATCHES "^app/(restapi|models)/" AND code MATCHES "\"status_code\"")
    if(source IN_LIST writers)
      list(APPEND used_writers "${source}")
    else()
      list(APPEND violations "status_code read outside restapi/ and models/: ${source}")
    endif()
  endif()
endforeach()

# ---- Lists read through one door ----
# A reply's list is read through LoadReplies::listIn / LoadReplies::listAt, or a controller's
# ControllerSupport::readListOffThread: a missing or null list is an empty one, a list of another shape
# a failed load with Retry. No reader turns a value that is not a list into an empty list by itself: a
# ternary on is_array(), or an early return of an empty list (a name or {}) after an is_array() test.
# Files that may, and why.
set(empty_list_readers
  "app/services/attempt_draft.cpp"
  "a draft of the student's own answers kept on disk, not a reply"
  "app/screen/social/social_feed.cpp"
  "the outside social feed's posts: a feed that does not read leaves the optional rail out"
  "app/screen/home/drawer_menu_service.cpp"
  "the drawer's extra menu entries: without them the drawer keeps its own entries"
  "app/restapi/replies/api_replies.cpp"
  "the marquee's texts: without them the marquee is not shown"
  "app/screen/doubts/doubt_thread_rules.cpp"
  "ApiServices::loadDoubtThread fails a thread whose messages are of another shape before it is read"
  "app/desktop/online_tests/test_detail_rules.cpp"
  "ApiLeaderboardLoad fails a board whose rows are of another shape before it is read"
  "app/controller/homecontroller/homecontroller.cpp"
  "the home's test-batch groups inside a feed that was read: a group row of another shape is left out"
  "app/desktop/online_tests/result/result_rank_rules.cpp"
  "pending: the desktop result's top ten reads a board of another shape as none"
)
if(PROBE)
  set(empty_list_readers)
endif()
set(list_door_readers)
set(list_door_used)
list(LENGTH empty_list_readers list_door_count)
if(list_door_count GREATER 0)
  math(EXPR last "${list_door_count} - 1")
  foreach(i RANGE 0 ${last} 2)
    list(GET empty_list_readers ${i} reader)
    list(APPEND list_door_readers "${reader}")
  endforeach()
endif()
foreach(source IN LISTS sources)
  # Records' own lenient readers take what comes; the door itself is the one place that reads a list.
  if(NOT source MATCHES "^app/" OR source MATCHES "^app/models/" OR source STREQUAL "app/restapi/replies/load_replies.cpp")
    continue()
  endif()
  file(READ "${ROOT}/${source}" text)
  string(REGEX REPLACE "//[^\n]*" "" code "${text}")
  string(REGEX REPLACE "[ \t\r\n]+" " " flat "${code}")
  # A CMake list is split at semicolons: the statement ends are marked otherwise first.
  string(REPLACE ";" "<end>" flat "${flat}")
  string(REGEX MATCHALL "is_array ?\\( ?\\) ?(\\?|\\) ?return ?(\\{ ?\\}|[a-z][A-Za-z_0-9]*) ?<end>)" reads "${flat}")
  set(empties)
  foreach(read IN LISTS reads)
    if(NOT read MATCHES "return ?(false|true|nullptr) ?<end>")
      list(APPEND empties "${read}")
    endif()
  endforeach()
  if(empties)
    if(source IN_LIST list_door_readers)
      list(APPEND list_door_used "${source}")
    else()
      list(APPEND violations "a list of another shape read as an empty list, read it through LoadReplies::listIn or listAt: ${source}")
    endif()
  endif()
endforeach()
foreach(reader IN LISTS list_door_readers)
  if(NOT reader IN_LIST list_door_used)
    message(SEND_ERROR "empty-list exception no longer needed, delete it: ${reader}")
  endif()
endforeach()
# ---- end of lists read through one door ----

set(modules)
foreach(source IN LISTS sources)
  get_filename_component(dir "${source}" DIRECTORY)
  string(REGEX REPLACE "\\.(h|cpp)$" "" module "${source}")
  list(APPEND modules "${module}")
  layer_of("${source}" from_layer)
  file(STRINGS "${ROOT}/${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*(\"[^\"]+\"|<(app|host|engine|platform)/[^>]+>)")
  foreach(line IN LISTS lines)
    if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*<([^>]+)>")
      # Angle brackets name a file from the repository root.
      set(included "${CMAKE_MATCH_1}")
      set(candidate "${ROOT}/${included}")
      if(NOT EXISTS "${candidate}")
        continue()
      endif()
    else()
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*" "\\1" included "${line}")
      # A relative include resolves next to the file first, then from the repository root.
      get_filename_component(candidate "${ROOT}/${dir}/${included}" ABSOLUTE)
      if(NOT EXISTS "${candidate}")
        set(candidate "${ROOT}/${included}")
        if(NOT EXISTS "${candidate}")
          continue() # generated (moc) or outside the repository
        endif()
      endif()
    endif()
    file(RELATIVE_PATH target "${ROOT}" "${candidate}")
    if("${source}|${target}" IN_LIST excepted)
      list(APPEND used_exceptions "${source}|${target}")
      continue()
    endif()
    layer_of("${target}" to_layer)
    # Inside desktop/: the shell sits on top. Its shared components include nothing else of it, and
    # only app/app and the shell's own pages include the rest.
    if(target MATCHES "^app/desktop/shell/" AND NOT target MATCHES "^app/desktop/shell/components/")
      if(source MATCHES "^app/desktop/shell/components/")
        list(APPEND violations "shell components include the shell: ${source} includes ${target}")
      elseif(NOT source MATCHES "^app/desktop/shell/" AND NOT from_layer STREQUAL "app")
        list(APPEND violations "only the shell and app/app include the shell: ${source} includes ${target}")
      endif()
    endif()
    # Inside screen/: the home is the phone's shell, opened only by app/app; the shared phone parts of
    # screen/common/ include no feature; and feature folders include each other one way at most.
    if(target MATCHES "^app/screen/home/" AND NOT source MATCHES "^app/screen/home/" AND NOT from_layer STREQUAL "app")
      list(APPEND violations "only app/app includes the phone home: ${source} includes ${target}")
    endif()
    if(source MATCHES "^app/screen/common/" AND target MATCHES "^app/screen/([^/]+)/" AND NOT CMAKE_MATCH_1 STREQUAL "common")
      list(APPEND violations "screen/common includes a feature: ${source} includes ${target}")
    endif()
    if(source MATCHES "^app/screen/([^/]+)/")
      set(from_feature "${CMAKE_MATCH_1}")
      if(target MATCHES "^app/screen/([^/]+)/" AND NOT CMAKE_MATCH_1 STREQUAL from_feature
          AND NOT from_feature STREQUAL "common" AND NOT CMAKE_MATCH_1 STREQUAL "common")
        set(to_feature "${CMAKE_MATCH_1}")
        if(NOT DEFINED feature_edge_${from_feature}_${to_feature})
          set(feature_edge_${from_feature}_${to_feature} "${source} includes ${target}")
          list(APPEND feature_edges "${from_feature}|${to_feature}")
        endif()
      endif()
    endif()
    if(NOT from_layer STREQUAL to_layer AND NOT "everything" IN_LIST may_${from_layer})
      if(NOT to_layer IN_LIST may_${from_layer})
        list(APPEND violations "include ${from_layer} -> ${to_layer}: ${source} includes ${target}")
      endif()
    endif()
    string(REGEX REPLACE "\\.(h|cpp)$" "" target_module "${target}")
    if(target_module MATCHES "^(app|host|engine|platform)/" AND NOT target_module STREQUAL module)
      list(APPEND out_${module} "${target_module}")
      set(via_${module}_${target_module} "${source} includes ${target}")
    endif()
  endforeach()
endforeach()
list(REMOVE_DUPLICATES modules)
foreach(edge IN LISTS feature_edges)
  string(REPLACE "|" ";" pair "${edge}")
  list(GET pair 0 from_feature)
  list(GET pair 1 to_feature)
  if(from_feature STRLESS to_feature AND DEFINED feature_edge_${to_feature}_${from_feature})
    list(APPEND violations "phone features ${from_feature} and ${to_feature} include each other: \
${feature_edge_${from_feature}_${to_feature}}, and ${feature_edge_${to_feature}_${from_feature}}")
  endif()
endforeach()

# An exception that no longer matches anything is stale.
foreach(edge IN LISTS excepted)
  if(NOT edge IN_LIST used_exceptions)
    string(REPLACE "|" " -> " shown "${edge}")
    message(SEND_ERROR "exception no longer needed, delete it: ${shown}")
  endif()
endforeach()
foreach(decoder IN LISTS decoders)
  if(NOT decoder IN_LIST used_decoders)
    message(SEND_ERROR "JSON exception no longer needed, delete it: ${decoder}")
  endif()
endforeach()
foreach(maker IN LISTS makers)
  if(NOT maker IN_LIST used_makers)
    message(SEND_ERROR "Retry maker no longer needed, delete it: ${maker}")
  endif()
endforeach()
foreach(place IN LISTS places)
  if(NOT place IN_LIST used_places)
    message(SEND_ERROR "thread place no longer starts a thread, delete it: ${place}")
  endif()
endforeach()
foreach(writer IN LISTS writers)
  if(NOT writer IN_LIST used_writers)
    message(SEND_ERROR "status_code exception no longer needed, delete it: ${writer}")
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
  message("forbidden: ${violation}")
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
list(LENGTH decoders decoder_count)
message("layers hold: ${file_count} files, ${exception_count} named exceptions, ${decoder_count} widget files reading JSON")
