# Runs layer_check.cmake over small probe trees: each row a few files, and whether the check must hold
# (pass) or fail. Run as: cmake -DCHECK=<layer_check.cmake> -DWORK=<scratch folder> -P layer_check_probes.cmake

cmake_minimum_required(VERSION 3.25)

if(NOT CHECK OR NOT WORK)
  message(FATAL_ERROR "usage: cmake -DCHECK=<layer_check.cmake> -DWORK=<folder> -P layer_check_probes.cmake")
endif()

# A folder of this run's own: suites run side by side from one build share WORK.
string(RANDOM LENGTH 12 run)
set(WORK "${WORK}/${run}")

set(failures)

# probe(<name> pass|fail <path> <text> [<path> <text>]...): writes the files into a tree of their own
# and runs the check over it.
function(probe name expect)
  set(root "${WORK}/${name}")
  file(REMOVE_RECURSE "${root}")
  math(EXPR last "${ARGC} - 1")
  foreach(i RANGE 2 ${last} 2)
    math(EXPR j "${i} + 1")
    file(WRITE "${root}/${ARGV${i}}" "${ARGV${j}}\n")
  endforeach()
  execute_process(COMMAND "${CMAKE_COMMAND}" -DROOT=${root} -DPROBE=ON -P "${CHECK}"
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

set(h "#pragma once")

# Allowed edges.
probe(screen_uses_widget pass
  app/screen/a.cpp "#include \"app/widget/b.h\"" app/widget/b.h "${h}")
probe(host_uses_engine pass
  host/a.cpp "#include <engine/b.h>" engine/b.h "${h}")
probe(context_uses_engine pass
  app/context/a.h "#include \"engine/b.h\"" engine/b.h "${h}")
probe(relative_inside_layer pass
  app/models/a.cpp "#include \"b.h\"" app/models/b.h "${h}")
probe(controller_holds_qobject pass
  app/controller/a.h "class A\n    : public QObject\n{\n};")
probe(restapi_reads_status_code pass
  app/restapi/a.cpp "int a = json[\"status_code\"];")
probe(pushed_screen_uses_components pass
  app/desktop/online_tests/a.cpp "#include \"app/desktop/shell/components/b.h\""
  app/desktop/shell/components/b.h "${h}")
probe(shell_page_uses_shell pass
  app/desktop/shell/search/a.cpp "#include \"app/desktop/shell/desktop_shell.h\""
  app/desktop/shell/desktop_shell.h "${h}")
probe(desktop_feature_folder pass
  app/desktop/reviews/a.cpp "#include \"app/screen/b.h\"" app/screen/b.h "${h}")
probe(app_opens_shell pass
  app/app/a.cpp "#include \"app/desktop/shell/desktop_shell.h\"" app/desktop/shell/desktop_shell.h "${h}")
probe(app_opens_phone_home pass
  app/app/a.cpp "#include \"app/screen/home/b.h\"" app/screen/home/b.h "${h}")
probe(home_uses_common pass
  app/screen/home/a.cpp "#include \"app/screen/common/b.h\"" app/screen/common/b.h "${h}")
probe(feature_uses_kit_one_way pass
  app/screen/chat/a.cpp "#include \"app/screen/paid_courses/b.h\"" app/screen/paid_courses/b.h "${h}")
probe(restapi_shows_a_made_dialog pass
  app/restapi/a.cpp "void show(Factory make) {\n    QWidget *dialog = make();\n    dialog->findChild<QPushButton *>();\n}")
probe(screen_makes_widget pass
  app/screen/a.cpp "auto *button = new QPushButton(QStringLiteral(\"Sign in\"));")
probe(reader_beside_screen_decodes pass
  app/screen/a.h "class A : public QWidget {};" app/screen/a_rules.cpp "const Json &body = reply.decodeBody();")
probe(frees_through_the_door pass
  app/controller/a.cpp "freeOffThread(std::exchange(list, std::move(fresh)));"
  app/app/b.cpp "QThreadPool::globalInstance()->setExpiryTimeout(2000);")
probe(widget_file_hands_reply_to_reader pass
  app/screen/a.h "class A : public QWidget {};"
  app/screen/a.cpp "const Join join = LiveClassRules::readJoin(reply);\nif (m_answers.value(key).isEmpty()) return;\nJson answers = Json::object();"
  app/screen/a_rules.cpp "const Json &body = reply.envelope();\nif (body.is_object()) return body.at(\"data\");")
probe(own_widget_base_hands_reply_to_reader pass
  app/widget/frame.h "class Frame : public QWidget {};"
  app/screen/a.h "class A : public Frame {};"
  app/screen/a.cpp "const Reading reading = ARules::readReply(reply);"
  app/screen/a_rules.cpp "const Json &body = reply.envelope();\nif (body.is_object()) return body.at(\"data\");")
probe(record_named_like_a_widget_reads_json pass
  app/screen/profile.h "class Profile : public QWidget {};"
  app/models/profile_model.h "struct Profile {\n    static Profile fromJson(const Json &json);\n};"
  app/models/profile_model.cpp "#include \"app/models/profile_model.h\"\nProfile Profile::fromJson(const Json &json)\n{\n    return { json.at(\"name\") };\n}")
probe(comment_names_status_code pass
  app/screen/a.cpp "// the reply's status_code decides")
probe(retry_after_click pass
  app/screen/a.cpp "auto *retry = new QPushButton(QStringLiteral(\"Retry\"));\nconnect(retry, &QPushButton::clicked, this, afterClick(this, [this] { load(); }));")
probe(try_again_made_with_after_click pass
  app/desktop/x/a.cpp "state = new Panel(QStringLiteral(\"Could not load\"), words, QStringLiteral(\"Try again\"),\n    afterClick(this, [this] { load(); }), this);")
probe(reload_handed_a_deferred_retry pass
  app/screen/a.cpp "auto *reload = new BarIcon(icon, QStringLiteral(\"Reload\"), afterClick(this, [this] { reload(); }));")
probe(retry_connected_to_a_deferred_parameter pass
  app/widget/a.h "class Strip : public QWidget {\npublic:\n    Strip(DeferredRetry retry);\n};"
  app/widget/a.cpp "Strip::Strip(DeferredRetry retry)\n{\n    auto *button = new QPushButton(QStringLiteral(\"Retry\"), this);\n    button->setAccessibleName(QStringLiteral(\"Retry\"));\n    connect(button, &QPushButton::clicked, this, std::move(retry));\n}")
probe(retry_relayed_through_a_signal_after_click pass
  app/desktop/x/a.cpp "m_retry = make(QStringLiteral(\"Retry\"));\nconnect(m_retry, &QPushButton::clicked, this, &Message::retry);\nconnect(m_failure, &Message::retry, this, afterClick(this, [this] { reload(); }));")
probe(comment_names_retry pass
  app/screen/a.cpp "// \"Retry\" loads again\nauto *more = new QPushButton(QStringLiteral(\"More\"));")

# Forbidden edges.
probe(widget_uses_screen fail
  app/widget/a.cpp "#include \"app/screen/b.h\"" app/screen/b.h "${h}")
probe(angle_bracket_include fail
  app/widget/a.cpp "#include <app/restapi/b.h>" app/restapi/b.h "${h}")
probe(relative_include_upward fail
  app/widget/a.cpp "#include \"../restapi/b.h\"" app/restapi/b.h "${h}")
probe(models_use_restapi fail
  app/models/a.cpp "#include \"app/restapi/b.h\"" app/restapi/b.h "${h}")
probe(desktop_uses_engine fail
  app/desktop/x/a.h "#include \"engine/b.h\"" engine/b.h "${h}")
probe(host_uses_app fail
  host/a.cpp "#include \"app/widget/b.h\"" app/widget/b.h "${h}")
probe(engine_uses_app fail
  engine/a.cpp "#include <app/context/b.h>" app/context/b.h "${h}")
probe(platform_uses_app fail
  platform/a.cpp "#include \"app/models/b.h\"" app/models/b.h "${h}")
probe(platform_uses_engine fail
  platform/a.cpp "#include \"engine/b.h\"" engine/b.h "${h}")
probe(module_cycle fail
  app/models/a.h "#include \"app/models/b.h\"" app/models/b.cpp "#include \"app/models/a.h\"" app/models/b.h "${h}")
probe(widget_in_services_over_lines fail
  app/services/a.h "class A final\n    : public QFrame\n{\n};")
probe(widget_in_controller_on_button fail
  app/controller/a.cpp "class A : public QObject, public QAbstractButton {};")
probe(widget_on_own_base_in_services fail
  app/widget/frame.h "class Frame : public QWidget {};"
  app/services/a.h "class A final : public Frame {};")
probe(restapi_makes_button fail
  app/restapi/a.cpp "QWidget *dialog()\n{\n    auto *button = new QPushButton;\n    return button;\n}")
probe(services_makes_dialog_on_stack fail
  app/services/a.cpp "void ask()\n{\n    QDialog dialog(nullptr);\n    dialog.exec();\n}")
probe(context_makes_unique_widget fail
  app/context/a.cpp "auto frame = std::make_unique<QFrame>();")
probe(widget_source_decodes_reply fail
  app/screen/a.h "class A\n    : public QWidget\n{\n};" app/screen/a.cpp "void A::load() { const Json &body = reply.decodeBody(); }")
probe(widget_file_parses_text fail
  app/desktop/x/a.cpp "class A final : public QFrame {};\nJson read(const QByteArray &t) { return Json::parse(t); }")
probe(widget_file_parses_bytes fail
  app/widget/a.h "struct A : public QLabel {};" app/widget/a.cpp "auto body = parseJson (bytes);")
probe(widget_file_takes_envelope fail
  app/screen/a.h "class A : public QWidget {};" app/screen/a.cpp "const Json envelope = reply.envelope ();")
probe(widget_file_reads_member_at fail
  app/desktop/x/a.h "class A : public QFrame {};" app/desktop/x/a.cpp "rank = row.at(\"rank\");")
probe(widget_file_indexes_json fail
  app/desktop/x/a.h "class A : public QFrame {};" app/desktop/x/a.cpp "const Json data = envelope[\"data\"];")
probe(widget_file_tests_json_type fail
  app/screen/a.h "class A : public QWidget {};" app/screen/a.cpp "if (list.is_array()) read(list);")
probe(widget_file_reads_field fail
  app/screen/a.h "class A : public QWidget {};" app/screen/a.cpp "const Json &v = JsonRecord::field(message, \"status\");")
probe(widget_file_reads_member fail
  app/screen/a.h "class A : public QWidget {};" app/screen/a.cpp "const Json &d = ControllerSupport::member(e, \"data\");")
probe(widget_file_gets_value fail
  app/widget/a.h "struct A : public QLabel {};" app/widget/a.cpp "const bool live = value.get<bool>();")
probe(widget_file_decodes_envelope fail
  app/screen/a.h "class A : public QWidget {};" app/screen/a.cpp "const Json &b = ControllerSupport::decodeEnvelope(reply);")
probe(widget_on_own_base_reads_json fail
  app/desktop/kit/panel.h "class Panel\n    : public QFrame\n{\n};"
  app/desktop/x/a.h "class A final : public Panel {};"
  app/desktop/x/a.cpp "const Json data = body.at(\"data\");")
probe(widget_two_bases_away_reads_json fail
  app/widget/frame.h "class Frame : public QWidget {};"
  app/screen/catalogue.h "class Catalogue : public QObject, protected Frame {};"
  app/screen/a.h "struct A : Catalogue {};"
  app/screen/a.cpp "if (list.is_array()) read(list);")
probe(widget_members_in_a_file_of_their_own_read_json fail
  app/screen/a.h "class A : public QWidget {\n    void save();\n};"
  app/screen/a_saves.cpp "#include \"app/screen/a.h\"\nvoid A::save()\n{\n    const bool done = reply.json()->at(\"done\").get<bool>();\n}")
probe(screen_reads_status_code fail
  app/screen/a.cpp "int a = json[\"status_code\"];")
probe(platform_reads_status_code fail
  platform/a.cpp "auto a = json.find(\"status_code\");")
probe(retry_runs_reload_in_the_click fail
  app/desktop/x/a.cpp "auto *retry = new QPushButton(QStringLiteral(\"Retry\"));\nconnect(retry, &QPushButton::clicked, this, [this] { load(); });")
probe(try_again_beside_a_retry_through_after_click fail
  app/desktop/x/a.cpp "auto *retry = new QPushButton(QStringLiteral(\"Retry\"));\nconnect(retry, &QPushButton::clicked, this, afterClick(this, [this] { load(); }));\nauto *again = new QPushButton(QStringLiteral(\"Try again\"));\nconnect(again, &QPushButton::clicked, this, [this] { load(); });")
probe(reload_in_a_plain_lambda fail
  app/screen/a.cpp "auto *reload = new BarIcon(icon, QStringLiteral(\"Reload\"), [this] { reload(); });")
probe(retry_panel_given_a_plain_lambda fail
  app/desktop/x/a.cpp "state = new EmptyState(QStringLiteral(\"Could not load\"), words, QStringLiteral(\"Try again\"), onRetry, this);")
probe(retry_named_like_a_deferred_retry_elsewhere fail
  app/desktop/x/a.cpp "void A::a()\n{\n    const DeferredRetry retry = afterClick(this, [this] { load(); });\n    retry();\n}\nvoid A::b()\n{\n    auto *retry = new QPushButton(QStringLiteral(\"Retry\"));\n    connect(retry, &QPushButton::clicked, this, [this] { load(); });\n}")
probe(retry_label_handed_to_a_maker fail
  app/screen/a.cpp "return openOutcome(QStringLiteral(\"Cancel\"), QStringLiteral(\"Retry\"), std::move(onRetry));")
probe(retry_relayed_through_a_plain_signal fail
  app/desktop/x/a.cpp "m_retry = make(QStringLiteral(\"Retry\"));\nconnect(m_retry, &QPushButton::clicked, this, &Message::retry);\nconnect(m_failure, &Message::retry, this, [this] { reload(); });")

# Off the window's thread: the door itself, work through it, and one probe per form started elsewhere.
probe(door_runs_pools pass
  platform/async/off_thread.h "#include <QThreadPool>\nauto *made = new QThreadPool;\nreturn QtConcurrent::run(made, std::move(fn));"
  platform/async/off_thread.cpp "#include <QThread>\nconst int most = QThread::idealThreadCount();")
probe(work_through_the_door pass
  app/services/a.cpp "class QThreadPool;\nclass QThread;\nauto writing = runOffThread(draftFiles(), [] { return 1; });\nconst QThread *caller = QThread::currentThread();\nQThread *m_thread = nullptr;\nconst int cores = std::thread::hardware_concurrency();"
  app/widget/b.cpp "QFuture<QImage> logo = startOffThread(OffThreadPool::pictures(), readLogo, path);")
probe(concurrent_run fail
  platform/cloud/a.cpp "QFuture<int> parsed = QtConcurrent::run([] { return 1; });")
probe(bare_pool_start fail
  app/controller/a.cpp "QThreadPool::globalInstance()\n    ->start([old = std::move(old)]() mutable { old.clear(); });")
probe(pool_try_start fail
  app/controller/a.cpp "if (!QThreadPool::globalInstance()->tryStart(task)) return;")
probe(held_pool_start fail
  app/services/a.cpp "QThreadPool *pool = QThreadPool::globalInstance();\npool->start(task);")
probe(own_pool_start fail
  app/services/a.cpp "static QThreadPool files;\nfiles.start([] { write(); });")
probe(thread_made fail
  app/desktop/x/a.cpp "auto *worker = new QThread(this);")
probe(thread_subclassed fail
  platform/media/a.h "class Renderer final\n    : public QThread\n{\n};")
probe(thread_created fail
  app/screen/a.cpp "QThread *copying = QThread::create([] { copy(); });")
probe(std_thread fail
  platform/storage/a.cpp "std::thread writer([] { write(); });")
probe(std_jthread fail
  host/a.cpp "std::jthread watcher { [] { watch(); } };")
probe(std_async fail
  app/services/a.cpp "auto hashed = std::async(std::launch::async, [] { return hash(); });")

# Lists read through one door: a non-list is never an empty list on its own.
probe(list_read_through_the_door pass
  app/desktop/x/a_rules.cpp "const Json *rows = LoadReplies::listAt(body, \"data\");\nif (!rows) throw Unreadable();\nif (!value.is_array()) return false;")
probe(list_of_another_shape_as_empty fail
  app/desktop/x/a_rules.cpp "const Json &list = body.is_array() ? body : empty;")
probe(list_of_another_shape_returns_empty fail
  app/screen/x/a_rules.cpp "if (!list.is_array())\n    return rows;")
probe(list_of_another_shape_returns_braces fail
  app/controller/a.cpp "if (data == end || !data->is_array()) return {};")

probe(desktop_root_file fail
  app/desktop/a.cpp "int a = 0;")
probe(components_use_shell fail
  app/desktop/shell/components/a.cpp "#include \"app/desktop/shell/package_cards.h\""
  app/desktop/shell/package_cards.h "${h}")
probe(pushed_screen_uses_shell fail
  app/desktop/auth/a.cpp "#include \"app/desktop/shell/desktop_shell.h\"" app/desktop/shell/desktop_shell.h "${h}")
probe(screen_uses_shell_page fail
  app/screen/home/a.cpp "#include <app/desktop/shell/dashboard/b.h>" app/desktop/shell/dashboard/b.h "${h}")

probe(feature_uses_home fail
  app/screen/chat/a.cpp "#include \"app/screen/home/b.h\"" app/screen/home/b.h "${h}")
probe(desktop_uses_phone_home fail
  app/desktop/x/a.cpp "#include \"app/screen/home/b.h\"" app/screen/home/b.h "${h}")
probe(common_uses_feature fail
  app/screen/common/a.cpp "#include \"app/screen/paid_courses/b.h\"" app/screen/paid_courses/b.h "${h}")
probe(features_include_each_other fail
  app/screen/chat/a.cpp "#include \"app/screen/cms/b.h\"" app/screen/cms/b.h "${h}"
  app/screen/cms/c.cpp "#include \"app/screen/chat/d.h\"" app/screen/chat/d.h "${h}")
probe(subfolder_counts_as_its_feature fail
  app/screen/chat/a.cpp "#include \"app/screen/cms/x/b.h\"" app/screen/cms/x/b.h "${h}"
  app/screen/cms/x/c.cpp "#include \"app/screen/chat/d.h\"" app/screen/chat/d.h "${h}")

file(REMOVE_RECURSE "${WORK}")
if(failures)
  message(FATAL_ERROR "the layer check misjudged: ${failures}")
endif()
message("every probe judged as expected")
