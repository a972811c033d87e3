#pragma once

#include "engine/engine.h"

// The engine handle the app was started with. Null before the entry runs (and in tests that do not
// set one).
engine::Engine *appEngine();
void setAppEngine(engine::Engine *engine);

// The program's identity as the app reads it: "1.5.20+60" gives version "1.5.20" and build "60".
struct AppIdentity {
    QString version;
    QString buildNumber;
    QString appName;
    QString packageName;

    static AppIdentity fromProductVersion(const QString &productVersion, const QString &productName,
                                          const QString &internalName);
};
AppIdentity appIdentity();
