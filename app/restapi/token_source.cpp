/*
 * Holds one process-wide pointer to the installed token source and forwards reads and clearing to
 * it; with none installed, a read yields no token and clearing does nothing.
 */
#include "app/restapi/token_source.h"

#include "app/restapi/rest_log.h"

#include <exception>

namespace {

TokenSource *g_source = nullptr;

QCoro::Task<std::optional<QString>> noToken()
{
    co_return std::nullopt;
}

QCoro::Task<> nothing()
{
    co_return;
}

} // namespace

void TokenSource::install(TokenSource *source)
{
    g_source = source;
}

QCoro::Task<std::optional<QString>> TokenSource::read()
{
    // Not a coroutine itself: the source is chosen at the moment of the call, so a later install()
    // does not redirect a task already handed out.
    return g_source ? g_source->token() : noToken();
}

QCoro::Task<std::optional<QString>> TokenSource::readOrNone()
{
    try {
        auto reading = read();
        co_return co_await std::move(reading);
    } catch (const std::exception &error) {
        // Treated like a signed-out student: the request goes out without a usable token.
        restLog("ApiServices", QStringLiteral("token could not be read: ") + QString::fromUtf8(error.what()));
    }
    co_return std::nullopt;
}

QCoro::Task<> TokenSource::clearAll()
{
    return g_source ? g_source->forgetAll() : nothing();
}
