#include "engine.h"

#include <QApplication>
#include <QStyle>
#include <QTimer>

namespace engine {

void PluginRegistry::registerPlugin(const QString &name)
{
    if (!m_names.contains(name))
        m_names.append(name);
}

Engine::Engine(const EngineProject &project, QWidget *rootView, QObject *parent)
    : QObject(parent)
    , m_project(project)
    , m_rootView(rootView)
    , m_messenger(this)
{
}

Engine::~Engine()
{
    emit shuttingDown();
}

void Engine::scheduleFrame()
{
    if (!m_entryDone) {
        m_framePending = true;
        return;
    }
    if (m_frameQueued)
        return;
    m_frameQueued = true;
    QTimer::singleShot(0, this, &Engine::renderFrame);
}

void Engine::addNextFrameCallback(std::function<void()> callback)
{
    m_nextFrameCallbacks.push_back(std::move(callback));
}

void Engine::markEntryDone()
{
    m_entryDone = true;
    m_framePending = false;
    // The first frame always follows the entry: it shows whatever the app has built so far.
    scheduleFrame();
}

void Engine::renderFrame()
{
    m_frameQueued = false;
    if (m_rootView) {
        // The view is polished and sized before the window appears; the window paints it itself.
        // No off-window image: it would be painted and thrown away, and each fresh window-sized
        // image costs as much as the window's own first paint.
        m_rootView->ensurePolished();
        if (m_rootView->size().isEmpty())
            m_rootView->adjustSize();
    }
    ++m_framesRendered;
    auto callbacks = std::move(m_nextFrameCallbacks);
    m_nextFrameCallbacks.clear();
    for (auto &callback : callbacks)
        callback();
}

void Engine::reloadSystemFonts()
{
    if (!m_rootView)
        return;
    m_rootView->setFont(QApplication::font());
    m_rootView->style()->unpolish(m_rootView);
    m_rootView->style()->polish(m_rootView);
    m_rootView->update();
}

} // namespace engine
