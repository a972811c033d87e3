#include "app/restapi/stored_token.h"

#include "platform/storage/secure_store.h"

namespace StoredToken {

QCoro::Task<std::optional<QString>> read()
{
    auto reading = SecureStore::instance().read(QStringLiteral("currentToken"));
    co_return co_await std::move(reading);
}

QCoro::Task<> clearSecureStore() { co_await SecureStore::instance().clearAll(); }

} // namespace StoredToken
