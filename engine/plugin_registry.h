#pragma once

#include "engine_export.h"

#include <QString>
#include <QStringList>

namespace engine {

// Names of the plugins the host registered, in order. Platform services on this build live in the
// app itself; the registry records what the host offers so the app can ask.
class KESTOVAR_ENGINE_EXPORT PluginRegistry
{
public:
    void registerPlugin(const QString &name);
    bool hasPlugin(const QString &name) const { return m_names.contains(name); }
    const QStringList &plugins() const { return m_names; }

private:
    QStringList m_names;
};

} // namespace engine
