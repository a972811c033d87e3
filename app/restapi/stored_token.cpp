#include "app/restapi/stored_token.h"

#include "platform/storage/secure_store.h"

namespace StoredToken {

QCoro::Task<std::optional<QString>> read()
{
    co_return co_await SecureStore::instance().read(QStringLiteral("currentToken"));
}

QCoro::Task<> clearSecureStore() { co_await SecureStore::instance().clearAll(); }

} // namespace StoredToken
