/*
 * Ties the engine's lifetime to the window's. HandleCreate builds the controller, registers
 * plugins and the channel handler, and attaches the view, all before the app's entry gets its turn
 * on the event loop. The window is shown from a frame callback rather than at creation. Both
 * HandleDestroy and the destructor end in releaseEngine, which can run twice because resetting an
 * empty pointer does nothing.
 */
#include "app_window.h"

#include "native/dpi.h"
#include "screen_protection.h"

#include <QEvent>

void RegisterAllPlugins(engine::Engine *engine)
{
    static const char *const kPlugins[] = {
        "cloud_firestore",        "file_saver",          "file_selector",   "firebase_core",
        "firebase_storage",       "webview",             "secure_storage",  "media_kit_libs",
        "media_kit_video",        "permission_handler",  "printing",        "screen_retriever",
        "share_plus",             "pdfx",                "url_launcher",    "window_manager",
    };
    for (const char *name : kPlugins)
        engine->pluginRegistry()->registerPlugin(QString::fromLatin1(name));
}

AppWindow::AppWindow(const engine::EngineProject &project)
    : m_project(project)
{
    // Qt takes the minimum in logical pixels and applies the monitor's DPI itself.
    setMinimumSize(native::kMinimumLogicalWidth, native::kMinimumLogicalHeight);
}

AppWindow::~AppWindow()
{
    // Needed here as well as in HandleDestroy: once this destructor has finished, a virtual call
    // from the base class no longer reaches this class's override.
    releaseEngine();
}

bool AppWindow::HandleMessage(QEvent *event)
{
    // The controller is null before HandleCreate and after releaseEngine, so font changes at those
    // times skip the reload.
    if (event->type() == QEvent::ApplicationFontChange && m_viewController && m_viewController->engine())
        m_viewController->engine()->reloadSystemFonts();
    return Win32Window::HandleMessage(event);
}

bool AppWindow::HandleCreate()
{
    if (!Win32Window::HandleCreate())
        return false;

    const QRect area = ClientArea();
    m_channel.reset();
    m_viewController = std::make_unique<engine::EngineViewController>(area.width(), area.height(), m_project);
    if (!m_viewController->engine() || !m_viewController->view()) {
        // The text is copied out first, since the reset on the next line destroys the controller
        // that holds it.
        m_error = m_viewController->errorString();
        m_viewController.reset();
        return false;
    }
    engine::Engine *engine = m_viewController->engine();
    RegisterAllPlugins(engine);

    m_channel = std::make_unique<engine::MethodChannel>(engine->messenger(), QString::fromLatin1(kScreenProtectionChannel));
    m_channel->setMethodCallHandler([this](const engine::MethodCall &call, std::unique_ptr<engine::MethodResult> result) {
        HandleScreenProtectionCall(this, call, std::move(result));
    });

    AttachContent(m_viewController->view());
    engine->addNextFrameCallback([this] {
        ShowTopLevel();
        emit firstFrameShown();
    });
    // Requested after the callback is registered, so the frame asked for here finds it in place.
    m_viewController->forceRedraw();
    return true;
}

void AppWindow::HandleDestroy()
{
    releaseEngine();
}

void AppWindow::releaseEngine()
{
    // The channel first, so no call reaches a window whose engine is gone.
    m_channel.reset();
    m_viewController.reset();
}
