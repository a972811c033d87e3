/*
 * Brings up an app library and its engine in stages. The constructor loads the library, resolves
 * the entry symbol, then creates the view and the engine; the first step that fails stores an
 * error text and returns, leaving both null. The entry runs later, from the event loop, and the
 * destructor takes engine and view down in turn.
 */
#include "view_controller.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimer>

namespace engine {

QString resolveProjectPath(const QString &path)
{
    if (QFileInfo(path).isAbsolute())
        return path;
    return QDir(QCoreApplication::applicationDirPath()).filePath(path);
}

EngineViewController::EngineViewController(int width, int height, const EngineProject &project, QObject *parent)
    : QObject(parent)
{
    const QString libraryPath = resolveProjectPath(project.appLibraryPath);
    if (!QFileInfo::exists(libraryPath)) {
        m_error = QStringLiteral("The app library %1 is missing.").arg(QDir::toNativeSeparators(libraryPath));
        return;
    }
    m_library.setFileName(libraryPath);
    if (!m_library.load()) {
        m_error = QStringLiteral("The app library could not be loaded: %1").arg(m_library.errorString());
        return;
    }
    const std::string symbol = project.entrypoint.empty() ? kDefaultEntrypoint : project.entrypoint;
    m_entry = reinterpret_cast<AppEntryFunction>(m_library.resolve(symbol.c_str()));
    if (!m_entry) {
        m_error = QStringLiteral("The app library has no entry point %1.").arg(QString::fromStdString(symbol));
        return;
    }

    auto *view = new QWidget;
    view->setObjectName(QStringLiteral("engineRootView"));
    view->resize(width, height);
    m_view = view;
    m_engine = std::make_unique<Engine>(project, view);
    // With this as the timer's context, a controller destroyed before the loop turns never runs
    // the entry. Code that follows the constructor in the same call still runs ahead of the app.
    QTimer::singleShot(0, this, &EngineViewController::runEntry);
}

EngineViewController::~EngineViewController()
{
    // The engine (and with it the app's state) goes before the view it draws into.
    m_engine.reset();
    // The pointer is null if a parent widget has already deleted the view, and deleting null does
    // nothing.
    delete m_view.data();
    // The library stays loaded: objects of the app may still be referenced by Qt's type system.
}

void EngineViewController::runEntry()
{
    if (!m_engine || !m_entry)
        return;
    m_entry(m_engine.get());
    m_engine->markEntryDone();
}

void EngineViewController::forceRedraw()
{
    if (m_engine)
        m_engine->scheduleFrame();
}

} // namespace engine
