#pragma once

#include "engine/engine.h"

#include <QObject>

#include <functional>

// The engine handle the app was started with. Null before the entry runs (and in tests that do not
// set one).
engine::Engine *appEngine();
void setAppEngine(engine::Engine *engine);

// Runs fn after the engine's next frame, and asks for that frame so it is not left waiting; without
// an engine, on the next turn of the event loop.
void afterNextFrame(std::function<void()> fn);
// Asks the engine for a frame (nothing without one).
void requestFrame();
// Runs fn once the engine's window has painted its next frame and the event loop has nothing left to
// do, for work that would otherwise slow that frame down. Without an engine or a shown window, on the
// next turn of the event loop; at most 250 ms later when no paint comes. Nothing runs once context is
// gone.
void afterNextPaint(QObject *context, std::function<void()> fn);

// The program's identity as the app reads it: "1.5.20+60" gives version "1.5.20" and build "60".
struct AppIdentity {
    QString version;
    QString buildNumber;
    QString appName;
    QString packageName;

    static AppIdentity fromProductVersion(
        const QString &productVersion, const QString &productName, const QString &internalName);
};
AppIdentity appIdentity();

// The product version the program reports. Only in a sample run (KESTOVAR_SAMPLE_VERSION_FILE set by
// scripts/run and the backend on a loopback address) does a version the sample academy's stand-in
// installer recorded there replace the built one, so its update path can be tried end to end.
QString installedProductVersion(const QString &builtVersion);
