/*
 * Derives the asset, ICU and app library paths from one data folder, leaving entrypoint, arguments
 * and identity at their defaults.
 */
#include "engine_project.h"

namespace engine {

EngineProject EngineProject::forDataFolder(const QString &dataFolder)
{
    EngineProject project;
    project.assetsPath = dataFolder + QStringLiteral("/assets");
    project.icuDataPath = dataFolder + QStringLiteral("/icudtl.dat");
    project.appLibraryPath = dataFolder + QStringLiteral("/app.so");
    return project;
}

} // namespace engine
