#pragma once

#include "engine_export.h"
#include "engine_project.h"
#include "method_channel.h"
#include "plugin_registry.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

namespace engine {

// The handle the app receives at its entry: the root view to build screens in, the messenger to
// talk to the host, the plugin registry, the arguments and the program's identity.
class KESTOVAR_ENGINE_EXPORT Engine : public QObject
{
    Q_OBJECT
public:
    Engine(const EngineProject &project, QWidget *rootView, QObject *parent = nullptr);
    ~Engine() override;

    BinaryMessenger *messenger() { return &m_messenger; }
    PluginRegistry *pluginRegistry() { return &m_plugins; }
    QWidget *rootView() const { return m_rootView; }
    const EngineProject &project() const { return m_project; }
    const std::vector<std::string> &entrypointArguments() const { return m_project.entrypointArguments; }
    const ProgramIdentity &identity() const { return m_project.identity; }

    // Asks for a frame: the root view is laid out and painted once on the next turn of the loop,
    // then the next-frame callbacks run. Before the app's entry has run, the request waits for it.
    void scheduleFrame();
    void addNextFrameCallback(std::function<void()> callback);
    int framesRendered() const { return m_framesRendered; }

    // The system fonts changed: re-polish the view so text is measured again.
    void reloadSystemFonts();

    // Called by the view controller once the app's entry has returned.
    void markEntryDone();
    bool entryDone() const { return m_entryDone; }

signals:
    // Emitted first when the engine goes away; the app releases its state here.
    void shuttingDown();

private:
    void renderFrame();

    EngineProject m_project;
    QPointer<QWidget> m_rootView;
    BinaryMessenger m_messenger;
    PluginRegistry m_plugins;
    std::vector<std::function<void()>> m_nextFrameCallbacks;
    bool m_entryDone = false;
    bool m_framePending = false;
    bool m_frameQueued = false;
    int m_framesRendered = 0;
};

// The app library's entry: called once on the event loop with the engine handle.
using AppEntryFunction = void (*)(Engine *engine);
inline constexpr const char *kDefaultEntrypoint = "kestovar_app_entry";

} // namespace engine
