#include "app/context/app_engine.h"

#include <QPointer>
#include <QTimer>

namespace {
QPointer<engine::Engine> g_engine;
}

engine::Engine *appEngine()
{
    return g_engine.data();
}

void setAppEngine(engine::Engine *engine)
{
    g_engine = engine;
}

void afterNextFrame(std::function<void()> fn)
{
    if (engine::Engine *engine = appEngine()) {
        engine->addNextFrameCallback(std::move(fn));
        engine->scheduleFrame();
        return;
    }
    QTimer::singleShot(0, [fn = std::move(fn)] { fn(); });
}

void requestFrame()
{
    if (engine::Engine *engine = appEngine())
        engine->scheduleFrame();
}

AppIdentity AppIdentity::fromProductVersion(
    const QString &productVersion, const QString &productName, const QString &internalName)
{
    AppIdentity identity;
    const qsizetype plus = productVersion.indexOf(QLatin1Char('+'));
    identity.version = plus < 0 ? productVersion : productVersion.left(plus);
    identity.buildNumber = plus < 0 ? QString() : productVersion.mid(plus + 1);
    identity.appName = productName;
    identity.packageName = internalName;
    return identity;
}

AppIdentity appIdentity()
{
    if (!g_engine)
        return {};
    const engine::ProgramIdentity &program = g_engine->identity();
    return AppIdentity::fromProductVersion(program.productVersion, program.productName, program.internalName);
}
