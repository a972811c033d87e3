/*
 * Turns a callback-style host call into a coroutine that yields one reply, so a caller reads each
 * outcome from it: the host's answer, a missing handler without a messenger, or an "unanswered"
 * error.
 */
#include "app/context/host_channel.h"

#include "app/context/app_engine.h"
#include "platform/async/completer.h"

QCoro::Task<engine::MethodReply> callHostMethod(engine::BinaryMessenger *messenger, QString channel, QString method)
{
    if (!messenger)
        co_return engine::MethodReply::missingHandler();
    Completer<engine::MethodReply> completer;
    // The future is taken before the completer moves into the callback; afterwards this local can
    // no longer supply it.
    auto futureTask = completer.future();
    // The callback holds the only copy: a host that drops it unanswered ends the wait.
    messenger->invokeMethod(channel, engine::MethodCall { method, {} },
        [completer = std::move(completer)](engine::MethodReply reply) { completer.complete(std::move(reply)); });
    try {
        co_return co_await std::move(futureTask);
    } catch (const BrokenPromise &) {
        co_return engine::MethodReply::error(QStringLiteral("unanswered"), QStringLiteral("The host dropped the call."));
    }
}

engine::BinaryMessenger *appMessenger()
{
    engine::Engine *engine = appEngine();
    return engine ? engine->messenger() : nullptr;
}
