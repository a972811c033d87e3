#pragma once

#include "engine.h"
#include "engine_export.h"
#include "engine_project.h"

#include <QLibrary>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <memory>

namespace engine {

// Starts the engine for a project: loads the app library, finds its entry and hands it the engine
// on the next turn of the loop, so whoever created the controller can register channels first.
// Without a loadable library or entry there is no engine and no view.
class KESTOVAR_ENGINE_EXPORT EngineViewController : public QObject
{
    Q_OBJECT
public:
    EngineViewController(int width, int height, const EngineProject &project, QObject *parent = nullptr);
    ~EngineViewController() override;

    Engine *engine() const { return m_engine.get(); }
    QWidget *view() const { return m_view; }
    QString errorString() const { return m_error; }

    void forceRedraw();

private:
    void runEntry();

    QString m_error;
    QLibrary m_library;
    AppEntryFunction m_entry = nullptr;
    QPointer<QWidget> m_view;
    std::unique_ptr<Engine> m_engine;
};

// Resolves a project path: absolute as is, relative against the program's own folder.
KESTOVAR_ENGINE_EXPORT QString resolveProjectPath(const QString &path);

} // namespace engine
