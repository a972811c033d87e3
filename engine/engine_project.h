#pragma once

#include "engine_export.h"

#include <QString>

#include <string>
#include <vector>

namespace engine {

// Who the running program is: read by the app for its version, build number and names.
struct ProgramIdentity {
    QString productVersion; // "1.5.20+60"
    QString productName;
    QString internalName;
};

// What the host tells the engine about the app it runs. The paths are relative to the
// program's folder unless absolute.
struct KESTOVAR_ENGINE_EXPORT EngineProject {
    QString assetsPath;
    QString icuDataPath;
    QString appLibraryPath;
    std::string entrypoint; // empty: the app library's default entry
    std::vector<std::string> entrypointArguments;
    ProgramIdentity identity;

    // The data folder beside the program; see EngineViewController for how paths resolve.
    static EngineProject forDataFolder(const QString &dataFolder);
};

} // namespace engine
