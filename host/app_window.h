#pragma once

#include "win32_window.h"

#include "engine/engine_project.h"
#include "engine/method_channel.h"
#include "engine/view_controller.h"

#include <memory>

// The window that hosts the engine: starts it on creation with the project, registers the plugins
// and the screen-protection channel, shows the engine's view as content once the first frame is
// drawn, and shuts the engine down before the window goes.
class AppWindow : public Win32Window
{
    Q_OBJECT
public:
    explicit AppWindow(const engine::EngineProject &project);
    ~AppWindow() override;

    engine::EngineViewController *viewController() const { return m_viewController.get(); }
    // Why creation failed, for the message the program prints.
    QString errorString() const { return m_error; }

signals:
    void firstFrameShown();

protected:
    bool HandleMessage(QEvent *event) override;
    bool HandleCreate() override;
    void HandleDestroy() override;

private:
    void releaseEngine();

    engine::EngineProject m_project;
    std::unique_ptr<engine::EngineViewController> m_viewController;
    std::unique_ptr<engine::MethodChannel> m_channel;
    QString m_error;
};

// Registers the plugins the host offers, in their fixed order.
void RegisterAllPlugins(engine::Engine *engine);
