// A stand-in app module for the host's process tests: records the arguments it received, then
// closes the window as a user would once the first frame is on screen (when asked to record).

#include "engine/engine.h"

#include <QFile>
#include <QTimer>

extern "C" __attribute__((visibility("default"))) void kestovar_app_entry(engine::Engine *engine)
{
    const QString out = qEnvironmentVariable("KESTOVAR_PROBE_OUT");
    if (!out.isEmpty()) {
        QFile file(out);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(QByteArray::number(static_cast<qulonglong>(engine->entrypointArguments().size())) + "\n");
            for (const std::string &argument : engine->entrypointArguments())
                file.write(QByteArray::fromStdString(argument).toHex() + "\n");
        }
    }
    if (out.isEmpty())
        return;
    engine->addNextFrameCallback([engine] {
        QTimer::singleShot(0, engine, [engine] { engine->rootView()->window()->close(); });
    });
}
