#include "app/context/host_channel.h"

#include "app/context/app_engine.h"
#include "platform/async/completer.h"

QCoro::Task<engine::MethodReply> callHostMethod(engine::BinaryMessenger *messenger, QString channel, QString method)
{
    if (!messenger)
        co_return engine::MethodReply::missingHandler();
    Completer<engine::MethodReply> completer;
    messenger->invokeMethod(channel, engine::MethodCall { method, {} },
        [completer](engine::MethodReply reply) { completer.complete(std::move(reply)); });
    auto futureTask = completer.future();
    co_return co_await std::move(futureTask);
}

engine::BinaryMessenger *appMessenger()
{
    engine::Engine *engine = appEngine();
    return engine ? engine->messenger() : nullptr;
}
